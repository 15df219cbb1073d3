#pragma once

#include <QDialog>
#include <QPixmap>

class QComboBox;

namespace zk {

class CQELButton;
class CQELFileManager;

// The drive selection shown by Open: a small skinned window with a drop-down list of the
// catalogue's drives (removable drives, cards with a private partition marked " (KVFS)", and
// the folder-browse choice last) whose positions equal the drive list's. After OK the owner
// opens selection(). Closes with Cancel by its close button, Escape or Alt+F4.
class CSelectDriveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectDriveDlg(QWidget* parent = nullptr);

    void SetCatalogue(CQELFileManager* catalogue) { m_catalogue = catalogue; }
    int selection() const { return m_selection; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();
    void FitDriveBox();
    void OnOK();

    QComboBox* m_driveBox = nullptr;
    CQELButton* m_ok = nullptr;
    CQELButton* m_close = nullptr;
    CQELFileManager* m_catalogue = nullptr;
    QPixmap m_background;  // picture 131, read once per dialog
    int m_selection = -1;
    bool m_initialised = false;
};

}  // namespace zk
