#include "app/ZkViewerApp.h"
#include "ui/skin/QELMemDC.h"
#include "ui/skin/SkinGallery.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[]) {
    // The map's browser engine draws through Qt Quick's software renderer: with an OpenGL scene
    // graph the whole window would be composed through OpenGL once the map is shown, which
    // costs every video picture a texture upload (and a software rasteriser where there is no
    // GPU). A 320 x 240 map is cheap to draw in software.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox cannot start for root (a viewer run with rights to open raw disks):
    // without this the map would stay blank. The map page only ever runs our own page and tiles.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zkviewer"));
    QApplication::setDesktopFileName(QStringLiteral("zkviewer"));
    QApplication::setWindowIcon(QIcon(zk::LoadSkinBitmap(119)));
    // "--skin-gallery OUT.png": draw every skinned control into one picture and exit.
    const QStringList args = QApplication::arguments();
    const qsizetype gallery = args.indexOf(QStringLiteral("--skin-gallery"));
    if (gallery >= 0) {
        if (gallery + 1 >= args.size() || !zk::SaveSkinGallery(args.at(gallery + 1))) {
            std::fprintf(stderr, "zkviewer: --skin-gallery needs a PNG file it can write\n");
            return 1;
        }
        return 0;
    }
    CZkViewerApp viewer;
    viewer.InitInstance();
    return viewer.ExitInstance();
}
