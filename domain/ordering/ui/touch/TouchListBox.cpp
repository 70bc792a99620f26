/*
 * Draws and drives a list of rows and columns that is painted by hand, scrolled by one pixel
 * offset, m_paintDifY, and edited through a single line edit laid over the selected row. Mouse,
 * key and scroll bar input ends in a change of that offset or in SetSelectedItemIndex, which
 * closes a running edit first. Painting, hit testing and editor placement share the row height,
 * the offset and the column widths, so SettleHeights and FitColumns must have turned zero heights
 * and width ratios into pixels before. Text travels both ways between editor and item, and
 * equality checks stop the echo.
 */
#include "domain/ordering/ui/touch/TouchListBox.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "platform/ui/WinColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>

#include <cmath>

namespace {

// The editor masks a password with '*' whatever the desktop style prefers.
class TStarPasswordStyle : public QProxyStyle {
public:
    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Yields 0 for a zero divisor, so a row height of 0 cannot crash the geometry. C++ division cuts
// toward zero, so -1 / 40 is 0 and not -1.
int truncDiv(int a, int b)
{
    return b == 0 ? 0 : a / b;
}

} // namespace

// Lives outside the header so that the list template can raise EListError without the header
// including the exception and format headers. It must not return: Delete would go on to take an
// object at a bad index.
void TouchListIndexError(int index)
{
    throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), { index }));
}

// ---------------------------------------------------------------- items

TTouchListItem::TTouchListItem(TTouchListBox* AOwner)
    : m_owner(AOwner)
{
}

QString TTouchListItem::GetText(int index) const
{
    // An index past the stored texts is normal, since a row may hold fewer texts than there are
    // columns; it reads as empty.
    if (index < 0 || index >= m_subItems.size())
        return QString();
    return m_subItems.at(index);
}

void TTouchListItem::SetText(int index, const QString& value)
{
    if (index < 0)
        return;
    // Fills the gap with empty texts: setting index 3 on a new item, which starts with one text,
    // leaves four. The list grows even when the value is empty, but then the next check returns
    // before the owner is told.
    while (m_subItems.size() < index + 1)
        m_subItems.append(QString());
    if (m_subItems.at(index) == value)
        return;
    m_subItems[index] = value;
    // Comes after the text is stored, because the owner may set the editor from it, and
    // editorTextChanged then reads the item back to see that nothing differs.
    if (m_owner)
        m_owner->itemTextChanged(this, index, value);
}

// ---------------------------------------------------------------- list box

TTouchListBox::TTouchListBox(QWidget* AOwner)
    : QWidget(AOwner)
    , m_columns([] {})
    , m_items([this] { itemsChanged(); })
{
    // Lets the list take focus by Tab as well as by click; without focus keyPressEvent would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    // Qt turns a finger into mouse events only for widgets that take no raw
    // touch events, so a finger taps and drags as the mouse does.
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_scrollbar = new TTouchScrollBar(this);
    m_scrollbar->SetPaintColor(m_selectedFontColor);
    // The scroll bar calls back rather than scrolling by itself. Taking the focus first moves it
    // away from an open editor, so that the next keys reach the list.
    m_scrollbar->OnScrollUp = [this](QObject*) {
        setFocus();
        if (ScrollByPage)
            PageUp();
        else
            Prev();
    };
    // Mirror of OnScrollUp. ScrollByPage is read at each call, so it can be switched at any time.
    m_scrollbar->OnScrollDown = [this](QObject*) {
        setFocus();
        if (ScrollByPage)
            PageDown();
        else
            Next();
    };
    placeScrollbar();
}

// The item and column lists are destroyed after this body, and the child widgets later still, by
// the QWidget base.
TTouchListBox::~TTouchListBox()
{
    // The items may call back while they go; they must find no editor.
    m_editor = nullptr;
}

QColor TTouchListBox::ToQColor(TColor color) const
{
    return WinColorToQColor(color, palette());
}

void TTouchListBox::SetScrollbarEnabled(bool value)
{
    m_scrollbarEnabled = value;
    m_scrollbar->setVisible(value);
    Repaint();
}

void TTouchListBox::SetSelectedFontColor(TColor value)
{
    m_selectedFontColor = value;
    m_scrollbar->SetPaintColor(value);
    Repaint();
}

TTouchListItem* TTouchListBox::SelectedItem() const
{
    // The index is tested against the current count, so callers get null both for no selection and
    // for an index the list has shrunk away from.
    if (m_selectedItemIndex < 0 || m_selectedItemIndex >= m_items.Count())
        return nullptr;
    return m_items[m_selectedItemIndex];
}

int TTouchListBox::ClientWidth() const
{
    // The extra pixel is the vertical line paintEvent draws beside the bar. With a width of 300
    // and a bar of 40 the columns get 259, the line stands at x = 259 and the bar starts at 260.
    return m_scrollbarEnabled ? width() - m_scrollbar->width() - 1 : width();
}

void TTouchListBox::SettleHeights()
{
    // Fills in zero heights only, so a height set by the caller stays, and so does one already
    // settled, even if the font changes later. A font 20 pixels high gives rows of 20 * 17 / 10 =
    // 34. The row comes first because header and footer copy it.
    if (RowHeight == 0)
        RowHeight = QFontMetrics(font()).height() * 17 / 10;
    if (HeaderHeight == 0)
        HeaderHeight = RowHeight;
    if (FooterHeight == 0)
        FooterHeight = RowHeight;
}

int TTouchListBox::listAreaHeight()
{
    // Has to come first: the visible header and footer heights read as 0 until they are settled.
    SettleHeights();
    return height() - TopMargin - VisibleHeaderHeight() - VisibleFooterHeight();
}

void TTouchListBox::Repaint()
{
    // Between BeginUpdate and EndUpdate requests are dropped, not counted; EndUpdate makes one of
    // its own. update() merely schedules a paint, so several calls in a row cost one.
    if (!m_updating)
        update();
}

void TTouchListBox::EndUpdate()
{
    m_updating = false;
    Repaint();
}

void TTouchListBox::itemsChanged()
{
    // Runs after each change of the item list. A selection beyond the end falls back to the last
    // row, or to -1 when the list is empty, without raising OnItemChanging or OnItemSelected.
    if (m_selectedItemIndex > m_items.Count() - 1)
        m_selectedItemIndex = m_items.Count() - 1;
    Repaint();
}

void TTouchListBox::Clear()
{
    // Must come before the items go, because it writes the original text back into the selected
    // item and needs that item to hide the editor.
    CancelEdit();
    m_items.Clear();
    m_columns.Clear();
    m_selectedItemIndex = -1;
    m_paintDifY = 0;
    m_paintDifX = 0;
    Repaint();
}

TTouchListItem* TTouchListBox::AddItem(const QString& text, int tag, int position)
{
    // Tested before the item is created, so nothing has to be freed when this raises.
    if (position > m_items.Count())
        TouchListIndexError(position);
    auto* item = new TTouchListItem(this);
    // The caption is set before the item joins the list, so the repaint that joining requests
    // already has the text.
    item->SetCaption(text);
    item->Tag = tag;
    if (position < 0)
        m_items.Add(item);
    else
        m_items.Insert(position, item);
    return item;
}

void TTouchListBox::FitColumns()
{
    // Fixed columns are taken off first, and what is left is shared by ratio. Hidden columns, with
    // a negative ratio, count in neither sum.
    int free = ClientWidth();
    int sum = 0;
    bool proportional = false;
    for (TTouchListColumn* column : m_columns) {
        if (column->WidthRatio > 0) {
            sum += column->WidthRatio;
            proportional = true;
        } else if (column->WidthRatio == 0) {
            free -= column->Width;
        }
    }
    if (proportional && free > 0) {
        int x = 0;
        for (TTouchListColumn* column : m_columns) {
            column->m_left = x;
            if (column->WidthRatio > 0) {
                // Dividing the remaining width by the remaining ratios leaves no pixel over. Three
                // columns of ratio 1 in 100 pixels get 100 / 3 = 33, then 67 / 2 = 33, then 34 / 1
                // = 34. Taking 100 / 3 each time would lose one.
                column->Width = free * column->WidthRatio / sum;
                free -= column->Width;
                sum -= column->WidthRatio;
            }
            // A hidden column keeps its Width but must not push the next one to the right.
            if (column->WidthRatio >= 0)
                x += column->Width;
        }
    }
    Repaint();
}

// ---------------------------------------------------------------- geometry

int TTouchListBox::GetItemFromPosition(int y)
{
    SettleHeights();
    int r;
    // Above the list area the answer is worked out from the content just over the top edge, not
    // from y itself.
    if (y < listAreaTop())
        r = truncDiv(-m_paintDifY - 1, RowHeight);
    else
        r = truncDiv(y - m_paintDifY - listAreaTop(), RowHeight);
    // Space below the last row counts as no row.
    return r < m_items.Count() ? r : -1;
}

int TTouchListBox::GetColumnFromPosition(int x) const
{
    int sum = 0;
    for (int i = 0; i < m_columns.Count(); ++i) {
        if (m_columns[i]->WidthRatio < 0)
            continue;
        sum += m_columns[i]->Width;
        // A right edge belongs to the next column: with widths 50 and 100, x = 49 gives column 0
        // and x = 50 gives column 1. The index returned counts hidden columns too, so it fits
        // Columns() directly.
        if (sum > x)
            return i;
    }
    return -1;
}

int TTouchListBox::FirstFullVisibleRow()
{
    SettleHeights();
    // Gives the row that crosses the top edge, which may be partly scrolled out: an offset of -50
    // with rows of 40 gives row 1, whose first 10 pixels are hidden.
    return truncDiv(-m_paintDifY, RowHeight);
}

int TTouchListBox::LastFullVisibleRow()
{
    const int area = listAreaHeight();
    // The division finds the row cut by the bottom edge, and the one before it is whole. An area
    // of 200 with an offset of -50 and rows of 40 gives 250 / 40 - 1 = 5. In a short list the
    // result can lie beyond the last item, so callers compare it with the count.
    return truncDiv(area - m_paintDifY, RowHeight) - 1;
}

// The horizontal distance is ignored; content moves up and down only.
void TTouchListBox::MoveContent(int, int dy)
{
    const int area = listAreaHeight();
    int value = m_paintDifY + dy;
    // The lower limit puts the last row at the bottom of the area. For a list shorter than the
    // area that limit is positive, so the test against 0 has to come second to keep the first row
    // at the top.
    if (value < area - m_items.Count() * RowHeight)
        value = area - m_items.Count() * RowHeight;
    if (value > 0)
        value = 0;
    if (value != m_paintDifY) {
        m_paintDifY = value;
        Repaint();
    }
}

void TTouchListBox::EnsureVisible(int itemindex)
{
    if (height() < 1 || itemindex < 0 || itemindex >= m_items.Count())
        return;
    const int area = listAreaHeight();
    int value = m_paintDifY;
    // First brings down a row hidden above, then brings up one hidden below. With an area of 200,
    // rows of 40 and an offset of 0, row 7 needs 200 - 8 * 40 = -120 and ends flush with the
    // bottom. If a row is taller than the area, its bottom edge wins.
    if (value < -itemindex * RowHeight)
        value = -itemindex * RowHeight;
    if (area - (itemindex + 1) * RowHeight < value)
        value = area - (itemindex + 1) * RowHeight;
    if (value > 0)
        value = 0;
    if (value != m_paintDifY) {
        m_paintDifY = value;
        Repaint();
    }
}

// ---------------------------------------------------------------- selection

void TTouchListBox::SetSelectedItemIndex(int value)
{
    // Choosing the current row again is refused as well, so the events fire only for a real
    // change.
    if (DisableSelection || value < 0 || value >= m_items.Count() || value == m_selectedItemIndex)
        return;
    // The edit ends while the old row is still selected, so OnConfirmEditValue sees the row that
    // was edited. It stays ended even if OnItemChanging then refuses the move.
    StopEdit();
    bool allow = true;
    if (OnItemChanging)
        OnItemChanging(this, value, allow);
    if (!allow)
        return;
    m_selectedItemIndex = value;
    // Scrolls before OnItemSelected, so a handler already finds the new offset.
    EnsureVisible(value);
    if (OnItemSelected)
        OnItemSelected(this);
    Repaint();
}

void TTouchListBox::Next()
{
    if (!DisableSelection) {
        // With nothing selected, -1 + 1 picks the first row. Past the last row
        // SetSelectedItemIndex refuses, so no test is needed here.
        SetSelectedItemIndex(m_selectedItemIndex + 1);
        return;
    }
    // Without selection the arrows scroll instead, just far enough to show the next row whole.
    const int last = LastFullVisibleRow();
    if (last < m_items.Count() - 1)
        EnsureVisible(last + 1);
}

void TTouchListBox::Prev()
{
    if (!DisableSelection) {
        SetSelectedItemIndex(m_selectedItemIndex - 1);
        return;
    }
    const int first = FirstFullVisibleRow();
    if (first > 0)
        EnsureVisible(first - 1);
}

void TTouchListBox::PageUp()
{
    const int first = FirstFullVisibleRow();
    // The first call goes to the top row on view, and a call from there goes one page further.
    // With row 10 on top and 5 whole rows visible, a selection at 12 moves to 10 and then to 5.
    int target = m_selectedItemIndex == first ? m_selectedItemIndex - m_visibleRowCount : first;
    target = qMin(target, m_items.Count() - 1);
    target = qMax(target, 0);
    SetSelectedItemIndex(target);
}

void TTouchListBox::PageDown()
{
    const int first = FirstFullVisibleRow();
    // Aims at the row after the page on view: with row 3 on top and 5 whole rows the target is 8,
    // and 13 if 8 is already selected. The row count is that of the last paint.
    int target = m_selectedItemIndex == first + m_visibleRowCount ? m_selectedItemIndex + m_visibleRowCount
                                                                  : first + m_visibleRowCount;
    target = qMin(target, m_items.Count() - 1);
    // On an empty list both clamps together give 0, which SetSelectedItemIndex refuses.
    target = qMax(target, 0);
    SetSelectedItemIndex(target);
}

void TTouchListBox::ListBoxKeyDown(int& Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_Down:
        Next();
        break;
    case Qt::Key_Up:
        Prev();
        break;
    case Qt::Key_PageUp:
        PageUp();
        break;
    case Qt::Key_PageDown:
        PageDown();
        break;
    default:
        break;
    }
}

void TTouchListBox::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    ListBoxKeyDown(key, event->modifiers());
    // Keys without text, such as the arrows, raise no OnKeyPress. The handler gets a local copy,
    // so changing it has no effect here.
    if (OnKeyPress && !event->text().isEmpty()) {
        QChar ch = event->text().at(0);
        OnKeyPress(this, ch);
    }
    // Accepted whether or not it was used, so the key does not travel on to the parent widget.
    event->accept();
}

// ---------------------------------------------------------------- mouse

void TTouchListBox::ListBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button == Qt::LeftButton) {
        m_leftPressRecorded = true;
        m_mouseDownX = X;
        m_mouseDownY = Y;
    }
    setFocus();
    // Remembered for ListBoxMouseUp, which reports a click only if the release falls on the same
    // row and column.
    m_mouseDownRow = GetItemFromPosition(Y);
    m_mouseDownColumn = GetColumnFromPosition(X);
    if (m_mouseDownRow >= 0 && m_mouseDownRow != m_selectedItemIndex)
        SetSelectedItemIndex(m_mouseDownRow);
}

void TTouchListBox::ListBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y)
{
    // A drag that began elsewhere has no recorded press and must not move the content.
    if (!SlideEnabled || !(Buttons & Qt::LeftButton) || !m_leftPressRecorded)
        return;
    const int dx = X - m_mouseDownX;
    const int dy = Y - m_mouseDownY;
    // A step of more than 8 pixels makes this a drag: with row and column dropped, the release
    // raises no OnItemClick.
    if (std::abs(dx) > 8 || std::abs(dy) > 8) {
        m_mouseDownRow = -1;
        m_mouseDownColumn = -1;
    }
    MoveContent(dx, dy);
    // The reference point follows the finger, so MoveContent gets just the last step: moving from
    // 100 to 104 to 109 passes 4 and then 5.
    m_mouseDownX = X;
    m_mouseDownY = Y;
}

void TTouchListBox::ListBoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)
{
    if (m_mouseDownRow >= 0 && m_mouseDownColumn >= 0 && OnItemClick && GetItemFromPosition(Y) == m_mouseDownRow
        && GetColumnFromPosition(X) == m_mouseDownColumn)
        OnItemClick(this, m_mouseDownRow, m_mouseDownColumn);
    m_leftPressRecorded = false;
    m_mouseDownX = -1;
    m_mouseDownY = -1;
    m_mouseDownRow = -1;
    m_mouseDownColumn = -1;
}

void TTouchListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    ListBoxMouseDown(event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TTouchListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    ListBoxMouseMove(event->buttons(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TTouchListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    ListBoxMouseUp(event->button(), event->modifiers(), p.x(), p.y());
    if (OnClick && rect().contains(p))
        OnClick(this);
    event->accept();
}

void TTouchListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press.
    mousePressEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

// ---------------------------------------------------------------- resize

void TTouchListBox::placeScrollbar()
{
    m_scrollbar->setGeometry(width() - m_scrollbar->width(), 0, m_scrollbar->width(), height());
}

void TTouchListBox::resizeEvent(QResizeEvent*)
{
    placeScrollbar();
    // The order matters: placeEditor reads the column's left edge and width, which FitColumns has
    // just recalculated.
    FitColumns();
    placeEditor();
    if (OnListBoxResize)
        OnListBoxResize(this);
}

// ---------------------------------------------------------------- editor

void TTouchListBox::Edit(int column, bool selecttext, bool password)
{
    TTouchListItem* item = SelectedItem();
    if (!item)
        return;
    if (!m_editor) {
        // Created at the first edit and then reused; as a child it is deleted with the list.
        m_editor = new QLineEdit(this);
        m_editor->setFrame(false);
        m_editor->hide();
        auto* style = new TStarPasswordStyle;
        // setStyle does not take ownership, so the style is given the editor as parent to be freed
        // with it.
        style->setParent(m_editor);
        m_editor->setStyle(style);
        // Watched from the application, so that the editor's keys reach the
        // list before the key preview of a form the list sits in, which
        // would take Enter and the arrows of an edit to move the focus.
        qApp->installEventFilter(this);
        connect(m_editor, &QLineEdit::textChanged, this, [this] { editorTextChanged(); });
    }
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, ToQColor(SelectedBackground));
    pal.setColor(QPalette::Text, ToQColor(m_selectedFontColor));
    m_editor->setPalette(pal);
    m_editor->setFont(font());
    m_editor->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    // Column and original text must be in place before setText, whose signal runs
    // editorTextChanged at once. That method then compares with the right cell, finds the same
    // text and writes nothing.
    m_editingColumn = column;
    m_originalText = item->GetText(column);
    m_editor->setText(m_originalText);
    if (selecttext)
        m_editor->selectAll();
    else
        m_editor->end(false);
    placeEditor();
    m_editor->show();
    m_editor->setFocus();
}

void TTouchListBox::placeEditor()
{
    if (!m_editor || m_editingColumn < 0 || m_editingColumn >= m_columns.Count())
        return;
    SettleHeights();
    const TTouchListColumn* column = m_columns[m_editingColumn];
    const int h = QFontMetrics(m_editor->font()).height() + 2;
    // Same sum as for the row in paintEvent, plus half the spare height. With rows of 40 and a
    // font height of 20 the editor is 22 high and sits (40 - 22) / 2 = 9 pixels down.
    const int top = listAreaTop() + RowHeight * m_selectedItemIndex + m_paintDifY + (RowHeight - h) / 2;
    m_editor->setGeometry(column->Left() + column->TextMargin, top, column->Width - column->TextMargin - 2, h);
}

bool TTouchListBox::IsEditing() const
{
    // isHidden tells whether the editor itself was hidden, so an edit still counts as running
    // while the window around the list is not shown.
    return m_editor && !m_editor->isHidden();
}

void TTouchListBox::StopEdit()
{
    if (!IsEditing() || !SelectedItem())
        return;
    // The item already holds the typed text, as editorTextChanged writes it with each change. The
    // handler runs before the editor is hidden, so it can still read the editor and OriginalText.
    if (OnConfirmEditValue)
        OnConfirmEditValue(this);
    m_editor->hide();
    setFocus();
}

void TTouchListBox::CancelEdit()
{
    TTouchListItem* item = SelectedItem();
    if (!IsEditing() || !item)
        return;
    if (OnCancelEdit)
        OnCancelEdit(this);
    // The old text goes through itemTextChanged into the editor, still shown at this point. The
    // editor's own signal then finds both texts equal, so OnEditTextChange is not raised.
    item->SetText(m_editingColumn, m_originalText);
    m_editor->hide();
    setFocus();
}

void TTouchListBox::editorTextChanged()
{
    TTouchListItem* item = SelectedItem();
    if (!item || m_editingColumn < 0)
        return;
    const QString text = m_editor->text();
    // Ends the loop between item and editor when the change came from the item.
    if (text == item->GetText(m_editingColumn))
        return;
    item->SetText(m_editingColumn, text);
    if (OnEditTextChange)
        OnEditTextChange(this);
}

void TTouchListBox::itemTextChanged(TTouchListItem* item, int index, const QString& value)
{
    // Takes over a text set by program into the cell being edited. Setting an equal text is
    // avoided, since it would disturb the cursor while the user types.
    if (item == SelectedItem() && IsEditing() && index == m_editingColumn && m_editor->text() != value)
        m_editor->setText(value);
}

// Returns true when the key is used up and false when the line edit shall handle it itself.
bool TTouchListBox::editorKey(QKeyEvent* event)
{
    int key = event->key();
    if (OnEditKeyDown) {
        OnEditKeyDown(m_editor, key, event->modifiers());
        // A handler swallows the key by setting it to 0. Another value counts for the tests below,
        // but the line edit still gets the original event.
        if (key == 0)
            return true;
    }
    if (key == Qt::Key_Up) {
        // Ends the edit even if there is no row to move to, since Prev does nothing on the first
        // one.
        StopEdit();
        Prev();
        return true;
    }
    if (key == Qt::Key_Down) {
        StopEdit();
        Next();
        return true;
    }
    QChar ch;
    // Escape and Enter get fixed characters, whatever text the event carries, so that
    // OnEditKeyPress can see, change or drop them like typed ones.
    if (key == Qt::Key_Escape)
        ch = QChar(27);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ch = QChar(13);
    else if (!event->text().isEmpty())
        ch = event->text().at(0);
    if (ch.isNull())
        return false;
    const QChar typed = ch;
    if (OnEditKeyPress)
        OnEditKeyPress(m_editor, ch);
    if (ch.isNull())
        return true;
    if (ch == QChar(27)) {
        CancelEdit();
        return true;
    }
    if (ch == QChar(13)) {
        StopEdit();
        return true;
    }
    // The handler replaced the character, for example a comma by a point. The event still carries
    // the comma, so the point is inserted here and the event is stopped.
    if (ch != typed) {
        m_editor->insert(QString(ch));
        return true;
    }
    return false;
}

bool TTouchListBox::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of all its objects, so anything but a
    // key press in the editor has to pass through.
    if (watched == m_editor && m_editor && event->type() == QEvent::KeyPress)
        return editorKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- painting

void TTouchListBox::DrawGradient(QPainter& Canvas, const TTouchRect& rect, TColor color1, TColor color2, bool vertical)
{
    const TColor start = ResolveWinColor(color1);
    TColor end;
    if (color2 == clNone) {
        // Without a second colour the run ends at 80 percent of the first: a channel of 200 goes
        // down to 160. Red is the lowest byte of the value and blue the third.
        end = RGBColor((start & 0xFF) * 8 / 10, ((start >> 8) & 0xFF) * 8 / 10, ((start >> 16) & 0xFF) * 8 / 10);
    } else {
        end = ResolveWinColor(color2);
    }
    const int extent = vertical ? rect.Bottom - rect.Top : rect.Right - rect.Left;
    if (extent < 0)
        return;
    auto channel = [&](int shift, int m) {
        const int s = (start >> shift) & 0xFF;
        const int e = (end >> shift) & 0xFF;
        // One line has no run to spread over: it takes the start colour.
        return extent == 0 ? s : int(std::lround(s + double(m) * (e - s) / extent));
    };
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // Both ends are drawn, which makes extent + 1 lines. From 200 to 160 over an extent of 4 the
    // channel runs 200, 190, 180, 170, 160.
    for (int m = 0; m <= extent; ++m) {
        const QColor c(channel(0, m), channel(8, m), channel(16, m));
        QPen pen(c);
        pen.setWidth(1);
        Canvas.setPen(pen);
        // The last point of a line is left out, as the fills leave out
        // Right and Bottom.
        if (vertical) {
            if (rect.Right - 1 >= rect.Left)
                Canvas.drawLine(rect.Left, rect.Top + m, rect.Right - 1, rect.Top + m);
        } else if (rect.Bottom > rect.Top) {
            Canvas.drawLine(rect.Left + m, rect.Bottom, rect.Left + m, rect.Top + 1);
        }
    }
    Canvas.restore();
}

void TTouchListBox::DrawCellText(const QString& text, const TTouchRect& rect, int margin, TTouchAlignment align)
{
    if (!m_canvas)
        return;
    const QFontMetrics fm(m_canvas->font());
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    // Centres by the font height, not by the height of this text, so all cells of a row share one
    // baseline. The text is neither shortened nor clipped to its cell.
    const int y = rect.Top + (rect.Bottom - rect.Top - h) / 2;
    int x;
    if (align == taRightJustify)
        x = rect.Right - margin - w;
    else if (align == taCenter)
        x = rect.Left + (rect.Right - rect.Left - w) / 2;
    else
        x = rect.Left + margin;
    m_canvas->setPen(ToQColor(CanvasFontColor));
    // drawText places the baseline, hence the ascent on top of the upper edge.
    m_canvas->drawText(QPoint(x, y + fm.ascent()), text);
}

TColor TTouchListBox::GetItemFontColor(int row)
{
    // The selection outranks the item's own colour, which outranks that of the list.
    if (!DisableSelection && row == m_selectedItemIndex && row >= 0)
        return m_selectedFontColor;
    if (row >= 0 && row < m_items.Count() && m_items[row]->FontColor != clNone)
        return m_items[row]->FontColor;
    return FontColor;
}

void TTouchListBox::PaintCellBackground(int row, int column, const TTouchRect& rect)
{
    TColor color;
    bool gradient;
    // The test for row >= 0 keeps the empty area, painted as row -1, from looking selected when
    // the selected index is -1 too.
    if (row >= 0 && !DisableSelection && row == m_selectedItemIndex) {
        color = SelectedBackground;
        gradient = GradientSelection;
    } else {
        // Without selection the later setting wins: the list's colour, then the column's, then the
        // item's, each with its own gradient flag.
        color = Color;
        gradient = false;
        const TTouchListColumn* col = m_columns[column];
        if (col->Color != clNone) {
            color = col->Color;
            gradient = col->GradientBackground;
        }
        if (row >= 0 && row < m_items.Count() && m_items[row]->Color != clNone) {
            color = m_items[row]->Color;
            gradient = m_items[row]->GradientBackground;
        }
    }
    // Row rectangles end on their last pixel line, hence the + 1 in the height: top 40 and bottom
    // 79 fill 40 lines. A negative colour is filled flat even when a gradient is asked for.
    if (!gradient || color < 0) {
        m_canvas->fillRect(
            QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top + 1), ToQColor(color));
        return;
    }
    // The upper half stays flat and the lower half darkens toward the bottom edge.
    const int half = (rect.Bottom - rect.Top) / 2;
    m_canvas->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, half), ToQColor(color));
    DrawGradient(*m_canvas, TTouchRect { rect.Left, rect.Top + half, rect.Right, rect.Bottom }, color, clNone, true);
}

void TTouchListBox::PaintColumnText(int row, int column, const TTouchRect& rect)
{
    const TTouchListColumn* col = m_columns[column];
    DrawCellText(m_items[row]->GetText(column), rect, col->TextMargin, col->Align);
}

void TTouchListBox::PaintCell(int row, int column, const TTouchRect& rect)
{
    PaintCellBackground(row, column, rect);
    PaintColumnText(row, column, rect);
}

void TTouchListBox::PaintHeaderCell(int column, const TTouchRect& rect)
{
    const TTouchListColumn* col = m_columns[column];
    m_canvas->fillRect(
        QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), ToQColor(HeaderColor));
    m_canvas->setPen(Qt::black);
    m_canvas->drawLine(rect.Left, rect.Bottom, rect.Right - 1, rect.Bottom);
    DrawCellText(col->Caption, rect, col->TextMargin, col->Align);
}

void TTouchListBox::PaintFooterCell(int column, const TTouchRect& rect)
{
    const TTouchListColumn* col = m_columns[column];
    m_canvas->fillRect(
        QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), ToQColor(FooterColor));
    m_canvas->setPen(Qt::black);
    m_canvas->drawLine(rect.Left, rect.Top, rect.Right - 1, rect.Top);
    DrawCellText(col->FooterText, rect, col->TextMargin, col->Align);
}

void TTouchListBox::paintBackgroundBand(int top, int bottom)
{
    int x = 0;
    for (int c = 0; c < m_columns.Count(); ++c) {
        const TTouchListColumn* col = m_columns[c];
        if (col->WidthRatio < 0)
            continue;
        // Row -1 stands for no item, so the column's own colour runs on through the space without
        // rows.
        PaintCellBackground(-1, c, TTouchRect { x, top, x + col->Width, bottom });
        x += col->Width;
    }
}

void TTouchListBox::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.setFont(font());
    m_canvas = &canvas;
    SettleHeights();
    const int h = height();
    const int areaTop = listAreaTop();

    // Painted before the header, whose bottom line falls on the first pixel line of this band.
    if (TopMargin > 0)
        paintBackgroundBand(VisibleHeaderHeight(), VisibleHeaderHeight() + TopMargin);

    if (HeaderVisible) {
        CanvasFontColor = FontColor;
        int x = 0;
        for (int c = 0; c < m_columns.Count(); ++c) {
            const TTouchListColumn* col = m_columns[c];
            if (col->WidthRatio < 0)
                continue;
            PaintHeaderCell(c, TTouchRect { x, 0, x + col->Width, HeaderHeight });
            x += col->Width;
        }
    }

    // Keeps a row that is partly scrolled out at the top from painting over the header and the
    // margin.
    canvas.setClipRect(QRect(0, areaTop, width() - 1, h - areaTop));
    m_visibleRowCount = 0;
    int fillerTop = areaTop;
    const int listBottom = h - VisibleFooterHeight();
    // Starts at the row crossing the top edge, so the rows above it cost nothing. An empty list
    // gives -1 and skips the loop.
    for (int row = GetItemFromPosition(areaTop); row >= 0 && row < m_items.Count(); ++row) {
        const int top = areaTop + RowHeight * row + m_paintDifY;
        if (top >= listBottom)
            break;
        const TTouchRect rowRect { 0, top, 0, top + RowHeight - 1 };
        int x = 0;
        for (int c = 0; c < m_columns.Count(); ++c) {
            const TTouchListColumn* col = m_columns[c];
            if (col->WidthRatio < 0)
                continue;
            // Set anew for each cell, as an overridden paint hook may have changed it for the one
            // before.
            CanvasFontColor = GetItemFontColor(row);
            PaintCell(row, c, TTouchRect { x, rowRect.Top, x + col->Width, rowRect.Bottom });
            x += col->Width;
        }
        // Counts whole rows only; PageUp and PageDown use the number as their page size.
        if (top >= areaTop && rowRect.Bottom < listBottom)
            ++m_visibleRowCount;
        fillerTop = rowRect.Bottom;
    }
    paintBackgroundBand(fillerTop, h);
    canvas.setClipping(false);

    // Comes after the rows and the filler so that it covers a last row reaching below the list
    // area.
    if (FooterVisible) {
        CanvasFontColor = FontColor;
        int x = 0;
        for (int c = 0; c < m_columns.Count(); ++c) {
            const TTouchListColumn* col = m_columns[c];
            if (col->WidthRatio < 0)
                continue;
            PaintFooterCell(c, TTouchRect { x, h - FooterHeight - 1, x + col->Width, h - 1 });
            x += col->Width;
        }
    }

    if (m_scrollbarEnabled) {
        canvas.setPen(Qt::black);
        const int x = width() - m_scrollbar->width() - 1;
        canvas.drawLine(x, m_scrollbar->y(), x, m_scrollbar->height());
    }
    // The painter ends with this method, so the hooks must not find it later; DrawCellText tests
    // for null.
    m_canvas = nullptr;
}
