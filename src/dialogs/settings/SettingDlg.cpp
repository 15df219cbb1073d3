/*
 * Edits two setting records: the recorder record in setup.cfg on the card, and the local record
 * with the video and capture folders in a writable config file. Seventeen combo boxes are bound to
 * fields of the recorder record by offset and width, so a list position is the value stored in its
 * field. The folder edits and "..." buttons feed the local record. On first show both files are
 * loaded; a file that fails to load is reset to defaults and written back. Save takes in the typed
 * folders, writes both files and closes. SetSettingPaths must run before the dialog is shown, or
 * the card file is neither read nor written.
 */
#include "dialogs/settings/SettingDlg.h"

#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "core/folders/AppFolders.h"
#include "ui/shell/BodyDrag.h"
#include "ui/shell/QELDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>

namespace zk {

namespace {

// The layout's unit, for the dialog's 9-point font at 96 dpi: a quarter of the average character
// width across and an eighth of the character height down.
constexpr int kBaseUnitX = 7;
// DluRect converts with these units as x·7/4 and y·15/8 pixels.
constexpr int kBaseUnitY = 15;

// QT_TRANSLATE_NOOP only marks the text for translation; tr() translates it where it is shown.
const char* const kBrowseTitle = QT_TRANSLATE_NOOP("zk::CSettingDlg", "저장할 디렉토리를 선택하세요");

using Texts = std::vector<const char*>;
// Item lists shared by several boxes. An item's index is the value stored for it, so "끄기" at index
// 0 stores 0.
const Texts kOnOff{QT_TRANSLATE_NOOP("zk::CSettingDlg", "끄기"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "켜기")};
const Texts kSensitivity{QT_TRANSLATE_NOOP("zk::CSettingDlg", "끄기"),  QT_TRANSLATE_NOOP("zk::CSettingDlg", "1단계(둔감)"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "2단계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "3단계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "4단계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "5단계(보통)"),
                         QT_TRANSLATE_NOOP("zk::CSettingDlg", "6단계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "7단계"),       QT_TRANSLATE_NOOP("zk::CSettingDlg", "8단계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "9단계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "10단계(민감)")};

// One list of the dialog: its place and items, in the order of kEditedFields.
struct ListSpec {
    // Position of the list's top-left corner, in dialog units.
    int x, y;
    Texts items;  // source texts, translated where they are shown
    // A hidden list still gets a binding, so its field is loaded, shown and saved like the others.
    bool visible = true;
};

// Built once, on the first call. BuildControls and OnInitDialog pair its entries with
// kEditedFields and the bindings by index, so the order must match.
const std::vector<ListSpec>& Lists() {
    static const std::vector<ListSpec> lists{
        {75, 21, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "낮음"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "중간"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "높음")}},
        {202, 21, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "끄기"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "모션+충격"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "충격")}},
        {75, 37, {"11.5 / 23.0", "11.8 / 23.6", "12.0 / 24.0", "12.2 / 24.4", "12.5 / 25.0"}},
        {202, 37, kOnOff},
        {75, 53,
         {QT_TRANSLATE_NOOP("zk::CSettingDlg", "끄기"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "60도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "65도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "70도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "75도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "80도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "85도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "90도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "95도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "100도"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "105도")},
         false},
        {202, 53, kOnOff},
        {348, 21, kSensitivity},
        {348, 37, kSensitivity},
        {348, 53, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "둔감"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "보통"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "민감")}},
        {75, 89, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "1단계(낮음)"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "2단계(중간)"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "3단계(높음)")}},
        {202, 89, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "이미지"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "시계"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "화면 끄기")}},
        {75, 104, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "1분"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "5분"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "10분")}},
        {75, 119, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "끄기"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "켜기"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "점멸")}},
        {202, 119, kOnOff},
        {349, 89, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "0단계(Mute)"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "1단계(작게)"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "2단계(보통)"), QT_TRANSLATE_NOOP("zk::CSettingDlg", "3단계(크게)")}},
        {349, 104, kOnOff},
        {349, 119, kOnOff},
    };
    return lists;
}

// A caption's text and its rectangle, in dialog units.
struct TextSpec {
    const char* text;
    int x, y, width, height;
};

// Group frames, placed through DluRect like every other control.
constexpr TextSpec kGroups[] = {
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "녹화 설정"), 14, 10, 261, 61},   {QT_TRANSLATE_NOOP("zk::CSettingDlg", "충격감도 설정"), 294, 10, 127, 61},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "화면 설정"), 14, 75, 261, 61},   {QT_TRANSLATE_NOOP("zk::CSettingDlg", "시스템 설정"), 294, 75, 127, 61},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "경로 설정"), 14, 140, 406, 45},
};

// Field captions; BuildControls makes each one 2 dialog units taller than listed.
constexpr TextSpec kLabels[] = {
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "녹화화질"), 20, 23, 50, 8},        {QT_TRANSLATE_NOOP("zk::CSettingDlg", "주차모드"), 154, 23, 44, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "자동종료"), 20, 39, 50, 8},        {QT_TRANSLATE_NOOP("zk::CSettingDlg", "종료전압"), 154, 39, 44, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "음성녹음"), 154, 55, 44, 8},       {QT_TRANSLATE_NOOP("zk::CSettingDlg", "주행감도"), 300, 23, 44, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "주차감도"), 300, 39, 44, 8},       {QT_TRANSLATE_NOOP("zk::CSettingDlg", "모션감도"), 300, 55, 44, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "LCD 밝기"), 20, 91, 50, 8},        {QT_TRANSLATE_NOOP("zk::CSettingDlg", "화면보호기"), 154, 91, 44, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "화면보호기 전환"), 20, 106, 54, 8}, {QT_TRANSLATE_NOOP("zk::CSettingDlg", "전방 LED"), 20, 121, 50, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "후방 LED"), 154, 121, 44, 8},      {QT_TRANSLATE_NOOP("zk::CSettingDlg", "스피커 음량"), 301, 91, 46, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "음성멘트"), 301, 106, 46, 8},      {QT_TRANSLATE_NOOP("zk::CSettingDlg", "GPS 시간설정"), 301, 121, 46, 8},
    {QT_TRANSLATE_NOOP("zk::CSettingDlg", "영상저장"), 20, 152, 50, 8},       {QT_TRANSLATE_NOOP("zk::CSettingDlg", "영상캡처"), 21, 169, 50, 8},
};

// Controls are named by their numeric IDs as text.
QString Name(int id) {
    return QString::number(id);
}

}  // namespace

// Integer maths rounds each value down, e.g. DluRect(75, 21, 67, 12) gives x 131, y 39, width 117
// and height 22 pixels.
QRect CSettingDlg::DluRect(int x, int y, int width, int height) {
    return QRect(x * kBaseUnitX / 4, y * kBaseUnitY / 8, width * kBaseUnitX / 4,
                 height * kBaseUnitY / 8);
}

QString CSettingDlg::DefaultFolder() {
    return QDir::homePath();
}

CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("환경 설정"));
    new CBodyDrag(this);  // dragged by its body
    setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 9));
    // Both folders and the local record start from the home-folder defaults before any file is
    // read.
    m_videoFolder = m_captureFolder = DefaultFolder();
    ResetLocalSettingData();
    BuildControls();
}

void CSettingDlg::BuildControls() {
    for (const TextSpec& g : kGroups) {
        auto* box = new QGroupBox(tr(g.text), this);
        box->setGeometry(DluRect(g.x, g.y, g.width, g.height));
        box->setAttribute(Qt::WA_TransparentForMouseEvents);  // a press on it drags the dialog
    }
    for (const TextSpec& l : kLabels) {
        auto* label = new QLabel(tr(l.text), this);
        label->setGeometry(DluRect(l.x, l.y, l.width, l.height + 2));
    }
    // The hidden shut-off temperature keeps a hidden label too.
    auto* hiddenLabel = new QLabel(tr("종료온도"), this);
    hiddenLabel->setGeometry(DluRect(20, 55, 50, 10));
    hiddenLabel->hide();

    // The assert pins kEditedFields at 17 entries. Lists() also has 17, and the loop reads
    // Lists()[i] for every i.
    static_assert(std::size(kEditedFields) == 17);
    for (size_t i = 0; i < std::size(kEditedFields); ++i) {
        const ListSpec& spec = Lists()[i];
        const RecorderFieldSpec& field = kEditedFields[i];
        auto* list = new QComboBox(this);
        list->setObjectName(Name(field.listId));
        // Every list is 67 × 12 dialog units; only its position comes from the spec.
        list->setGeometry(DluRect(spec.x, spec.y, 67, 12));
        list->setVisible(spec.visible);
        // A binding holds the list ID, the field's offset and width, and the box; the lambda below
        // captures a copy of it.
        m_bindings.push_back({field.listId, field.offset, field.word16, list});
    }
    for (const Binding& binding : m_bindings) {
        // A user's choice only: showing the record does not count as a change.
        connect(binding.list, &QComboBox::activated, this,
                [this, binding](int position) { OnSelectionChange(binding, position); });
    }

    m_videoEdit = new QLineEdit(this);
    m_videoEdit->setObjectName(Name(1252));
    m_videoEdit->setGeometry(DluRect(75, 149, 319, 14));
    m_captureEdit = new QLineEdit(this);
    m_captureEdit->setObjectName(Name(1254));
    m_captureEdit->setGeometry(DluRect(75, 166, 319, 14));

    // Auto-default is off for every button here, so none of them becomes the default button just
    // by taking focus.
    auto button = [this](int id, const QString& text, QRect rect) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(Name(id));
        b->setGeometry(rect);
        b->setAutoDefault(false);
        return b;
    };
    connect(button(1253, QStringLiteral("..."), DluRect(396, 149, 20, 14)), &QPushButton::clicked,
            this, [this] { OnClickBrowse(true); });
    connect(button(1255, QStringLiteral("..."), DluRect(396, 166, 20, 14)), &QPushButton::clicked,
            this, [this] { OnClickBrowse(false); });
    connect(button(1238, tr("기본값"), DluRect(127, 190, 57, 17)), &QPushButton::clicked,
            this, &CSettingDlg::OnClickDefault);
    connect(button(1209, tr("저장"), DluRect(188, 190, 57, 17)), &QPushButton::clicked,
            this, &CSettingDlg::OnClickSave);
    // Cancel closes without writing; choices already made stay only in the in-memory record.
    connect(button(1213, tr("취소"), DluRect(249, 190, 57, 17)), &QPushButton::clicked,
            this, &QDialog::reject);
}

// An empty root leaves both paths as they were and returns false. Otherwise the card file is
// setup.cfg in that root, and the local file is setting.cfg in the writable config folder.
bool CSettingDlg::SetSettingPaths(const QString& cardRoot) {
    if (cardRoot.isEmpty()) {
        return false;
    }
    m_cardFile = QDir(cardRoot).filePath(QStringLiteral("setup.cfg"));
    m_localFile = WritableFilePath(QStringLiteral("setting.cfg"), WritableKind::Config);
    return true;
}

void CSettingDlg::ShowFileError(const std::string& error) {
    CQELDialogs::Message(this, windowTitle(), QString::fromLocal8Bit(error.c_str()),
                         CQELDialogs::Error);
}

// Only a read error is reported to the user. Any result other than Loaded returns false, which
// makes OnInitDialog reset the record and write it again.
bool CSettingDlg::LoadRecorderSettingData() {
    if (m_cardFile.isEmpty()) {
        return false;
    }
    const SettingLoad result =
        LoadRecorderSettingFile(QFile::encodeName(m_cardFile).toStdString(), m_recorder);
    if (result == SettingLoad::ReadError) {
        ShowFileError(QFile::encodeName(m_cardFile).toStdString() + ": read error");
    }
    return result == SettingLoad::Loaded;
}

bool CSettingDlg::LoadLocalSettingData() {
    // The home folder is passed to the loader as the default folder.
    const SettingLoad result =
        LoadLocalSettingFile(QFile::encodeName(m_localFile).toStdString(), m_local,
                             DefaultFolder().toStdU16String());
    if (result == SettingLoad::ReadError) {
        ShowFileError(QFile::encodeName(m_localFile).toStdString() + ": read error");
    }
    return result == SettingLoad::Loaded;
}

void CSettingDlg::ResetRecorderSettingData() {
    zk::ResetRecorderSettingData(m_recorder);
}

void CSettingDlg::ResetLocalSettingData() {
    zk::ResetLocalSettingData(m_local, DefaultFolder().toStdU16String());
}

// An empty card path returns false without a message; a failed save shows the saver's own error
// text.
bool CSettingDlg::SaveRecorderSettingData() {
    if (m_cardFile.isEmpty()) {
        return false;
    }
    std::string error;
    if (!SaveRecorderSettingFile(QFile::encodeName(m_cardFile).toStdString(), m_recorder, &error)) {
        ShowFileError(error);
        return false;
    }
    return true;
}

bool CSettingDlg::SaveLocalSettingData() {
    // The debug line records the local path and the video folder on every call, before the
    // empty-path check.
    g_logMessage = QStringLiteral("[%1, %2] path[%3, %4]")
                       .arg(QStringLiteral("CSettingDlg::SaveLocalSettingData"))
                       .arg(1230)
                       .arg(m_localFile, QString::fromStdU16String(m_local.videoFolder));
    WriteDebugLog();
    if (m_localFile.isEmpty()) {
        return false;
    }
    std::string error;
    if (!SaveLocalSettingFile(QFile::encodeName(m_localFile).toStdString(), m_local, &error)) {
        ShowFileError(error);
        return false;
    }
    return true;
}

void CSettingDlg::showEvent(QShowEvent* event) {
    // Set up once, on the first show; later shows keep the lists and values as they were left.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CSettingDlg::OnInitDialog() {
    // At the parent's top-left corner, 760 x 400 pixels.
    const QPoint corner = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    setGeometry(QRect(corner, QSize(760, 400)));
    // Each list is refilled with translated items and put on its first item before the loaded
    // record is shown.
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        QComboBox* list = m_bindings[i].list;
        list->clear();
        for (const char* item : Lists()[i].items) {
            list->addItem(tr(item));
        }
        list->setCurrentIndex(0);
    }
    // A record that fails to load is replaced with defaults and written back at once.
    if (!LoadRecorderSettingData()) {
        ResetRecorderSettingData();
        SaveRecorderSettingData();
    }
    if (!LoadLocalSettingData()) {
        ResetLocalSettingData();
        SaveLocalSettingData();
    }
    ShowRecord();
    // The folder strings are taken from the local record after loading, replacing the home-folder
    // defaults set in the constructor.
    m_videoFolder = QString::fromStdU16String(m_local.videoFolder);
    m_captureFolder = QString::fromStdU16String(m_local.captureFolder);
    ShowFolders();
}

void CSettingDlg::ShowRecord() {
    for (const Binding& b : m_bindings) {
        // Reads a 16- or 32-bit field for each binding. E.g. a stored 2 in a three-item list
        // selects its third item, while a stored 5 selects none.
        const uint32_t value = b.word16 ? m_recorder.W16(b.offset) : m_recorder.W32(b.offset);
        // A value outside the list leaves it without a selection (and the field as it is).
        b.list->setCurrentIndex(value < static_cast<uint32_t>(b.list->count())
                                    ? static_cast<int>(value)
                                    : -1);
    }
}

void CSettingDlg::ShowFolders() {
    m_videoEdit->setText(m_videoFolder);
    m_captureEdit->setText(m_captureFolder);
}

void CSettingDlg::OnSelectionChange(const Binding& binding, int position) {
    // A position of -1 (no selection) writes nothing. Otherwise the position becomes the field's
    // value, in the in-memory record only until Save.
    if (position < 0) {
        return;
    }
    if (binding.word16) {
        m_recorder.SetW16(binding.offset, static_cast<uint16_t>(position));
    } else {
        m_recorder.SetW32(binding.offset, static_cast<uint32_t>(position));
    }
}

// Resets both records and shows them again; nothing is written until Save.
void CSettingDlg::OnClickDefault() {
    ResetRecorderSettingData();
    ResetLocalSettingData();
    ShowRecord();
    m_videoFolder = QString::fromStdU16String(m_local.videoFolder);
    m_captureFolder = QString::fromStdU16String(m_local.captureFolder);
    ShowFolders();
}

// A folder typed into an edit box counts like one picked with "...", when it exists; otherwise
// the user is told and the folder saved before stays.
void CSettingDlg::TakeTypedFolders() {
    // References let one loop update either folder's shown string and its stored value.
    struct Field {
        QLineEdit* edit;
        QString& folder;
        std::u16string& stored;
    };
    for (const Field& f : {Field{m_videoEdit, m_videoFolder, m_local.videoFolder},
                           Field{m_captureEdit, m_captureFolder, m_local.captureFolder}}) {
        const QString typed = QDir::cleanPath(f.edit->text().trimmed());
        const QString stored = QString::fromStdU16String(f.stored);
        // Unchanged text is skipped. The raw text is compared, so added spaces count as a change;
        // they are trimmed before the checks below.
        if (f.edit->text() == stored) {
            continue;
        }
        const QFileInfo info(typed);
        // Accepted only when the path is absolute, is an existing directory and is shorter than
        // kFolderChars. That leaves the same room OnClickBrowse keeps by cutting to kFolderChars −
        // 1.
        if (!typed.isEmpty() && info.isAbsolute() && info.isDir() &&
            typed.size() < static_cast<qsizetype>(LocalSettingData::kFolderChars)) {
            f.folder = typed;
            f.stored = typed.toStdU16String();
        } else {
            CQELDialogs::Message(this, windowTitle(),
                                 tr("폴더를 찾을 수 없습니다: %1\n이전 폴더를 그대로 사용합니다: %2")
                                     .arg(f.edit->text(), stored),
                                 CQELDialogs::Error);
            // On rejection the shown folder goes back to the stored one, and ShowFolders puts it
            // back in the box.
            f.folder = stored;
        }
    }
    ShowFolders();
}

void CSettingDlg::OnClickSave() {
    // Typed folders are taken first, so they reach the local record before it is written.
    TakeTypedFolders();
    // The local file is written only if the card file was; the dialog closes either way.
    const bool saved = SaveRecorderSettingData() && SaveLocalSettingData();
    if (saved) {
        QString text;
        // The success text comes from the viewer's language strings, under SETTING_MSG_SAVED.
        CViewerConfig::GetInstance()->GetString("SETTING_MSG_SAVED", text);
        CQELDialogs::Message(this, windowTitle(), text, CQELDialogs::Information);
    } else {
        CQELDialogs::Message(this, windowTitle(), tr("Failuer save Setting."),
                             CQELDialogs::Error);
    }
    accept();
}

void CSettingDlg::OnClickBrowse(bool video) {
    // Typed text reaches the folder strings here, and the saved folders only through a pick.
    m_videoFolder = m_videoEdit->text();
    m_captureFolder = m_captureEdit->text();
    QString& folder = video ? m_videoFolder : m_captureFolder;
    // Browsing starts from the home folder when the box is empty.
    const QString initial = folder.isEmpty() ? DefaultFolder() : folder;
    const std::optional<QString> chosen = CQELDialogs::BrowseForFolder(this, tr(kBrowseTitle), initial);
    // A cancelled or empty pick changes only the folder strings, which were already copied from
    // the boxes above.
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    folder = *chosen;
    ShowFolders();
    std::u16string& field = video ? m_local.videoFolder : m_local.captureFolder;
    // The stored copy is cut to kFolderChars − 1 characters, while the shown folder keeps the full
    // path.
    field = chosen->left(static_cast<qsizetype>(LocalSettingData::kFolderChars) - 1).toStdU16String();
}

}  // namespace zk
