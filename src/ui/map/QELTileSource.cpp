/*
 * Serves map tiles to a web page under a custom URL scheme, from one of three sources chosen by
 * UseService or UseFile: a tile service over the network, a folder cache of tiles that service
 * returned, or an MBTiles SQLite file. requestStarted parses the Z/X/Y path and dispatches on the
 * mode. Each tile that is found reaches the job through Reply, which answers only for PNG or JPEG
 * data. Network answers are written into the cache, and a failed fetch falls back to it. The
 * SQLite handle is owned here and closed by both UseService and UseFile and on destruction.
 */
#include "ui/map/QELTileSource.h"

#include "ui/map/QELMapView.h"
#include "core/folders/AppFolders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <sqlite3.h>

namespace zk {

namespace {

// The picture formats a tile may have; anything else (an error page, a damaged blob) is no tile.
QByteArray TileMimeType(const QByteArray& bytes) {
    // Recognised by the leading signature bytes alone; the rest of the data is not inspected.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return "image/png";
    }
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    return QByteArray();
}

// "/Z/X/Y" (a trailing extension is allowed) within the bounds of zoom level Z.
bool ParseTilePath(const QString& path, int& z, int& x, int& y) {
    // SkipEmptyParts drops the leading slash, so "/3/5/2.png" gives three parts, while "/3/5" or
    // "/3/5/2/1" are refused.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 3) {
        return false;
    }
    bool ok[3] = {};
    z = parts[0].toInt(&ok[0]);
    x = parts[1].toInt(&ok[1]);
    // Only the text before the first dot counts for the row: "2.png" gives 2.
    y = parts[2].section(QLatin1Char('.'), 0, 0).toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || z < 0 || z > CQELTileSource::kMaxZoom) {
        return false;
    }
    // Each zoom level is a 2^Z by 2^Z grid: at Z 3 the side is 8, so X and Y run 0 to 7 and
    // "/3/8/0" fails. The kMaxZoom cap keeps this shift small.
    const int64_t side = int64_t{1} << z;
    return x >= 0 && y >= 0 && x < side && y < side;
}

}  // namespace

CQELTileSource::CQELTileSource(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

CQELTileSource::~CQELTileSource() {
    CloseFile();
}

void CQELTileSource::RegisterScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    // Path syntax means the URL has no host, only the /Z/X/Y path that ParseTilePath reads.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Our own page reads it as a local resource; nothing of it goes to the network as such.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString CQELTileSource::PageTemplate() {
    return QString::fromLatin1(kScheme) + QStringLiteral(":/{z}/{x}/{y}");
}

void CQELTileSource::CloseFile() {
    if (m_file) {
        sqlite3_close(m_file);
        m_file = nullptr;
    }
}

void CQELTileSource::UseService(const QString& tileTemplate, bool online) {
    // Any MBTiles handle from an earlier UseFile is closed. Offline, cache mode shows only tiles
    // fetched before.
    CloseFile();
    m_template = tileTemplate;
    m_mode = online ? Mode::Service : Mode::Cache;
    // One cache folder per tile service, named after its address.
    const QByteArray key =
        QCryptographicHash::hash(tileTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The key is the first 16 hex digits of the template's SHA-1, so the same template maps to the
    // same folder on every run.
    m_cacheFolder = UserCacheFolder() + QStringLiteral("/map/tiles/") + QString::fromLatin1(key);
    // Created once, on the first online use, and kept across later mode changes, parented to this
    // object.
    if (online && !m_network) {
        m_network = new QNetworkAccessManager(this);
    }
}

bool CQELTileSource::UseFile(const QString& path, QString* error) {
    CloseFile();
    // The mode stays None until every check has passed, so any failure below leaves a source that
    // answers every tile as not found.
    m_mode = Mode::None;
    m_fileAttribution.clear();
    // fail closes the handle again, since sqlite3_open_v2 may return one even when it fails, and
    // puts the path before the reason.
    auto fail = [&](const QString& why) {
        CloseFile();
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, why);
        }
        return false;
    };
    if (!QFileInfo(path).isFile()) {
        return fail(QStringLiteral("no such file"));
    }
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_file,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        return fail(QString::fromUtf8(m_file ? sqlite3_errmsg(m_file) : "cannot be opened"));
    }
    // The tiles table (or view) must be there: anything else is not an MBTiles file.
    sqlite3_stmt* probe = nullptr;
    if (sqlite3_prepare_v2(m_file, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles LIMIT 1",
                           -1, &probe, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_file));
        sqlite3_finalize(probe);
        return fail(why);
    }
    // An empty tiles table (SQLITE_DONE) is accepted; only an error while reading is refused.
    const int step = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        return fail(QString::fromUtf8(sqlite3_errmsg(m_file)));
    }
    sqlite3_stmt* metadata = nullptr;
    // The attribution is optional: a missing metadata table or row leaves it empty and does not
    // fail the file.
    if (sqlite3_prepare_v2(m_file, "SELECT value FROM metadata WHERE name = 'attribution'", -1,
                           &metadata, nullptr) == SQLITE_OK &&
        sqlite3_step(metadata) == SQLITE_ROW) {
        m_fileAttribution = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(metadata, 0)));
    }
    sqlite3_finalize(metadata);
    m_mode = Mode::File;
    return true;
}

QString CQELTileSource::CacheFile(int z, int x, int y) const {
    return QStringLiteral("%1/%2/%3/%4").arg(m_cacheFolder).arg(z).arg(x).arg(y);
}

void CQELTileSource::Reply(QWebEngineUrlRequestJob* job, const QByteArray& bytes) {
    // Anything that is not PNG or JPEG data, including the empty array for a missing tile, is
    // answered as not found.
    const QByteArray mime = TileMimeType(bytes);
    if (mime.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);  // lives as long as the job reads it
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // Counted only here, so served() counts tiles actually handed to the page.
    ++m_served;
    job->reply(mime, buffer);
}

void CQELTileSource::ReplyFromCache(QWebEngineUrlRequestJob* job, int z, int x, int y) {
    QFile file(CacheFile(z, x, y));
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);  // never seen: the neutral background
        return;
    }
    ++m_fromCache;
    Reply(job, file.readAll());
}

void CQELTileSource::requestStarted(QWebEngineUrlRequestJob* job) {
    int z = 0;
    int x = 0;
    int y = 0;
    // A path that is not a tile within range is refused as invalid before the mode is looked at.
    if (!ParseTilePath(job->requestUrl().path(), z, x, y)) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    switch (m_mode) {
    case Mode::None:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    case Mode::Cache:
        ReplyFromCache(job, z, x, y);
        return;
    case Mode::File: {
        sqlite3_stmt* query = nullptr;
        QByteArray bytes;
        // MBTiles rows count from the south (TMS); the page's from the north.
        const int64_t row = (int64_t{1} << z) - 1 - y;
        // Example: at zoom 3 the page's y 2 is file row 8 - 1 - 2 = 5. A failed prepare or no
        // matching row leaves bytes empty, which Reply answers as not found.
        if (sqlite3_prepare_v2(m_file,
                               "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND "
                               "tile_column = ?2 AND tile_row = ?3",
                               -1, &query, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(query, 1, z);
            sqlite3_bind_int(query, 2, x);
            sqlite3_bind_int64(query, 3, row);
            if (sqlite3_step(query) == SQLITE_ROW) {
                const void* blob = sqlite3_column_blob(query, 0);
                const int size = sqlite3_column_bytes(query, 0);
                if (blob && size > 0) {
                    bytes = QByteArray(static_cast<const char*>(blob), size);
                }
            }
        }
        sqlite3_finalize(query);
        Reply(job, bytes);
        return;
    }
    case Mode::Service:
        break;
    }
    // Each placeholder is replaced wherever it occurs in the template.
    QString address = m_template;
    address.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, MapUserAgent());
    // A transfer that stalls for 10 seconds ends with an error and so takes the cache fallback
    // below.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = m_network->get(request);
    // The job may be destroyed before the network answers; the QPointer is then null, and the
    // handler checks it before replying.
    const QPointer<QWebEngineUrlRequestJob> waiting(job);
    connect(reply, &QNetworkReply::finished, this, [this, reply, waiting, z, x, y] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll()
                                                                          : QByteArray();
        const bool tile = !TileMimeType(bytes).isEmpty();
        if (tile) {
            // Kept for the times without a network.
            const QString file = CacheFile(z, x, y);
            QDir().mkpath(QFileInfo(file).path());
            // QSaveFile writes to a temporary file and only commit replaces the cached tile, so a
            // short write leaves any earlier copy intact.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
                out.commit();
            }
        }
        if (!waiting) {
            return;  // the page went away meanwhile
        }
        if (tile) {
            Reply(waiting, bytes);
        } else {
            ReplyFromCache(waiting, z, x, y);  // the service failed this one: what was seen
        }
    });
}

}  // namespace zk
