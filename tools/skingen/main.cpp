// skingen: draws every skin picture of the viewer from one theme, as PNG files named by their
// resource number, plus the Qt resource list that compiles them in.
//
//   skingen OUT_DIR
#include "Artwork.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QByteArray qrc = "<RCC>\n  <qresource prefix=\"/skin\">\n";
    int count = 0;
    for (const skin::Picture& picture : skin::AllPictures()) {
        const QString name = QStringLiteral("%1.png").arg(picture.id);
        if (!picture.image.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        qrc += "    <file>" + name.toUtf8() + "</file>\n";
        ++count;
    }
    qrc += "  </qresource>\n</RCC>\n";
    QFile list(out.filePath(QStringLiteral("skin.qrc")));
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc) != qrc.size()) {
        std::fprintf(stderr, "skingen: cannot write skin.qrc\n");
        return 1;
    }
    std::printf("%d pictures\n", count);
    return 0;
}
