#include "dialogs/selectdrive/SelectDriveDlg.h"

#include "ui/skin/SkinText.h"
#include "core/config/ViewerConfig.h"
#include "library/QELFileManager.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELMemDC.h"

#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace zk {

namespace {

QString LanguageString(const char* id) {
    QString text;
    CViewerConfig::GetInstance()->GetString(id, text);
    return text;
}

}  // namespace

CSelectDriveDlg::CSelectDriveDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(455, 181);
    m_driveBox = new QComboBox(this);
    m_driveBox->setObjectName(QStringLiteral("1024"));
    m_close = new CQELButton(this);
    m_close->setObjectName(QStringLiteral("1181"));
    m_ok = new CQELButton(this);
    m_ok->setObjectName(QStringLiteral("1"));
    connect(m_ok, &CQELButton::clicked, this, &CSelectDriveDlg::OnOK);
    connect(m_close, &CQELButton::clicked, this, &QDialog::reject);
}

void CSelectDriveDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CSelectDriveDlg::OnInitDialog() {
    // Centred on the owner, 455 x 181, whatever the font.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    m_close->LoadStateBitmaps(145, 147, 146, 0, 145, 145);
    m_close->SetTipText(LanguageString("SELDRV_BTIP_CLOSE"));
    m_close->setGeometry(382, 8, 65, 28);
    SetSkinCaption(m_close, tr("닫기"));
    m_driveBox->setGeometry(110, 90, 240, 30);
    m_ok->LoadStateBitmaps(380, 382, 381, 383, 380, 380);
    m_ok->SetTipText(LanguageString("SELDRV_BTIP_OK"));
    m_ok->setGeometry(143, 130, 158, 36);
    SetSkinCaption(m_ok, tr("확인"));
    if (!m_catalogue) {
        return;
    }
    const int count = m_catalogue->ScanDrives();
    for (int i = 0; i < count; ++i) {
        m_driveBox->addItem(m_catalogue->GetDrive(i)->label);  // positions as in the drive list
    }
    FitDriveBox();
    m_driveBox->setCurrentIndex(0);
}

// The box grows, centred, to show whole drive names in this platform's fonts (mount points are
// longer than drive letters); a name longer than the dialog allows loses its middle, so its
// end (" (KVFS)") stays readable, and shows whole as the item's tip.
void CSelectDriveDlg::FitDriveBox() {
    constexpr int kMargin = 20;
    const int widest = width() - 2 * kMargin;
    // Room for the frame and the arrow, as the style draws them.
    QStyleOptionComboBox option;
    option.initFrom(m_driveBox);
    const int chrome = m_driveBox->style()
                           ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                              QSize(0, m_driveBox->height()), m_driveBox)
                           .width();
    const int extra = std::max(32, chrome + 8);
    int needed = 0;
    for (int i = 0; i < m_driveBox->count(); ++i) {
        needed = std::max(needed, m_driveBox->fontMetrics().horizontalAdvance(m_driveBox->itemText(i)));
    }
    // A few pixels over the measured width: elision measures in fractions of a pixel.
    const int boxWidth = std::clamp(needed + extra + 4, m_driveBox->width(), widest);
    if (boxWidth > m_driveBox->width()) {
        m_driveBox->setGeometry((width() - boxWidth) / 2, m_driveBox->y(), boxWidth,
                                m_driveBox->height());
    }
    for (int i = 0; i < m_driveBox->count(); ++i) {
        const QString name = m_driveBox->itemText(i);
        m_driveBox->setItemData(i, name, Qt::ToolTipRole);
        m_driveBox->setItemText(
            i, m_driveBox->fontMetrics().elidedText(name, Qt::ElideMiddle, boxWidth - extra - 2));
    }
}

void CSelectDriveDlg::OnOK() {
    m_selection = m_driveBox->currentIndex();
    accept();
}

void CSelectDriveDlg::paintEvent(QPaintEvent*) {
    if (m_background.isNull()) {
        m_background = LoadSkinBitmap(131);
    }
    QPainter painter(this);
    CQELMemDC memory(&painter, rect(), false);
    memory.drawPixmap(rect(), m_background);
    DrawSkinText(memory, QRect(20, 8, 300, 30), Qt::AlignVCenter, tr("드라이브 선택"), 15, true,
                 kSkinTitleColor);
    DrawSkinText(memory, QRect(20, 60, 415, 20), Qt::AlignCenter, tr("Select a card or a folder"),
                 12, false, kSkinTextColor);
}

}  // namespace zk
