#pragma once

#include <QEvent>
#include <QPixmap>
#include <QWidget>

#include <vector>

namespace zk {

// The skinned horizontal slider: a track picture whose part left of the value is replaced by a
// filled picture, an optional knob on top. Reports drags and final values by signal.
class CQELSlider : public QWidget {
    Q_OBJECT
public:
    explicit CQELSlider(QWidget* parent = nullptr, int controlId = 0);

    bool LoadTrackBitmaps(int track, int filled);
    bool LoadKnobBitmaps(int knob, int pressedKnob);
    void SetSliderPos(int value);
    int GetSliderPos() const { return m_position; }
    // Small marks along the track at these values (G-sensor events on the seek bar); none
    // after an empty list.
    void SetMarks(std::vector<int> values);
    const std::vector<int>& marks() const { return m_marks; }

    int ValueToPixel(int value) const;
    int PixelToValue(int x) const;

    // Written directly by the owner.
    int m_maximum = 100;
    int m_minimum = 0;
    int m_pageStep = 20;
    bool m_drawFocusFrame = true;

    bool dragging() const { return m_dragging; }
    int dragOffset() const { return m_dragOffset; }
    int controlId() const { return m_controlId; }

signals:
    // While the knob is dragged, at each new position; and the position the user settled on
    // (a release, a key), also when it did not change.
    void dragged(int position);
    void changed(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DragTo(int x);

    int m_controlId;
    int m_position = 0;
    int m_paintedPixel = -1;  // where the knob was last drawn
    std::vector<int> m_marks;
    QRect m_client;
    int m_width = 0;
    int m_height = 0;
    int m_knobWidth = 0;
    int m_knobHeight = 0;
    int m_dragOffset = 0;
    bool m_hasKnob = false;
    bool m_hasTrack = false;
    bool m_dragging = false;
    bool m_focused = false;
    QPixmap m_track, m_filled, m_knob, m_knobPressed;
};

}  // namespace zk
