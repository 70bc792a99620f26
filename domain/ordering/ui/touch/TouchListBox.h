/*
 * Declares a list widget along with its columns, its items and the owning container that holds
 * both. The container reports each change through a callback, by which the widget corrects its
 * selection and repaints; an item reports a new text to its owner, which passes it to an open
 * editor. Plain public fields hold the settings and are read at the next paint or layout, so
 * changing one needs a call of Repaint, or of FitColumns for widths. Subclasses change the look
 * through the virtual paint hooks, which paintEvent calls for each visible cell.
 */
#pragma once

#include "domain/ordering/ui/touch/TouchScrollBar.h"
#include "foundation/GSysUtil.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPainter;
class TTouchListBox;

// Edges as the painting hooks see them: lines are drawn on Bottom, fills
// stop before Right and Bottom.
struct TTouchRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

enum TTouchAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TTouchListColumn {
public:
    TTouchListColumn() = default;
    virtual ~TTouchListColumn() = default;

    QString Caption;
    TColor Color = TColor(0x1FFFFFFF);
    bool GradientBackground = false;
    // Kept as given when WidthRatio is 0; with a ratio above 0 FitColumns overwrites it.
    int Width = 100;
    // > 0 a share of the free width, 0 a fixed Width, < 0 hidden.
    int WidthRatio = 1;
    TTouchAlignment Align = taLeftJustify;
    int TextMargin = 10;
    QString FooterText;
    QString Code;
    int Tag = 0;

    // The left edge as of the last FitColumns that shared out width; the editor is placed by it.
    int Left() const { return m_left; }

private:
    friend class TTouchListBox;
    int m_left = 0;
};

class TTouchListItem {
public:
    explicit TTouchListItem(TTouchListBox* AOwner);
    virtual ~TTouchListItem() = default;

    QString Code;
    int Tag = 0;
    TColor FontColor = TColor(0x1FFFFFFF);
    TColor Color = TColor(0x1FFFFFFF);
    bool GradientBackground = false;
    // The caller's object; never freed by the list.
    void* Data = nullptr;

    QString GetText(int index) const;
    // Does not repaint: callers repaint or bracket their changes.
    void SetText(int index, const QString& value);
    QString GetCaption() const { return GetText(0); }
    void SetCaption(const QString& value) { SetText(0, value); }
    QString Caption() const { return GetCaption(); }
    int SubItemCount() const { return int(m_subItems.size()); }
    TTouchListBox* Owner() const { return m_owner; }

private:
    TTouchListBox* m_owner;
    // Starts with one empty text, so the caption at index 0 exists from the beginning.
    QStringList m_subItems { QString() };
};

// An ordered list that owns its objects and tells the list box of every
// addition and removal.
template <typename T> class TTouchOwnedList {
public:
    // The callback is called without a test, so it must not be empty; a list with nothing to
    // report passes a lambda that does nothing, as the columns do.
    explicit TTouchOwnedList(std::function<void()> changed)
        : m_changed(std::move(changed))
    {
    }
    // Does not report the change: the list box holding this list is itself being destroyed at that
    // moment.
    ~TTouchOwnedList() { qDeleteAll(m_list); }
    // A copy would delete the same objects a second time.
    TTouchOwnedList(const TTouchOwnedList&) = delete;
    TTouchOwnedList& operator=(const TTouchOwnedList&) = delete;

    int Count() const { return int(m_list.size()); }
    // Does not raise EListError: the index must lie in 0 .. Count() - 1, and callers test it
    // first.
    T* operator[](int index) const { return m_list.at(index); }
    T* Items(int index) const { return m_list.at(index); }
    int IndexOf(const T* object) const { return int(m_list.indexOf(const_cast<T*>(object))); }
    // Takes over the object, which must come from new, and returns its index. The callback runs
    // after the append, so it already sees the new count.
    int Add(T* object)
    {
        m_list.append(object);
        m_changed();
        return Count() - 1;
    }
    // index 0 .. Count(); anything else raises EListError.
    void Insert(int index, T* object);
    // Frees the object at index.
    void Delete(int index);
    void Clear()
    {
        // An empty list reports nothing.
        if (m_list.isEmpty())
            return;
        qDeleteAll(m_list);
        m_list.clear();
        m_changed();
    }
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    QList<T*> m_list;
    std::function<void()> m_changed;
};

// Declared ahead of the templates below, which call it. It raises EListError and does not return.
void TouchListIndexError(int index);

template <typename T> void TTouchOwnedList<T>::Insert(int index, T* object)
{
    if (index < 0 || index > Count()) {
        // The list takes over the object even when it refuses the index, so the caller must not
        // delete it after the exception.
        delete object;
        TouchListIndexError(index);
    }
    m_list.insert(index, object);
    m_changed();
}

template <typename T> void TTouchOwnedList<T>::Delete(int index)
{
    if (index < 0 || index >= Count())
        TouchListIndexError(index);
    // Takes the object out of the list and frees it before the callback runs, so the callback
    // cannot reach it through the list.
    delete m_list.takeAt(index);
    m_changed();
}

// An owner-drawn list of rows for a finger: drag to scroll, tap to select,
// with a header, a footer, a touch scroll bar and an editor over one cell.
class TTouchListBox : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTouchListBox")
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TTouchListItemChangingEvent = std::function<void(QObject* Sender, int newitemindex, bool& AllowChange)>;
    using TTouchListItemClickEvent = std::function<void(QObject* Sender, int row, int column)>;
    using TEditKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
    using TEditKeyDownEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

    explicit TTouchListBox(QWidget* AOwner = nullptr);
    ~TTouchListBox() override;

    TTouchOwnedList<TTouchListColumn>& Columns() { return m_columns; }
    TTouchOwnedList<TTouchListItem>& Items() { return m_items; }
    TTouchScrollBar* Scrollbar() const { return m_scrollbar; }

    bool ScrollbarEnabled() const { return m_scrollbarEnabled; }
    void SetScrollbarEnabled(bool value);
    // Makes the two scroll bar callbacks move by a page instead of a row; the arrow keys are not
    // affected.
    bool ScrollByPage = false;
    // Lets a drag move the content. Without it a press still selects and a release still clicks.
    bool SlideEnabled = true;
    bool HeaderVisible = false;
    // 0: as RowHeight, settled when first needed.
    int HeaderHeight = 0;
    TColor HeaderColor = clBtnFace;
    // Reads 0 for a visible header too as long as HeaderHeight is unsettled, so layout code calls
    // SettleHeights first.
    int VisibleHeaderHeight() const { return HeaderVisible ? HeaderHeight : 0; }
    bool FooterVisible = false;
    int FooterHeight = 0;
    TColor FooterColor = clBtnFace;
    int VisibleFooterHeight() const { return FooterVisible ? FooterHeight : 0; }
    // 0: measured from the font when first needed.
    int RowHeight = 0;
    // Empty strip between the header and the first row, painted in the column colours and not
    // scrolled.
    int TopMargin = 10;
    TColor SelectedBackground = clHighlight;
    TColor SelectedFontColor() const { return m_selectedFontColor; }
    void SetSelectedFontColor(TColor value);
    bool GradientSelection = true;
    int SelectedItemIndex() const { return m_selectedItemIndex; }
    // Does nothing for an index out of range, so the selection cannot be removed through it; Clear
    // does that. Keys, taps and paging come through here, so an override sees them all.
    virtual void SetSelectedItemIndex(int value);
    TTouchListItem* SelectedItem() const;
    // Freezes the selection and drops its colours; Next and Prev then scroll by a row.
    bool DisableSelection = false;
    // Keeps its value after the edit has ended; IsEditing tells whether one is running.
    int EditingColumn() const { return m_editingColumn; }
    QString OriginalText() const { return m_originalText; }
    int ClientWidth() const;
    // The control's own background and text colours.
    TColor Color = clWindow;
    TColor FontColor = clWindowText;
    int PaintDifY() const { return m_paintDifY; }
    // Number of whole rows counted by the last paint, 0 before the first one.
    int VisibleRowCount() const { return m_visibleRowCount; }
    // Null until the first Edit; afterwards the same editor is hidden and shown again.
    QLineEdit* Editor() const { return m_editor; }

    // Setting AllowChange to false keeps the old selection. Like the other events it may stay
    // unset.
    TTouchListItemChangingEvent OnItemChanging;
    TNotifyEvent OnItemSelected;
    TTouchListItemClickEvent OnItemClick;
    TNotifyEvent OnListBoxResize;
    // Setting Key to a null character swallows it; another character is inserted in its place.
    // Escape arrives as 27 and Enter as 13.
    TEditKeyPressEvent OnEditKeyPress;
    // Runs before OnEditKeyPress; setting Key to 0 stops the key there.
    TEditKeyDownEvent OnEditKeyDown;
    TNotifyEvent OnEditTextChange;
    TNotifyEvent OnConfirmEditValue;
    TNotifyEvent OnCancelEdit;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TEditKeyPressEvent OnKeyPress;

    void Clear();
    // position < 0 appends; 0 .. item count inserts; beyond raises EListError.
    TTouchListItem* AddItem(const QString& text, int tag, int position = -1);
    void Repaint();
    // Does not nest: one EndUpdate ends any number of BeginUpdate.
    void BeginUpdate() { m_updating = true; }
    void EndUpdate();
    void FitColumns();
    void Next();
    void Prev();
    void PageUp();
    void PageDown();
    // Positive dy moves the content down, toward the first row; the result is clamped to the ends
    // of the list.
    void MoveContent(int dx, int dy);
    int GetItemFromPosition(int y);
    int GetColumnFromPosition(int x) const;
    int FirstFullVisibleRow();
    int LastFullVisibleRow();
    void EnsureVisible(int itemindex);
    // Works on the selected row and does nothing without one. The typed text goes into the item at
    // once, and CancelEdit brings back the old one.
    void Edit(int column, bool selecttext, bool password);
    void StopEdit();
    void CancelEdit();
    bool IsEditing() const;

    static void DrawGradient(QPainter& Canvas, const TTouchRect& rect, TColor color1, TColor color2, bool vertical);

    void ListBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ListBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void ListBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ListBoxKeyDown(int& Key, Qt::KeyboardModifiers Shift);

protected:
    // The row may be any number; one outside the list gets the list's own colour.
    virtual TColor GetItemFontColor(int row);
    // Also called with row -1 for the space without items, so an override must not look up an item
    // without testing the row.
    virtual void PaintCellBackground(int row, int column, const TTouchRect& rect);
    virtual void PaintColumnText(int row, int column, const TTouchRect& rect);
    // Paints background and text through the two hooks above; an override that does not call it
    // has to do both.
    virtual void PaintCell(int row, int column, const TTouchRect& rect);
    virtual void PaintHeaderCell(int column, const TTouchRect& rect);
    virtual void PaintFooterCell(int column, const TTouchRect& rect);
    void DrawCellText(const QString& text, const TTouchRect& rect, int margin, TTouchAlignment align);

    // The painter of the paint in progress, for the hooks; null outside one.
    QPainter* Canvas() const { return m_canvas; }
    // The text colour DrawCellText uses; the paint sets it per cell.
    TColor CanvasFontColor = clWindowText;
    QColor ToQColor(TColor color) const;
    // Settles the automatic row, header and footer heights from the font.
    void SettleHeights();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lets an item report a changed text through the private itemTextChanged.
    friend class TTouchListItem;
    void itemsChanged();
    void itemTextChanged(TTouchListItem* item, int index, const QString& value);
    void placeEditor();
    void placeScrollbar();
    void editorTextChanged();
    bool editorKey(QKeyEvent* event);
    // Does not settle the heights itself, as it is const; its callers do so first.
    int listAreaTop() const { return TopMargin + VisibleHeaderHeight(); }
    int listAreaHeight();
    void paintBackgroundBand(int top, int bottom);

    TTouchOwnedList<TTouchListColumn> m_columns;
    TTouchOwnedList<TTouchListItem> m_items;
    TTouchScrollBar* m_scrollbar = nullptr;
    QLineEdit* m_editor = nullptr;
    QPainter* m_canvas = nullptr;
    bool m_scrollbarEnabled = true;
    TColor m_selectedFontColor = clHighlightText;
    int m_selectedItemIndex = -1;
    int m_editingColumn = -1;
    QString m_originalText;
    bool m_updating = false;
    // Distance in pixels from the top of the list area to the top of row 0. It is 0 or negative:
    // -50 means that 50 pixels are scrolled out above.
    int m_paintDifY = 0;
    int m_paintDifX = 0;
    int m_visibleRowCount = 0;
    // True from a left press on the list until the next release, so that moves without such a
    // press are ignored.
    bool m_leftPressRecorded = false;
    int m_mouseDownX = -1;
    int m_mouseDownY = -1;
    // Row and column under the press, or -1 if there is none or the press has become a drag; a
    // click needs both.
    int m_mouseDownRow = -1;
    int m_mouseDownColumn = -1;
};
