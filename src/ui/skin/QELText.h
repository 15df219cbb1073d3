#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace zk {

// Hands a label the parent's composed skin, so it can draw over it.
class IQELBackground {
public:
    virtual ~IQELBackground() = default;
    virtual void CaptureBackground(const QImage& parentBackground) = 0;
};

// The skinned text label: its text in a chosen font and colour over a copy of the parent's skin
// pixels under it, so it looks transparent on the bitmap background.
class CQELText : public QWidget, public IQELBackground {
    Q_OBJECT
public:
    explicit CQELText(QWidget* parent = nullptr);

    void CaptureBackground(const QImage& parentBackground) override;
    void setText(const QString& text);
    QString text() const { return m_text; }

    // The font height in pixels that selects a font by character height: -MulDiv(points, dpi, 72).
    static int FontHeight(int points, int dpi);

    QColor m_textColor = QColor(0, 0, 0);
    QString m_fontFace = QStringLiteral("Arial");
    int m_fontSize = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_background;
    QString m_text;
};

}  // namespace zk
