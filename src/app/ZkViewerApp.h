#pragma once

#include <QString>

#include <memory>

class CSingleInstance;

// The application object: starts the site's start-up program, keeps the viewer single, starts
// the debug log, loads the configuration and runs the main window modally.
//
// Lifetime: one object, built in main() after the QApplication; InitInstance runs once, then
// ExitInstance. The configuration is destroyed before the main window object.
class CZkViewerApp {
public:
    // The single-instance name of the lock and the socket.
    static constexpr const char* kInstanceName = "ZELKOR.DRENIC.KVPLAYER";

    CZkViewerApp();
    ~CZkViewerApp();

    // Returns false after the normal run and after a failure to establish the single instance;
    // true for a duplicate start, which ends at once without a window.
    bool InitInstance();
    // Returns the process exit code.
    int ExitInstance();

private:
    std::unique_ptr<CSingleInstance> m_instance;
    bool m_failed = false;
};
