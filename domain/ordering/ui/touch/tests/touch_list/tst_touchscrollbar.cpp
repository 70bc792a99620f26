/*
 * Drives the touch scroll bar with synthetic mouse events and checks its scroll callbacks, pressed
 * state, colours and timer intervals. Each test builds its own bar, and timer ticks are made by
 * calling TimerTick() directly, so the checks need not wait for real time to pass. The last,
 * data-driven test works through the bar that belongs to a list box and looks at the row selected
 * after one press and release.
 */
#include "domain/ordering/ui/touch/TouchListBox.h"
#include "domain/ordering/ui/touch/TouchScrollBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

namespace {

// Follows Qt's rules for mouse events: a move has no causing button but the left one is held,
// while a release is caused by the left button and leaves none held. sendEvent() delivers
// synchronously, so results can be checked as soon as this returns.
void sendMouse(QWidget* w, QEvent::Type type, QPoint p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct Counts {
    int up = 0;
    int down = 0;
};

// The callbacks keep a reference to c, so the counter must still exist whenever the bar scrolls.
void count(TTouchScrollBar& bar, Counts& c)
{
    bar.OnScrollUp = [&c](QObject*) { ++c.up; };
    bar.OnScrollDown = [&c](QObject*) { ++c.down; };
}

} // namespace

class TestTouchScrollBar : public QObject {
    Q_OBJECT

private slots:
    void constructorSetsWidthAndColours()
    {
        TTouchScrollBar bar;
        QCOMPARE(bar.width(), 34);
        QCOMPARE(bar.Color(), RGBColor(166, 166, 166));
        QCOMPARE(bar.PaintColor(), TColor(clSystemColor | 26));
        QVERIFY(bar.AutoRepeat);
        QVERIFY(!bar.Timer()->isActive());
    }

    void createInPanelFillsThePanel()
    {
        QWidget panel;
        panel.resize(50, 300);
        TTouchScrollBar* bar = TTouchScrollBar::CreateInPanel(&panel);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(bar->parentWidget(), &panel);
        QCOMPARE(bar->geometry(), panel.rect());
    }

    void pressAboveHalfScrollsUpAndRepeats()
    {
        TTouchScrollBar bar;
        bar.resize(34, 200);
        bar.SetPaintColor(RGBColor(0, 0, 255));
        Counts c;
        count(bar, c);
        // In a bar 200 pixels high, y = 99 is the last pixel of the upper half.
        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(10, 99));
        QCOMPARE(c.up, 1);
        QCOMPARE(c.down, 0);
        QVERIFY(bar.UpPressed());
        QVERIFY(bar.Timer()->isActive());
        QCOMPARE(bar.Timer()->interval(), 400);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.pixelColor(3, 3), QColor(0, 0, 255));
        // The down button stays in the bar's own colour.
        QCOMPARE(shot.pixelColor(3, 196), QColor(166, 166, 166));

        // The first tick scrolls again and cuts the interval from the initial 400 to 50; later
        // ticks keep scrolling.
        bar.TimerTick();
        QCOMPARE(c.up, 2);
        QCOMPARE(bar.Timer()->interval(), 50);
        bar.TimerTick();
        QCOMPARE(c.up, 3);

        sendMouse(&bar, QEvent::MouseButtonRelease, QPoint(10, 99));
        QVERIFY(!bar.Timer()->isActive());
        QVERIFY(!bar.UpPressed());
        QCOMPARE(bar.grab().toImage().pixelColor(3, 3), QColor(166, 166, 166));
        QCOMPARE(c.down, 0);
    }

    void pressAtHalfScrollsDown()
    {
        TTouchScrollBar bar;
        bar.resize(34, 200);
        Counts c;
        count(bar, c);
        // y = 100 is exactly half of 200 and already belongs to the down button.
        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(10, 100));
        QCOMPARE(c.down, 1);
        QCOMPARE(c.up, 0);
        QVERIFY(bar.DownPressed());
    }

    void withoutAutoRepeatTheButtonShowsPressedOnce()
    {
        TTouchScrollBar bar;
        bar.resize(34, 200);
        bar.AutoRepeat = false;
        Counts c;
        count(bar, c);
        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(10, 150));
        QCOMPARE(bar.Timer()->interval(), 200);
        QVERIFY(bar.DownPressed());
        // Without repeat, the tick only ends the pressed look and stops the timer, so the count
        // stays at 1.
        bar.TimerTick();
        QVERIFY(!bar.DownPressed());
        QVERIFY(!bar.Timer()->isActive());
        QCOMPARE(c.down, 1);
    }

    void listButtonsStepOrPage_data()
    {
        QTest::addColumn<bool>("byPage");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        // 20 rows of 20 pixels under a 10 pixel band, five of them in view.
        QTest::newRow("down steps") << false << 100 << 0 << 1;
        QTest::newRow("up steps") << false << 5 << 3 << 2;
        // Rows 0 to 4 are in view, so paging down selects row 5, wherever in the view the
        // selection was.
        QTest::newRow("down pages") << true << 100 << 1 << 5;
        QTest::newRow("up pages from the first row") << true << 5 << 10 << 5;
    }

    void listButtonsStepOrPage()
    {
        QFETCH(bool, byPage);
        QFETCH(int, y);
        QFETCH(int, start);
        QFETCH(int, expected);
        TTouchListBox list;
        list.RowHeight = 20;
        // The height is the band of 10 plus five rows of 20, which makes 110.
        list.resize(435, 110);
        list.Columns().Add(new TTouchListColumn);
        for (int i = 0; i < 20; ++i)
            list.AddItem(QString::number(i), i);
        list.ScrollByPage = byPage;
        list.SetSelectedItemIndex(start);
        // Brings the vertical offset to -200, ten rows of 20, so that row 10 is the first in view
        // and paging up by five rows gives row 5.
        if (start == 10)
            list.MoveContent(0, -200 - list.PaintDifY());
        list.grab();
        sendMouse(list.Scrollbar(), QEvent::MouseButtonPress, QPoint(10, y));
        sendMouse(list.Scrollbar(), QEvent::MouseButtonRelease, QPoint(10, y));
        QCOMPARE(list.SelectedItemIndex(), expected);
    }
};

QTEST_MAIN(TestTouchScrollBar)
#include "tst_touchscrollbar.moc"
