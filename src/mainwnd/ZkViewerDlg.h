#pragma once

#include <QDialog>

// The viewer's main window, run modally by the application object.
class CZkViewerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZkViewerDlg(QWidget* parent = nullptr);

    // Shows the window in front of the others; a second start of the viewer asks for this.
    void BringToFront();
};
