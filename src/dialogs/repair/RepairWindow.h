#pragma once

#include "repair/AviRepair.h"

#include <QWidget>

#include <memory>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zk {

// zkrepair's window: pick a recording, see what is damaged, repair it into a new file beside it.
// The repair runs on a worker thread; the window stays responsive and can cancel it.
class CRepairWindow : public QWidget {
    Q_OBJECT
public:
    explicit CRepairWindow(QWidget* parent = nullptr);
    ~CRepairWindow() override;

    // Shows what a recording holds and what is wrong with it.
    void SetRecording(const QString& path);
    bool busy() const { return m_worker != nullptr; }
    QString result() const;

signals:
    void repairFinished(bool repaired);

private:
    void OnOpen();
    void OnRepair();
    void OnFinished(int result, const RepairReport& report);
    static QString Describe(const RepairReport& report);

    QLineEdit* m_path = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_repair = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_result = nullptr;
    std::unique_ptr<CAviRepair> m_repairer;
    std::unique_ptr<std::thread> m_worker;
};

}  // namespace zk
