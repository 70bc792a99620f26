/*
 * Checks a touch list box from outside: how it stores items, fits columns, scrolls, selects,
 * paints and edits a cell in place. makeList builds a list of known geometry, so the expected
 * offsets and pixels follow from its row height and size. Input goes in through sendMouse, key or
 * QTest. Results are read from the selection, from callbacks, from a grabbed image or from
 * PaintDifY, which is 0 at the top and negative once scrolled. The tests share no list; a slot
 * ending in _data supplies the rows for the test of the same name.
 */
#include "domain/ordering/ui/touch/TouchListBox.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/AbstractForm.h"
#include "platform/ui/WinColors.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// 20-pixel rows under the 10-pixel top band; a height of 110 leaves a list
// area of 100 pixels, five rows; a width of 435 leaves a client of 400.
constexpr int ListWidth = 435;
constexpr int ListHeight = 110;

// Takes ownership of a list passed in, so a caller such as paintsOnlyRowsInTheArea may keep only a
// plain pointer to it. The one column fills the client, and the items have empty captions, with
// their index as the tag, so pixel checks meet no text.
std::unique_ptr<TTouchListBox> makeList(int items, TTouchListBox* list = nullptr)
{
    std::unique_ptr<TTouchListBox> owned(list ? list : new TTouchListBox);
    owned->RowHeight = 20;
    owned->resize(ListWidth, ListHeight);
    owned->Columns().Add(new TTouchListColumn);
    owned->FitColumns();
    for (int i = 0; i < items; ++i)
        owned->AddItem(QString(), i);
    return owned;
}

// MoveContent takes a distance, not a position, so the wanted offset is turned into one: from -100
// to -40 it passes 60. The list clamps the result, so 20 items allow only 0 down to -300.
void scrollTo(TTouchListBox& list, int offset)
{
    list.MoveContent(0, offset - list.PaintDifY());
}

// Delivers the event before returning, so the list's state can be checked on the next line. As in
// Qt's own events, a move names no button but reports the left one as held, while a release names
// the button and reports none held.
void sendMouse(QWidget* w, QEvent::Type type, QPoint p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Row and column start at -1 so that a click on row 0 differs from no click.
struct Click {
    int count = 0;
    int row = -1;
    int column = -1;
};

// The handler keeps a reference to click, so click must live as long as taps are sent to the list.
void recordClicks(TTouchListBox& list, Click& click)
{
    list.OnItemClick = [&click](QObject*, int row, int column) {
        ++click.count;
        click.row = row;
        click.column = column;
    };
}

// Calls the key handler directly, so neither focus nor a shown window is needed. keysInsideAForm
// covers the way through real key events.
void key(TTouchListBox& list, int k)
{
    list.ListBoxKeyDown(k, Qt::NoModifier);
}

// Counts PaintCell calls on their way to the base class. With one column a cell is a row, so cells
// is then also the number of rows painted.
class CountingList : public TTouchListBox {
public:
    int cells = 0;
    int firstRow = -1;
    int lastRow = -1;

protected:
    void PaintCell(int row, int column, const TTouchRect& rect) override
    {
        // Setting cells back to 0 is enough to start a new count, since the next call then records
        // firstRow again.
        if (cells++ == 0)
            firstRow = row;
        lastRow = row;
        TTouchListBox::PaintCell(row, column, rect);
    }
};

struct Events {
    int confirmed = 0;
    int cancelled = 0;
    int changed = 0;
    int selected = 0;
    // The caption as OnCancelEdit finds it, which shows whether the old text is put back before or
    // after the callback.
    QString textAtCancel;
};

} // namespace

class TestTouchListBox : public QObject {
    Q_OBJECT

private slots:
    void itemTexts()
    {
        TTouchListBox list;
        TTouchListItem item(&list);
        // A new item already has one text. Reading past the end gives an empty string and adds
        // nothing, while writing to index 3 grows the item to 4 texts and leaves the gaps empty.
        QCOMPARE(item.SubItemCount(), 1);
        QCOMPARE(item.GetText(5), QString());
        item.SetText(3, QStringLiteral("c"));
        QCOMPARE(item.SubItemCount(), 4);
        QCOMPARE(item.GetText(2), QString());
        QCOMPARE(item.GetText(3), QStringLiteral("c"));
        // A negative index is ignored, and the count stays 4.
        item.SetText(-1, QStringLiteral("x"));
        QCOMPARE(item.SubItemCount(), 4);
        item.SetCaption(QStringLiteral("Oběd"));
        QCOMPARE(item.GetText(0), QStringLiteral("Oběd"));
        QCOMPARE(item.Caption(), QStringLiteral("Oběd"));
        QCOMPARE(item.FontColor, clNone);
        QCOMPARE(item.Color, clNone);
    }

    void addItemPositions()
    {
        auto list = makeList(0);
        // Position -1 appends, 0 inserts in front, and a position equal to the count appends too:
        // b, then a b, then a b c.
        list->AddItem(QStringLiteral("b"), 2, -1);
        list->AddItem(QStringLiteral("a"), 1, 0);
        list->AddItem(QStringLiteral("c"), 3, 2);
        QCOMPARE(list->Items().Count(), 3);
        QCOMPARE(list->Items()[0]->Caption(), QStringLiteral("a"));
        QCOMPARE(list->Items()[1]->Tag, 2);
        QCOMPARE(list->Items()[2]->Caption(), QStringLiteral("c"));
        // Position 5 is past the end of three items, so the call throws and must leave the list as
        // it was. QFAIL is reached only when nothing is thrown.
        try {
            list->AddItem(QStringLiteral("x"), 0, 5);
            QFAIL("no error for a position beyond the items");
        } catch (const EListError& e) {
            QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (5)"));
        }
        QCOMPARE(list->Items().Count(), 3);
    }

    void fitColumns_data()
    {
        QTest::addColumn<bool>("scrollbar");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("lefts");
        // The client is the width less 34 for the scroll bar and 1 for the line beside it, so 435
        // gives 400. The column with ratio 0 keeps its 100, and the other 300 are shared 1 to 2 as
        // 100 and 200.
        QTest::newRow("client 400") << true << 435 << false << QList<int> { 100, 100, 200 }
                                    << QList<int> { 0, 100, 200 };
        // The spare 301 pixels do not divide by 3: the first share rounds down to 100 and the last
        // column takes the remaining 201.
        QTest::newRow("client 401") << true << 436 << false << QList<int> { 100, 100, 201 }
                                    << QList<int> { 0, 100, 200 };
        QTest::newRow("hidden column") << true << 435 << true << QList<int> { 100, 100, 200 }
                                       << QList<int> { 0, 100, 200 };
        QTest::newRow("no scroll bar") << false << 400 << false << QList<int> { 100, 100, 200 }
                                       << QList<int> { 0, 100, 200 };
    }

    void fitColumns()
    {
        QFETCH(bool, scrollbar);
        QFETCH(int, width);
        QFETCH(bool, hidden);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, lefts);
        TTouchListBox list;
        list.SetScrollbarEnabled(scrollbar);
        list.resize(width, 100);
        const int ratios[] = { 0, 1, 2 };
        QList<TTouchListColumn*> shown;
        for (int i = 0; i < 3; ++i) {
            auto* column = new TTouchListColumn;
            column->WidthRatio = ratios[i];
            list.Columns().Add(column);
            shown.append(column);
            // A ratio of -1 hides a column. It goes in right after the first shown one, so a fit
            // that counted its 70 pixels would move the columns behind it.
            if (hidden && i == 0) {
                auto* gone = new TTouchListColumn;
                gone->WidthRatio = -1;
                gone->Width = 70;
                list.Columns().Add(gone);
            }
        }
        list.FitColumns();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shown[i]->Width, widths[i]);
            QCOMPARE(shown[i]->Left(), lefts[i]);
        }
        if (hidden)
            QCOMPARE(list.Columns()[1]->Width, 70);
    }

    void hiddenColumnTakesNoTap()
    {
        auto list = makeList(3);
        list->Columns()[0]->WidthRatio = 0;
        list->Columns()[0]->Width = 100;
        auto* gone = new TTouchListColumn;
        gone->WidthRatio = -1;
        list->Columns().Add(gone);
        list->Columns().Add(new TTouchListColumn);
        list->FitColumns();
        // Column 0 covers 0 to 99 and column 2 covers 100 to 399; the hidden column 1 keeps its
        // index but has no pixels. At 400 the client has ended, so the answer is -1.
        QCOMPARE(list->GetColumnFromPosition(50), 0);
        QCOMPARE(list->GetColumnFromPosition(150), 2);
        QCOMPARE(list->GetColumnFromPosition(400), -1);
    }

    void pressSelects_data()
    {
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offsetAfter");
        QTest::newRow("band, not scrolled") << false << 0 << 5 << 0 << 0;
        QTest::newRow("header, not scrolled") << true << 0 << 15 << 0 << 0;
        // A tap above the list area picks a row at its upper edge and scrolls it fully into view.
        // At -10 row 0 is cut in half, so it is selected and the offset returns to 0.
        QTest::newRow("band, part of a row") << false << -10 << 5 << 0 << 0;
        // At -25 row 0 is gone and row 1 lacks its top 5 pixels, so row 1 is taken, and -20 shows
        // it whole.
        QTest::newRow("band, one row and a part") << false << -25 << 5 << 1 << -20;
        // At -40 no row is cut, so the tap steps back to the hidden row just above: row 1, which
        // starts at 20.
        QTest::newRow("band, whole rows") << false << -40 << 5 << 1 << -20;
        QTest::newRow("header, whole rows") << true << -40 << 15 << 1 << -20;
        // Inside the area the row comes from the content line: 25 less the band's 10 plus the 10
        // scrolled is 25, which is row 1. That row is in full view already, so the offset stays.
        QTest::newRow("in the area, scrolled") << false << -10 << 25 << 1 << -10;
    }

    void pressSelects()
    {
        QFETCH(bool, header);
        QFETCH(int, offset);
        QFETCH(int, y);
        QFETCH(int, row);
        QFETCH(int, offsetAfter);
        auto list = makeList(20);
        if (header) {
            list->HeaderVisible = true;
            list->HeaderHeight = 30;
            // Keep the list area at 100 pixels.
            list->resize(ListWidth, ListHeight + 30);
        }
        scrollTo(*list, offset);
        // Confirms that the offset was not clamped, or the case would test another position.
        QCOMPARE(list->PaintDifY(), offset);
        sendMouse(list.get(), QEvent::MouseButtonPress, QPoint(50, y));
        QCOMPARE(list->SelectedItemIndex(), row);
        QCOMPARE(list->PaintDifY(), offsetAfter);
    }

    void positionQueries()
    {
        auto list = makeList(3);
        QCOMPARE(list->GetItemFromPosition(10 + 2 * 20 + 19), 2);
        QCOMPARE(list->GetItemFromPosition(10 + 3 * 20), -1);
        sendMouse(list.get(), QEvent::MouseButtonPress, QPoint(50, 75));
        QCOMPARE(list->SelectedItemIndex(), -1);

        auto scrolled = makeList(20);
        scrollTo(*scrolled, -30);
        QCOMPARE(scrolled->FirstFullVisibleRow(), 1);
        QCOMPARE(scrolled->LastFullVisibleRow(), 5);
        scrollTo(*scrolled, -300);
        QCOMPARE(scrolled->FirstFullVisibleRow(), 15);
        QCOMPARE(scrolled->LastFullVisibleRow(), 19);
    }

    void scrolling_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("expected");
        // The lowest offset is the area less the content, but never above 0. With 3 items the
        // content is 60 and with 5 it is 100, so neither scrolls; with 20 items 100 - 400 gives
        // -300.
        QTest::newRow("fits: up") << 3 << 0 << -40 << 0;
        QTest::newRow("fits: down") << 3 << 0 << 40 << 0;
        QTest::newRow("exactly fits") << 5 << 0 << -40 << 0;
        QTest::newRow("up stops at the last row") << 20 << 0 << -1000 << -300;
        QTest::newRow("up within") << 20 << -100 << -50 << -150;
        // -100 + 150 would be 50, so the offset stops at 0.
        QTest::newRow("down stops at 0") << 20 << -100 << 150 << 0;
    }

    void scrolling()
    {
        QFETCH(int, items);
        QFETCH(int, start);
        QFETCH(int, dy);
        QFETCH(int, expected);
        auto list = makeList(items);
        scrollTo(*list, start);
        list->MoveContent(0, dy);
        QCOMPARE(list->PaintDifY(), expected);
    }

    void dragOnAListThatFits()
    {
        auto list = makeList(3);
        sendMouse(list.get(), QEvent::MouseButtonPress, QPoint(50, 60));
        // Eleven moves take the finger from the press at 60 up to 5. None may shift the three
        // rows, which need only 60 of the area's 100 pixels.
        for (int y = 55; y > 0; y -= 5)
            sendMouse(list.get(), QEvent::MouseMove, QPoint(50, y));
        sendMouse(list.get(), QEvent::MouseButtonRelease, QPoint(50, 5));
        QCOMPARE(list->PaintDifY(), 0);
    }

    void ensureVisible_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expected");
        // The scroll is the smallest that shows the row whole. Row 2 lies above the area and is
        // put at its top, at -40. Row 8 in the next case lies below and ends at 180, so 100 - 180
        // gives -80.
        QTest::newRow("above") << -100 << 2 << -40;
        QTest::newRow("below") << 0 << 8 << -80;
        // At -100 the area holds rows 5 to 9, so row 7 needs no move. Rows 20 and -1 below do not
        // exist and leave the offset alone.
        QTest::newRow("already in view") << -100 << 7 << -100;
        QTest::newRow("not a row") << -100 << 20 << -100;
        QTest::newRow("negative") << -100 << -1 << -100;
    }

    void ensureVisible()
    {
        QFETCH(int, start);
        QFETCH(int, row);
        QFETCH(int, expected);
        auto list = makeList(20);
        scrollTo(*list, start);
        list->EnsureVisible(row);
        QCOMPARE(list->PaintDifY(), expected);
    }

    void moves_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("offsetAfter");
        QTest::newRow("next") << 20 << 0 << 0 << "next" << 1 << 0;
        // Row 5 ends at 120, so the offset becomes 100 - 120.
        QTest::newRow("next below the area") << 20 << 4 << 0 << "next" << 5 << -20;
        QTest::newRow("next at the end") << 20 << 19 << -300 << "next" << 19 << -300;
        QTest::newRow("prev") << 20 << 3 << 0 << "prev" << 2 << 0;
        QTest::newRow("prev at the start") << 20 << 0 << 0 << "prev" << 0 << 0;
        // Page Down goes to the first visible row plus the page of 5, here 0 + 5. If the selection
        // is already there, as in the next case, it goes a page further to row 10, which ends at
        // 220 and so needs -120.
        QTest::newRow("page down, not first + page") << 20 << 0 << 0 << "pagedown" << 5 << -20;
        QTest::newRow("page down, first + page") << 20 << 5 << 0 << "pagedown" << 10 << -120;
        // The first visible row is 15, and 15 + 5 is past the end, so the last row is taken.
        QTest::newRow("page down, clamped") << 20 << 17 << -300 << "pagedown" << 19 << -300;
        // From the first visible row Page Up goes a page back, 10 - 5, and the offset follows to
        // -100. From a lower row, such as 12 in the next case, it goes only to the first visible
        // one and nothing scrolls.
        QTest::newRow("page up, first row") << 20 << 10 << -200 << "pageup" << 5 << -100;
        QTest::newRow("page up, not first row") << 20 << 12 << -200 << "pageup" << 10 << -200;
        // 2 - 5 would be -3, so row 0 is taken.
        QTest::newRow("page up, clamped") << 20 << 2 << -40 << "pageup" << 0 << 0;
        // With no items the selection stays -1 for each of the four keys.
        QTest::newRow("empty: next") << 0 << -1 << 0 << "next" << -1 << 0;
        QTest::newRow("empty: prev") << 0 << -1 << 0 << "prev" << -1 << 0;
        QTest::newRow("empty: page down") << 0 << -1 << 0 << "pagedown" << -1 << 0;
        QTest::newRow("empty: page up") << 0 << -1 << 0 << "pageup" << -1 << 0;
    }

    void moves()
    {
        QFETCH(int, items);
        QFETCH(int, selected);
        QFETCH(int, offset);
        QFETCH(QString, move);
        QFETCH(int, expected);
        QFETCH(int, offsetAfter);
        auto list = makeList(items);
        // Selecting scrolls the row into view, so the offset has to be set afterwards. The case
        // with row 5 at offset 0 would otherwise start at -20.
        list->SetSelectedItemIndex(selected);
        scrollTo(*list, offset);
        QCOMPARE(list->PaintDifY(), offset);
        // The page keys need a painted list to move by 5 rows; automaticHeightsBeforeAnyPaint
        // shows what Page Down does without one.
        list->grab();
        if (items > 0)
            QCOMPARE(list->VisibleRowCount(), 5);
        const QHash<QString, int> keys { { "next", Qt::Key_Down }, { "prev", Qt::Key_Up },
            { "pagedown", Qt::Key_PageDown }, { "pageup", Qt::Key_PageUp } };
        key(*list, keys.value(move));
        QCOMPARE(list->SelectedItemIndex(), expected);
        QCOMPARE(list->PaintDifY(), offsetAfter);
    }

    void refusedChangeStillClicks()
    {
        auto list = makeList(20);
        list->SetSelectedItemIndex(0);
        int asked = -1;
        list->OnItemChanging = [&asked](QObject*, int newIndex, bool& allow) {
            asked = newIndex;
            allow = false;
        };
        int selectedEvents = 0;
        list->OnItemSelected = [&selectedEvents](QObject*) { ++selectedEvents; };
        Click click;
        recordClicks(*list, click);
        sendMouse(list.get(), QEvent::MouseButtonPress, QPoint(50, 55));
        sendMouse(list.get(), QEvent::MouseButtonRelease, QPoint(60, 52));
        QCOMPARE(asked, 2);
        QCOMPARE(list->SelectedItemIndex(), 0);
        QCOMPARE(selectedEvents, 0);
        QCOMPARE(click.count, 1);
        QCOMPARE(click.row, 2);
        QCOMPARE(click.column, 0);
    }

    void disabledSelectionOnlyScrolls()
    {
        auto list = makeList(20);
        list->DisableSelection = true;
        // A flat colour set on nothing else here, so a row painted as selected would show up
        // exactly in the image below.
        list->SelectedBackground = RGBColor(200, 0, 0);
        list->GradientSelection = false;
        sendMouse(list.get(), QEvent::MouseButtonPress, QPoint(50, 15));
        sendMouse(list.get(), QEvent::MouseButtonRelease, QPoint(50, 15));
        QCOMPARE(list->SelectedItemIndex(), -1);
        list->grab();
        // With selection disabled the arrow keys move the content by one row of 20 instead of
        // moving the selection, and the page keys do nothing.
        key(*list, Qt::Key_Down);
        QCOMPARE(list->PaintDifY(), -20);
        key(*list, Qt::Key_PageDown);
        QCOMPARE(list->PaintDifY(), -20);
        key(*list, Qt::Key_PageUp);
        QCOMPARE(list->PaintDifY(), -20);
        key(*list, Qt::Key_Up);
        QCOMPARE(list->PaintDifY(), 0);
        sendMouse(list->Scrollbar(), QEvent::MouseButtonPress, QPoint(10, 100));
        sendMouse(list->Scrollbar(), QEvent::MouseButtonRelease, QPoint(10, 100));
        QCOMPARE(list->PaintDifY(), -20);
        QCOMPARE(list->SelectedItemIndex(), -1);
        const QImage shot = list->grab().toImage();
        // Steps of 5 probe each 20-pixel row four times.
        for (int y = 10; y < ListHeight; y += 5)
            QVERIFY2(shot.pixelColor(300, y) != QColor(200, 0, 0), qPrintable(QString::number(y)));
    }

    void removingLastItemsMovesTheSelection()
    {
        auto list = makeList(5);
        list->SetSelectedItemIndex(4);
        int selectedEvents = 0;
        list->OnItemSelected = [&selectedEvents](QObject*) { ++selectedEvents; };
        // Deleting the selected last item moves the selection to the new last one, from 4 to 3 and
        // then to 2, and clearing the items leaves -1. OnItemSelected stays silent throughout, so
        // a host cannot learn of the change from it.
        list->Items().Delete(4);
        list->Items().Delete(3);
        QCOMPARE(list->SelectedItemIndex(), 2);
        QCOMPARE(list->SelectedItem(), list->Items()[2]);
        list->Items().Clear();
        QCOMPARE(list->SelectedItemIndex(), -1);
        QCOMPARE(selectedEvents, 0);
    }

    void dragSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("offsetAfter");
        // The limit is on a single step, not on the whole drag. One step of 9 loses the click but
        // still scrolls by 9, while five steps of 8 scroll by 40 and still click.
        QTest::newRow("one step of 9 cancels") << -9 << 1 << 0 << -9;
        QTest::newRow("steps of 8 keep the click") << -8 << 5 << 1 << -40;
        // Over the same row, the content cannot move below offset 0.
        QTest::newRow("down stays at 0") << 4 << 2 << 1 << 0;
    }

    void dragSteps()
    {
        QFETCH(int, step);
        QFETCH(int, steps);
        QFETCH(int, clicks);
        QFETCH(int, offsetAfter);
        auto list = makeList(20);
        Click click;
        recordClicks(*list, click);
        // Row 4, near the bottom of the area, so that an upward drag of two
        // rows' height keeps the finger over it.
        QPoint p(50, 95);
        sendMouse(list.get(), QEvent::MouseButtonPress, p);
        QCOMPARE(list->SelectedItemIndex(), 4);
        for (int i = 0; i < steps; ++i) {
            p.ry() += step;
            sendMouse(list.get(), QEvent::MouseMove, p);
        }
        QCOMPARE(list->PaintDifY(), offsetAfter);
        sendMouse(list.get(), QEvent::MouseButtonRelease, p);
        QCOMPARE(click.count, clicks);
        if (clicks) {
            QCOMPARE(click.row, 4);
            QCOMPARE(click.column, 0);
        }
    }

    void slideDisabledKeepsTheOffset()
    {
        auto list = makeList(20);
        list->SlideEnabled = false;
        sendMouse(list.get(), QEvent::MouseButtonPress, QPoint(50, 95));
        // With sliding on, this move would take the offset to -45.
        sendMouse(list.get(), QEvent::MouseMove, QPoint(50, 50));
        QCOMPARE(list->PaintDifY(), 0);
    }

    void fingerDragScrollsAndClicks()
    {
        auto list = makeList(20);
        Click click;
        recordClicks(*list, click);
        list->show();
        // The touch events go through a real window, so the list must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QPointingDevice* device = QTest::createTouchDevice();
        QPoint p(50, 95);
        // The temporary sequence object sends its event when it is destroyed at the end of the
        // statement, so each such line is one touch event. The steps repeat the 8-pixel case of
        // dragSteps and must end the same way.
        QTest::touchEvent(list.get(), device).press(0, p, list.get());
        for (int i = 0; i < 5; ++i) {
            p.ry() -= 8;
            QTest::touchEvent(list.get(), device).move(0, p, list.get());
        }
        QCOMPARE(list->PaintDifY(), -40);
        QTest::touchEvent(list.get(), device).release(0, p, list.get());
        QCOMPARE(list->SelectedItemIndex(), 4);
        QCOMPARE(click.count, 1);
        QCOMPARE(click.row, 4);
    }

    void automaticHeightsBeforeAnyPaint()
    {
        TTouchListBox list;
        list.resize(ListWidth, 300);
        list.HeaderVisible = true;
        list.Columns().Add(new TTouchListColumn);
        for (int i = 0; i < 30; ++i)
            list.AddItem(QString::number(i), i);
        // No RowHeight is set and nothing is painted, so the tap itself has to work out the
        // heights. Header and footer take the row height, the footer too, though this test never
        // turns it on.
        list.ListBoxMouseDown(Qt::LeftButton, Qt::NoModifier, 50, 5);
        QVERIFY(list.RowHeight > 0);
        QCOMPARE(list.HeaderHeight, list.RowHeight);
        QCOMPARE(list.FooterHeight, list.RowHeight);
        QCOMPARE(list.SelectedItemIndex(), 0);
        key(list, Qt::Key_Down);
        QCOMPARE(list.SelectedItemIndex(), 1);
        TTouchListBox fresh;
        fresh.resize(ListWidth, 300);
        fresh.Columns().Add(new TTouchListColumn);
        for (int i = 0; i < 30; ++i)
            fresh.AddItem(QString::number(i), i);
        // Page Down needs the page size that comes with painting, so from no selection it gets
        // only to row 0 here.
        key(fresh, Qt::Key_PageDown);
        QCOMPARE(fresh.SelectedItemIndex(), 0);
        // The row height depends on the font, so only the sign of the offset is checked.
        fresh.EnsureVisible(29);
        QVERIFY(fresh.PaintDifY() < 0);
    }

    void paintsEmptyList()
    {
        auto list = makeList(0);
        list->HeaderVisible = true;
        list->HeaderHeight = 30;
        list->HeaderColor = RGBColor(255, 0, 0);
        list->FooterVisible = true;
        list->FooterHeight = 30;
        list->FooterColor = RGBColor(0, 0, 255);
        // With no items the column's colour must still fill the band and the whole area down to
        // the footer. Header, column and footer differ in colour, so one pixel tells which part
        // was drawn at a line.
        list->Columns()[0]->Color = RGBColor(0, 255, 0);
        list->resize(ListWidth, 200);
        const QImage shot = list->grab().toImage();
        QCOMPARE(shot.pixelColor(300, 10), QColor(255, 0, 0));
        QCOMPARE(shot.pixelColor(300, 30), QColor(0, 0, 0)); // the header's bottom line
        QCOMPARE(shot.pixelColor(300, 35), QColor(0, 255, 0)); // top band
        QCOMPARE(shot.pixelColor(300, 100), QColor(0, 255, 0)); // filler
        QCOMPARE(shot.pixelColor(300, 200 - 31), QColor(0, 0, 0)); // the footer's top line
        QCOMPARE(shot.pixelColor(300, 190), QColor(0, 0, 255));
    }

    void gradientSelection_data()
    {
        QTest::addColumn<TColor>("background");
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("middle");
        QTest::addColumn<QColor>("bottom");
        // Row 0 spans lines 10 to 29: nine lines plain, then eleven from the
        // colour down to 8/10 of it.
        QTest::newRow("plain colour") << RGBColor(200, 100, 50) << QColor(200, 100, 50) << QColor(180, 90, 45)
                                      << QColor(160, 80, 40);
        // A system colour has no fixed numbers, so the expected one is read from the palette. It
        // is painted flat, with no fall towards the bottom.
        const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        QTest::newRow("system colour") << clHighlight << highlight << highlight << highlight;
    }

    void gradientSelection()
    {
        QFETCH(TColor, background);
        QFETCH(QColor, top);
        QFETCH(QColor, middle);
        QFETCH(QColor, bottom);
        auto list = makeList(10);
        list->SelectedBackground = background;
        list->SetSelectedItemIndex(0);
        const QImage shot = list->grab().toImage();
        QCOMPARE(shot.pixelColor(300, 10), top);
        QCOMPARE(shot.pixelColor(300, 18), top);
        QCOMPARE(shot.pixelColor(300, 19), top);
        QCOMPARE(shot.pixelColor(300, 24), middle);
        QCOMPARE(shot.pixelColor(300, 29), bottom);
        QVERIFY(shot.pixelColor(300, 30) != bottom);
    }

    void itemColourWinsOverColumnColour()
    {
        auto list = makeList(4);
        list->Columns()[0]->Color = RGBColor(0, 0, 255);
        list->Items()[1]->Color = RGBColor(255, 255, 0);
        list->Items()[2]->FontColor = RGBColor(255, 0, 0);
        const QImage shot = list->grab().toImage();
        QCOMPARE(shot.pixelColor(300, 35), QColor(255, 255, 0));
        QCOMPARE(shot.pixelColor(300, 55), QColor(0, 0, 255));
        QCOMPARE(shot.pixelColor(300, 15), QColor(0, 0, 255));
    }

    void separatorLine()
    {
        auto list = makeList(3);
        // x is 400, the first pixel past the client, where the line between the rows and the
        // scroll bar is drawn.
        QCOMPARE(list->grab().toImage().pixelColor(ListWidth - 34 - 1, 50), QColor(0, 0, 0));
        list->Columns()[0]->Color = RGBColor(0, 255, 0);
        list->SetScrollbarEnabled(false);
        list->FitColumns();
        QCOMPARE(list->Columns()[0]->Width, ListWidth);
        const QImage shot = list->grab().toImage();
        // The scan from 395 to 433 crosses the places where the line and the bar were drawn
        // before.
        for (int x = ListWidth - 40; x < ListWidth - 1; ++x)
            QCOMPARE(shot.pixelColor(x, 50), QColor(0, 255, 0));
    }

    void paintsOnlyRowsInTheArea()
    {
        // The plain pointer stays valid as long as list does, since makeList returns the same
        // object.
        auto* counting = new CountingList;
        auto list = makeList(10000, counting);
        list->grab();
        // Five rows of 20 fill the area, so the work of a paint follows the area and not the 10000
        // items.
        QCOMPARE(counting->cells, 5);
        QCOMPARE(counting->firstRow, 0);
        QCOMPARE(counting->lastRow, 4);
        QPoint p(50, 90);
        sendMouse(list.get(), QEvent::MouseButtonPress, p);
        // Five steps of 6 end at -30, half a row off, so the rows at both edges are cut and six
        // are needed to cover the area.
        for (int i = 0; i < 5; ++i) {
            p.ry() -= 6;
            sendMouse(list.get(), QEvent::MouseMove, p);
        }
        sendMouse(list.get(), QEvent::MouseButtonRelease, p);
        QCOMPARE(list->PaintDifY(), -30);
        counting->cells = 0;
        list->grab();
        // Row 1 shows its lower half; row 6 its upper half.
        QCOMPARE(counting->cells, 6);
        QCOMPARE(counting->firstRow, 1);
        QCOMPARE(counting->lastRow, 6);
    }

    void editorSitsOnTheRowAsDrawn()
    {
        auto list = makeList(20);
        list->RowHeight = 40;
        list->SetSelectedItemIndex(5);
        // The row is scrolled into view: 100 - 6 x 40.
        QCOMPARE(list->PaintDifY(), -140);
        list->Items()[5]->SetCaption(QStringLiteral("abc"));
        list->Edit(0, true, true);
        QLineEdit* editor = list->Editor();
        QVERIFY(editor);
        QVERIFY(list->IsEditing());
        const QRect g = editor->geometry();
        QCOMPARE(g.height(), QFontMetrics(list->font()).height() + 2);
        QCOMPARE(g.top(), 10 + 5 * 40 - 140 + (40 - g.height()) / 2);
        QCOMPARE(g.left(), 10);
        QCOMPARE(g.width(), 400 - 10 - 2);
        // Edit's third argument masks the text on screen, while OriginalText still gives it in
        // plain form.
        QCOMPARE(editor->displayText(), QStringLiteral("***"));
        QCOMPARE(list->OriginalText(), QStringLiteral("abc"));
        QCOMPARE(list->EditingColumn(), 0);
        // The second Edit must reuse the same QLineEdit, since the old pointer is read right after
        // it.
        list->Edit(0, false, false);
        QCOMPARE(editor->displayText(), QStringLiteral("abc"));
    }

    void editorKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<int>("selected");
        // Esc is the one key of the four that puts the old text back. The others keep the typed
        // text and confirm once, and the arrows also move the selection from row 3.
        QTest::newRow("Esc restores") << int(Qt::Key_Escape) << "abc" << 0 << 1 << 3;
        QTest::newRow("Enter confirms") << int(Qt::Key_Return) << "abcxy" << 1 << 0 << 3;
        QTest::newRow("Up stops and moves") << int(Qt::Key_Up) << "abcxy" << 1 << 0 << 2;
        QTest::newRow("Down stops and moves") << int(Qt::Key_Down) << "abcxy" << 1 << 0 << 4;
    }

    void editorKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, confirmed);
        QFETCH(int, cancelled);
        QFETCH(int, selected);
        auto list = makeList(10);
        Events ev;
        list->OnConfirmEditValue = [&ev](QObject*) { ++ev.confirmed; };
        list->OnEditTextChange = [&ev](QObject*) { ++ev.changed; };
        // A plain pointer is captured because the list is held by a unique_ptr. It stays valid
        // because the handler lives inside that same list.
        list->OnCancelEdit = [&ev, l = list.get()](QObject*) {
            ++ev.cancelled;
            ev.textAtCancel = l->SelectedItem()->Caption();
        };
        list->SetSelectedItemIndex(3);
        list->Items()[3]->SetCaption(QStringLiteral("abc"));
        list->Edit(0, false, false);
        QTest::keyClicks(list->Editor(), QStringLiteral("xy"));
        // Typing goes straight to the item, with one change event per key, so the caption is
        // already new before any confirm.
        QCOMPARE(list->Items()[3]->Caption(), QStringLiteral("abcxy"));
        QCOMPARE(ev.changed, 2);
        QTest::keyClick(list->Editor(), Qt::Key(key));
        QCOMPARE(list->Items()[3]->Caption(), text);
        QCOMPARE(ev.confirmed, confirmed);
        QCOMPARE(ev.cancelled, cancelled);
        // The cancel callback runs while the item still holds the typed text; the old text is back
        // only afterwards.
        if (cancelled)
            QCOMPARE(ev.textAtCancel, QStringLiteral("abcxy"));
        QCOMPARE(list->SelectedItemIndex(), selected);
        QVERIFY(!list->IsEditing());
    }

    void editorFollowsTheItemAndEnds()
    {
        auto list = makeList(10);
        Events ev;
        list->OnConfirmEditValue = [&ev](QObject*) { ++ev.confirmed; };
        list->OnCancelEdit = [&ev](QObject*) { ++ev.cancelled; };
        list->SetSelectedItemIndex(3);
        list->Items()[3]->SetText(1, QStringLiteral("5"));
        list->Columns().Add(new TTouchListColumn);
        list->FitColumns();
        list->Edit(1, true, false);
        // The two columns share 400 pixels equally, so column 1 starts at 200, and the editor is
        // inset by 10.
        QCOMPARE(list->Editor()->geometry().left(), 200 + 10);
        // A new text for the edited cell shows in the editor; one for another cell of the same
        // item does not.
        list->Items()[3]->SetText(1, QStringLiteral("7"));
        QCOMPARE(list->Editor()->text(), QStringLiteral("7"));
        list->Items()[3]->SetText(0, QStringLiteral("other cell"));
        QCOMPARE(list->Editor()->text(), QStringLiteral("7"));

        // An attempt to change the row confirms and ends the edit even when the change is refused.
        // The selection is then still 3, so the next Edit opens on that row again.
        list->OnItemChanging = [](QObject*, int, bool& allow) { allow = false; };
        list->SetSelectedItemIndex(5);
        QCOMPARE(ev.confirmed, 1);
        QVERIFY(!list->IsEditing());
        list->OnItemChanging = nullptr;
        list->Edit(1, true, false);
        list->SetSelectedItemIndex(5);
        QCOMPARE(ev.confirmed, 2);
        QVERIFY(!list->IsEditing());

        // Clear cancels a running edit instead of confirming it, and it removes the columns and
        // resets the selection and offset along with the items.
        list->Edit(1, true, false);
        QTest::keyClicks(list->Editor(), QStringLiteral("9"));
        list->Clear();
        QCOMPARE(ev.cancelled, 1);
        QVERIFY(!list->IsEditing());
        QCOMPARE(list->Items().Count(), 0);
        QCOMPARE(list->Columns().Count(), 0);
        QCOMPARE(list->SelectedItemIndex(), -1);
        QCOMPARE(list->PaintDifY(), 0);
    }

    void editWithoutSelectionDoesNothing()
    {
        auto list = makeList(3);
        // No row is selected for the editor to sit on, so no edit starts and the column stays -1.
        list->Edit(0, true, false);
        QVERIFY(!list->IsEditing());
        QCOMPARE(list->EditingColumn(), -1);
    }

    void keysInsideAForm()
    {
        TAbstractForm form;
        auto* layout = new QVBoxLayout(&form);
        // A line edit on each side of the list gives the focus somewhere to go, so a key that the
        // list failed to keep for itself would show up.
        auto* edit = new QLineEdit(&form);
        layout->addWidget(edit);
        auto* list = new TTouchListBox(&form);
        list->RowHeight = 20;
        // The fixed size stops the layout from changing the five-row area on which the expected
        // rows depend.
        list->setFixedSize(ListWidth, ListHeight);
        layout->addWidget(list);
        layout->addWidget(new QLineEdit(&form));
        list->Columns().Add(new TTouchListColumn);
        for (int i = 0; i < 20; ++i)
            list->AddItem(QString::number(i), i);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        list->setFocus();
        // The focus may arrive only after events have run, so the check is repeated until it holds
        // or times out.
        QTRY_COMPARE(QApplication::focusWidget(), list);
        list->SetSelectedItemIndex(0);
        // Painted now so that Page Down has its page of 5.
        list->repaint();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->SelectedItemIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), list);
        // Page Down counts from the first visible row, 0 + 5, and not from the selected one, 1 +
        // 5.
        QTest::keyClick(list, Qt::Key_PageDown);
        QCOMPARE(list->SelectedItemIndex(), 5);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->SelectedItemIndex(), 4);
        QCOMPARE(QApplication::focusWidget(), list);
    }

    void editorKeysInsideAForm()
    {
        TAbstractForm form;
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(new QLineEdit(&form));
        auto* list = new TTouchListBox(&form);
        list->RowHeight = 20;
        list->setFixedSize(ListWidth, ListHeight);
        layout->addWidget(list);
        layout->addWidget(new QLineEdit(&form));
        list->Columns().Add(new TTouchListColumn);
        for (int i = 0; i < 20; ++i)
            list->AddItem(QString::number(i), i);
        int confirmed = 0;
        list->OnConfirmEditValue = [&confirmed](QObject*) { ++confirmed; };
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        list->SetSelectedItemIndex(2);
        list->Edit(0, true, false);
        QTRY_COMPARE(QApplication::focusWidget(), list->Editor());
        // The arrow confirms the edit, moves to row 3 and gives the focus back to the list, not to
        // a line edit beside it.
        QTest::keyClick(list->Editor(), Qt::Key_Down);
        QCOMPARE(list->SelectedItemIndex(), 3);
        QCOMPARE(confirmed, 1);
        QCOMPARE(QApplication::focusWidget(), list);
        list->Edit(0, true, false);
        QTRY_COMPARE(QApplication::focusWidget(), list->Editor());
        // Enter confirms without moving the selection, and the focus again returns to the list.
        QTest::keyClick(list->Editor(), Qt::Key_Return);
        QCOMPARE(confirmed, 2);
        QVERIFY(!list->IsEditing());
        QCOMPARE(QApplication::focusWidget(), list);
    }
};

// Runs the private slots under a QApplication, which the widgets and the palette lookup in
// gradientSelection_data need. The .moc include must follow the test class, because a Q_OBJECT
// class defined in a .cpp file gets its generated code that way.
QTEST_MAIN(TestTouchListBox)
#include "tst_touchlistbox.moc"
