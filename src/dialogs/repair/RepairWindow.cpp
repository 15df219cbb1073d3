/*
 * Runs the repair window. Choosing a file runs a diagnosis on the GUI thread and fills in the
 * details. Repair starts CAviRepair::Repair on a std::thread. The worker posts its progress and
 * its result back through queued invokeMethod calls, so the widgets are changed only on the GUI
 * thread. OnFinished joins and drops the thread, so busy() is true exactly while m_worker exists.
 * The same button cancels a running repair, and the destructor cancels and joins a repair that is
 * still running.
 */
#include "dialogs/repair/RepairWindow.h"

#include "ui/shell/QELDialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

CRepairWindow::CRepairWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("영상복구 - zkrepair"));
    resize(560, 380);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setReadOnly(true);
    m_path->setPlaceholderText(tr("Choose a recording to repair"));
    m_open = new QPushButton(tr("Open..."), this);
    m_open->setObjectName(QStringLiteral("open"));
    m_repair = new QPushButton(tr("Repair"), this);
    m_repair->setObjectName(QStringLiteral("repair"));
    m_repair->setEnabled(false);
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Progress runs in tenths of a percent (0–1000), matching the scale the worker computes.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setWordWrap(true);
    // Selectable so the user can copy the result text, such as the output file name.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(m_path, 1);
    top->addWidget(m_open);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_repair);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_details, 1);
    layout->addWidget(m_result);
    layout->addLayout(bottom);

    connect(m_open, &QPushButton::clicked, this, &CRepairWindow::OnOpen);
    connect(m_repair, &QPushButton::clicked, this, &CRepairWindow::OnRepair);
}

// Asks the repairer to stop, then waits for the thread, so it does not outlive the window whose
// members its lambdas capture.
CRepairWindow::~CRepairWindow() {
    if (m_worker) {
        m_repairer->Cancel();
        m_worker->join();
    }
}

QString CRepairWindow::result() const {
    return m_result->text();
}

// Cameras are numbered in the order of their video streams, and a stream of any other type adds no
// line. A blank line follows, then the damage list or "Nothing is damaged.", and then the error
// text after another blank line when one is set.
QString CRepairWindow::Describe(const RepairReport& report) {
    QStringList lines;
    int camera = 0;
    for (const RepairReport::Stream& s : report.streams) {
        if (s.type == QLatin1String("video")) {
            // The pre-increment makes the first video stream "Camera 1".
            lines << tr("Camera %1 (%2): %3 whole pictures").arg(++camera).arg(s.codec).arg(s.chunks);
        } else if (s.type == QLatin1String("audio")) {
            lines << tr("Sound: %1 whole chunks").arg(s.chunks);
        } else if (s.type == QLatin1String("text")) {
            lines << tr("Driving data: %1 records").arg(report.records);
        }
    }
    lines << QString();
    if (report.damage.isEmpty()) {
        lines << tr("Nothing is damaged.");
    } else {
        lines << tr("Damaged:");
        for (const QString& d : report.damage) {
            lines << QStringLiteral("  - ") + d;
        }
    }
    if (!report.error.isEmpty()) {
        lines << QString() << report.error;
    }
    return lines.join(QLatin1Char('\n'));
}

// Ignored while a repair runs, so the path shown stays the one the worker is reading. Diagnosis
// runs on the calling thread with its own CAviRepair, and Repair is enabled only when Diagnose
// returns Repaired.
void CRepairWindow::SetRecording(const QString& path) {
    if (busy()) {
        return;
    }
    m_path->setText(path);
    m_result->clear();
    m_progress->setValue(0);
    CAviRepair diagnose;
    RepairReport report;
    const RepairResult result = diagnose.Diagnose(path, report);
    m_details->setPlainText(Describe(report));
    m_repair->setEnabled(result == RepairResult::Repaired);
    if (result != RepairResult::Repaired) {
        m_result->setText(tr("Nothing can be saved from this file."));
    }
}

void CRepairWindow::OnOpen() {
    // The file dialog opens in the folder of the current file, or at its own default when no file
    // has been chosen yet.
    const QString folder = m_path->text().isEmpty() ? QString() : QFileInfo(m_path->text()).absolutePath();
    if (const auto chosen = CQELDialogs::OpenFileName(this, QStringLiteral("영상복구"), folder,
                                                      tr("Recordings (*.avi *.AVI);;All files (*)"))) {
        SetRecording(*chosen);
    }
}

void CRepairWindow::OnRepair() {
    // While a repair runs the button reads "Cancel": a click only asks the repairer to stop, and
    // OnFinished restores the button later.
    if (busy()) {
        m_repairer->Cancel();
        return;
    }
    const QString input = m_path->text();
    const QString output = CAviRepair::DefaultOutput(input);
    // A fresh repairer for each run. m_repairer owns it, while the worker uses it through the raw
    // pointer.
    m_repairer = std::make_unique<CAviRepair>();
    m_open->setEnabled(false);
    m_repair->setText(tr("Cancel"));
    m_result->setText(tr("Repairing into %1 ...").arg(QFileInfo(output).fileName()));
    CAviRepair* repairer = m_repairer.get();
    // The thread captures copies of the input and output paths.
    m_worker = std::make_unique<std::thread>([this, repairer, input, output] {
        RepairReport report;
        const RepairResult result = repairer->Repair(input, output, report, [this](uint64_t done, uint64_t total) {
            // Scales progress to 0–1000, and a zero total reports 0 instead of dividing by zero.
            // E.g. 300 of 1,200 gives 250.
            const int value = total ? static_cast<int>(done * 1000 / total) : 0;
            QMetaObject::invokeMethod(m_progress, [this, value] { m_progress->setValue(value); }, Qt::QueuedConnection);
        });
        // The result crosses to the GUI thread as an int, with the report captured by copy.
        QMetaObject::invokeMethod(this, [this, result, report] { OnFinished(static_cast<int>(result), report); },
                                  Qt::QueuedConnection);
    });
}

void CRepairWindow::OnFinished(int result, const RepairReport& report) {
    // The worker has nothing left to do after posting this call, so join only waits for it to
    // exit; the reset then makes busy() false.
    m_worker->join();
    m_worker.reset();
    m_open->setEnabled(true);
    m_repair->setText(tr("Repair"));
    switch (static_cast<RepairResult>(result)) {
    case RepairResult::Repaired:
        // On success the bar is filled and the details are redrawn from the report of the repaired
        // file.
        m_progress->setValue(1000);
        m_details->setPlainText(Describe(report));
        m_result->setText(tr("Repaired: %1").arg(report.repaired));
        break;
    case RepairResult::Cancelled:
        m_progress->setValue(0);
        m_result->setText(tr("Cancelled; nothing was written."));
        break;
    // Any other result leaves the progress bar where the worker last set it.
    default:
        m_result->setText(tr("Not repaired: %1").arg(report.error));
        break;
    }
    // Tells listeners whether this run ended as Repaired.
    emit repairFinished(static_cast<RepairResult>(result) == RepairResult::Repaired);
}

}  // namespace zk
