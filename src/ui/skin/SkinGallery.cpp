/*
 * Builds one review sheet by rendering real skinned controls onto a QImage. The top 770 rows take
 * the main background, the sliders at their skin positions and the labels; the strip below takes
 * every button role in four states. Each control is a short-lived stack object set up, rendered
 * through RenderAt and destroyed. Labels are rendered last, from a copy of the finished top part,
 * so their captured background already holds the sliders and pictures.
 */
#include "ui/skin/SkinGallery.h"

#include "ui/skin/QELButton.h"
#include "ui/skin/QELMemDC.h"
#include "ui/skin/QELSlider.h"
#include "ui/skin/QELText.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>

namespace zk {

namespace {

struct Set {
    const char* role;
    int normal, pressed, hover, disabled;
    QSize size;
};

// Per role: picture numbers for normal, pressed, hover and disabled, then the button size; a
// disabled number of 0 falls back to the normal picture.
const Set kSets[] = {
    {"close", 316, 317, 315, 0, {30, 30}},       {"minimise", 319, 324, 318, 0, {30, 30}},
    {"recovery", 473, 476, 474, 475, {30, 30}},  {"settings", 326, 327, 325, 329, {30, 30}},
    {"format", 433, 434, 432, 431, {30, 30}},    {"map", 336, 337, 335, 334, {30, 30}},
    {"swap", 436, 435, 437, 438, {30, 30}},      {"full screen", 446, 447, 445, 444, {30, 30}},
    {"zoom", 419, 424, 418, 417, {30, 30}},      {"capture", 344, 345, 339, 338, {30, 30}},
    {"save", 348, 349, 354, 346, {30, 30}},      {"open", 309, 314, 308, 355, {30, 30}},
    {"previous", 359, 358, 364, 365, {30, 30}},  {"back", 395, 394, 396, 397, {30, 30}},
    {"play", 367, 366, 368, 369, {30, 30}},      {"pause", 375, 374, 376, 377, {30, 30}},
    {"forward", 387, 386, 388, 389, {30, 30}},   {"next", 379, 378, 384, 385, {30, 30}},
    {"sound", 409, 691, 414, 0, {20, 20}},       {"muted", 415, 692, 416, 0, {20, 20}},
    {"dialog close", 145, 147, 146, 0, {65, 28}}, {"dialog OK", 380, 382, 381, 383, {158, 36}},
};

void RenderAt(QWidget& widget, QPainter& painter, QPoint at) {
    // An empty region renders the whole widget; without DrawWindowBackground, only the widget's
    // own paintEvent supplies its pixels.
    widget.render(&painter, at, QRegion(), QWidget::DrawChildren);
}

}  // namespace

QImage RenderSkinGallery() {
    const QPixmap background = LoadSkinBitmap(306);
    QImage sheet(1026, 1170, QImage::Format_RGB32);
    sheet.fill(QColor(0x14, 0x17, 0x1b));
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, background);
    painter.fillRect(QRect(0, 770, 1026, 400), QColor(0x10, 0x12, 0x15));

    // Four states per button: normal, pressed (checked), hover, disabled.
    const QStringList states{"normal", "pressed", "hover", "disabled"};
    int x = 16;
    int y = 782;
    for (const Set& set : kSets) {
        // A group is four buttons 6 pixels apart. It moves to a new row 64 pixels lower unless it
        // and 90 more pixels fit in 1026. Thirty-pixel buttons take 168 pixels per group, so a row
        // holds groups at x 16, 184, 352, 520 and 688.
        if (x + 4 * (set.size.width() + 6) + 90 > 1026) {
            x = 16;
            y += 64;
        }
        painter.setPen(QColor(0xa9, 0xa9, 0xa9));
        painter.drawText(QRect(x, y, 4 * (set.size.width() + 6), 14), Qt::AlignLeft,
                         QString::fromLatin1(set.role));
        for (int s = 0; s < 4; ++s) {
            CQELButton button;
            button.resize(set.size);
            // The normal picture also serves as focus picture and mask.
            button.LoadStateBitmaps(set.normal, set.pressed, set.hover, set.disabled, set.normal,
                                    set.normal);
            if (s == 1) {
                button.SetCheck(1);
            } else if (s == 2) {
                // A synthetic enter event puts the button into its hover state without a real
                // pointer.
                QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
                QCoreApplication::sendEvent(&button, &enter);
            } else if (s == 3) {
                button.setEnabled(false);
            }
            RenderAt(button, painter, QPoint(x + s * (set.size.width() + 6), y + 16));
        }
        x += 4 * (set.size.width() + 6) + 24;
    }

    // Sliders at their places on the skin, and the labels over it.
    QWidget host;
    host.resize(1026, 770);
    CQELSlider seek(&host, 1002);
    seek.LoadTrackBitmaps(356, 357);
    seek.SetSliderPos(37);
    seek.move(32, 460);
    // The value 0 in the range -50..50 puts the knob mid-track.
    const int values[3] = {6, 0, 50};
    const int minimum[3] = {1, -50, 0};
    const int maximum[3] = {10, 50, 100};
    const int xs[3] = {50, 218, 386};
    for (int i = 0; i < 3; ++i) {
        CQELSlider slider(&host);
        slider.LoadTrackBitmaps(405, 399);
        slider.LoadKnobBitmaps(694, 695);
        slider.m_minimum = minimum[i];
        slider.m_maximum = maximum[i];
        slider.SetSliderPos(values[i]);
        RenderAt(slider, painter, QPoint(xs[i], 730));
    }
    RenderAt(seek, painter, QPoint(32, 460));
    painter.drawPixmap(20, 730, LoadSkinBitmap(407));
    painter.drawPixmap(188, 730, LoadSkinBitmap(408));
    // Copied after the sliders and both pictures are drawn and before any label.
    const QImage composed = sheet.copy(0, 0, 1026, 770);
    struct LabelSpec {
        QRect rect;
        QColor colour;
        int points;
        QString text;
    };
    const LabelSpec labels[] = {
        {{582, 462, 100, 20}, QColor(169, 169, 169), 10, QStringLiteral("00:12 / 01:00")},
        {{400, 500, 140, 30}, QColor(254, 254, 254), 10, QStringLiteral("위도: 37.566500")},
        {{540, 500, 140, 30}, QColor(254, 254, 254), 10, QStringLiteral("경도: 126.978000")},
        {{550, 720, 140, 40}, QColor(254, 254, 254), 20, QStringLiteral("54.3 Km/h")},
    };
    for (const LabelSpec& spec : labels) {
        CQELText label(&host);
        label.setGeometry(spec.rect);
        label.m_textColor = spec.colour;
        label.m_fontSize = spec.points;
        label.setText(spec.text);
        // host sits at the sheet's origin, so the rectangle CaptureBackground cuts matches the
        // spot the label is rendered to, and the label looks transparent.
        label.CaptureBackground(composed);
        RenderAt(label, painter, spec.rect.topLeft());
    }
    return sheet;
}

bool SaveSkinGallery(const QString& path) {
    // False when the PNG cannot be written to the path.
    return RenderSkinGallery().save(path, "PNG");
}

}  // namespace zk
