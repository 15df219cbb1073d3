#pragma once

#include <QRect>

#include <cstdint>
#include <map>

class QWidget;

namespace zk {

// Anchor flags of a layout entry: where a control goes in full screen (W x H client).
enum LayoutFlag : uint32_t {
    kAnchorRight = 0x2,          // x = W - x
    kAnchorCentreX = 0x4,        // x = W / 2 + x (wins over kAnchorRight)
    kAnchorBottom = 0x10,        // y = H - y
    kAnchorCentreY = 0x20,       // y = H / 2 + y (wins over kAnchorBottom)
    kMoveOnly = 0x20000000,      // moved, never shown or hidden by the layout
    kHiddenInFull = 0x40000000,  // hidden in full screen (so is an entry without any flag)
};

// The full-screen rectangle of a control from its anchor flags.
QRect AnchoredRect(int width, int height, const QRect& fullScreen, uint32_t flags);

// Every control the view modes move, by layout ID: its rectangle in normal view, its anchored
// rectangle in full screen. Window thread only; the controls are borrowed.
class CLayoutRegistry {
public:
    struct Entry {
        QWidget* control = nullptr;
        uint32_t flags = 0;
        QRect normal;
        QRect fullScreen;
    };

    // False, keeping the first entry, when the ID is registered already.
    bool RegisterLayout(int id, QWidget* control, uint32_t flags, const QRect& normal,
                        const QRect& fullScreen);
    // Places every control, in ascending ID, for normal view (fullScreen false) or for a full
    // screen of the given client size. False at the first entry without a control.
    bool ApplyLayout(bool fullScreen, const QSize& fullClient) const;
    bool empty() const { return m_entries.empty(); }
    const Entry* Find(int id) const;

private:
    std::map<int, Entry> m_entries;
};

}  // namespace zk
