#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRegion>

namespace zk {

// The skinned push button: one of five pictures (normal, pressed, hover, focus, disabled), a
// window shape cut from a mask picture, a tooltip, and a check flag its owner sets to show a
// toggled command pressed. Clicks reach the owner as clicked(); the button never changes its
// own check flag.
class CQELButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CQELButton(QWidget* parent = nullptr);

    // Resource numbers of the pictures; 0 gives an empty picture, and a disabled picture of 0
    // falls back to the normal one. Can be called again to re-skin the button.
    void LoadStateBitmaps(int normal, int pressed, int hover, int disabled, int focus, int mask);
    void SetTipText(const QString& text);

    // BM_SETCHECK / BM_GETCHECK: any non-zero state (also 2, indeterminate) checks it.
    void SetCheck(int state);
    int GetCheck() const { return m_checked ? 1 : 0; }

    void setTextColor(const QColor& color) { m_textColor = color; }
    bool hovering() const { return m_hovering; }

    // The shape of a mask: every maximal run of non-white pixels of a row, as one rectangle.
    static QRegion BuildRegionFromMask(const QImage& mask);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool m_checked = false;
    bool m_hovering = false;
    QPixmap m_normal, m_pressed, m_disabled, m_mask, m_hover, m_focus;
    QColor m_textColor;
};

}  // namespace zk
