/*
 * Exercises the XML loader of the CViewerConfig singleton. ConfigFixture writes the text into its
 * own temporary directory, destroys any earlier instance, loads the file while capturing standard
 * output, and destroys the instance again when it goes out of scope, so each case starts from
 * defaults. Table-driven cases cover files that load, with their language, folder, extension,
 * flag, map, threshold and string rules, and files that must be refused, keeping every default and
 * printing exactly one diagnostic line. Further tests cover load time with many entries, a missing
 * file, string keys that collide under djb2, and the shipped resource file in each of its six
 * languages.
 */
#include "core/config/ViewerConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>

using zk::CViewerConfig;
using zk::FolderEntry;

namespace {

// Loads xml into a fresh configuration object and keeps what the loader printed.
class ConfigFixture {
public:
    // The file goes in the fixture's own temporary directory, so a relative map tile path resolves
    // beneath that directory.
    explicit ConfigFixture(const QByteArray& xml) {
        const QString path = m_dir.path() + QStringLiteral("/viewerconfig.cfg");
        zktest::WriteFile(path, xml);
        Load(path);
    }
    // Loads a file that already exists; the unused int only keeps this constructor apart from the
    // one that takes XML text.
    static ConfigFixture FromPath(const QString& path) { return ConfigFixture(path, 0); }
    // Destroying the instance here keeps state from leaking into the next test that uses the
    // singleton.
    ~ConfigFixture() { CViewerConfig::DestroyInstance(); }

    CViewerConfig& config() { return *CViewerConfig::GetInstance(); }
    bool loaded = false;
    std::string printed;

    // Builds "rawName:kind:kvfsp " for each folder in index order, which is the form the
    // expectations compare.
    std::string folderNames() {
        std::string names;
        for (int i = 0; i < config().folderCount(); ++i) {
            FolderEntry entry;
            config().GetFolderEntry(i, entry);
            names += entry.rawName + ":" + std::to_string(entry.kind) + ":" +
                     std::to_string(entry.kvfsp) + " ";
        }
        return names;
    }
    // The marker tells "no string found" apart from an empty text, because GetString is expected
    // to leave value alone when the lookup fails.
    QString text(const char* id) {
        QString value = QStringLiteral("<untouched>");
        config().GetString(id, value);
        return value;
    }

private:
    ConfigFixture(const QString& path, int) { Load(path); }
    void Load(const QString& path) {
        // The old instance goes first, so nothing a previous load stored can show through.
        CViewerConfig::DestroyInstance();
        testing::internal::CaptureStdout();
        loaded = CViewerConfig::GetInstance()->LoadFile(path);
        // The capture has to be read back after LoadFile so that every line the loader prints is
        // kept for exact comparison.
        printed = testing::internal::GetCapturedStdout();
    }
    QTemporaryDir m_dir;
};

// Both sections are always emitted, even when empty, because a file without either one is refused,
// as the NoConfigs and NoLstrings rows show.
QByteArray Document(const QByteArray& configs, const QByteArray& lstrings = QByteArray()) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><configs>" + configs +
           "</configs><lstrings>" + lstrings + "</lstrings></root>";
}

struct ConfigCase {
    const char* name;
    QByteArray xml;
    std::function<void(ConfigFixture&)> check;
};

// Makes gtest print the row's name on failure rather than dumping the XML and the function object.
void PrintTo(const ConfigCase& row, std::ostream* out) {
    *out << row.name;
}

class ConfigCases : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigCases, LoadsAsSpecified) {
    ConfigFixture fixture(GetParam().xml);
    // Every row must load. On failure the loader's own output is shown.
    EXPECT_TRUE(fixture.loaded) << fixture.printed;
    GetParam().check(fixture);
}

// In the language rows, the first language element wins, so korean is ignored. The name compares
// case-sensitively. The mode is read as a decimal prefix after leading space and a sign, so "
// +1xyz" gives 1. Chinese with mode 1 is number 4, and empty text keeps English, which is 0. In
// the folder rows, both the kind and the name keep their first entry. An untyped dir passes its
// kvfsp to the next typed one, values outside the accepted range become 0, and only dir elements
// with a known upper-case type short enough to fit are kept.
const ConfigCase kConfigCases[] = {
    {"LanguageNameAndMode",
     Document("<language mode=\"1\">chinese</language><language>korean</language>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.config().language(), 4); }},
    {"LanguageNameIsCaseSensitive", Document("<language mode=\"1\">Chinese</language>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.config().language(), 0); }},
    {"LanguageModeScannedAsDecimal", Document("<language mode=\" +1xyz\">chinese</language>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.config().language(), 4); }},
    {"LanguageWithoutTextKeepsEnglish", Document("<language mode=\"0\"></language>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.config().language(), 0); }},
    {"FolderKindFirstWins",
     Document("<dirs><dir type=\"normal\">A</dir><dir type=\"NORMAL\">B</dir></dirs>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.folderNames(), "A:0:0 "); }},
    {"FolderNameFirstWins",
     Document("<dirs><dir type=\"EVENT\">A</dir><dir type=\"PARKING\">A</dir></dirs>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.folderNames(), "A:1:0 "); }},
    {"KvfspRangeAndCarryOver",
     Document("<dirs><dir type=\"NORMAL\" kvfsp=\"150\">N</dir><dir type=\"EVENT\">E</dir>"
              "<dir kvfsp=\"3\">no type</dir><dir type=\"PARKING\">P</dir>"
              "<dir type=\"MANUAL\" kvfsp=\"-2\">M</dir><dir type=\"IMAGE\" kvfsp=\"x\">I</dir>"
              "</dirs>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.folderNames(), "N:0:0 E:1:0 P:2:3 M:3:0 I:4:0 "); }},
    {"FolderTypeRules",
     Document("<dirs><dir type=\"NORMALNORMALNORM\">long</dir><dir type=\"VIDEO\">V</dir>"
              "<dir type=\"EVENT\"/><dir>untyped</dir><dir type=\"Manual\">M</dir>"
              "<other type=\"EVENT\">O</other></dirs>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.folderNames(), "M:3:0 "); }},
    {"ExtensionsCaseSensitiveAndUnique",
     Document("<extensions><extension>avi</extension><extension>AVI</extension>"
              "<extension/><extension>avi</extension><extension>mp4</extension></extensions>"),
     [](ConfigFixture& f) {
         // Of five elements, the empty one is dropped and the second "avi" is dropped as a repeat,
         // while "AVI" stays because the comparison is case-sensitive. That leaves avi, AVI and
         // mp4 in file order.
         ASSERT_EQ(f.config().extensionCount(), 3);
         QString text;
         f.config().GetExtension(1, text);
         EXPECT_EQ(text, QStringLiteral("AVI"));
         // Index 3 is one past the last extension, so GetExtension reports failure.
         EXPECT_FALSE(f.config().GetExtension(3, text));
     }},
    {"FlagsFromBooleanAttributes",
     Document("<recursive removal=\"Yes\" desktop=\"maybe\"/><recursive desktop=\"true\"/>"
              "<capture filetime=\"1st\" addpos=\"FALSE\"/>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.config().flags(), 1u | 4u); }},
    {"AllFlags", Document("<recursive removal=\"true\" desktop=\"1\"/>"
                          "<capture filetime=\"yes\" addpos=\"TRUE\"/>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.config().flags(), 15u); }},
    {"MapServiceDefaultsToOpenStreetMap", Document(""),
     [](ConfigFixture& f) {
         // Without a map element, both addresses keep their OpenStreetMap defaults.
         EXPECT_EQ(f.config().mapService().baseUrl, QStringLiteral("https://tile.openstreetmap.org/"));
         EXPECT_EQ(f.config().mapService().tileUrl,
                   QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
     }},
    {"MapServiceTakesOnlyWebAddresses",
     Document("<map base=\"http://127.0.0.1:8080/\" tiles=\"file:///etc/passwd\" "
              "attribution=\"Local tiles\"/>"),
     [](ConfigFixture& f) {
         // The http base is taken as given. The file-scheme tile address is refused and falls back
         // to the default, while the attribution is copied unchanged.
         EXPECT_EQ(f.config().mapService().baseUrl, QStringLiteral("http://127.0.0.1:8080/"));
         EXPECT_EQ(f.config().mapService().tileUrl,
                   QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
         EXPECT_EQ(f.config().mapService().attribution, QStringLiteral("Local tiles"));
     }},
    {"MapTileFileIsRelativeToTheConfiguration",
     Document("<map tiles=\"mbtiles:maps/korea.mbtiles\"/>"),
     [](ConfigFixture& f) {
         // The "mbtiles:" prefix selects a local file. A relative path is made absolute against
         // the directory of the loaded configuration, and the tile address stays at its default.
         const QString file = f.config().mapService().tileFile;
         EXPECT_TRUE(QFileInfo(file).isAbsolute()) << file.toStdString();
         EXPECT_TRUE(file.endsWith(QStringLiteral("/maps/korea.mbtiles"))) << file.toStdString();
         EXPECT_EQ(f.config().mapService().tileUrl,
                   QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
     }},
    {"MapTileFileAbsolute", Document("<map tiles=\"mbtiles:/srv/maps/a.mbtiles\"/>"),
     [](ConfigFixture& f) {
         // An absolute path after the prefix is kept exactly as written.
         EXPECT_EQ(f.config().mapService().tileFile, QStringLiteral("/srv/maps/a.mbtiles"));
     }},
    {"GSensorEventThreshold", Document("<gsensor event=\" 0.4 \"/>"),
     [](ConfigFixture& f) { EXPECT_DOUBLE_EQ(f.config().gsensorEventThreshold(), 0.4); }},
    {"GSensorEventThresholdFallsBack",
     Document("<gsensor event=\"0,4\"/><gsensor event=\"0.3\"/>"),
     [](ConfigFixture& f) { EXPECT_DOUBLE_EQ(f.config().gsensorEventThreshold(), 0.25); }},
    {"GSensorEventThresholdOutOfRange", Document("<gsensor event=\"1.5\"/>"),
     [](ConfigFixture& f) { EXPECT_DOUBLE_EQ(f.config().gsensorEventThreshold(), 0.25); }},
    {"GSensorEventThresholdNotANumber", Document("<gsensor event=\"nan\"/>"),
     [](ConfigFixture& f) { EXPECT_DOUBLE_EQ(f.config().gsensorEventThreshold(), 0.25); }},
    {"NewlineEscapeInText",
     Document("", "<lstring id=\"A\"><language type=\"english\">one\\ntwo</language></lstring>"),
     [](ConfigFixture& f) { EXPECT_EQ(f.text("A"), QStringLiteral("one\ntwo")); }},
    {"ModeCarriesOverWithinOneEntry",
     Document("<language mode=\"1\">chinese</language>",
              "<lstring id=\"A\"><language type=\"english\" mode=\"1\">x</language>"
              "<language type=\"chinese\">traditional</language></lstring>"
              "<lstring id=\"B\"><language type=\"chinese\">simplified</language></lstring>"),
     [](ConfigFixture& f) {
         // The mode given on the English element of A carries over to the Chinese element after
         // it, which therefore counts as mode 1, language 4, and matches the selected language. In
         // B the Chinese element has no mode, so it is language 3 and nothing is found.
         EXPECT_EQ(f.text("A"), QStringLiteral("traditional"));
         EXPECT_EQ(f.text("B"), QStringLiteral("<untouched>"));
     }},
    {"DuplicateIdKeepsFirstAndReportsOnce",
     Document("", "<lstring id=\"A\"><language type=\"english\">first</language></lstring>"
                  "<lstring id=\"A\"><language type=\"english\">second</language>"
                  "<language type=\"korean\">한국어</language></lstring>"),
     [](ConfigFixture& f) {
         // The second entry with id A is skipped whole, Korean text included, and one line is
         // printed for it.
         EXPECT_EQ(f.text("A"), QStringLiteral("first"));
         EXPECT_EQ(f.printed, "Duplicated LSID(A) found, ignore it.\n");
         EXPECT_EQ(f.config().stringCount(), 2);
     }},
    {"ElementsAfterFirstLstringAreEntries",
     Document("", "<skipped id=\"S\"><language type=\"english\">s</language></skipped>"
                  "<lstring id=\"A\"><language type=\"english\">a</language></lstring>"
                  "<whatever id=\"B\"><language type=\"english\">b</language></whatever>"
                  "<lstring><language type=\"english\">no id</language></lstring>"),
     [](ConfigFixture& f) {
         // Elements before the first lstring are not read as entries. After it, any element name
         // counts, so B is found, and an entry without an id is not stored.
         EXPECT_EQ(f.text("S"), QStringLiteral("<untouched>"));
         EXPECT_EQ(f.text("B"), QStringLiteral("b"));
         EXPECT_EQ(f.config().stringCount(), 2);
     }},
    {"UnknownLanguagesAreStoredButNeverFound",
     Document("", "<lstring id=\"A\"><language type=\"klingon\">q</language>"
                  "<language>no type</language><language type=\"english\"/></lstring>"),
     [](ConfigFixture& f) {
         // The entry is stored but has no text under any known language, so the lookup fails and
         // leaves the marker in place.
         EXPECT_EQ(f.config().stringCount(), 1);
         EXPECT_EQ(f.text("A"), QStringLiteral("<untouched>"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigCases, testing::ValuesIn(kConfigCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) {
                             // Row names become the test names, so each must be unique and a valid
                             // gtest identifier.
                             return std::string(info.param.name);
                         });

// Files that must leave every default in place, with one diagnostic line.
struct BrokenCase {
    const char* name;
    // A function is used so that large inputs are only built when their row runs.
    std::function<QByteArray()> content;
    const char* diagnostic;
};

void PrintTo(const BrokenCase& row, std::ostream* out) {
    *out << row.name;
}

class BrokenConfigs : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenConfigs, UseNothingOfTheFile) {
    ConfigFixture fixture(GetParam().content());
    EXPECT_FALSE(fixture.loaded);
    // Each refusal prints one line that begins with the loader's location prefix and contains the
    // row's message.
    EXPECT_NE(fixture.printed.find(std::string("CViewerConfig::Load(line:")), std::string::npos);
    EXPECT_NE(fixture.printed.find(GetParam().diagnostic), std::string::npos) << fixture.printed;
    EXPECT_EQ(std::count(fixture.printed.begin(), fixture.printed.end(), '\n'), 1);
    // Nothing from the file may be used: language, folders, extensions and flags stay 0, and no
    // string is found.
    EXPECT_EQ(fixture.config().language(), 0);
    EXPECT_EQ(fixture.config().folderCount(), 0);
    EXPECT_EQ(fixture.config().extensionCount(), 0);
    EXPECT_EQ(fixture.config().flags(), 0u);
    EXPECT_EQ(fixture.text("A"), QStringLiteral("<untouched>"));
}

// These sections are complete and valid, so the NoLstrings row shows that they are discarded
// anyway when lstrings is missing.
const QByteArray kFullSections =
    "<configs><language>korean</language><dirs><dir type=\"NORMAL\">N</dir></dirs>"
    "<recursive removal=\"true\"/></configs>";

const BrokenCase kBrokenCases[] = {
    {"Empty", [] { return QByteArray(); }, "Can not configuration file"},
    {"Malformed", [] { return QByteArray("<root><configs></root>"); }, "Can not configuration file"},
    {"Binary",
     [] {
         QByteArray bytes(64 * 1024, '\0');
         // A fixed seed makes the 64 KiB of random bytes the same on every run.
         QRandomGenerator generator(7);
         for (char& c : bytes) {
             c = static_cast<char>(generator.bounded(256));
         }
         return bytes;
     },
     "Can not configuration file"},
    {"FiftyMegabytes",
     [] {
         QByteArray body("<root><configs/><lstrings>");
         // The padding is plain spaces inside otherwise well-formed XML, so only the file's size
         // can cause the refusal.
         body += QByteArray(50 * 1024 * 1024, ' ');
         return body + "</lstrings></root>";
     },
     "Can not configuration file"},
    {"DeeplyNested", [] { return QByteArray("<a>").repeated(500000); },
     "Can not configuration file"},
    // Stray end tags before the root must not buy the nesting that follows them.
    {"StrayEndTagsThenNesting",
     [] { return QByteArray("</x>").repeated(100000) + QByteArray("<a>").repeated(100000); },
     "Can not configuration file"},
    // 80,000 attributes on one element: the parser's time grows with their square.
    {"EightyThousandAttributes",
     [] {
         QByteArray attributes;
         // Builds attributes named a0 through a79999, each with the value "v".
         for (int i = 0; i < 80000; ++i) {
             attributes += " a" + QByteArray::number(i) + "=\"v\"";
         }
         return "<root><configs" + attributes + "/><lstrings/></root>";
     },
     "Can not configuration file"},
    // A UTF-8 sequence cut short made the parser read past its buffer (found by the fuzzer).
    {"Utf8CutShortAtTheEnd",
     [] { return QByteArray("<root><configs/><lstrings><lstring id=\"\xe3\x83\xab\xe3\x83"); },
     "Can not configuration file"},
    {"Utf8CutShortInAName",
     [] { return QByteArray("<root><configs/><lstrings><a\xe3\x83 b=\"1\"/></lstrings></root>"); },
     "Can not configuration file"},
    {"NoRoot", [] { return QByteArray("<?xml version=\"1.0\"?><!-- nothing -->"); },
     "xml document has no root element"},
    {"NoConfigs",
     [] { return QByteArray("<root><lstrings><lstring id=\"A\"><language type=\"english\">a"
                            "</language></lstring></lstrings></root>"); },
     "xml document has no configs element"},
    {"NoLstrings", [] { return "<root>" + kFullSections + "</root>"; },
     "xml document has no lstrings element"},
};

INSTANTIATE_TEST_SUITE_P(Table, BrokenConfigs, testing::ValuesIn(kBrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) {
                             return std::string(info.param.name);
                         });

// Many entries load in linear time: 100,000 extensions and 20,000 repeats, well inside a
// second here (comparing each with all earlier ones took most of a minute).
TEST(ViewerConfig, ManyExtensionsLoadQuickly) {
    QByteArray extensions = "<extensions>";
    // i % 100000 yields 100000 distinct names, and e0 through e19999 each appear a second time.
    // The repeats must be dropped, keeping file order.
    for (int i = 0; i < 120000; ++i) {
        extensions += "<extension>e" + QByteArray::number(i % 100000) + "</extension>";
    }
    extensions += "</extensions>";
    QElapsedTimer timer;
    timer.start();
    ConfigFixture fixture(Document(extensions));
    EXPECT_TRUE(fixture.loaded);
    EXPECT_EQ(fixture.config().extensionCount(), 100000);
    QString last;
    fixture.config().GetExtension(99999, last);
    EXPECT_EQ(last, "e99999");
    // The 5-second bound is far above the expected time but still catches a comparison of each
    // entry with all earlier ones.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(ViewerConfig, MissingFileLeavesCallersTextAndDefaults) {
    auto fixture = ConfigFixture::FromPath(QStringLiteral("/nonexistent/viewerconfig.cfg"));
    EXPECT_FALSE(fixture.loaded);
    EXPECT_NE(fixture.printed.find("Can not configuration file"), std::string::npos);
    QString text = QStringLiteral("kept");
    // A failed load leaves the caller's text untouched, and GetString returns false.
    EXPECT_FALSE(fixture.config().GetString("MAIN_BTIP_PLAY", text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST(ViewerConfig, StringKeysCompareByHashNotText) {
    // djb2 starts at 5381 and takes h × 33 + c for each byte, so "a" gives 5381 × 33 + 97.
    EXPECT_EQ(zk::Djb2Hash(""), 5381u);
    EXPECT_EQ(zk::Djb2Hash("a"), 5381u * 33u + 97u);
    // A byte of 0x80 and above counts as negative.
    EXPECT_EQ(zk::Djb2Hash("\xC3"), 5381u * 33u - 61u);
    // "Ez" and "FY" share a djb2 hash, so they are one key.
    ASSERT_EQ(zk::Djb2Hash("Ez"), zk::Djb2Hash("FY"));
    ConfigFixture fixture(Document(
        "", "<lstring id=\"Ez\"><language type=\"english\">first</language></lstring>"
            "<lstring id=\"FY\"><language type=\"english\">second</language></lstring>"));
    // FY finds the first entry's text, and FY is reported as the duplicate.
    EXPECT_EQ(fixture.text("FY"), QStringLiteral("first"));
    EXPECT_EQ(fixture.printed, "Duplicated LSID(FY) found, ignore it.\n");
}

// The shipped file: the recorder's folders in list order, the recording extension, and every
// identifier the viewer asks for in each of the six languages.
TEST(ShippedViewerConfig, HasFoldersAndEveryStringInEveryLanguage) {
    const char* const kIdentifiers[] = {
        "COMM_SEL_FOLDER", "SELDRV_COMBO_DESKTOP", "SELDRV_BTIP_OK", "SELDRV_BTIP_CLOSE",
        "MAIN_BTIP_CLOSE", "MAIN_BTIP_MINIMIZE", "MAIN_BTIP_SETTING", "MAIN_BTIP_FORMAT",
        "MAIN_BTIP_MAPVIEW", "MAIN_BTIP_CHANGEVIEW", "MAIN_BTIP_FULLSCR", "MAIN_BTIP_ZOOM",
        "MAIN_BTIP_CAPTURE", "MAIN_BTIP_SAVE", "MAIN_BTIP_OPEN", "MAIN_BTIP_PREV",
        "MAIN_BTIP_BACKSEC", "MAIN_BTIP_PLAY", "MAIN_BTIP_FWSEC", "MAIN_BTIP_NEXT",
        "MAIN_BTIP_VOLUME", "MAIN_MSG_NO_FILES", "MAIN_MSG_NO_SELECT", "MAIN_MSG_COPY_COMPLETED",
        "MAIN_MSG_COPY_FAILED", "MAIN_MSG_COPY_CANCELED", "MAIN_MSG_NO_SRCFILTER",
        "MAIN_MSG_NO_VIDFILTER", "MAIN_MSG_NO_PLAY", "SETTING_MSG_SAVED"};
    const QByteArray shipped = zktest::ReadFile(zktest::SourcePath("resources/viewerconfig.cfg"));
    ASSERT_FALSE(shipped.isEmpty());
    // The shipped file must contain this exact element so that the replace below can swap in each
    // language.
    const QByteArray selected = "<language mode=\"0\">english</language>";
    ASSERT_TRUE(shipped.contains(selected));

    const struct {
        const char* name;
        int mode;
        int number;
    } kLanguages[] = {{"english", 0, 0}, {"korean", 0, 1}, {"japanese", 0, 2},
                      {"chinese", 0, 3}, {"chinese", 1, 4}, {"russian", 0, 5}};
    for (const auto& language : kLanguages) {
        QByteArray xml = shipped;
        xml.replace(selected, QByteArray("<language mode=\"") + QByteArray::number(language.mode) +
                                  "\">" + language.name + "</language>");
        ConfigFixture fixture(xml);
        ASSERT_TRUE(fixture.loaded) << fixture.printed;
        // The shipped file must load without printing anything, so it holds no duplicate
        // identifiers.
        EXPECT_EQ(fixture.printed, "");
        EXPECT_EQ(fixture.config().language(), language.number);
        for (const char* id : kIdentifiers) {
            QString text;
            EXPECT_TRUE(fixture.config().GetString(id, text)) << id << " in " << language.number;
            // A text of only whitespace counts as missing.
            EXPECT_FALSE(text.trimmed().isEmpty()) << id;
        }
        // The folders must appear in file order with kind 0 to 2 and no kvfsp.
        EXPECT_EQ(fixture.folderNames(), "NORMAL:0:0 EVENT:1:0 PARKING:2:0 ");
        QString extension;
        EXPECT_TRUE(fixture.config().GetExtension(0, extension));
        EXPECT_EQ(extension, QStringLiteral("avi"));
    }
}

}  // namespace
