#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QNetworkAccessManager;
class QWebEngineUrlRequestJob;
struct sqlite3;

namespace zk {

// Where the map page's tiles come from, served to the page under its own URL scheme
// ("zktile:/Z/X/Y"), so the page is the same online and offline:
//  - the map service, while it answers: each tile fetched is kept in the viewer's tile cache;
//  - the tile cache alone, when the service did not answer (a tile never seen is not found,
//    and the page shows its neutral background there);
//  - an MBTiles file (SQLite, TMS row order), with no network at all.
// Window thread only.
class CQELTileSource : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    enum class Mode { Service, Cache, File, None };

    explicit CQELTileSource(QObject* parent = nullptr);
    ~CQELTileSource() override;

    // Tiles of the service's URL template ({z}, {x}, {y}); from the network when online, else
    // from the cache only.
    void UseService(const QString& tileTemplate, bool online);
    // Tiles of an MBTiles file. False, with the reason, when it cannot be read as one: the source
    // then has no tiles at all.
    bool UseFile(const QString& path, QString* error);

    Mode mode() const { return m_mode; }
    // The attribution the MBTiles file's metadata gives, or empty.
    QString fileAttribution() const { return m_fileAttribution; }
    // The tiles served so far, and how many of them came from the cache.
    int served() const { return m_served; }
    int servedFromCache() const { return m_fromCache; }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The page's tile URL template.
    static QString PageTemplate();
    // Registers the scheme with the browser engine; before the QApplication exists.
    static void RegisterScheme();
    static constexpr const char* kScheme = "zktile";
    static constexpr int kMaxZoom = 22;

private:
    QString CacheFile(int z, int x, int y) const;
    void ReplyFromCache(QWebEngineUrlRequestJob* job, int z, int x, int y);
    void Reply(QWebEngineUrlRequestJob* job, const QByteArray& bytes);
    void CloseFile();

    Mode m_mode = Mode::None;
    QString m_template;
    QString m_cacheFolder;
    QString m_fileAttribution;
    sqlite3* m_file = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    int m_served = 0;
    int m_fromCache = 0;
};

}  // namespace zk
