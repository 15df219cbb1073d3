// The settings dialog offscreen, driven like a user would: real files on a card folder, clicks
// on the buttons, keys in the lists, and the dialogs seam answering the modal questions.
#include "core/config/ViewerConfig.h"
#include "dialogs/settings/SettingDlg.h"
#include "ui/shell/QELDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

using namespace zk;

namespace {

// An unreadable or missing file gives an empty array, so comparing it against expected bytes fails
// instead of aborting the helper.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY here returns only from this helper, so the calling test goes on and fails at
// its next comparison.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Turns the serialized settings into a QByteArray so they compare byte for byte with what ReadAll
// reads from disk.
QByteArray Bytes(const RecorderSettingData& data) {
    const auto file = RecorderSettingFileBytes(data);
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

QByteArray Bytes(const LocalSettingData& data) {
    const auto file = LocalSettingFileBytes(data);
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

}  // namespace

class SettingDlgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aCardWithoutSettingsGetsTheDefaults();
    void defaultsThenCancelWriteNothing();
    void valuesOutsideTheListsAreKept();
    void savingReportsAndKeepsTheOldFilesOnFailure();
    void foldersFromTheBrowserOrTyped();
    void draggedByItsClientArea();

private:
    // Controls are found by an objectName equal to their numeric id; the result is null if no
    // child of that type has it.
    template <typename T>
    T* Control(CSettingDlg& dlg, int id) {
        return dlg.findChild<T*>(QString::number(id));
    }
    QString CardFile() const { return m_card->filePath("setup.cfg"); }
    // Lives under XDG_CONFIG_HOME, which init points at m_config, so it never touches the user's
    // real configuration.
    QString LocalFile() const { return m_config->filePath("zkviewer/setting.cfg"); }

    // Held by pointer so init can replace both folders for each case; dropping the old
    // QTemporaryDir deletes its folder.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_card;
};

void SettingDlgTest::initTestCase() {
    // Loaded once for every case; it supplies texts such as SETTING_MSG_SAVED that the dialog
    // shows.
    QVERIFY(CViewerConfig::GetInstance()->LoadFile(QStringLiteral(ZK_BIN_DIR "/viewerconfig.cfg")));
}

void SettingDlgTest::init() {
    // Never the user's own configuration: a fresh config folder for every case.
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    m_card = std::make_unique<QTemporaryDir>();
    // cleanup turns answering off again, so a failed case does not leave it on for the next.
    CQELDialogs::SetAnswering(true);
}

void SettingDlgTest::cleanup() {
    CQELDialogs::SetAnswering(false);
}

void SettingDlgTest::aCardWithoutSettingsGetsTheDefaults() {
    QWidget owner;
    owner.setGeometry(100, 80, 1026, 770);
    owner.show();
    CSettingDlg dlg(&owner);
    // An empty card folder is refused.
    QVERIFY(!dlg.SetSettingPaths(QString()));
    // The card has no setup.cfg yet, so the dialog writes default card and local files, as the
    // comparisons below check.
    QVERIFY(dlg.SetSettingPaths(m_card->path()));
    QCOMPARE(dlg.localFilePath(), LocalFile());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("환경 설정"));
    // The dialog sits at the owner's top-left corner in global coordinates and has a fixed 760x400
    // size.
    QCOMPARE(dlg.geometry(), QRect(owner.mapToGlobal(QPoint(0, 0)), QSize(760, 400)));

    RecorderSettingData defaults;
    ResetRecorderSettingData(defaults);
    QCOMPARE(ReadAll(CardFile()), Bytes(defaults));  // all 240 bytes
    LocalSettingData home;
    ResetLocalSettingData(home, CSettingDlg::DefaultFolder().toStdU16String());
    QCOMPARE(ReadAll(LocalFile()), Bytes(home));

    // Each visible list with the text it shows for the default record.
    const struct {
        int id;
        const char* shown;
    } kDefaults[] = {
        {1250, "높음"},       {1256, "모션+충격"}, {1257, "11.8 / 23.6"}, {1258, "끄기"},
        {1260, "켜기"},       {1266, "4단계"},     {1262, "10단계(민감)"}, {1264, "보통"},
        {1272, "2단계(중간)"}, {1267, "화면 끄기"}, {1268, "1분"},         {1270, "점멸"},
        {1271, "켜기"},       {1275, "2단계(보통)"}, {1273, "켜기"},        {1274, "켜기"},
    };
    for (const auto& d : kDefaults) {
        QComboBox* list = Control<QComboBox>(dlg, d.id);
        QVERIFY2(list && list->isVisible(), qPrintable(QString::number(d.id)));
        QCOMPARE(list->currentText(), QString::fromUtf8(d.shown));
    }
    // List 1259 exists and holds 11 entries but is not shown.
    QComboBox* hidden = Control<QComboBox>(dlg, 1259);
    QVERIFY(hidden && !hidden->isVisible());
    QCOMPARE(hidden->count(), 11);
    QCOMPARE(Control<QLineEdit>(dlg, 1252)->text(), CSettingDlg::DefaultFolder());
    // Writing the default files shows no message.
    QCOMPARE(CQELDialogs::TakeShown().size(), size_t{0});
}

void SettingDlgTest::defaultsThenCancelWriteNothing() {
    RecorderSettingData custom;
    ResetRecorderSettingData(custom);
    // Quality and front LED are set away from their defaults, so the defaults button visibly
    // changes what the dialog shows.
    custom.SetW32(RecorderField::kQuality, 0);
    custom.SetW16(RecorderField::kFrontLed, 0);
    WriteAll(CardFile(), Bytes(custom));
    // QFile does not create folders, so the zkviewer folder must exist before WriteAll can write
    // the local file.
    QDir().mkpath(m_config->filePath("zkviewer"));
    LocalSettingData local{u"/videos", u"/pictures"};
    WriteAll(LocalFile(), Bytes(local));

    CSettingDlg dlg;
    dlg.SetSettingPaths(m_card->path());
    dlg.show();
    QCOMPARE(Control<QComboBox>(dlg, 1250)->currentText(), QStringLiteral("낮음"));
    QCOMPARE(Control<QLineEdit>(dlg, 1254)->text(), QStringLiteral("/pictures"));
    // Button 1238 resets the shown controls to the defaults, both the quality list and the capture
    // folder.
    QTest::mouseClick(Control<QPushButton>(dlg, 1238), Qt::LeftButton);
    QCOMPARE(Control<QComboBox>(dlg, 1250)->currentText(), QStringLiteral("높음"));
    QCOMPARE(Control<QLineEdit>(dlg, 1254)->text(), CSettingDlg::DefaultFolder());
    // Button 1213 rejects the dialog; the unchanged files below show that the defaults lived only
    // in memory.
    QTest::mouseClick(Control<QPushButton>(dlg, 1213), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(ReadAll(CardFile()), Bytes(custom));
    QCOMPARE(ReadAll(LocalFile()), Bytes(local));
}

void SettingDlgTest::valuesOutsideTheListsAreKept() {
    RecorderSettingData record;
    ResetRecorderSettingData(record);
    // 7 matches no entry of list 1267, so the list selects nothing (index -1), yet the value must
    // survive a save.
    record.SetW32(RecorderField::kScreenSaver, 7);
    WriteAll(CardFile(), Bytes(record));
    CSettingDlg dlg;
    dlg.SetSettingPaths(m_card->path());
    dlg.show();
    QCOMPARE(Control<QComboBox>(dlg, 1267)->currentIndex(), -1);

    // A choice is stored at once: the quality goes down one step with the keyboard.
    QComboBox* quality = Control<QComboBox>(dlg, 1250);
    quality->setFocus();
    // Key_Up moves to the previous entry, here from 높음 to 중간, and the choice is stored in
    // recorder() as 1 at once.
    QTest::keyClick(quality, Qt::Key_Up);
    QCOMPARE(quality->currentText(), QStringLiteral("중간"));
    QCOMPARE(dlg.recorder().W32(RecorderField::kQuality), 1u);

    QTest::mouseClick(Control<QPushButton>(dlg, 1209), Qt::LeftButton);
    RecorderSettingData saved;
    // Reading the card file back checks what was written to disk, not the dialog's copy in memory.
    QCOMPARE(LoadRecorderSettingFile(QFile::encodeName(CardFile()).toStdString(), saved),
             SettingLoad::Loaded);
    QCOMPARE(saved.W32(RecorderField::kScreenSaver), 7u);
    QCOMPARE(saved.W32(RecorderField::kQuality), 1u);
    // Rates are the record's own: a choice of quality does not change them.
    QCOMPARE(saved.W32(RecorderField::kQualityRate1), 6000000u);
}

void SettingDlgTest::savingReportsAndKeepsTheOldFilesOnFailure() {
    CSettingDlg dlg;
    dlg.SetSettingPaths(m_card->path());
    dlg.show();
    // Discards the dialogs shown while opening, so the count below covers only the save.
    CQELDialogs::TakeShown();
    QTest::mouseClick(Control<QPushButton>(dlg, 1209), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{1});
    QString savedText;
    // The expected confirmation text comes from the viewer config rather than being written into
    // the test.
    CViewerConfig::GetInstance()->GetString("SETTING_MSG_SAVED", savedText);
    QVERIFY(!savedText.isEmpty());
    QCOMPARE(shown[0].text, savedText);
    QCOMPARE(shown[0].icon, CQELDialogs::Information);

    // A card that cannot take the file (full, here): the file error, then the failure, and
    // neither the card file nor the local file changes.
    const QByteArray card = ReadAll(CardFile());
    const QByteArray local = ReadAll(LocalFile());
    CSettingDlg again;
    again.SetSettingPaths(m_card->path());
    again.show();
    QTest::keyClick(Control<QComboBox>(again, 1250), Qt::Key_Up);
    // With SIGXFSZ ignored, going past the file size limit makes the write fail with an error
    // instead of killing the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // A 100-byte limit is smaller than the 240-byte card file, so writing it fails.
    tiny.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QTest::mouseClick(Control<QPushButton>(again, 1209), Qt::LeftButton);
    // The old limit comes back at once, so later writes in this process are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    // The dialog closes as accepted even though the save failed.
    QCOMPARE(again.result(), int(QDialog::Accepted));
    shown = CQELDialogs::TakeShown();
    // Two messages: a file error naming the card file, then the general failure message.
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[0].icon, CQELDialogs::Error);
    QVERIFY2(shown[0].text.contains(CardFile()), qPrintable(shown[0].text));
    QCOMPARE(shown[1].text, QStringLiteral("Failuer save Setting."));
    QCOMPARE(shown[1].icon, CQELDialogs::Error);
    // Both files still hold their earlier bytes after the failed write.
    QCOMPARE(ReadAll(CardFile()), card);
    QCOMPARE(ReadAll(LocalFile()), local);
}

void SettingDlgTest::foldersFromTheBrowserOrTyped() {
    CSettingDlg dlg;
    dlg.SetSettingPaths(m_card->path());
    dlg.show();
    CQELDialogs::TakeShown();
    const QString home = CSettingDlg::DefaultFolder();

    // Typed text is only text until a "..." button is used or the settings are saved.
    QLineEdit* capture = Control<QLineEdit>(dlg, 1254);
    capture->clear();
    QTest::keyClicks(capture, QStringLiteral("/typed"));
    // Typing alone does not take the text in: captureFolder() still returns the default.
    QCOMPARE(dlg.captureFolder(), home);

    // A std::nullopt path stands for a browser the user cancelled.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, {}});  // cancelled
    QTest::mouseClick(Control<QPushButton>(dlg, 1253), Qt::LeftButton);
    auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{1});
    // The browser opens with this title and starts in the current video folder.
    QCOMPARE(shown[0].title, QStringLiteral("저장할 디렉토리를 선택하세요"));
    QCOMPARE(shown[0].text, home);
    QCOMPARE(dlg.videoFolder(), home);
    // Using the "..." button took in the typed capture folder, but local() still holds the saved
    // value.
    QCOMPARE(dlg.captureFolder(), QStringLiteral("/typed"));  // taken in, never saved
    QCOMPARE(QString::fromStdU16String(dlg.local().captureFolder), home);

    // This time the browser returns a folder with a non-ASCII name, which goes into the video
    // folder field.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, QStringLiteral("/media/영상"), {}});
    QTest::mouseClick(Control<QPushButton>(dlg, 1253), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(dlg, 1252)->text(), QStringLiteral("/media/영상"));
    QCOMPARE(dlg.videoFolder(), QStringLiteral("/media/영상"));
    CQELDialogs::TakeShown();
    // Saving: a typed folder that does not exist is refused, said so, and the old one kept.
    QTest::mouseClick(Control<QPushButton>(dlg, 1209), Qt::LeftButton);
    shown = CQELDialogs::TakeShown();
    // The first of the two messages is an error naming the missing typed folder.
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[0].icon, CQELDialogs::Error);
    QVERIFY(shown[0].text.contains(QStringLiteral("/typed")));
    LocalSettingData saved;
    LoadLocalSettingFile(QFile::encodeName(LocalFile()).toStdString(), saved, u"");
    // The video folder picked in the browser is saved, while the refused capture folder keeps its
    // old value.
    QCOMPARE(QString::fromStdU16String(saved.videoFolder), QStringLiteral("/media/영상"));
    QCOMPARE(QString::fromStdU16String(saved.captureFolder), home);

    // A typed folder that exists is saved like a picked one.
    const QString typed = m_card->filePath(QStringLiteral("my captures"));
    QVERIFY(QDir().mkpath(typed));
    CSettingDlg again;
    again.SetSettingPaths(m_card->path());
    again.show();
    Control<QLineEdit>(again, 1254)->clear();
    // The trailing slash is typed on purpose: the saved and returned folder compares equal without
    // it.
    QTest::keyClicks(Control<QLineEdit>(again, 1254), typed + '/');
    QTest::mouseClick(Control<QPushButton>(again, 1209), Qt::LeftButton);
    QCOMPARE(again.captureFolder(), typed);
    LoadLocalSettingFile(QFile::encodeName(LocalFile()).toStdString(), saved, u"");
    QCOMPARE(QString::fromStdU16String(saved.captureFolder), typed);
    QCOMPARE(QString::fromStdU16String(saved.videoFolder), QStringLiteral("/media/영상"));
}

void SettingDlgTest::draggedByItsClientArea() {
    CSettingDlg dlg;
    dlg.SetSettingPaths(m_card->path());
    dlg.show();
    const QPoint before = dlg.pos();
    const QPoint grab(5, 5);  // outside every control
    QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, grab);
    // A hand-built move event reports the left button as held in its buttons, as a real drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 25)),
                     QPointF(dlg.mapToGlobal(grab + QPoint(40, 25))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move);
    QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, grab + QPoint(40, 25));
    // The dialog moves by exactly the 40,25 the pointer travelled.
    QCOMPARE(dlg.pos(), before + QPoint(40, 25));
}

QTEST_MAIN(SettingDlgTest)
#include "SettingDlgTest.moc"
