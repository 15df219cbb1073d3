// The viewer in the user's language: every translation complete and free of Korean, the
// language chosen by the configuration (else the system), and the windows in English showing
// no Korean text anywhere, while Korean keeps the source texts.
#include "core/config/ViewerConfig.h"
#include "dialogs/about/SystemInfo.h"
#include "dialogs/formatter/KVFSFormatterDlg.h"
#include "dialogs/selectdrive/SelectDriveDlg.h"
#include "dialogs/settings/SettingDlg.h"
#include "ui/map/QELMapView.h"
#include "library/QELFileManager.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/Languages.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

using namespace zk;

namespace {

// Matches any character in the Unicode Hangul Jamo, Hangul Compatibility Jamo or Hangul Syllables
// blocks. A single such character anywhere makes the text count as Korean.
bool HasHangul(const QString& text) {
    static const QRegularExpression hangul(QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-\\x{318F}\\x{AC00}-\\x{D7A3}]"));
    return text.contains(hangul);
}

// One translatable message. The context is the name of the enclosing context, and the source is
// the untranslated text with byte elements turned back into characters.
struct Message {
    QString context;
    QString source;
};

// The messages of a translation source, as lupdate wrote them.
std::vector<Message> Messages(const QString& tsFile) {
    // An unreadable file gives an empty list. The caller's count check then fails instead of
    // passing with nothing to check.
    std::vector<Message> messages;
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        // End elements and text between elements return false here and are skipped. Scanning then
        // goes on through the whole file, including translation and location elements that are
        // never collected.
        if (!xml.readNextStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            // Each later source belongs to the most recent context name until the next name
            // element is read.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            // A carriage return is written as <byte value="xd"/> inside the text.
            source.clear();
            // Reads token by token up to the source's own end tag. The end tag of a nested byte
            // element has a different name, so it does not stop the loop.
            while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == QLatin1String("source"))) {
                if (xml.isCharacters()) {
                    source += xml.text();
                } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
                    // "xd": a character code in hexadecimal after the "x"
                    source += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toInt(nullptr, 16));
                }
            }
            // Every source is kept, so a message that appears in two contexts is checked once per
            // context.
            messages.push_back({context, source});
        }
    }
    return messages;
}

// Every text a person can read on the widget and its children.
QStringList VisibleTexts(QWidget* root) {
    // The window title is taken even when the root is hidden. Later lines add only visible
    // widgets.
    QStringList texts{root->windowTitle()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible()) {
            continue;
        }
        // Each visible widget gives its tooltip, plus the texts of the first widget kind in this
        // chain that it matches.
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts << button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            texts << group->title();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int c = 0; c < tree->columnCount(); ++c) {
                texts << tree->headerItem()->text(c);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            texts << edit->text() << edit->placeholderText();
        } else if (auto* text = qobject_cast<CQELText*>(w)) {
            texts << text->text();
        }
    }
    // Menus pop up later: their titles and entries count as shown.
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        texts << menu->title();
        for (QAction* action : menu->actions()) {
            texts << action->text();
        }
    }
    // Null and empty strings compare equal here, so all blank entries go. An empty result
    // therefore means nothing readable was found.
    texts.removeAll(QString());
    return texts;
}

// Returns the offending texts themselves, so a failed comparison with an empty list prints them.
QStringList Korean(const QStringList& texts) {
    QStringList found;
    for (const QString& t : texts) {
        if (HasHangul(t)) {
            found << t;
        }
    }
    return found;
}

}  // namespace

class LanguagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyTranslationIsCompleteAndHasNoKorean();
    void theLanguageComesFromTheConfigurationThenTheSystem();
    void inEnglishNoWindowShowsKorean();
    void inKoreanTheSourceTextsStay();

private:
    // Holds card/NORMAL with one recording, made once in initTestCase and used by the English
    // window test.
    QTemporaryDir m_dir;
};

void LanguagesTest::initTestCase() {
    qputenv("ZK_AUDIO_SINK", "fakesink");
    qputenv("ZK_DATA_DIR", ZK_BIN_DIR);
    // Cleared here; the English window test sets it to the card folder only while it runs.
    qunsetenv("ZK_SIMULATED_DRIVES");
    CQELDialogs::SetAnswering(true);
    QVERIFY(CViewerConfig::GetInstance()->LoadFile(QStringLiteral(ZK_BIN_DIR "/viewerconfig.cfg")));
    // The test configuration must name English. The window tests depend on that default, and the
    // language test reloads this file to restore it.
    QCOMPARE(CViewerConfig::GetInstance()->language(), int(CViewerConfig::LANGUAGE_ENGLISH));
    QDir().mkpath(m_dir.filePath("card/NORMAL"));
    QProcess record;
    // Two seconds at 10 frames per second with two picture sizes. The English test then sees a
    // card holding a single recording.
    record.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"),
                 {"record", m_dir.filePath("card/NORMAL/NORMAL_20150321_143000.avi"), "--seconds",
                  "2", "--fps", "10", "--size", "160x120,128x96"});
    QVERIFY(record.waitForFinished(60000));
    QCOMPARE(record.exitCode(), 0);
}

void LanguagesTest::cleanup() {
    // Runs after every test function, so an English or Japanese install never carries into the
    // next test.
    InstallTranslations(QStringLiteral("ko"));
}

void LanguagesTest::everyTranslationIsCompleteAndHasNoKorean() {
    for (const QString& locale : TranslatedLocales()) {
        const QString ts = QStringLiteral(ZK_SOURCE_DIR "/translations/zkviewer_%1.ts").arg(locale);
        const std::vector<Message> messages = Messages(ts);
        // A floor on the message count that catches a missing, empty or badly parsed translation
        // source.
        QVERIFY2(messages.size() > 150, qPrintable(ts));
        QFile source(ts);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Entries that lupdate marks as unfinished fail the file even when their compiled text
        // happens to exist.
        QVERIFY2(!source.readAll().contains("type=\"unfinished\""), qPrintable(ts));
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(ZK_BIN_DIR "/translations/zkviewer_%1.qm").arg(locale)));
        for (const Message& m : messages) {
            // QTranslator returns an empty string when it has no entry for the context and source,
            // which the next check rejects.
            const QString translated =
                translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData());
            QVERIFY2(!translated.isEmpty(), qPrintable(locale + ": " + m.source));
            QVERIFY2(!HasHangul(translated), qPrintable(locale + ": " + translated));
            // The same place holders, so no value goes missing from a message.
            for (int n = 1; n <= 4; ++n) {
                const QString mark = QStringLiteral("%") + QString::number(n);
                QCOMPARE(translated.contains(mark), m.source.contains(mark));
            }
        }
    }
}

void LanguagesTest::theLanguageComesFromTheConfigurationThenTheSystem() {
    const struct {
        int language;
        bool named;
        QLocale system;
        const char* locale;
    } cases[] = {
        {CViewerConfig::LANGUAGE_ENGLISH, true, QLocale(QLocale::Korean), "en"},
        {CViewerConfig::LANGUAGE_KOREAN, true, QLocale(QLocale::English), "ko"},
        {CViewerConfig::LANGUAGE_JAPANESE, true, QLocale(QLocale::English), "ja"},
        {CViewerConfig::LANGUAGE_CHINESE, true, QLocale(QLocale::English), "zh_CN"},
        {CViewerConfig::LANGUAGE_CHINESE_MODE1, true, QLocale(QLocale::English), "zh_TW"},
        {CViewerConfig::LANGUAGE_RUSSIAN, true, QLocale(QLocale::English), "ru"},
        {CViewerConfig::LANGUAGE_ENGLISH, false, QLocale(QLocale::Russian, QLocale::Russia), "ru"},
        {CViewerConfig::LANGUAGE_ENGLISH, false, QLocale(QLocale::Chinese, QLocale::Taiwan), "zh_TW"},
        {CViewerConfig::LANGUAGE_ENGLISH, false, QLocale(QLocale::Chinese, QLocale::China), "zh_CN"},
        {CViewerConfig::LANGUAGE_ENGLISH, false, QLocale(QLocale::Korean), "ko"},
        {CViewerConfig::LANGUAGE_ENGLISH, false, QLocale(QLocale::German), "en"},
    };
    for (const auto& c : cases) {
        QCOMPARE(TranslationLocale(c.language, c.named, c.system), QString::fromLatin1(c.locale));
    }
    // A configuration without a known language leaves the choice to the system.
    QTemporaryDir dir;
    QFile file(dir.filePath("viewerconfig.cfg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An unknown language name must leave languageNamed false.
    file.write("<?xml version=\"1.0\"?><root><configs><language>klingon</language></configs>"
               "<lstrings/></root>");
    file.close();
    QVERIFY(CViewerConfig::GetInstance()->LoadFile(file.fileName()));
    QVERIFY(!CViewerConfig::GetInstance()->languageNamed());
    // Reloads the build's configuration on the shared singleton so the following tests see English
    // as named again.
    QVERIFY(CViewerConfig::GetInstance()->LoadFile(QStringLiteral(ZK_BIN_DIR "/viewerconfig.cfg")));
    QVERIFY(CViewerConfig::GetInstance()->languageNamed());
}

void LanguagesTest::inEnglishNoWindowShowsKorean() {
    QVERIFY(InstallTranslations(QStringLiteral("en")));
    qputenv("ZK_SIMULATED_DRIVES", m_dir.filePath("card").toUtf8());
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The drive dialog on the way: its texts too.
    QStringList driveDialog;
    // While the drive dialog is open, the answer snapshots its texts, then clicks its button named
    // 1 to close it.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [&driveDialog](QDialog& dialog) {
                                  driveDialog = VisibleTexts(&dialog);
                                  QTest::mouseClick(dialog.findChild<CQELButton*>(QStringLiteral("1")),
                                                    Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                  return dialog.result();
                              }});
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(!driveDialog.isEmpty());
    QCOMPARE(Korean(driveDialog), QStringList());
    auto* list = window.findChild<QTreeWidget*>("1013");
    // The card folder holds exactly the one recording made in initTestCase.
    QCOMPARE(list->topLevelItemCount(), 1);
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // Click, double click, then release, as a user's double click arrives.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // Waiting for playback means the panes, time and playing controls are shown before the texts
    // are collected.
    QTRY_VERIFY(window.player().state() == Running);
    const QStringList main = VisibleTexts(&window);
    // A known English text proves the translation really applied, not only that no Korean
    // appeared.
    QVERIFY(main.contains(QStringLiteral("File name")));
    QCOMPARE(Korean(main), QStringList());

    CSettingDlg settings;
    settings.SetSettingPaths(m_dir.filePath("card"));
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QCOMPARE(settings.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(Korean(VisibleTexts(&settings)), QStringList());
    CSystemInfo about;
    about.show();
    QCOMPARE(Korean(VisibleTexts(&about)), QStringList());
    CKVFSFormatterDlg formatter;
    formatter.show();
    // The formatter's texts may arrive after show. Waiting keeps the Korean check from passing on
    // an empty list.
    QTRY_VERIFY(!VisibleTexts(&formatter).isEmpty());
    QCOMPARE(Korean(VisibleTexts(&formatter)), QStringList());
    qunsetenv("ZK_SIMULATED_DRIVES");
}

void LanguagesTest::inKoreanTheSourceTextsStay() {
    QVERIFY(InstallTranslations(QStringLiteral("ko")));
    CSettingDlg settings;
    // With Korean installed the source texts stay, so the titles equal the Korean literals.
    QCOMPARE(settings.windowTitle(), QStringLiteral("환경 설정"));
    CZkViewerDlg window;
    auto* list = window.findChild<QTreeWidget*>("1013");
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("파일이름"));
    QCOMPARE(CSystemInfo::Caption().endsWith(QStringLiteral(" 정보")), true);
    // And another language gets its own words.
    QVERIFY(InstallTranslations(QStringLiteral("ja")));
    CSettingDlg japanese;
    QCOMPARE(japanese.windowTitle(), QStringLiteral("環境設定"));
}

int main(int argc, char** argv) {
    // Chromium refuses to start as root with its sandbox; the tests run as root in CI.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Both variables are set before QApplication exists so the web engine reads them at startup.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PrepareMapEngine();  // as the viewer prepares it
    QApplication app(argc, argv);
    LanguagesTest test;
    // Runs initTestCase, then each private slot in declaration order, with cleanup after each one.
    return QTest::qExec(&test, argc, argv);
}
#include "LanguagesTest.moc"
