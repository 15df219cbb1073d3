/*
 * Draws every picture of a dark-themed skin with QPainter and returns them paired with numeric
 * ids. AllPictures is the entry point. It walks a ButtonSet table and, for each state, calls
 * Button. Button paints a shaded rounded face, calls the entry's icon function inside a centred
 * square box, and passes the result through OnCutOut, which turns partial transparency into opaque
 * colour or the white cut-out. The other helpers paint slider tracks, a knob, small icons, window
 * backgrounds, bands, dialog backdrops and the application icon, mostly on opaque canvases filled
 * with kBase. Every colour comes from the constants at the top, so changing one recolours each
 * picture that uses it.
 */
#include "Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace skin {

namespace {

// The theme: a calm dark dashboard with one amber accent.
const QColor kBase(0x14, 0x17, 0x1b);        // window background
const QColor kPanel(0x1d, 0x22, 0x28);       // panels and frames
const QColor kPanelEdge(0x2e, 0x35, 0x3d);
const QColor kFace(0x27, 0x2d, 0x34);        // button face
const QColor kFaceHover(0x34, 0x3c, 0x45);
const QColor kFacePressed(0x15, 0x19, 0x1d);
const QColor kIcon(0xd6, 0xda, 0xdf);
const QColor kIconHover(0xf4, 0xf6, 0xf8);   // never pure white: white cuts the shape
const QColor kIconDisabled(0x55, 0x5c, 0x64);
const QColor kAccent(0xf2, 0xb3, 0x3d);
const QColor kText(0xa9, 0xa9, 0xa9);
const QColor kAxisX(0x4c, 0xc4, 0x6b);       // legend colours: X green, Y red, Z blue
const QColor kAxisY(0xe0, 0x55, 0x4f);
const QColor kAxisZ(0x4f, 0x8f, 0xe0);
// OnCutOut writes exactly this colour for every pixel whose alpha is below 128, so it decides what
// every button picture shows beyond its rounded face.
const QColor kCut(255, 255, 255);            // outside a button's shape

using Icon = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// The canvas is opaque RGB32 and pre-filled, so anti-aliased edges drawn on it blend with the fill
// colour rather than with transparency.
QImage Canvas(int w, int h, const QColor& fill) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Round caps and joins give the short strokes of the icons soft ends; every icon below builds its
// pen here.
QPen Stroke(const QColor& c, double width = 2.0) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// --- icons, drawn in a square box ------------------------------------------------------------

void IconClose(QPainter& p, const QRectF& r, const QColor& c) {
    // Both diagonals are inset 2 px from the box corners, so in a 16 px box the X spans 12 px each
    // way.
    p.setPen(Stroke(c, 2.2));
    p.drawLine(r.topLeft() + QPointF(2, 2), r.bottomRight() - QPointF(2, 2));
    p.drawLine(r.topRight() + QPointF(-2, 2), r.bottomLeft() + QPointF(2, -2));
}

void IconMinimise(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Stroke(c, 2.2));
    // A single bar 3 px above the box's bottom, inset 2 px from each side.
    p.drawLine(QPointF(r.left() + 2, r.bottom() - 3), QPointF(r.right() - 2, r.bottom() - 3));
}

void IconRecovery(QPainter& p, const QRectF& r, const QColor& c) {
    // A film frame with a healing cross.
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // The frame is inset 2 px at top and bottom, so a 16 px box gives a 16 x 12 frame around the
    // cross.
    p.drawRoundedRect(r.adjusted(0.5, 2, -0.5, -2), 2, 2);
    const QPointF m = r.center();
    // The thicker pen makes the cross stand out from the frame; each arm reaches 3.5 px from the
    // centre, 7 px in all.
    p.setPen(Stroke(c, 2.4));
    p.drawLine(m - QPointF(0, 3.5), m + QPointF(0, 3.5));
    p.drawLine(m - QPointF(3.5, 0), m + QPointF(3.5, 0));
}

void IconSettings(QPainter& p, const QRectF& r, const QColor& c) {
    const QPointF m = r.center();
    const double outer = r.width() / 2;
    QPainterPath gear;
    // The 16 points alternate between the outer radius and 0.72 of it, so there are 8 teeth. Each
    // point contributes two vertices at its angle ±π/16, which gives flat tops and valleys. With a
    // 16 px box, the teeth reach 8 px and the valleys 5.76 px.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double radius = (i % 2 == 0) ? outer : outer * 0.72;
        const double a1 = a - M_PI / 16;
        const double a2 = a + M_PI / 16;
        const QPointF p1 = m + QPointF(std::cos(a1) * radius, std::sin(a1) * radius);
        const QPointF p2 = m + QPointF(std::cos(a2) * radius, std::sin(a2) * radius);
        // Only the first vertex starts the subpath; all others continue it, so the outline is one
        // closed polygon.
        if (i == 0) {
            gear.moveTo(p1);
        } else {
            gear.lineTo(p1);
        }
        gear.lineTo(p2);
    }
    gear.closeSubpath();
    // The centre circle has a radius of 0.32 x outer, 2.56 px in a 16 px box. Under the odd-even
    // rule it lies inside the gear outline and is left unfilled, which makes the hole.
    gear.addEllipse(m, outer * 0.32, outer * 0.32);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(gear);
}

void IconFormat(QPainter& p, const QRectF& r, const QColor& c) {
    // An SD card.
    QPainterPath card;
    // The card is narrowed by 2.5 px on each side: a 16 px box gives an 11 px wide card.
    const QRectF b = r.adjusted(2.5, 0, -2.5, 0);
    // The outline starts 4 px right of the top-left corner and ends 4 px below it, so closing the
    // path cuts that corner diagonally.
    card.moveTo(b.left() + 4, b.top());
    card.lineTo(b.right(), b.top());
    card.lineTo(b.right(), b.bottom());
    card.lineTo(b.left(), b.bottom());
    card.lineTo(b.left(), b.top() + 4);
    card.closeSubpath();
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    // Three contact lines, 2.6 px apart, starting 4 px in from the card's left edge.
    for (int i = 0; i < 3; ++i) {
        const double x = b.left() + 4 + i * 2.6;
        p.drawLine(QPointF(x, b.top() + 2.5), QPointF(x, b.top() + 5.5));
    }
    // The label line sits 4 px above the card's bottom, inset 2.5 px from each side.
    p.drawLine(QPointF(b.left() + 2.5, b.bottom() - 4), QPointF(b.right() - 2.5, b.bottom() - 4));
}

void IconMap(QPainter& p, const QRectF& r, const QColor& c) {
    // A map pin.
    const QPointF top(r.center().x(), r.top() + 5.5);
    QPainterPath pin;
    // The head's centre is 5.5 px below the box top and its radius is 5.5, so the head touches the
    // top edge.
    pin.addEllipse(top, 5.5, 5.5);
    QPainterPath tail;
    // The tail is a triangle from ±4.6 px beside the head's centre, 3 px lower, down to the bottom
    // centre. The union merges it with the head into one outline.
    tail.moveTo(top + QPointF(-4.6, 3));
    tail.lineTo(QPointF(r.center().x(), r.bottom()));
    tail.lineTo(top + QPointF(4.6, 3));
    tail.closeSubpath();
    pin = pin.united(tail);
    // The small circle is added after the union, and the odd-even rule leaves the region inside it
    // unfilled.
    pin.addEllipse(top, 2.2, 2.2);
    pin.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(pin);
}

void IconGraph(QPainter& p, const QRectF& r, const QColor& c) {
    // A trace in a small window: the G-sensor graph in a window of its own.
    p.setPen(Stroke(c, 1.5));
    p.setBrush(Qt::NoBrush);
    // The window outline is inset 1.5 px at top and bottom, leaving the trace room inside.
    p.drawRoundedRect(r.adjusted(0.5, 1.5, -0.5, -1.5), 2, 2);
    QPainterPath trace;
    const double mid = r.center().y();
    // The zigzag is measured from the box's left edge except for its last point, which comes from
    // the right. In a 16 px box the x values run 2.5, 5.5, 8.5, 11 and 13.5.
    trace.moveTo(r.left() + 2.5, mid);
    trace.lineTo(r.left() + 5.5, mid - 3.5);
    trace.lineTo(r.left() + 8.5, mid + 3.5);
    trace.lineTo(r.left() + 11, mid - 1.5);
    trace.lineTo(r.right() - 2.5, mid);
    p.setPen(Stroke(c, 1.6));
    p.drawPath(trace);
}

void IconSwap(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Stroke(c, 1.8));
    // The upper arrow points right and the lower one points left. In a 16 px box they sit 4.5 px
    // from the top and bottom, and each arrowhead leg is 3.5 px by 3.5 px.
    const double y1 = r.top() + 4.5;
    const double y2 = r.bottom() - 4.5;
    p.drawLine(QPointF(r.left() + 1, y1), QPointF(r.right() - 1, y1));
    p.drawLine(QPointF(r.right() - 1, y1), QPointF(r.right() - 4.5, y1 - 3.5));
    p.drawLine(QPointF(r.right() - 1, y1), QPointF(r.right() - 4.5, y1 + 3.5));
    p.drawLine(QPointF(r.right() - 1, y2), QPointF(r.left() + 1, y2));
    p.drawLine(QPointF(r.left() + 1, y2), QPointF(r.left() + 4.5, y2 - 3.5));
    p.drawLine(QPointF(r.left() + 1, y2), QPointF(r.left() + 4.5, y2 + 3.5));
}

void IconFullScreen(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Stroke(c, 2));
    const double k = 5;
    const QRectF b = r.adjusted(1, 1, -1, -1);
    for (const QPointF& corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()}) {
        // The signs make each bracket point inward from its corner: the top-left corner gets +5,
        // +5 and the bottom-right gets −5, −5.
        const double dx = corner.x() < b.center().x() ? k : -k;
        const double dy = corner.y() < b.center().y() ? k : -k;
        p.drawLine(corner, corner + QPointF(dx, 0));
        p.drawLine(corner, corner + QPointF(0, dy));
    }
}

void IconZoom(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Stroke(c, 2));
    p.setBrush(Qt::NoBrush);
    // The lens centre sits 6.5 px from the box's top-left and its radius is 5.5, so the ring
    // touches the top and left edges.
    const QPointF m = r.topLeft() + QPointF(6.5, 6.5);
    p.drawEllipse(m, 5.5, 5.5);
    p.setPen(Stroke(c, 2.8));
    // The handle starts 4.2 px along both axes from the centre, about 5.9 px away, just outside
    // the 5.5 px ring. It ends 1 px from the bottom-right corner.
    p.drawLine(m + QPointF(4.2, 4.2), r.bottomRight() - QPointF(1, 1));
    p.setPen(Stroke(c, 1.6));
    p.drawLine(m - QPointF(2.5, 0), m + QPointF(2.5, 0));
    p.drawLine(m - QPointF(0, 2.5), m + QPointF(0, 2.5));
}

void IconCapture(QPainter& p, const QRectF& r, const QColor& c) {
    // A camera.
    const QRectF body = r.adjusted(0, 4, 0, -1);
    QPainterPath shape;
    shape.addRoundedRect(body, 2.5, 2.5);
    // The viewfinder bump runs from 1.5 to 4.5 px below the top, overlapping the body, which
    // starts at 4, by half a pixel.
    shape.addRect(QRectF(r.center().x() - 3.5, r.top() + 1.5, 7, 3));
    // Simplifying merges the bump and the body into one outline. Without it, the odd-even rule set
    // below would leave their overlap unfilled, as it does the lens.
    shape = shape.simplified();
    shape.addEllipse(QPointF(r.center().x(), body.center().y()), 3.6, 3.6);
    shape.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(shape);
}

void IconSave(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Stroke(c, 2));
    const double x = r.center().x();
    // The shaft runs from 1 px below the top to 5 px above the bottom. The two head legs go back 4
    // px and out 4 px from its end.
    p.drawLine(QPointF(x, r.top() + 1), QPointF(x, r.bottom() - 5));
    p.drawLine(QPointF(x, r.bottom() - 5), QPointF(x - 4, r.bottom() - 9));
    p.drawLine(QPointF(x, r.bottom() - 5), QPointF(x + 4, r.bottom() - 9));
    // The tray is a U 3.5 px tall, inset 1 px from each side, with its base half a pixel above the
    // bottom.
    p.drawLine(QPointF(r.left() + 1, r.bottom() - 4), QPointF(r.left() + 1, r.bottom() - 0.5));
    p.drawLine(QPointF(r.left() + 1, r.bottom() - 0.5), QPointF(r.right() - 1, r.bottom() - 0.5));
    p.drawLine(QPointF(r.right() - 1, r.bottom() - 0.5), QPointF(r.right() - 1, r.bottom() - 4));
}

void IconOpen(QPainter& p, const QRectF& r, const QColor& c) {
    // A folder.
    QPainterPath folder;
    const QRectF b = r.adjusted(0, 2, 0, -2);
    // The tab is 6 px wide at 1.5 px down, then steps 2 px down to the folder's top edge at 3.5
    // px.
    folder.moveTo(b.left(), b.top() + 1.5);
    folder.lineTo(b.left() + 6, b.top() + 1.5);
    folder.lineTo(b.left() + 8, b.top() + 3.5);
    folder.lineTo(b.right(), b.top() + 3.5);
    folder.lineTo(b.right(), b.bottom());
    folder.lineTo(b.left(), b.bottom());
    folder.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(folder);
    // The dividing line uses a fixed colour derived from kFace, not the ink, so it looks the same
    // in every button state.
    p.setPen(Stroke(kFace.darker(110), 1.2));
    p.drawLine(QPointF(b.left() + 1, b.top() + 6), QPointF(b.right() - 1, b.top() + 6));
}

void Triangle(QPainter& p, const QPointF& tip, double w, double h, bool right, const QColor& c) {
    QPainterPath t;
    const double dir = right ? 1 : -1;
    t.moveTo(tip);
    t.lineTo(tip - QPointF(dir * w, h / 2));
    t.lineTo(tip - QPointF(dir * w, -h / 2));
    t.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(t);
}

void IconPlay(QPainter& p, const QRectF& r, const QColor& c) {
    Triangle(p, QPointF(r.right() - 1.5, r.center().y()), 12, 14, true, c);
}

void IconPause(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The two bars are 4 px wide, spanning 2.5 to 6.5 px from the left and from the right, so the
    // pair is symmetric in the box.
    p.drawRoundedRect(QRectF(r.left() + 2.5, r.top() + 1, 4, r.height() - 2), 1, 1);
    p.drawRoundedRect(QRectF(r.right() - 6.5, r.top() + 1, 4, r.height() - 2), 1, 1);
}

void IconPrevious(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(r.left() + 1, r.top() + 2, 2.2, r.height() - 4));
    // With w = 6.5, the first triangle's base lands at left + 10, exactly where the second
    // triangle's tip is, so the two chain without a gap.
    Triangle(p, QPointF(r.left() + 3.5, r.center().y()), 6.5, 11, false, c);
    Triangle(p, QPointF(r.left() + 10, r.center().y()), 6.5, 11, false, c);
}

void IconNext(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Mirrors IconPrevious: the bar sits 1 px from the right edge and the triangles chain
    // leftward.
    p.drawRect(QRectF(r.right() - 3.2, r.top() + 2, 2.2, r.height() - 4));
    Triangle(p, QPointF(r.right() - 3.5, r.center().y()), 6.5, 11, true, c);
    Triangle(p, QPointF(r.right() - 10, r.center().y()), 6.5, 11, true, c);
}

void IconBack(QPainter& p, const QRectF& r, const QColor& c) {
    // The first base ends at left + 8.5, half a pixel past the second tip, so the two triangles
    // overlap slightly.
    Triangle(p, QPointF(r.left() + 1, r.center().y()), 7.5, 12, false, c);
    Triangle(p, QPointF(r.left() + 8, r.center().y()), 7.5, 12, false, c);
}

void IconForward(QPainter& p, const QRectF& r, const QColor& c) {
    Triangle(p, QPointF(r.right() - 1, r.center().y()), 7.5, 12, true, c);
    Triangle(p, QPointF(r.right() - 8, r.center().y()), 7.5, 12, true, c);
}

// A 3 px wide box ±2.5 px about the centre, then a cone flaring to ±6 px at 7 px from the left.
// The volume and muted icons add their marks after it.
void Speaker(QPainter& p, const QRectF& r, const QColor& c) {
    QPainterPath s;
    const double cy = r.center().y();
    s.moveTo(r.left(), cy - 2.5);
    s.lineTo(r.left() + 3, cy - 2.5);
    s.lineTo(r.left() + 7, cy - 6);
    s.lineTo(r.left() + 7, cy + 6);
    s.lineTo(r.left() + 3, cy + 2.5);
    s.lineTo(r.left(), cy + 2.5);
    s.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(s);
}

void IconVolume(QPainter& p, const QRectF& r, const QColor& c) {
    Speaker(p, r, c);
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    const QPointF m(r.left() + 7, r.center().y());
    // Both arcs are centred on the cone's mouth. Qt angles are in sixteenths of a degree, so
    // −50·16 with a span of 100·16 draws from −50° to +50°, facing right.
    p.drawArc(QRectF(m - QPointF(4, 4), QSizeF(8, 8)), -50 * 16, 100 * 16);
    p.drawArc(QRectF(m - QPointF(7.5, 7.5), QSizeF(15, 15)), -45 * 16, 90 * 16);
}

void IconMuted(QPainter& p, const QRectF& r, const QColor& c) {
    Speaker(p, r, c);
    p.setPen(Stroke(c, 1.6));
    // The cross is centred 3.5 px from the box's right edge, with arms ±3 px, clear of the cone
    // that ends at 7 px.
    const QPointF m(r.right() - 3.5, r.center().y());
    p.drawLine(m + QPointF(-3, -3), m + QPointF(3, 3));
    p.drawLine(m + QPointF(-3, 3), m + QPointF(3, -3));
}

void IconSun(QPainter& p, const QRectF& r, const QColor& c) {
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(m, 3.6, 3.6);
    p.setPen(Stroke(c, 1.5));
    // Eight rays at 45° steps, each from 5.8 to 8 px out, leaving a gap around the 3.6 px disc.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(m + QPointF(std::cos(a) * 5.8, std::sin(a) * 5.8),
                   m + QPointF(std::cos(a) * 8, std::sin(a) * 8));
    }
}

void IconSpeed(QPainter& p, const QRectF& r, const QColor& c) {
    // The dial's centre sits 3 px above the bottom, and the arc from 0 to 180·16 is the upper half
    // of a radius-8 circle.
    const QPointF m(r.center().x(), r.bottom() - 3);
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(m - QPointF(8, 8), QSizeF(16, 16)), 0, 180 * 16);
    // The needle is always in the accent colour whatever ink is passed, and it points up and to
    // the right.
    p.setPen(Stroke(kAccent, 1.8));
    p.drawLine(m, m + QPointF(4.5, -5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(m, 1.6, 1.6);
}

// --- pictures ----------------------------------------------------------------------------

enum class State { Normal, Pressed, Hover, Disabled };

// A shape drawn with smooth edges on a transparent canvas, made into a picture with a white
// cut-out: a pixel is the shape's or the cut-out's, never a blend of both. A blend of the
// outline with white would be a light pixel that the mask keeps, a bright speck on the
// window's dark background around the button's corners.
QImage OnCutOut(const QImage& shape) {
    // The output has no alpha channel: each pixel is either the cut-out colour or an opaque
    // colour.
    QImage image(shape.size(), QImage::Format_RGB32);
    for (int y = 0; y < shape.height(); ++y) {
        // Reading whole QRgb words needs a 32-bit pixel format; Button supplies ARGB32.
        const auto* in = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < shape.width(); ++x) {
            const QRgb c = in[x];  // not premultiplied
            // The cut is at half opacity. A pixel with alpha 200 keeps its colour at full
            // strength, while one with alpha 100 becomes the cut-out.
            out[x] = qAlpha(c) < 128 ? kCut.rgb() : qRgb(qRed(c), qGreen(c), qBlue(c));
        }
    }
    return image;
}

// A button picture: a rounded face on a white cut-out (the mask is the normal picture).
QImage Button(QSize size, const Icon& icon, State state, double iconSize) {
    // The shape is painted on a transparent ARGB32 image so anti-aliased edges keep a partial
    // alpha for OnCutOut to decide on.
    QImage shape(size, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres and keeps it wholly inside the
    // image.
    const QRectF face = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = kFace;
    QColor edge = kPanelEdge;
    QColor ink = kIcon;
    // Normal keeps the defaults set above. Each other state swaps face, edge and ink together.
    switch (state) {
    case State::Normal:
        break;
    case State::Hover:
        fill = kFaceHover;
        edge = kAccent.darker(130);
        ink = kIconHover;
        break;
    case State::Pressed:
        fill = kFacePressed;
        edge = kAccent;
        ink = kAccent;
        break;
    case State::Disabled:
        fill = kFace.darker(125);
        edge = kPanelEdge.darker(130);
        ink = kIconDisabled;
        break;
    }
    // The corner radius scales with the height: 6 px for the 30 px buttons and 4 px for the 20 px
    // ones.
    const double radius = size.height() / 5.0;
    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    // Unpressed faces are lighter at the top. Pressed reverses this, lighter at the bottom, so the
    // face looks sunken.
    shade.setColorAt(0, state == State::Pressed ? fill : fill.lighter(112));
    shade.setColorAt(1, state == State::Pressed ? fill.lighter(110) : fill);
    p.setPen(QPen(edge, 1));
    p.setBrush(shade);
    p.drawRoundedRect(face, radius, radius);
    // A pressed icon shifts half a pixel right and down.
    const QPointF nudge = state == State::Pressed ? QPointF(0.5, 0.5) : QPointF(0, 0);
    // The icon box is centred: a 30 px button with a 16 px icon gets its box at 7, 7.
    const QRectF box(QPointF((size.width() - iconSize) / 2, (size.height() - iconSize) / 2) + nudge,
                     QSizeF(iconSize, iconSize));
    icon(p, box, ink);
    // The painter is ended before OnCutOut reads the pixels, so all drawing is finished.
    p.end();
    return OnCutOut(shape);
}

// A text button of the dialogs (close 65 x 28, OK 158 x 36).
QImage TextButton(QSize size, const QString& label, State state) {
    // A do-nothing icon with size 0 gives a plain face. The label is then drawn on the already
    // cut-out opaque picture, so its smoothing blends with the face.
    QImage image = Button(size, [](QPainter&, const QRectF&, const QColor&) {}, state, 0);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    // The text height follows the button height: 13 px for a 28 px button and 17 px for a 36 px
    // one.
    font.setPixelSize(size.height() / 2 - 1);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    // Disabled text falls through to the normal icon colour.
    p.setPen(state == State::Pressed ? kAccent : state == State::Hover ? kIconHover : kIcon);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
    return image;
}

QImage Track(int width, bool filled) {
    QImage image = Canvas(width, 20, kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The groove is 6 px tall, from y = 7 to 13, inset 1 px at each end of a 20 px tall picture.
    const QRectF groove(1, 7, width - 2, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(filled ? kAccent : QColor(0x3a, 0x41, 0x49));
    p.drawRoundedRect(groove, 3, 3);
    if (filled) {
        p.setBrush(kAccent.lighter(125));
        // The filled track gets a lighter 2 px strip along the groove's top edge.
        p.drawRoundedRect(QRectF(1, 7, width - 2, 2), 1, 1);
    }
    return image;
}

QImage Knob(bool pressed) {
    QImage image = Canvas(19, 20, kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre at 8, 8 lies up and left of the disc's centre at 9.5, 10, so the
    // highlight falls on the upper left.
    QRadialGradient g(QPointF(8, 8), 10);
    g.setColorAt(0, pressed ? kAccent.lighter(120) : QColor(0xe9, 0xec, 0xef));
    g.setColorAt(1, pressed ? kAccent.darker(120) : QColor(0xa4, 0xab, 0xb3));
    p.setPen(QPen(kBase.lighter(160), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2.5, 15, 15));
    return image;
}

QImage SmallIcon(const Icon& icon) {
    QImage image = Canvas(20, 20, kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon gets a 16 px box inset 2 px on every side, always in the normal icon colour.
    icon(p, QRectF(2, 2, 16, 16), kIcon);
    return image;
}

void Frame(QPainter& p, const QRect& r) {
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(QColor(0x0b, 0x0d, 0x10));
    // The border grows r by 3.5 px on each side, so it encloses the area r names rather than
    // covering it.
    p.drawRoundedRect(QRectF(r).adjusted(-3.5, -3.5, 3.5, 3.5), 5, 5);
}

QFont UiFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// A G-sensor plot: grid, value labels, legend.
void GSensorAxes(QPainter& p, const QRect& plot, const QStringList& valueLabels,
                 const QStringList& timeLabels, int labelPixels) {
    p.setPen(QPen(QColor(0x2b, 0x31, 0x38), 1, Qt::DotLine));
    // n value labels give n − 1 intervals. With 5 labels and a 129 px plot, the y values are 0,
    // 32, 64, 96 and 129 below the top, since integer division follows the multiply.
    const int rows = static_cast<int>(valueLabels.size()) - 1;
    for (int i = 0; i <= rows; ++i) {
        const int y = plot.top() + plot.height() * i / rows;
        p.drawLine(plot.left(), y, plot.right(), y);
    }
    // t time labels make t + 1 columns, and only the inner boundaries get lines. With 3 labels and
    // a 576 px plot, the lines fall at 144, 288 and 432.
    const int columns = static_cast<int>(timeLabels.size()) + 1;
    for (int i = 1; i < columns; ++i) {
        const int x = plot.left() + plot.width() * i / columns;
        p.drawLine(x, plot.top(), x, plot.bottom());
    }
    p.setPen(QPen(QColor(0x55, 0x5e, 0x68), 1));
    p.drawLine(plot.left(), plot.center().y(), plot.right(), plot.center().y());
    // The rectangle is shrunk by one pixel because a QRect outline drawn with a 1 px pen reaches
    // one pixel past the width and height.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    p.setFont(UiFont(labelPixels));
    p.setPen(kText);
    for (int i = 0; i <= rows; ++i) {
        const int y = plot.top() + plot.height() * i / rows;
        // The value labels are right-aligned in a 46 px box that ends 6 px left of the plot, each
        // centred on its grid line.
        p.drawText(QRect(plot.left() - 52, y - 8, 46, 16), Qt::AlignRight | Qt::AlignVCenter,
                   valueLabels[i]);
    }
    for (int i = 1; i < columns; ++i) {
        const int x = plot.left() + plot.width() * i / columns;
        // Each time label is centred under its vertical line, 3 px below the plot.
        p.drawText(QRect(x - 20, plot.bottom() + 3, 40, 14), Qt::AlignCenter, timeLabels[i - 1]);
    }
}

void Legend(QPainter& p, QPoint at, int pixels) {
    p.setFont(UiFont(pixels, true));
    // Each entry is a 14 px line in its axis colour followed by the name 18 px further right.
    // Entries are 38 px apart.
    const std::pair<const char*, QColor> items[] = {{"X", kAxisX}, {"Y", kAxisY}, {"Z", kAxisZ}};
    for (const auto& [name, colour] : items) {
        p.setPen(QPen(colour, 2));
        p.drawLine(at, at + QPoint(14, 0));
        p.drawText(at + QPoint(18, pixels / 2 - 1), QString::fromLatin1(name));
        at += QPoint(38, 0);
    }
}

QImage MainBackground() {
    // Every panel below is placed at fixed pixel positions on this 1026 x 770 picture.
    QImage image = Canvas(1026, 770, kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The top bar is 50 px tall, shaded lighter at the top, with an edge line at y = 50.
    QLinearGradient top(0, 0, 0, 50);
    top.setColorAt(0, kPanel.lighter(115));
    top.setColorAt(1, kPanel);
    p.fillRect(0, 0, 1026, 50, top);
    p.setPen(kPanelEdge);
    p.drawLine(0, 50, 1026, 50);
    // Title.
    p.setPen(kAccent);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(24, 25), 5, 5);
    p.setFont(UiFont(17, true));
    p.setPen(QColor(0xe4, 0xe7, 0xea));
    p.drawText(QPoint(38, 31), QStringLiteral("zkviewer"));
    p.setFont(UiFont(12));
    p.setPen(kText);
    p.drawText(QPoint(122, 31), QStringLiteral("Dash camera viewer"));
    // Video frames: the main pane and the secondary pane (or map).
    Frame(p, QRect(15, 60, 678, 392));
    Frame(p, QRect(700, 60, 320, 240));
    // Playback row under the main pane.
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(10, 456, 688, 72), 6, 6);
    // List frame with its header.
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(698, 306, 326, 458), 6, 6);
    Frame(p, QRect(703, 340, 320, 410));
    // G-sensor strip.
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(10, 532, 688, 186), 6, 6);
    // The strip leaves 79 px on its left, so the value labels GSensorAxes puts 52 px left of the
    // plot still fit inside the panel.
    const QRect strip(79, 539, 576, 129);
    p.fillRect(strip, QColor(0x0f, 0x12, 0x15));
    GSensorAxes(p, strip, {"4.0", "2.0", "0.0", "-2.0", "-4.0"}, {"15", "30", "45"}, 11);
    Legend(p, QPoint(560, 684), 12);
    p.setFont(UiFont(12, true));
    p.setPen(kText);
    p.drawText(QPoint(24, 686), QStringLiteral("G-SENSOR"));
    // Control row at the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(10, 722, 688, 40), 6, 6);
    return image;
}

// A full-screen band. Its separator is at its bottom for the top band, else `line` pixels
// down: above the line the band goes on with the colour the band above it ends in, so a row of
// controls that spans two bands is not cut by a line.
QImage Band(int w, int h, bool top, int line = 0) {
    QImage image = Canvas(w, h, kBase);
    QPainter p(&image);
    // The gradient covers only rows from `line` down. The rows above keep the canvas's kBase. For
    // example, Band(101, 82, false, 14) leaves rows 0–13 plain and draws its separator at y = 14.
    QLinearGradient g(0, line, 0, h);
    // The top band fades from a lighter panel colour to the panel colour. The other bands fade
    // from the panel colour to the base.
    g.setColorAt(0, top ? kPanel.lighter(115) : kPanel);
    g.setColorAt(1, top ? kPanel : kBase);
    p.fillRect(QRect(0, line, w, h - line), g);
    p.setPen(kPanelEdge);
    // The separator is at the last row for the top band and at `line` otherwise, which is row 0
    // when no line is given.
    p.drawLine(0, top ? h - 1 : line, w, top ? h - 1 : line);
    return image;
}

QImage DriveDialog() {
    QImage image = Canvas(455, 181, kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(kPanel);
    // The panel is inset half a pixel so its 1 px edge lands on pixel centres. A 1 px rule at y =
    // 44 divides off the header.
    p.drawRoundedRect(QRectF(0.5, 0.5, 454, 180), 8, 8);
    p.fillRect(QRect(1, 44, 453, 1), kPanelEdge);
    // The title and the line under it are the window's own texts, in the user's language.
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(QColor(0x0b, 0x0d, 0x10));
    // A dark field 247 x 37 px framed like the video panes.
    p.drawRoundedRect(QRectF(106.5, 86.5, 247, 37), 4, 4);
    return image;
}

QImage GSensorWindow() {
    QImage image = Canvas(550, 290, kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(0.5, 0.5, 549, 289), 8, 8);
    // The title and the axis names are the window's own texts, in the user's language.
    const QRect plot(54, 80, 480, 168);
    p.fillRect(plot, QColor(0x0f, 0x12, 0x15));
    // Nine value labels make 8 rows of 21 px. The single time label gives two columns, so one line
    // in the middle is marked "30".
    GSensorAxes(p, plot, {"4.00", "3.00", "2.00", "1.00", "0.00", "-1.00", "-2.00", "-3.00", "-4.00"},
                {"30"}, 10);
    p.setFont(UiFont(10));
    p.setPen(kText);
    // GSensorAxes labels only inner lines, so the right edge's label is drawn here, centred on the
    // plot's right side.
    p.drawText(QRect(plot.right() - 20, plot.bottom() + 3, 40, 14), Qt::AlignCenter, QStringLiteral("60"));
    Legend(p, QPoint(410, 60), 12);
    return image;
}

// The window and desktop icon (119): a dash camera's lens on the skin's panel colour.
QImage AppIcon() {
    // Unlike the other pictures, this one keeps an alpha channel: its corners outside the rounded
    // body stay transparent.
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPanelEdge, 6));
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(16, 48, 224, 160), 36, 36);
    p.setBrush(kBase);
    p.setPen(QPen(kAccent, 10));
    // The lens is a base-coloured disc with a 10 px accent ring, plus a 26 px radius inner disc.
    p.drawEllipse(QPointF(128, 128), 58, 58);
    p.setPen(Qt::NoPen);
    p.setBrush(kIcon);
    p.drawEllipse(QPointF(128, 128), 26, 26);
    p.setBrush(kAxisY);
    p.drawEllipse(QPointF(204, 76), 10, 10);  // the recording light
    return image;
}

struct ButtonSet {
    // Each field is the id added for that state. Only the disabled id is checked against 0.
    int normal, pressed, hover, disabled;  // 0: no such picture
    Icon icon;
};

}  // namespace

std::vector<Picture> AllPictures() {
    std::vector<Picture> pictures;
    // Pictures are appended in call order and each image is moved into the vector.
    auto add = [&](int id, QImage image) { pictures.push_back({id, std::move(image)}); };

    const ButtonSet buttons[] = {
        {316, 317, 315, 0, IconClose},      {319, 324, 318, 0, IconMinimise},
        {473, 476, 474, 475, IconRecovery}, {326, 327, 325, 329, IconSettings},
        {433, 434, 432, 431, IconFormat},   {336, 337, 335, 334, IconMap},
        {436, 435, 437, 438, IconSwap},     {446, 447, 445, 444, IconFullScreen},
        {419, 424, 418, 417, IconZoom},     {344, 345, 339, 338, IconCapture},
        {348, 349, 354, 346, IconSave},     {309, 314, 308, 355, IconOpen},
        {359, 358, 364, 365, IconPrevious}, {395, 394, 396, 397, IconBack},
        {367, 366, 368, 369, IconPlay},     {375, 374, 376, 377, IconPause},
        {387, 386, 388, 389, IconForward},  {379, 378, 384, 385, IconNext},
        {700, 701, 702, 703, IconGraph},  // the G-sensor window's button on the strip's frame
    };
    // Every table entry becomes 30 x 30 buttons with a 16 px icon. Normal, pressed and hover are
    // always added, disabled only when its id is non-zero.
    for (const ButtonSet& b : buttons) {
        add(b.normal, Button({30, 30}, b.icon, State::Normal, 16));
        add(b.pressed, Button({30, 30}, b.icon, State::Pressed, 16));
        add(b.hover, Button({30, 30}, b.icon, State::Hover, 16));
        if (b.disabled) {
            add(b.disabled, Button({30, 30}, b.icon, State::Disabled, 16));
        }
    }
    // The sound button, on and muted (20 x 20).
    add(409, Button({20, 20}, IconVolume, State::Normal, 14));
    // The sound buttons are 20 x 20 with a 14 px icon and have no disabled picture.
    add(691, Button({20, 20}, IconVolume, State::Pressed, 14));
    add(414, Button({20, 20}, IconVolume, State::Hover, 14));
    add(415, Button({20, 20}, IconMuted, State::Normal, 14));
    add(692, Button({20, 20}, IconMuted, State::Pressed, 14));
    add(416, Button({20, 20}, IconMuted, State::Hover, 14));
    // Sliders.
    add(356, Track(532, false));
    add(357, Track(532, true));
    add(465, Track(1145, false));
    add(466, Track(1145, true));
    add(405, Track(108, false));
    add(399, Track(108, true));
    // The knob, followed by the two 20 x 20 icons of the speed and brightness rows.
    add(694, Knob(false));
    add(695, Knob(true));
    add(407, SmallIcon(IconSpeed));
    add(408, SmallIcon(IconSun));
    // Window backgrounds.
    add(306, MainBackground());
    // The top band has its separator at its bottom. The lower bands have theirs at their top
    // unless a line offset is given.
    add(448, Band(386, 50, true));
    add(450, Band(101, 54, false));
    // The bottom band starts 82 pixels above the bottom, where the speed, brightness and volume
    // row (95 to 75 above it) stands: its line goes between that row and the transport buttons
    // (60 above the bottom).
    add(449, Band(101, 82, false, 14));
    add(131, DriveDialog());
    add(119, AppIcon());
    add(130, GSensorWindow());
    // Dialog buttons: close (65 x 28) and OK (158 x 36); 383 (OK disabled) does not exist.
    // Their captions are the windows' own texts, in the user's language.
    add(145, TextButton({65, 28}, QString(), State::Normal));
    // The close button states use the 65 x 28 size.
    add(147, TextButton({65, 28}, QString(), State::Pressed));
    add(146, TextButton({65, 28}, QString(), State::Hover));
    // The OK button states use the 158 x 36 size.
    add(380, TextButton({158, 36}, QString(), State::Normal));
    add(382, TextButton({158, 36}, QString(), State::Pressed));
    add(381, TextButton({158, 36}, QString(), State::Hover));
    return pictures;
}

}  // namespace skin
