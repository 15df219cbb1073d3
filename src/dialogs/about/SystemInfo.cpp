/*
 * Builds the about box at fixed pixel positions: Dlu scales dialog layout units, the label shows
 * Text(), and the default button accepts the dialog.
 */
#include "dialogs/about/SystemInfo.h"

#include <QLabel>
#include <QPushButton>

namespace zk {

namespace {

// Layout units of the dialog's 8-point font to pixels.
QRect Dlu(int x, int y, int width, int height) {
    // Integer division truncates each side, so Dlu(0, 0, 231, 91) gives a size of 346 by 147
    // pixels.
    return QRect(x * 6 / 4, y * 13 / 8, width * 6 / 4, height * 13 / 8);
}

}  // namespace

QString CSystemInfo::Caption() {
    // tr lets a translation replace the Korean source text; ZK_DESCRIPTION fills %1.
    return tr("%1 정보").arg(QStringLiteral(ZK_DESCRIPTION));
}

QString CSystemInfo::Text() {
    return tr("%1 %2\r\n\r\n버전 %3\r\n\r\n%4")
        .arg(QStringLiteral(ZK_COMPANY_NAME), QStringLiteral(ZK_PRODUCT_NAME),
             QStringLiteral(ZK_VERSION), QStringLiteral(ZK_COPYRIGHT));
}

CSystemInfo::CSystemInfo(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Caption());
    setFixedSize(Dlu(0, 0, 231, 91).size());
    auto* text = new QLabel(Text(), this);
    text->setObjectName(QStringLiteral("1254"));
    text->setGeometry(Dlu(7, 8, 217, 60));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setWordWrap(true);
    auto* ok = new QPushButton(tr("확인"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(Dlu(174, 70, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace zk
