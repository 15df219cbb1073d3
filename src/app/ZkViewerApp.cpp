#include "app/ZkViewerApp.h"

#include "ui/shell/Languages.h"

#include "app/SingleInstance.h"
#include "app/StartupScript.h"
#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "mainwnd/ZkViewerDlg.h"
#include "core/folders/AppFolders.h"

#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT close the main window like its close button, so the shutdown order
// (configuration, then window) and the release of the single-instance lock still hold.
int s_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[0], &byte, 1);
}

// Installed before the window is built (which takes a moment: the media framework loads its
// elements), so a signal that comes early is kept in the pipe and closes the window as soon as
// it runs.
void CatchTerminationSignals() {
    if (s_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void CloseOnTerminationSignal(CZkViewerDlg& dialog) {
    if (s_signalPipe[1] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(s_signalPipe[1], &byte, 1);
        dialog.done(QDialog::Rejected);
    });
}

}  // namespace

CZkViewerApp::CZkViewerApp() {
    StartStartupScript(zk::GetModuleFolder());
}

CZkViewerApp::~CZkViewerApp() = default;

bool CZkViewerApp::InitInstance() {
    m_instance = std::make_unique<CSingleInstance>(QString::fromLatin1(kInstanceName));
    switch (m_instance->Acquire()) {
    case CSingleInstance::Result::Failed:
        m_failed = true;
        return false;
    case CSingleInstance::Result::Duplicate:
        return true;
    case CSingleInstance::Result::Primary:
        break;
    }

    zk::OpenDebugLog();
    // A missing or broken file leaves the defaults; the loader reports why on standard output.
    zk::CViewerConfig::GetInstance()->Load(QStringLiteral("viewerconfig.cfg"));
    const zk::CViewerConfig& config = *zk::CViewerConfig::GetInstance();
    zk::InstallTranslations(zk::TranslationLocale(config.language(), config.languageNamed()));

    CatchTerminationSignals();
    auto* dialog = new CZkViewerDlg();
    QObject::connect(m_instance.get(), &CSingleInstance::activationRequested, dialog,
                     &CZkViewerDlg::BringToFront);
    CloseOnTerminationSignal(*dialog);
    dialog->exec();

    zk::CViewerConfig::DestroyInstance();
    delete dialog;
    return false;
}

int CZkViewerApp::ExitInstance() {
    m_instance.reset();
    return m_failed ? 1 : 0;
}
