// Writes a large damaged recording for the zkrepair benchmark: two MJPEG cameras (100 KB and
// 50 KB pictures at 30 fps), PCM sound and text records, its sizes zeroed, without an index and
// cut inside its last chunk, as a power loss leaves it. The pictures are noise: zkrepair never
// decodes them.
//
//   repair_bench_make OUT SIZE_MB
#include "recording/AviWriter.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: repair_bench_make OUT SIZE_MB\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const qint64 target = std::atoll(argv[2]) * 1024 * 1024;
    zk::AviVideoStream front;
    front.codec = "MJPG";
    front.width = 1920;
    front.height = 1080;
    zk::AviVideoStream rear = front;
    rear.width = 1280;
    rear.height = 720;
    zk::AviAudioStream sound;
    sound.sampleRate = 16000;
    zk::CAviWriter writer;
    if (!writer.Open(out, {front, rear}, sound, true)) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return 1;
    }
    auto picture = [](int size) {
        QByteArray bytes(size, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        bytes[0] = '\xFF';
        bytes[1] = '\xD8';
        return bytes;
    };
    const QByteArray big = picture(100 * 1024);
    const QByteArray small = picture(50 * 1024);
    const QByteArray samples(16000 * 2 / 30, '\x10');
    qint64 written = 0;
    for (uint32_t frame = 0; written < target; ++frame) {
        writer.WriteVideoFrame(0, big, true);
        writer.WriteVideoFrame(1, small, true);
        writer.WriteAudio(samples);
        if (frame % 3 == 0) {
            writer.WriteTextRecord(frame * 1000 / 30, QByteArray("M\x80\x81\x7F", 4));
        }
        written += big.size() + small.size() + samples.size() + 40;
    }
    zk::AviDamage damage;
    damage.dropIndex = true;
    damage.zeroSizes = true;
    if (!writer.Close(damage)) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return 1;
    }
    // Cut inside the last picture, as the power loss did.
    QFile file(out);
    file.resize(QFileInfo(out).size() - 1234);
    return 0;
}
