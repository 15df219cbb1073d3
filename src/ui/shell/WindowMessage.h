#pragma once

#include <QEvent>
#include <QString>

#include <utility>

namespace zk {

// Messages between windows and from worker threads to their window, by number, with their two
// parameters: posted where a worker reports, sent where a window must handle it at once.
inline constexpr QEvent::Type WM_DRIVE_CHANGE = static_cast<QEvent::Type>(0x402);
inline constexpr QEvent::Type WM_BUSY = static_cast<QEvent::Type>(0x786);
inline constexpr QEvent::Type WM_CHILD_TOGGLE = static_cast<QEvent::Type>(0x501);

class CWindowMessage : public QEvent {
public:
    CWindowMessage(QEvent::Type type, long long wParam, long long lParam, QString path = {})
        : QEvent(type), m_wParam(wParam), m_lParam(lParam), m_path(std::move(path)) {}
    long long wParam() const { return m_wParam; }
    long long lParam() const { return m_lParam; }
    // A drive change's mount point or device node.
    const QString& path() const { return m_path; }

private:
    long long m_wParam;
    long long m_lParam;
    QString m_path;
};

}  // namespace zk
