#include "app/ZkViewerApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zkviewer"));
    CZkViewerApp viewer;
    viewer.InitInstance();
    return viewer.ExitInstance();
}
