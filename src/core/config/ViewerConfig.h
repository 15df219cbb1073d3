#pragma once

#include "core/config/StringKey.h"

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TiXmlElement;

namespace zk {

enum RecordKind : int32_t {
    RECORD_NORMAL = 0,
    RECORD_EVENT = 1,
    RECORD_PARKING = 2,
    RECORD_MANUAL = 3,
    RECORD_IMAGE = 4
};

// One recording folder of the recorder's private file system.
struct FolderEntry {
    int32_t kind = RECORD_NORMAL;
    QString name;          // the element text as UTF-16
    std::string rawName;   // the element text exactly as stored (UTF-8 bytes)
    int32_t kvfsp = 0;     // 0 to 99
};

// The web map service the map page draws its tiles from.
struct MapService {
    QString baseUrl = QStringLiteral("https://tile.openstreetmap.org/");  // asked at start-up
    QString tileUrl = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    QString attribution = QStringLiteral(
        "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors");
    // An offline tile file (MBTiles) instead of the service: tiles="mbtiles:PATH", the path
    // made absolute against the configuration file's folder. Empty: the service.
    QString tileFile;
};

// Converts a UTF-8 text from the configuration file or a card to a UI string.
QString Utf8ToWide(const char* text);
QString Utf8ToWide(const std::string& text);

// The process-wide configuration: language, recording folders and extensions, scan and capture
// flags, and the language strings, all read once from "viewerconfig.cfg".
//
// Lifetime: created empty by the first GetInstance, filled by Load, then read-only until
// DestroyInstance. Only creation and destruction take the lock; every read happens on the UI
// thread after Load has returned, when nothing changes any more.
class CViewerConfig {
public:
    enum Flag : uint32_t {
        FLAG_RECURSIVE_REMOVAL = 1u << 0,  // scans of removable drives descend into subfolders
        FLAG_RECURSIVE_DESKTOP = 1u << 1,  // scans of a browsed folder descend into subfolders
        FLAG_CAPTURE_FILETIME = 1u << 2,   // captured frames are named after the file time
        FLAG_CAPTURE_ADDPOS = 1u << 3      // captured frame names carry the playback position
    };

    // Language numbers of the language table; a pair not in the table gives LANGUAGE_UNKNOWN.
    enum Language : int32_t {
        LANGUAGE_ENGLISH = 0,
        LANGUAGE_KOREAN = 1,
        LANGUAGE_JAPANESE = 2,
        LANGUAGE_CHINESE = 3,
        LANGUAGE_CHINESE_MODE1 = 4,
        LANGUAGE_RUSSIAN = 5,
        LANGUAGE_UNKNOWN = 6
    };

    static CViewerConfig* GetInstance();
    static void DestroyInstance();

    // Reads fileName from the viewer's data folder (beside the executable when it is there).
    bool Load(const QString& fileName);
    // Reads the file at path. True when the file was read and both sections were parsed;
    // on false nothing of the file is used.
    bool LoadFile(const QString& path);

    // Text of identifier in the current language. On false, text is left untouched.
    bool GetString(const char* identifier, QString& text) const;
    bool GetFolderEntry(int index, FolderEntry& entry) const;
    bool GetExtension(int index, QString& text) const;

    int32_t language() const { return m_language; }
    // Whether the file named a language of the table (otherwise language() is English).
    bool languageNamed() const { return m_languageNamed; }
    int folderCount() const { return static_cast<int>(m_folders.size()); }
    int extensionCount() const { return static_cast<int>(m_extensions.size()); }
    uint32_t flags() const { return m_flags; }
    // The map service of the <map> element; the public OpenStreetMap tiles without one.
    const MapService& mapService() const { return m_mapService; }
    // <gsensor event="0.25"/>: how far (a fraction of full scale, above 0 and at most 1) a
    // G-sensor axis must leave its resting value to mark an event; 0.25 without a usable one.
    double gsensorEventThreshold() const { return m_gsensorEventThreshold; }
    static constexpr double kDefaultGSensorEventThreshold = 0.25;
    int stringCount() const { return static_cast<int>(m_strings.size()); }

    // Files larger than this are refused before parsing; a real configuration is a few KiB.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    // Element nesting deeper than this is refused before parsing: the XML parser recurses
    // once per level and would run out of stack on a hostile file.
    static constexpr int kMaxNesting = 200;
    // The most attributes one element may have (the file's own have a handful).
    static constexpr int kMaxAttributes = 256;

private:
    CViewerConfig() = default;

    void InsertLanguageTable();
    void _parseConfig(const TiXmlElement* configs);
    QString m_configFolder;  // of the file being loaded
    void _parseLString(const TiXmlElement* lstrings);
    void AddFolder(const TiXmlElement* dir, int32_t& currentKvfsp);

    int32_t m_language = LANGUAGE_ENGLISH;
    bool m_languageNamed = false;
    std::vector<QString> m_extensions;
    std::vector<FolderEntry> m_folders;
    std::map<StringKey, int32_t> m_languageTable;
    std::map<StringKey, QString> m_strings;
    uint32_t m_flags = 0;
    MapService m_mapService;
    double m_gsensorEventThreshold = kDefaultGSensorEventThreshold;

    static CViewerConfig* s_instance;
    static std::mutex s_instanceLock;
};

}  // namespace zk
