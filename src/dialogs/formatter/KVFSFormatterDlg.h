#pragma once

#include "card/CardFormat.h"
#include "dialogs/formatter/FormatterModel.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <sys/types.h>

#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zk {

// "Format": lists the removable cards, shows the fixed partition plan of the selected one with
// its capacity rule, and formats it on a worker thread that reports each step. Closes only through "CLOSE". The owner
// reads formatSucceeded() afterwards. Controls carry their control IDs as object names.
class CKVFSFormatterDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKVFSFormatterDlg(QWidget* parent = nullptr);
    ~CKVFSFormatterDlg() override;

    // The card the viewer has open (its disk): offered first when it is in the list, so the
    // card the user looks at is the one a hurried FORMAT erases.
    void SetOpenDisk(const QString& diskPath) { m_openDisk = diskPath; }
    bool formatSucceeded() const { return m_formatSucceeded; }
    // The disk of the last run and where its FAT partition starts (in sectors).
    QString formattedDisk() const { return m_run.disk(); }
    uint64_t fatStartSector() const { return m_run.fatStartSector(); }
    bool formatRunning() const { return m_run.running(); }
    const std::vector<FormatDriveEntry>& drives() const { return m_drives; }
    const PartitionPlan& plan() const { return m_plan; }
    static QRect DluRect(int x, int y, int width, int height);
    // The capacity rule of a plan, in the user's language.
    static QString RuleText(const PartitionPlan& plan);

signals:
    // Open (true) until "CLOSE" (false): the owner leaves the cards alone meanwhile.
    void busyChanged(bool busy);
    // Each step of a run once it is done, then how the run ended, on the dialog's thread.
    void stepDone(zk::FormatStep step);
    void runEnded(zk::FormatFailure failure);

public slots:
    // A drive event from the drive monitor (a DriveEventCode and the drive's path).
    void OnDriveNotify(long eventCode, const QString& path);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void OnStart();
    void ListCards();
    void ApplySelection();
    void CapacityRule();
    void EnableAfterListing();
    void OnClickReload();
    void OnClickFormat();
    void OnClickClose();
    void OnFormatStep(FormatStep step);
    void OnFormatEnded(const FormatOutcome& outcome);
    void OnDriveChange(long long eventCode, const QString& path);
    void SendBusy(int busy);
    bool IsSwallowedKey(const QEvent* event) const;

    std::vector<FormatDriveEntry> m_drives;
    QString m_openDisk;
    int m_selected = -1;
    PartitionPlan m_plan;
    bool m_formatSucceeded = false;
    bool m_runFinished = false;  // FORMAT stays off after a run until "Reload"
    CardFormatRun m_run;

    QComboBox* m_list = nullptr;
    QLabel* m_capacity = nullptr;
    QLabel* m_fatShare = nullptr;
    QLabel* m_privateShare = nullptr;
    QLabel* m_rule = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_format = nullptr;
    QPushButton* m_close = nullptr;
    std::vector<QWidget*> m_planControls;
};

}  // namespace zk
