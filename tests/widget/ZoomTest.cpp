// The zoom window: the source rectangle around the pointer, the enlarged picture, its own area
// grey, and hiding by its keys.
#include "dialogs/zoom/ZoomDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace zk;

namespace {

// A window with a picture whose every pixel tells where it is.
class Pattern : public QWidget {
protected:
    // Draws every pixel one at a time in Colour(x, y), so any grabbed pixel shows where it came
    // from.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                painter.setPen(Colour(x, y));
                painter.drawPoint(x, y);
            }
        }
    }

public:
    // Red and green are x and y modulo 256, and blue packs the 256-pixel blocks: (300, 40) gives
    // (44, 40, 16); positions stay distinct up to 4096 in each direction.
    static QColor Colour(int x, int y) { return QColor(x % 256, y % 256, (x / 256) * 16 + (y / 256)); }
};

}  // namespace

class ZoomTest : public QObject {
    Q_OBJECT
private slots:
    void sourceRectangles_data();
    void sourceRectangles();
    void magnifiesTwiceAndShowsItsOwnAreaGrey();
};

void ZoomTest::sourceRectangles_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("source");
    // Every row uses a 1280 by 1024 screen; the source is half the client size, centred on the
    // pointer and pushed back inside the screen, e.g. pointer (640, 512) with a 200 by 150 source
    // gives origin (540, 437).
    const QSize client(400, 300);
    QTest::newRow("centre") << client << QPoint(640, 512) << QRect(540, 437, 200, 150);
    QTest::newRow("top-left corner") << client << QPoint(0, 0) << QRect(0, 0, 200, 150);
    QTest::newRow("near the top-left") << client << QPoint(50, 40) << QRect(0, 0, 200, 150);
    QTest::newRow("bottom-right corner") << client << QPoint(1279, 1023) << QRect(1080, 874, 200, 150);
    QTest::newRow("right edge only") << client << QPoint(1270, 500) << QRect(1080, 425, 200, 150);
    // The halves truncate: 425/2 = 212 and 330/2 = 165, and the origin is (155 - 106, 101 - 82) =
    // (49, 19).
    QTest::newRow("initial size, halves truncated") << QSize(425, 330) << QPoint(155, 101) << QRect(49, 19, 212, 165);
}

void ZoomTest::sourceRectangles() {
    QFETCH(QSize, client);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, source);
    QCOMPARE(CZoomDlg::SourceRect(QSize(1280, 1024), client, pointer), source);
}

void ZoomTest::magnifiesTwiceAndShowsItsOwnAreaGrey() {
    Pattern pattern;
    pattern.setGeometry(0, 0, 700, 600);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));

    CZoomDlg zoom(nullptr);
    QCOMPARE(zoom.geometry(), CZoomDlg::kInitialRect);
    zoom.setGeometry(350, 280, 400, 300);  // inside the test screen
    QPoint pointer(300, 200);
    // Captures pointer by reference, so moving it later changes what the zoom's timer reads.
    zoom.SetPointerSource([&pointer] { return pointer; });
    zoom.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zoom));
    // The timer draws: source (200, 125)-(400, 275), every pixel twice as wide and high.
    QTRY_VERIFY(!zoom.picture().isNull());
    const QImage picture = zoom.picture();
    QCOMPARE(picture.size(), QSize(400, 300));
    for (const QPoint at : {QPoint(0, 0), QPoint(37, 91), QPoint(199, 149), QPoint(120, 3)}) {
        // Turns the screen position back into the pattern's own coordinates by subtracting the
        // pattern's global origin.
        const QPoint local = QPoint(200, 125) + at - pattern.mapToGlobal(QPoint(0, 0));
        const QColor expected = Pattern::Colour(local.x(), local.y());
        for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
            QCOMPARE(picture.pixelColor(at * 2 + d), expected);
        }
    }

    // Over its own window: that part is grey, the rest still the pattern.
    const QPoint own = zoom.mapToGlobal(QPoint(0, 0));
    // Fifty pixels left of the zoom's top-left corner, so the 200 by 150 source covers part of the
    // zoom window itself.
    pointer = own + QPoint(-50, 0);
    const QRect source = CZoomDlg::SourceRect(zoom.screen()->geometry().size(), zoom.size(), pointer);
    QTRY_VERIFY(zoom.picture() != picture);
    const QImage over = zoom.picture();
    // A screen point ten pixels inside the zoom, made relative to the source origin and doubled to
    // give its place in the picture.
    const QPoint inside = (own + QPoint(10, 10) - source.topLeft()) * 2;
    QCOMPARE(over.pixelColor(inside), QColor(150, 150, 150));
    const QPoint outside = (own + QPoint(-10, 10) - source.topLeft()) * 2;
    QVERIFY(over.pixelColor(outside) != QColor(150, 150, 150));

    // Dragged by its body.
    const QPoint before = zoom.pos();
    const QPoint grab(20, 20);
    QTest::mousePress(&zoom, Qt::LeftButton, Qt::NoModifier, grab);
    // Built by hand so that the move carries the held left button, which the drag needs.
    QMouseEvent drag(QEvent::MouseMove, QPointF(grab + QPoint(30, 15)), QPointF(zoom.mapToGlobal(grab + QPoint(30, 15))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zoom, &drag);
    QTest::mouseRelease(&zoom, Qt::LeftButton, Qt::NoModifier, grab + QPoint(30, 15));
    QCOMPARE(zoom.pos(), before + QPoint(30, 15));

    // Escape hides it and tells its owner.
    QSignalSpy hidden(&zoom, &CZoomDlg::hiddenByUser);
    // Escape and Return both hide the window, and each emits hiddenByUser once.
    QTest::keyClick(&zoom, Qt::Key_Escape);
    QVERIFY(!zoom.isVisible());
    QCOMPARE(hidden.count(), 1);
    zoom.show();
    QTest::keyClick(&zoom, Qt::Key_Return);
    QVERIFY(!zoom.isVisible());
    QCOMPARE(hidden.count(), 2);
}

QTEST_MAIN(ZoomTest)
#include "ZoomTest.moc"
