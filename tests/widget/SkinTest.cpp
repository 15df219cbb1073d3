// The skinned controls, painted into pictures and driven offscreen.
#include "ui/skin/QELButton.h"
#include "ui/skin/QELMemDC.h"
#include "ui/skin/QELSlider.h"
#include "ui/skin/QELText.h"
#include "ui/skin/SkinGallery.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zk;

// Records what a slider reports: each drag position and each settled one, in order.
class SliderReports : public QObject {
public:
    explicit SliderReports(CQELSlider* slider) {
        connect(slider, &CQELSlider::dragged, this,
                [this](int value) { reported.push_back({false, value}); });
        connect(slider, &CQELSlider::changed, this,
                [this](int value) { reported.push_back({true, value}); });
    }
    struct Report {
        bool changed;  // else a drag
        int value;
    };
    std::vector<Report> reported;
};

class SkinTest : public QObject {
    Q_OBJECT
private slots:
    void everyPictureHasItsSize();
    void memDcStartsAsAskedAndClips();
    void maskRunsIncludeTheLastColumn();
    void buttonPicturesFollowTheState();
    void buttonClicksDoubleClicksAndDragOff();
    void sliderMapsValuesAndPixels();
    void sliderDragKeepsTheGrabOffset();
    void sliderKeysPostChanged();
    void labelFontAndBackground();
    void galleryRenders();
};

void SkinTest::everyPictureHasItsSize() {
    struct Size {
        QList<int> ids;
        QSize size;
    };
    const Size table[] = {
        {{306}, {1026, 770}}, {{448}, {386, 50}}, {{450}, {101, 54}}, {{449}, {101, 82}},
        {{131}, {455, 181}}, {{130}, {550, 290}},
        {{316, 317, 315, 319, 324, 318, 473, 476, 474, 475, 326, 327, 325, 329, 433, 434, 432, 431,
          336, 337, 335, 334, 436, 435, 437, 438, 446, 447, 445, 444, 419, 424, 418, 417, 344, 345,
          339, 338, 348, 349, 354, 346, 309, 314, 308, 355, 359, 358, 364, 365, 395, 394, 396, 397,
          367, 366, 368, 369, 375, 374, 376, 377, 387, 386, 388, 389, 379, 378, 384, 385, 700, 701,
          702, 703},
         {30, 30}},
        {{409, 691, 414, 415, 692, 416, 407, 408}, {20, 20}},
        {{356, 357}, {532, 20}}, {{465, 466}, {1145, 20}}, {{405, 399}, {108, 20}},
        {{694, 695}, {19, 20}}, {{145, 146, 147}, {65, 28}}, {{380, 381, 382}, {158, 36}},
    };
    for (const Size& row : table) {
        for (int id : row.ids) {
            QCOMPARE(LoadSkinBitmap(id).size(), row.size);
        }
    }
    QVERIFY(LoadSkinBitmap(383).isNull());  // the OK button has no disabled picture
    QVERIFY(LoadSkinBitmap(0).isNull());
    // A button shape is cut out with pure white, nowhere else.
    const QImage close = LoadSkinBitmap(316).toImage();
    QCOMPARE(close.pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(close.pixel(15, 15) != qRgb(255, 255, 255));

    // The edge of every button shape is the button's outline, never a blend of it with the
    // white cut-out: such a light pixel stays in the shape and shows as a bright speck on the
    // dark window around the corners.
    for (const Size& row : table) {
        if (row.size != QSize(30, 30) && row.size != QSize(20, 20) && row.size != QSize(65, 28) &&
            row.size != QSize(158, 36)) {
            continue;
        }
        for (int id : row.ids) {
            const QImage picture = LoadSkinBitmap(id).toImage().convertToFormat(QImage::Format_RGB32);
            const QRegion shape = CQELButton::BuildRegionFromMask(picture);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const bool edge = shape.contains(QPoint(x, y)) &&
                                      (!shape.contains(QPoint(x - 1, y)) || !shape.contains(QPoint(x + 1, y)) ||
                                       !shape.contains(QPoint(x, y - 1)) || !shape.contains(QPoint(x, y + 1)));
                    if (edge) {
                        QVERIFY2(QColor(picture.pixel(x, y)).lightness() < 200,
                                 qPrintable(QStringLiteral("picture %1 at %2,%3").arg(id).arg(x).arg(y)));
                    }
                }
            }
        }
    }
}

void SkinTest::memDcStartsAsAskedAndClips() {
    QImage target(40, 20, QImage::Format_RGB32);
    target.fill(Qt::blue);
    {
        QPainter screen(&target);
        screen.setBackground(Qt::green);
        {
            CQELMemDC dc(&screen, QRect(10, 5, 20, 10), true);  // copy first, draw a part
            dc.fillRect(QRect(10, 5, 5, 5), Qt::red);
            dc.fillRect(QRect(0, 0, 40, 2), Qt::yellow);  // outside: clipped
        }
        {
            CQELMemDC dc(&screen, QRect(0, 15, 10, 5), false);  // starts as the background
        }
        {
            CQELMemDC dc(&screen, QRect(5, 5, 0, 10), false);  // empty: no change
        }
    }
    QCOMPARE(target.pixel(12, 7), qRgb(255, 0, 0));
    QCOMPARE(target.pixel(20, 12), qRgb(0, 0, 255));  // the rest as it was
    QCOMPARE(target.pixel(20, 0), qRgb(0, 0, 255));
    QCOMPARE(target.pixel(5, 17), qRgb(0, 255, 0));
    QCOMPARE(target.pixel(5, 7), qRgb(0, 0, 255));
}

void SkinTest::maskRunsIncludeTheLastColumn() {
    QImage mask(6, 3, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixel(5, 0, qRgb(0, 0, 0));        // only the last column
    for (int x = 1; x < 4; ++x) {
        mask.setPixel(x, 1, qRgb(10, 10, 10));  // a run in the middle
    }
    mask.setPixel(4, 2, qRgb(254, 255, 255));   // almost white is shape
    mask.setPixel(5, 2, qRgb(1, 2, 3));
    const QRegion region = CQELButton::BuildRegionFromMask(mask);
    QVERIFY(region.contains(QPoint(5, 0)));
    QVERIFY(!region.contains(QPoint(4, 0)));
    QVERIFY(region.contains(QRect(1, 1, 3, 1)));
    QVERIFY(!region.contains(QPoint(0, 1)));
    QVERIFY(!region.contains(QPoint(4, 1)));
    QVERIFY(region.contains(QRect(4, 2, 2, 1)));
    QImage solid(4, 4, QImage::Format_RGB32);
    solid.fill(Qt::black);
    QCOMPARE(CQELButton::BuildRegionFromMask(solid), QRegion(0, 0, 4, 4));
    QVERIFY(CQELButton::BuildRegionFromMask(QImage()).isEmpty());
}

void SkinTest::buttonPicturesFollowTheState() {
    auto shown = [](CQELButton& b) { return b.grab().toImage().pixel(15, 15); };
    auto picture = [](int id) { return LoadSkinBitmap(id).toImage().pixel(15, 15); };
    CQELButton button;
    button.resize(30, 30);
    button.LoadStateBitmaps(359, 358, 364, 365, 359, 359);
    QCOMPARE(shown(button), picture(359));
    button.SetCheck(2);  // indeterminate also checks
    QCOMPARE(button.GetCheck(), 1);
    QCOMPARE(shown(button), picture(358));
    button.SetCheck(0);
    button.setEnabled(false);
    QCOMPARE(shown(button), picture(365));
    QVERIFY(!button.mask().contains(QPoint(0, 0)));  // the white corner is cut out
    QVERIFY(button.mask().contains(QPoint(15, 15)));

    // Hover ID 0: hovering shows the normal picture; disabled ID 0: the normal picture too.
    CQELButton plain;
    plain.resize(30, 30);
    plain.LoadStateBitmaps(316, 317, 0, 0, 316, 316);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&plain, &enter);
    QVERIFY(plain.hovering());
    QCOMPARE(shown(plain), picture(316));
    plain.setEnabled(false);
    QCOMPARE(shown(plain), picture(316));

    // No pictures: a flat button face with the caption.
    CQELButton bare;
    bare.resize(40, 20);
    bare.setText(QStringLiteral("OK"));
    const QImage flat = bare.grab().toImage();
    QCOMPARE(flat.pixel(1, 1), bare.palette().color(QPalette::Button).rgb());
}

void SkinTest::buttonClicksDoubleClicksAndDragOff() {
    QWidget window;
    window.resize(100, 60);
    CQELButton button(&window);
    button.setGeometry(10, 10, 30, 30);
    button.LoadStateBitmaps(367, 366, 368, 369, 367, 367);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // What the system sends for a double click: press, release, double click, release.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(15, 15));
    QMouseEvent dblclick(QEvent::MouseButtonDblClick, QPointF(15, 15),
                         button.mapToGlobal(QPointF(15, 15)), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &dblclick);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(clicks.count(), 2);  // a double click is two clicks
    // Press, move off, release outside: no click, and the pushed look follows the pointer.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(15, 15));
    QVERIFY(button.isDown());
    QMouseEvent away(QEvent::MouseMove, QPointF(60, 15), button.mapToGlobal(QPointF(60, 15)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &away);
    QVERIFY(!button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 15));
    QCOMPARE(clicks.count(), 2);
    QVERIFY(!button.GetCheck());  // clicks never toggle the check flag
    button.SetTipText(QStringLiteral("Play"));
    QCOMPARE(button.toolTip(), QStringLiteral("Play"));
}

void SkinTest::sliderMapsValuesAndPixels() {
    CQELSlider seek;
    QVERIFY(seek.LoadTrackBitmaps(356, 357));
    QCOMPARE(seek.size(), QSize(532, 20));
    struct Case {
        int minimum, maximum;
        bool knob;
        int value, pixel;
    };
    const Case toPixel[] = {
        {0, 100, false, 50, 266}, {0, 100, false, 0, 0}, {0, 100, false, 100, 532},
        {1, 10, true, 1, 9}, {1, 10, true, 10, 98}, {-50, 50, true, 0, 53},
    };
    for (const Case& c : toPixel) {
        CQELSlider s;
        c.knob ? (s.LoadTrackBitmaps(405, 399), s.LoadKnobBitmaps(694, 695)) : s.LoadTrackBitmaps(356, 357);
        s.m_minimum = c.minimum;
        s.m_maximum = c.maximum;
        QCOMPARE(s.ValueToPixel(c.value), c.pixel);
    }
    QCOMPARE(seek.PixelToValue(133), 25);
    // At the start of the range the seek bar is all track, at the end all filled.
    const QColor trackColour = LoadSkinBitmap(356).toImage().pixelColor(266, 10);
    const QColor filledColour = LoadSkinBitmap(357).toImage().pixelColor(266, 10);
    for (const auto& [value, colour] : {std::pair{0, trackColour}, std::pair{100, filledColour}}) {
        seek.SetSliderPos(value);
        QCOMPARE(seek.grab().toImage().pixelColor(266, 10), colour);
    }
    CQELSlider brightness;
    brightness.LoadTrackBitmaps(405, 399);
    brightness.LoadKnobBitmaps(694, 695);
    brightness.m_minimum = -50;
    brightness.m_maximum = 50;
    QCOMPARE(brightness.PixelToValue(9), -50);
    QCOMPARE(brightness.PixelToValue(20), -37);  // -37.6 truncated toward zero
    QCOMPARE(brightness.PixelToValue(52), -1);   // -1.1
    QVERIFY(!brightness.LoadKnobBitmaps(694, 9999));  // a missing picture: no knob
    brightness.SetSliderPos(80);
    QCOMPARE(brightness.GetSliderPos(), 50);
    brightness.SetSliderPos(-80);
    QCOMPARE(brightness.GetSliderPos(), -50);

    // The fill follows the value: filled left of the boundary, plain track right of it.
    seek.SetSliderPos(50);
    const QImage painted = seek.grab().toImage();
    QCOMPARE(painted.pixel(100, 10), LoadSkinBitmap(357).toImage().pixel(100, 10));
    QCOMPARE(painted.pixel(400, 10), LoadSkinBitmap(356).toImage().pixel(400, 10));
}

void SkinTest::sliderDragKeepsTheGrabOffset() {
    QWidget parent;
    parent.resize(300, 50);
    CQELSlider slider(&parent, 1003);
    SliderReports reports(&slider);
    slider.LoadTrackBitmaps(405, 399);
    slider.LoadKnobBitmaps(694, 695);
    slider.m_minimum = 1;
    slider.m_maximum = 10;
    slider.SetSliderPos(5);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const int centre = slider.ValueToPixel(5);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(centre + 6, 10));  // on the knob
    QCOMPARE(slider.dragOffset(), 6);
    QCOMPARE(slider.GetSliderPos(), 5);  // no jump
    QTest::mouseMove(&slider, QPoint(centre + 6 + 20, 10));
    QCOMPARE(slider.ValueToPixel(slider.GetSliderPos()) <= centre + 20, true);
    QVERIFY(slider.GetSliderPos() > 5);
    // Far to the right and released outside: the knob stays on the track, the value is reported.
    QMouseEvent far(QEvent::MouseMove, QPointF(500, 10), slider.mapToGlobal(QPointF(500, 10)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &far);
    QCOMPARE(slider.GetSliderPos(), 10);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(500, 10));
    QCoreApplication::processEvents();
    QVERIFY(!reports.reported.empty());
    QVERIFY(reports.reported.back().changed);
    QCOMPARE(reports.reported.back().value, 10);
    QVERIFY(!reports.reported.front().changed);

    // A press away from the knob puts the knob centre under the pointer.
    reports.reported.clear();
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(slider.dragOffset(), 0);
    QCOMPARE(slider.GetSliderPos(), slider.PixelToValue(20));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(20, 10));
}

void SkinTest::sliderKeysPostChanged() {
    QWidget parent;
    CQELSlider slider(&parent, 1004);
    SliderReports reports(&slider);
    slider.LoadTrackBitmaps(405, 399);
    slider.SetSliderPos(50);
    struct Key {
        Qt::Key key;
        int value;
    };
    const Key keys[] = {{Qt::Key_PageUp, 30}, {Qt::Key_PageDown, 50}, {Qt::Key_Left, 49},
                        {Qt::Key_Down, 50},   {Qt::Key_Home, 0},      {Qt::Key_Up, 0},
                        {Qt::Key_End, 100},   {Qt::Key_Right, 100}};
    for (const Key& k : keys) {
        QTest::keyClick(&slider, k.key);
        QCOMPARE(slider.GetSliderPos(), k.value);
    }
    QCoreApplication::processEvents();
    QCOMPARE(reports.reported.size(), std::size(keys));  // also when the value did not change
    QCOMPARE(reports.reported.back().value, 100);
}

void SkinTest::labelFontAndBackground() {
    QCOMPARE(CQELText::FontHeight(10, 96), -13);
    QCOMPARE(CQELText::FontHeight(20, 96), -27);
    QWidget parent;
    parent.resize(200, 100);
    CQELText label(&parent);
    label.setGeometry(50, 40, 80, 20);
    label.m_textColor = QColor(254, 254, 254);
    label.setText(QStringLiteral("A"));
    // Without a captured background: the window colour.
    QCOMPARE(label.grab().toImage().pixel(78, 18), label.palette().color(QPalette::Window).rgb());
    QImage skin(200, 100, QImage::Format_RGB32);
    skin.fill(Qt::darkBlue);
    skin.setPixel(129, 59, qRgb(1, 2, 3));
    label.CaptureBackground(skin);
    const QImage shown = label.grab().toImage();
    QCOMPARE(shown.pixel(79, 19), qRgb(1, 2, 3));  // the skin pixel under the label's corner
    QCOMPARE(shown.pixel(60, 10), QColor(Qt::darkBlue).rgb());
    bool inked = false;
    for (int y = 0; y < 20 && !inked; ++y) {
        for (int x = 0; x < 20 && !inked; ++x) {
            inked = qRed(shown.pixel(x, y)) > 200;
        }
    }
    QVERIFY(inked);  // the text is drawn from the top-left corner
}

void SkinTest::galleryRenders() {
    const QImage gallery = RenderSkinGallery();
    QCOMPARE(gallery.width(), 1026);
    QVERIFY(gallery.height() > 770);
    QCOMPARE(gallery.pixel(5, 5), LoadSkinBitmap(306).toImage().pixel(5, 5));
}

QTEST_MAIN(SkinTest)
#include "SkinTest.moc"
