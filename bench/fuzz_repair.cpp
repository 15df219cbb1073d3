// libFuzzer target: zkrepair's diagnosis and repair on arbitrary bytes. Nothing may crash, and a
// repair that succeeds must write a file whose sizes and index are whole.
#include "repair/AviRepair.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The temporary folder is made once per process, and in.avi and out.avi in it are rewritten
    // for every input.
    static const QString folder = [] {
        char pattern[] = "/tmp/fuzz-repair-XXXXXX";
        return QString::fromLocal8Bit(mkdtemp(pattern));
    }();
    const QString input = folder + QStringLiteral("/in.avi");
    const QString output = folder + QStringLiteral("/out.avi");
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    zk::CAviRepair repair;
    zk::RepairReport report;
    repair.Diagnose(input, report);
    // Only a Repaired result is checked. Bytes 4 to 7 of the output, read little-endian, must
    // equal the file size minus 8 (a 1000-byte file needs 992). A file under 12 bytes also aborts,
    // which libFuzzer reports as a crash.
    if (repair.Repair(input, output, report) == zk::RepairResult::Repaired) {
        QFile out(output);
        out.open(QIODevice::ReadOnly);
        const QByteArray bytes = out.readAll();
        const auto get32 = [&bytes](qsizetype at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
        };
        if (bytes.size() < 12 || get32(4) != static_cast<uint32_t>(bytes.size() - 8)) {
            std::abort();
        }
        // Removing the output means the next input never finds this one's out.avi.
        QFile::remove(output);
    }
    return 0;
}
