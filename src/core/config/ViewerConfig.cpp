#include "core/config/ViewerConfig.h"

#include "core/log/DebugLog.h"
#include "core/folders/AppFolders.h"

#include <tinyxml.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSet>
#include <QStringDecoder>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace zk {

CViewerConfig* CViewerConfig::s_instance = nullptr;
std::mutex CViewerConfig::s_instanceLock;

namespace {

// Developer diagnostics, as "<operation>(line:<n>) <text>".
void Report(const char* format, const char* operation, int line) {
    DeveloperPrint(format, operation, line);
}

struct KindName {
    const char* name;
    RecordKind kind;
};

constexpr KindName kKindNames[] = {
    {"NORMAL", RECORD_NORMAL}, {"EVENT", RECORD_EVENT},   {"PARKING", RECORD_PARKING},
    {"MANUAL", RECORD_MANUAL}, {"IMAGE", RECORD_IMAGE},
};

// The type attribute is copied into a 16-byte buffer before it is compared; a longer type
// never matches a kind.
constexpr size_t kMaxTypeLength = 15;

bool KindFromType(const char* type, int32_t& kind) {
    const size_t length = std::strlen(type);
    if (length > kMaxTypeLength) {
        return false;
    }
    std::string upper(type, length);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const KindName& entry : kKindNames) {
        if (upper == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

// Returns the text with every backslash-n pair turned into a line feed.
std::string UnescapeNewlines(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            out.push_back('\n');
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// Skips from `from` to just past `terminator`; returns data.size() when it never comes.
size_t SkipPast(const QByteArray& data, qsizetype from, const char* terminator) {
    const qsizetype at = data.indexOf(terminator, from);
    return at < 0 ? static_cast<size_t>(data.size()) : static_cast<size_t>(at + qstrlen(terminator));
}

struct XmlShape {
    int deepest = 0;         // element nesting
    int mostAttributes = 0;  // on one element
};

// The deepest element nesting of an XML text, counted the way the parser recurses: start tags
// open a level, end tags and self-closing tags close it; comments, declarations, CDATA and
// quoted attribute values are skipped. Also the most attributes of one start tag (its '='
// outside quotes): the parser compares each attribute with those before it, so its time grows
// with the square of an element's attributes.
XmlShape MeasureXml(const QByteArray& data) {
    XmlShape shape;
    int depth = 0;
    int& deepest = shape.deepest;
    size_t i = 0;
    const size_t size = static_cast<size_t>(data.size());
    while (i < size) {
        if (data[i] != '<') {
            ++i;
            continue;
        }
        const qsizetype at = static_cast<qsizetype>(i);
        if (data.mid(at, 4) == "<!--") {
            i = SkipPast(data, at + 4, "-->");
        } else if (data.mid(at, 9) == "<![CDATA[") {
            i = SkipPast(data, at + 9, "]]>");
        } else if (i + 1 < size && (data[i + 1] == '!' || data[i + 1] == '?')) {
            i = SkipPast(data, at + 2, ">");
        } else if (i + 1 < size && data[i + 1] == '/') {
            // A stray end tag outside any element closes nothing in the parser either: the
            // count never goes below zero, so no input can buy itself extra depth.
            if (depth > 0) {
                --depth;
            }
            i = SkipPast(data, at + 2, ">");
        } else {
            // A start tag: walk to its closing '>' outside quotes.
            char quote = 0;
            char previous = 0;
            int attributes = 0;
            ++i;
            while (i < size) {
                const char c = data[i];
                if (quote != 0) {
                    if (c == quote) {
                        quote = 0;
                    }
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    break;
                }
                previous = c;
                ++i;
            }
            shape.mostAttributes = std::max(shape.mostAttributes, attributes);
            ++i;
            if (previous != '/') {
                ++depth;
                if (depth > deepest) {
                    deepest = depth;
                }
            }
        }
    }
    return shape;
}

// A file the parser can take without harm: readable, of a sane size, nesting and number of
// attributes per element, so loading takes time linear in the file's size.
bool IsParsableFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > CViewerConfig::kMaxFileSize) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The parser steps over a UTF-8 sequence by the length its first byte announces: a sequence
    // cut short (at the end of the file, or by the next byte) makes it read past its buffer.
    // The file is UTF-8; anything else is refused before parsing.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        return false;
    }
    const XmlShape shape = MeasureXml(bytes);
    return shape.deepest <= CViewerConfig::kMaxNesting &&
           shape.mostAttributes <= CViewerConfig::kMaxAttributes;
}

}  // namespace

QString Utf8ToWide(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

QString Utf8ToWide(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

CViewerConfig* CViewerConfig::GetInstance() {
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (s_instance == nullptr) {
        s_instance = new CViewerConfig();
    }
    return s_instance;
}

void CViewerConfig::DestroyInstance() {
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (s_instance != nullptr) {
        s_instance->m_strings.clear();
        delete s_instance;
        s_instance = nullptr;
    }
}

void CViewerConfig::InsertLanguageTable() {
    m_languageTable.emplace(StringKey("english", 0), LANGUAGE_ENGLISH);
    m_languageTable.emplace(StringKey("korean", 0), LANGUAGE_KOREAN);
    m_languageTable.emplace(StringKey("japanese", 0), LANGUAGE_JAPANESE);
    m_languageTable.emplace(StringKey("chinese", 0), LANGUAGE_CHINESE);
    m_languageTable.emplace(StringKey("chinese", 1), LANGUAGE_CHINESE_MODE1);
    m_languageTable.emplace(StringKey("russian", 0), LANGUAGE_RUSSIAN);
}

bool CViewerConfig::Load(const QString& fileName) {
    return LoadFile(DataFilePath(fileName));
}

bool CViewerConfig::LoadFile(const QString& path) {
    static const char kOperation[] = "CViewerConfig::Load";
    InsertLanguageTable();

    const QByteArray nativePath = QFile::encodeName(path);
    TiXmlDocument document;
    if (!IsParsableFile(path) || !document.LoadFile(nativePath.constData())) {
        Report("%s(line:%d) Can not configuration file\n", kOperation, __LINE__);
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        Report("%s(line:%d) xml document has no root element\n", kOperation, __LINE__);
        return false;
    }
    const TiXmlElement* configs = root->FirstChildElement("configs");
    if (configs == nullptr) {
        Report("%s(line:%d) xml document has no configs element\n", kOperation, __LINE__);
        return false;
    }
    const TiXmlElement* lstrings = root->FirstChildElement("lstrings");
    if (lstrings == nullptr) {
        Report("%s(line:%d) xml document has no lstrings element\n", kOperation, __LINE__);
        return false;
    }
    m_configFolder = QFileInfo(path).absolutePath();
    _parseConfig(configs);
    _parseLString(lstrings);
    return true;
}

void CViewerConfig::_parseConfig(const TiXmlElement* configs) {
    m_languageNamed = false;
    if (const TiXmlElement* language = configs->FirstChildElement("language")) {
        int mode = 0;
        language->QueryIntAttribute("mode", &mode);
        if (const char* name = language->GetText()) {
            const auto found = m_languageTable.find(StringKey(name, static_cast<uint32_t>(mode)));
            if (found != m_languageTable.end()) {
                m_language = found->second;
                m_languageNamed = true;
            }
        }
    }

    if (const TiXmlElement* dirs = configs->FirstChildElement("dirs")) {
        int32_t currentKvfsp = 0;
        for (const TiXmlElement* dir = dirs->FirstChildElement("dir"); dir != nullptr;
             dir = dir->NextSiblingElement("dir")) {
            AddFolder(dir, currentKvfsp);
        }
    }

    if (const TiXmlElement* extensions = configs->FirstChildElement("extensions")) {
        // A set, so a file of many entries loads in linear time.
        QSet<QString> known(m_extensions.begin(), m_extensions.end());
        for (const TiXmlElement* extension = extensions->FirstChildElement("extension");
             extension != nullptr; extension = extension->NextSiblingElement("extension")) {
            const char* text = extension->GetText();
            if (text == nullptr) {
                continue;
            }
            const QString wide = Utf8ToWide(text);
            if (!known.contains(wide)) {
                known.insert(wide);
                m_extensions.push_back(wide);
            }
        }
    }

    auto setFlagIfTrue = [this](const TiXmlElement* element, const char* attribute, uint32_t bit) {
        bool value = false;
        if (element->QueryBoolAttribute(attribute, &value) == TIXML_SUCCESS && value) {
            m_flags |= bit;
        }
    };
    if (const TiXmlElement* recursive = configs->FirstChildElement("recursive")) {
        setFlagIfTrue(recursive, "removal", FLAG_RECURSIVE_REMOVAL);
        setFlagIfTrue(recursive, "desktop", FLAG_RECURSIVE_DESKTOP);
    }
    if (const TiXmlElement* capture = configs->FirstChildElement("capture")) {
        setFlagIfTrue(capture, "filetime", FLAG_CAPTURE_FILETIME);
        setFlagIfTrue(capture, "addpos", FLAG_CAPTURE_ADDPOS);
    }
    m_gsensorEventThreshold = kDefaultGSensorEventThreshold;
    if (const TiXmlElement* gsensor = configs->FirstChildElement("gsensor")) {
        bool number = false;  // read the same in every locale
        const double threshold = QByteArray(gsensor->Attribute("event")).trimmed().toDouble(&number);
        if (number && threshold > 0 && threshold <= 1) {
            m_gsensorEventThreshold = threshold;
        }
    }
    // <map base="..." tiles="..." attribution="..."/>: only web addresses are taken, each
    // attribute on its own; what is missing or unusable keeps the default.
    if (const TiXmlElement* map = configs->FirstChildElement("map")) {
        auto webAddress = [map](const char* name, QString& target) {
            const char* value = map->Attribute(name);
            if (value == nullptr) {
                return;
            }
            const QString text = QString::fromUtf8(value).trimmed();
            if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) {
                target = text;
            }
        };
        webAddress("base", m_mapService.baseUrl);
        webAddress("tiles", m_mapService.tileUrl);
        // An offline tile file: the map needs no network at all then.
        if (const char* tiles = map->Attribute("tiles")) {
            const QString text = QString::fromUtf8(tiles).trimmed();
            static const QLatin1String kFile("mbtiles:");
            if (text.startsWith(kFile) && text.size() > kFile.size()) {
                m_mapService.tileFile = QDir(m_configFolder).absoluteFilePath(text.mid(kFile.size()));
            }
        }
        if (const char* attribution = map->Attribute("attribution")) {
            m_mapService.attribution = QString::fromUtf8(attribution);
        }
    }
}

void CViewerConfig::AddFolder(const TiXmlElement* dir, int32_t& currentKvfsp) {
    int kvfsp = 0;
    if (dir->QueryIntAttribute("kvfsp", &kvfsp) == TIXML_SUCCESS) {
        currentKvfsp = kvfsp;
    }
    const char* type = dir->Attribute("type");
    const char* text = dir->GetText();
    if (type == nullptr || text == nullptr) {
        return;
    }
    int32_t kind = RECORD_NORMAL;
    if (!KindFromType(type, kind)) {
        return;
    }
    const std::string rawName(text);
    for (const FolderEntry& existing : m_folders) {
        if (existing.rawName == rawName || existing.kind == kind) {
            return;
        }
    }
    FolderEntry entry;
    entry.kind = kind;
    entry.name = Utf8ToWide(rawName);
    entry.rawName = rawName;
    entry.kvfsp = (currentKvfsp < 0 || currentKvfsp > 99) ? 0 : currentKvfsp;
    m_folders.push_back(entry);
}

void CViewerConfig::_parseLString(const TiXmlElement* lstrings) {
    for (const TiXmlElement* entry = lstrings->FirstChildElement("lstring"); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* id = entry->Attribute("id");
        if (id == nullptr) {
            continue;
        }
        int mode = 0;
        for (const TiXmlElement* translation = entry->FirstChildElement("language");
             translation != nullptr; translation = translation->NextSiblingElement("language")) {
            translation->QueryIntAttribute("mode", &mode);
            const char* type = translation->Attribute("type");
            const char* text = translation->GetText();
            if (type == nullptr || text == nullptr) {
                continue;
            }
            int32_t language = LANGUAGE_UNKNOWN;
            const auto found = m_languageTable.find(StringKey(type, static_cast<uint32_t>(mode)));
            if (found != m_languageTable.end()) {
                language = found->second;
            }
            const StringKey key(id, static_cast<uint32_t>(language));
            if (m_strings.find(key) == m_strings.end()) {
                m_strings.emplace(key, Utf8ToWide(UnescapeNewlines(text)));
            } else {
                DeveloperPrint("Duplicated LSID(%s) found, ignore it.\n", id);
            }
        }
    }
}

bool CViewerConfig::GetString(const char* identifier, QString& text) const {
    if (identifier == nullptr) {
        return false;
    }
    const auto found = m_strings.find(StringKey(identifier, static_cast<uint32_t>(m_language)));
    if (found == m_strings.end()) {
        return false;
    }
    text = found->second;
    return true;
}

bool CViewerConfig::GetFolderEntry(int index, FolderEntry& entry) const {
    if (index < 0 || index >= folderCount()) {
        return false;
    }
    entry = m_folders[static_cast<size_t>(index)];
    return true;
}

bool CViewerConfig::GetExtension(int index, QString& text) const {
    if (index < 0 || index >= extensionCount()) {
        return false;
    }
    text = m_extensions[static_cast<size_t>(index)];
    return true;
}

}  // namespace zk
