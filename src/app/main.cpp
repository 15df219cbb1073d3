/*
 * Sets up the Qt application. With --skin-gallery it renders the skin gallery; otherwise it runs
 * the viewer's single-instance start and main window and returns ExitInstance's code.
 */
#include "app/ZkViewerApp.h"
#include "ui/map/QELMapView.h"
#include "ui/skin/QELMemDC.h"
#include "ui/skin/SkinGallery.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Runs before the QApplication exists.
    zk::PrepareMapEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zkviewer"));
    QApplication::setDesktopFileName(QStringLiteral("zkviewer"));
    QApplication::setWindowIcon(QIcon(zk::LoadSkinBitmap(119)));
    // "--skin-gallery OUT.png": draw every skinned control into one picture and exit.
    const QStringList args = QApplication::arguments();
    const qsizetype gallery = args.indexOf(QStringLiteral("--skin-gallery"));
    if (gallery >= 0) {
        // A missing file name after the flag and a failed save both exit with 1.
        if (gallery + 1 >= args.size() || !zk::SaveSkinGallery(args.at(gallery + 1))) {
            std::fprintf(stderr, "zkviewer: --skin-gallery needs a PNG file it can write\n");
            return 1;
        }
        return 0;
    }
    CZkViewerApp viewer;
    // The return value is not needed here; the exit code comes from ExitInstance.
    viewer.InitInstance();
    return viewer.ExitInstance();
}
