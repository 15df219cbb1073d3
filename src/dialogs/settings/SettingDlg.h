#pragma once

#include "card/SettingFiles.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QLineEdit;

namespace zk {

// "환경 설정": the editor of the recorder's settings file on the card and of the viewer's two PC
// folders. Each option is a list whose selected position is stored straight into the record;
// nothing reaches the card before "저장". The main window also uses an object that is never
// shown to read the two folders when a drive opens and to write defaults after a format.
// Controls carry their control IDs as object names ("1250", "1209", ...). Window thread only.
class CSettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingDlg(QWidget* parent = nullptr);

    // The card's root folder (the drive's mount point). False, touching nothing, when empty.
    bool SetSettingPaths(const QString& cardRoot);
    bool LoadRecorderSettingData();
    bool LoadLocalSettingData();
    void ResetRecorderSettingData();
    void ResetLocalSettingData();
    bool SaveRecorderSettingData();
    bool SaveLocalSettingData();

    // What the owner reads after the dialog closed, whichever button closed it.
    QString videoFolder() const { return m_videoFolder; }
    QString captureFolder() const { return m_captureFolder; }

    const RecorderSettingData& recorder() const { return m_recorder; }
    const LocalSettingData& local() const { return m_local; }
    QString cardFilePath() const { return m_cardFile; }
    QString localFilePath() const { return m_localFile; }

    // Layout geometry: layout units of the dialog's font to pixels.
    static QRect DluRect(int x, int y, int width, int height);
    static QString DefaultFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Binding {
        int id;
        size_t offset;
        bool word16;
        QComboBox* list = nullptr;
    };
    void BuildControls();
    void OnInitDialog();
    void ShowRecord();
    void ShowFolders();
    void OnSelectionChange(const Binding& binding, int position);
    void OnClickDefault();
    void OnClickSave();
    void TakeTypedFolders();
    void OnClickBrowse(bool video);
    void ShowFileError(const std::string& error);

    RecorderSettingData m_recorder;
    LocalSettingData m_local;
    QString m_cardFile;
    QString m_localFile;
    QString m_videoFolder;
    QString m_captureFolder;
    std::vector<Binding> m_bindings;
    QLineEdit* m_videoEdit = nullptr;
    QLineEdit* m_captureEdit = nullptr;
    bool m_initialised = false;
};

}  // namespace zk
