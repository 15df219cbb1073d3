/*
 * Places registered controls for the window's two view modes. RegisterLayout stores each control
 * under a unique ID in an ordered map. ApplyLayout walks that map in ID order and gives each
 * control its normal rectangle, or in full screen an anchored one from AnchoredRect; it then
 * shows, hides or collapses the control according to its flags.
 */
#include "mainwnd/LayoutRegistry.h"

#include <QWidget>

#include <cstdio>

namespace zk {

QRect AnchoredRect(int width, int height, const QRect& fullScreen, uint32_t flags) {
    int x = fullScreen.x();
    int y = fullScreen.y();
    // With a width of 800 and a full-screen x of 100, kAnchorCentreX gives 500 and kAnchorRight
    // gives 700; the size is always the full-screen rectangle's own.
    if (flags & kAnchorCentreX) {
        x = width / 2 + x;
    } else if (flags & kAnchorRight) {
        x = width - x;
    }
    if (flags & kAnchorCentreY) {
        y = height / 2 + y;
    } else if (flags & kAnchorBottom) {
        y = height - y;
    }
    return QRect(x, y, fullScreen.width(), fullScreen.height());
}

bool CLayoutRegistry::RegisterLayout(int id, QWidget* control, uint32_t flags,
                                     const QRect& normal, const QRect& fullScreen) {
    if (!m_entries.emplace(id, Entry{control, flags, normal, fullScreen}).second) {
        std::printf("Duplicated resource found!! %d\n", id);
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool CLayoutRegistry::ApplyLayout(bool fullScreen, const QSize& fullClient) const {
    for (const auto& [id, entry] : m_entries) {
        QWidget* control = entry.control;
        if (!control) {
            std::printf("Registered control is invalid\n");
            std::fflush(stdout);
            return false;
        }
        if (fullScreen) {
            // In full screen an entry with no flags at all is hidden, just like one with
            // kHiddenInFull.
            if (entry.flags == 0 || (entry.flags & kHiddenInFull)) {
                control->hide();
                continue;
            }
            control->setGeometry(
                AnchoredRect(fullClient.width(), fullClient.height(), entry.fullScreen, entry.flags));
            if (!(entry.flags & kMoveOnly)) {
                control->show();
            }
        } else if (entry.normal.width() != 0 && entry.normal.height() != 0) {
            control->setGeometry(entry.normal);
            control->show();
        } else if (entry.flags & (kMoveOnly | kHiddenInFull)) {
            control->setGeometry(0, 0, 0, 0);
        } else {
            control->hide();
        }
    }
    return true;
}

const CLayoutRegistry::Entry* CLayoutRegistry::Find(int id) const {
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

}  // namespace zk
