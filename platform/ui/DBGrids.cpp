/*
 * Shows the records of an ADO dataset in a Qt table view and writes cell edits back to it. Columns
 * say which fields appear and how; the model caches records by number and holds the dataset's
 * current record apart, since it may be under edit. Dataset notices reach the model through the
 * grid's data link, and the grid then moves its current cell to the dataset's record; moves by the
 * user go the other way. Other records are read only while the dataset is browsing, so the rows in
 * view are cached just before an edit or insert begins.
 */
#include "DBGrids.h"

#include "foundation/Exceptions.h"
#include "platform/ui/DBErrors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {

constexpr int kBlock = 48; // records read at a time for the view
constexpr int kCacheLimit = 4096; // records kept before the cache starts again
// Length of the memo text kept for a cell; anything longer is cut.
constexpr int kMemoChars = 100;
constexpr int kIndicatorWidth = 12;

// An invalid result of the conversion selects the fallback, which callers take from the widget's
// palette or from the colour chosen so far.
QColor colorOr(TColor color, const QColor& fallback)
{
    const QColor c = WinColorToQColor(color);
    return c.isValid() ? c : fallback;
}

bool isMemo(const TField* f)
{
    return f && IsTextBlobType(f->DataType());
}

// The text kept in the row cache. A missing field or a read that throws gives an empty text, so
// one bad field does not stop the rest of the row from being read.
QString cellText(const TField* f)
{
    if (!f)
        return {};
    try {
        if (isMemo(f)) {
            // Cut before the line breaks are replaced, so the limit counts raw characters. A cut
            // between CR and LF leaves a lone CR, which the last replacement still turns into a
            // space.
            QString text = f->AsString().left(kMemoChars);
            // The pair goes first so that it becomes one space; the single-character passes alone
            // would make two of it.
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            return text;
        }
        if (f->IsBlob())
            return f->IsNull() ? QString() : QStringLiteral("(BLOB)");
        return f->DisplayText();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// Gives the horizontal part only; callers add Qt::AlignVCenter themselves. An unknown value falls
// back to left.
Qt::Alignment GridAlignmentToQt(int alignment)
{
    switch (alignment) {
    case AlignRightJustify:
        return Qt::AlignRight;
    case AlignCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// ---------------------------------------------------------------- TGridFont

QFont TGridFont::toQFont() const
{
    // Starts from the application's default font, so an empty Name or a Size of zero or less
    // leaves that part of the default in place.
    QFont f;
    if (!Name.isEmpty())
        f.setFamily(Name);
    if (Size > 0)
        f.setPointSize(Size);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

// Color has no counterpart in a QFont and keeps its present value.
void TGridFont::assignQFont(const QFont& font)
{
    Name = font.family();
    // A font sized in pixels reports -1 from both calls; the stored -1 then makes toQFont() leave
    // the size alone.
    Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    Bold = font.bold();
    Italic = font.italic();
    Underline = font.underline();
    StrikeOut = font.strikeOut();
}

// ---------------------------------------------------------------- TColumn

TColumn::TColumn(TDBGridColumns* collection)
    : QObject(collection)
    , m_collection(collection)
{
}

TColumn::~TColumn() = default;

TDBGrid* TColumn::Grid() const
{
    return m_collection ? m_collection->Grid() : nullptr;
}

// Looked up by name on each call and not stored, so no field pointer is held while the grid's
// dataset is closed or exchanged.
TField* TColumn::Field() const
{
    TDBGrid* g = Grid();
    TCustomADODataSet* ds = g ? g->DataSet() : nullptr;
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

// layout is true when the set, order or fields of the shown columns change, which makes the model
// rebuild itself; false asks just for widths and a repaint. A column already detached from its
// collection tells nobody.
void TColumn::changed(bool layout)
{
    if (m_collection)
        m_collection->notify(layout);
}

void TColumn::setFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    changed(true);
}

int TColumn::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

// Move() limits the target to the list, so an index past the end makes this the last column.
void TColumn::setIndex(int index)
{
    if (m_collection)
        m_collection->Move(Index(), index);
}

// An assigned width wins, and a column without a field returns the stored number. Otherwise the
// width comes from the field and the grid font, and is worked out again on each call.
int TColumn::Width() const
{
    if (m_assigned & cvWidth)
        return m_width;
    const TField* f = Field();
    if (!f)
        return m_width;
    int chars = f->DisplayWidth;
    // Without a display width, strings take their size held between 4 and 40 characters and other
    // types take 10. A string of size 100 counts as 40 characters; at an average of 7 pixels that
    // gives 40 * 7 + 4 = 284, unless the caption needs more.
    if (chars <= 0)
        chars = IsStringType(f->DataType()) ? qBound(4, f->Size, 40) : 10;
    const TDBGrid* g = Grid();
    const QFontMetrics fm(g ? g->Font().toQFont() : QFont());
    return qMax(chars * fm.averageCharWidth() + 4, fm.horizontalAdvance(TitleCaption()) + 6);
}

void TColumn::setWidth(int width)
{
    // The same number is skipped only if it was assigned before. Otherwise the flag must still be
    // set, or the width would go on following the field.
    if ((m_assigned & cvWidth) && m_width == width)
        return;
    m_width = width;
    m_assigned |= cvWidth;
    changed(false);
}

// Until an alignment is assigned, integer and float fields stand right and everything else, a
// missing field included, stands left.
int TColumn::Alignment() const
{
    if (m_assigned & cvAlignment)
        return m_alignment;
    const TField* f = Field();
    if (f && (IsIntegerType(f->DataType()) || IsFloatType(f->DataType())))
        return AlignRightJustify;
    return AlignLeftJustify;
}

void TColumn::setAlignment(int alignment)
{
    m_alignment = alignment;
    m_assigned |= cvAlignment;
    changed(false);
}

// An unassigned colour is asked from the grid each time, so a new grid colour shows in these
// columns without touching them. The font and title colours work the same way.
TColor TColumn::Color() const
{
    if (m_assigned & cvColor)
        return m_color;
    const TDBGrid* g = Grid();
    return g ? g->Color() : clWindow;
}

void TColumn::setColor(TColor color)
{
    m_color = color;
    m_assigned |= cvColor;
    changed(false);
}

TColor TColumn::FontColor() const
{
    if (m_assigned & cvFontColor)
        return m_fontColor;
    const TDBGrid* g = Grid();
    return g ? g->Font().Color : clWindowText;
}

void TColumn::setFontColor(TColor color)
{
    m_fontColor = color;
    m_assigned |= cvFontColor;
    changed(false);
}

void TColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_assigned |= cvReadOnly;
    changed(false);
}

// A layout change, because the model lists visible columns only and its section numbers shift when
// one comes or goes.
void TColumn::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed(true);
}

// An assigned caption is used even when empty. Next comes the field's label, and the bare field
// name serves while no field can be found, as with a closed dataset.
QString TColumn::TitleCaption() const
{
    if (m_assigned & cvTitleCaption)
        return m_titleCaption;
    if (const TField* f = Field())
        return f->DisplayLabel();
    return m_fieldName;
}

void TColumn::setTitleCaption(const QString& caption)
{
    m_titleCaption = caption;
    m_assigned |= cvTitleCaption;
    changed(false);
}

int TColumn::TitleAlignment() const
{
    return (m_assigned & cvTitleAlignment) ? m_titleAlignment : AlignLeftJustify;
}

void TColumn::setTitleAlignment(int alignment)
{
    m_titleAlignment = alignment;
    m_assigned |= cvTitleAlignment;
    changed(false);
}

TColor TColumn::TitleColor() const
{
    if (m_assigned & cvTitleColor)
        return m_titleColor;
    const TDBGrid* g = Grid();
    return g ? g->FixedColor() : clBtnFace;
}

void TColumn::setTitleColor(TColor color)
{
    m_titleColor = color;
    m_assigned |= cvTitleColor;
    changed(false);
}

TColor TColumn::TitleFontColor() const
{
    if (m_assigned & cvTitleFontColor)
        return m_titleFontColor;
    const TDBGrid* g = Grid();
    return g ? g->TitleFont().Color : clWindowText;
}

void TColumn::setTitleFontColor(TColor color)
{
    m_titleFontColor = color;
    m_assigned |= cvTitleFontColor;
    changed(false);
}

// Clearing the flags is enough for the getters that test them to derive their values again. Field
// name, visibility, title underline and the check box setting have no flag and stay as they are.
void TColumn::RestoreDefaults()
{
    m_assigned = 0;
    NoButton = false;
    changed(false);
}

void TColumn::setTitleUnderline(bool underline)
{
    if (m_titleUnderline == underline)
        return;
    m_titleUnderline = underline;
    changed(false);
}

// Copies the flags together with the values, so what the source left unassigned goes on following
// this column's own grid and field. The members are written directly because the setters would
// mark each one as assigned and notify each time.
void TColumn::Assign(const TColumn& s)
{
    if (&s == this)
        return;
    m_fieldName = s.m_fieldName;
    m_assigned = s.m_assigned;
    m_width = s.m_width;
    m_alignment = s.m_alignment;
    m_color = s.m_color;
    m_fontColor = s.m_fontColor;
    m_readOnly = s.m_readOnly;
    m_visible = s.m_visible;
    m_titleCaption = s.m_titleCaption;
    m_titleAlignment = s.m_titleAlignment;
    m_titleColor = s.m_titleColor;
    m_titleFontColor = s.m_titleFontColor;
    m_titleUnderline = s.m_titleUnderline;
    NoButton = s.NoButton;
    m_checkBox = s.m_checkBox;
    m_checkedValue = s.m_checkedValue;
    m_uncheckedValue = s.m_uncheckedValue;
    changed(true);
}

// The model compares the cell's text with checkedValue; any other text, not just uncheckedValue,
// shows as unchecked. Toggling the box writes one of the two texts to the field.
void TColumn::setCheckBox(const QString& checkedValue, const QString& uncheckedValue)
{
    m_checkBox = true;
    m_checkedValue = checkedValue;
    m_uncheckedValue = uncheckedValue;
    changed(false);
}

void TColumn::clearCheckBox()
{
    m_checkBox = false;
    m_checkedValue.clear();
    m_uncheckedValue.clear();
    changed(false);
}

// ---------------------------------------------------------------- TDBGridColumns

TDBGridColumns::TDBGridColumns(TDBGrid* grid, QObject* owner)
    : QObject(owner)
    , m_grid(grid)
{
}

TDBGridColumns::~TDBGridColumns()
{
    m_updating = 1; // no notifications while the columns go
    // The columns are also QObject children of this collection. Deleting them here takes them off
    // that list, so the QObject destructor does not meet them again.
    qDeleteAll(m_items);
}

// Ignores case and returns the first match when several columns show the same field.
TColumn* TDBGridColumns::FindColumn(const QString& fieldName) const
{
    for (TColumn* c : m_items)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

TColumn* TDBGridColumns::Add()
{
    TColumn* c = m_factory ? m_factory(this) : new TColumn(this);
    m_items.append(c);
    // Columns added by the program are its own; a rebuild from the fields puts the state back.
    m_state = csCustomized;
    // Sent before the caller can give the column a field name. Put several additions between
    // BeginUpdate() and EndUpdate() so that the model is rebuilt once, with finished columns.
    notify(true);
    return c;
}

void TDBGridColumns::Delete(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    TColumn* c = m_items.takeAt(index);
    // Detached first, so that nothing done while the column is destroyed can notify through the
    // collection.
    c->m_collection = nullptr;
    delete c;
    notify(true);
}

void TDBGridColumns::Clear()
{
    if (m_items.isEmpty())
        return;
    // The list is emptied before the first delete, so the collection never shows a column that is
    // already gone.
    const QVector<TColumn*> items = std::exchange(m_items, {});
    for (TColumn* c : items) {
        c->m_collection = nullptr;
        delete c;
    }
    notify(true);
}

// An invalid source, such as the -1 of an unknown column, is ignored, while the target is brought
// into range: with 5 columns, Move(1, 9) puts the second column at index 4.
void TDBGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= m_items.size())
        return;
    to = qBound(0, to, int(m_items.size()) - 1);
    if (from == to)
        return;
    m_items.move(from, to);
    notify(true);
}

// The clearing and the additions reach listeners as one change. Each Add() marks the collection as
// customized, whatever state the source has.
void TDBGridColumns::Assign(const TDBGridColumns& source)
{
    BeginUpdate();
    Clear();
    for (TColumn* s : source.m_items)
        Add()->Assign(*s);
    EndUpdate();
}

// Going to csDefault replaces the present columns with ones made from the fields; going to
// csCustomized keeps them and just stops the automatic rebuild.
void TDBGridColumns::setState(TColumnsState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (state == csDefault)
        RebuildColumns();
}

// Makes one column for each visible field, in field order. With no dataset or a closed one the
// collection ends up empty.
void TDBGridColumns::RebuildColumns()
{
    BeginUpdate();
    // Add() switches the state to csCustomized, so the state is remembered here. It must be back
    // before EndUpdate() notifies, because the grid's handler decides by it whether to rebuild.
    const TColumnsState keep = m_state;
    Clear();
    TCustomADODataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    if (ds && ds->Active())
        for (TField* f : ds->Fields())
            if (f->Visible)
                Add()->setFieldName(f->FieldName());
    m_state = keep;
    EndUpdate();
}

void TDBGridColumns::BeginUpdate()
{
    ++m_updating;
}

// Calls nest, and only the outermost one sends a signal: a single one for everything held back, or
// none if nothing changed. An unmatched call does nothing.
void TDBGridColumns::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        // Both flags are cleared before the signal, so changes made by a handler are collected
        // afresh.
        m_pending = false;
        const bool layout = std::exchange(m_pendingLayout, false);
        Q_EMIT columnsChanged(layout);
    }
}

void TDBGridColumns::notify(bool layout)
{
    if (m_updating > 0) {
        m_pending = true;
        // One layout change among those held back makes the whole signal a layout change.
        m_pendingLayout = m_pendingLayout || layout;
        return;
    }
    Q_EMIT columnsChanged(layout);
}

// ---------------------------------------------------------------- TBookmarkList

bool TBookmarkList::Same(const TBookmark& a, const TBookmark& b)
{
    // A null bookmark matches nothing, not even another null one. Row ids are compared only within
    // one generation: row id 7 of generation 3 and row id 7 of generation 4 are the same record
    // only if their keys are equal and not empty.
    if (a.isNull() || b.isNull())
        return false;
    if (a.generation == b.generation)
        return a.rowId == b.rowId;
    return !a.key.isEmpty() && a.key == b.key;
}

int TBookmarkList::indexOf(const TBookmark& bookmark) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (Same(m_items[i], bookmark))
            return i;
    return -1;
}

bool TBookmarkList::CurrentRowSelected() const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    return ds && ds->Active() && Contains(ds->GetBookmark());
}

void TBookmarkList::setCurrentRowSelected(bool selected)
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (ds && ds->Active())
        select(ds->GetBookmark(), selected);
}

// Lists a record at most once: selecting a listed one or deselecting an absent one leaves the list
// alone. Null bookmarks, which rows that cannot be read give, are ignored.
void TBookmarkList::select(const TBookmark& bookmark, bool selected)
{
    if (bookmark.isNull())
        return;
    const int i = indexOf(bookmark);
    if (selected && i < 0)
        m_items.append(bookmark);
    else if (!selected && i >= 0)
        m_items.removeAt(i);
    m_grid->viewport()->update();
}

void TBookmarkList::Clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    m_grid->viewport()->update();
}

// Drops the bookmarks the dataset no longer accepts, and all of them when it is closed.
void TBookmarkList::Refresh()
{
    TCustomADODataSet* ds = m_grid->DataSet();
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (!ds || !ds->Active() || !ds->BookmarkValid(m_items[i]))
            m_items.removeAt(i);
    m_grid->viewport()->update();
}

// ---------------------------------------------------------------- TDBGridModel

TDBGridModel::TDBGridModel(TDBGrid* grid)
    : QAbstractTableModel(grid)
    , m_grid(grid)
{
}

TDBGridModel::~TDBGridModel() = default;

int TDBGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent has none; columnCount() follows the same
    // rule.
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Sections count visible columns only and so can differ from the index in Columns(). An invalid
// section gives null, which callers test for.
TColumn* TDBGridModel::column(int section) const
{
    return section >= 0 && section < m_columns.size() ? m_columns[section] : nullptr;
}

// Gives -1 for a hidden column, since it has no section.
int TDBGridModel::sectionOf(const TColumn* column) const
{
    return int(m_columns.indexOf(const_cast<TColumn*>(column)));
}

bool TDBGridModel::isInsertRow(int row) const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    return ds && ds->State() == dsInsert && row == ds->RecNo() - 1;
}

// Gives the record number behind a view row, or 0 for a record being inserted and for a closed
// dataset. The inserted record takes up a row without being a stored record, so the rows below it
// are one ahead: with the insert at RecNo 3, row 1 is record 2, row 2 gives 0 and row 4 is record
// 4.
int TDBGridModel::recNoOfRow(int row) const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active())
        return 0;
    if (ds->State() == dsInsert) {
        const int inserted = ds->RecNo();
        if (row + 1 == inserted)
            return 0;
        return row + 1 > inserted ? row : row + 1;
    }
    return row + 1;
}

// The reverse of recNoOfRow(): with the insert at RecNo 3, record 2 is in row 1 and record 3 in
// row 3.
int TDBGridModel::rowOfRecNo(int recNo) const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (ds && ds->State() == dsInsert && recNo >= ds->RecNo())
        return recNo;
    return recNo - 1;
}

// Gives -1 when the dataset is closed or its RecNo is 0, so callers must check the range before
// using it as a row.
int TDBGridModel::currentRow() const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    return ds && ds->Active() ? ds->RecNo() - 1 : -1;
}

// Reads the record the dataset stands on; recNo is only passed on to the colour hook, so the
// caller must have placed the dataset there first.
TDBGridModel::RowCache TDBGridModel::readRow(TCustomADODataSet& ds, int recNo) const
{
    RowCache rc;
    rc.cells.resize(m_columns.size());
    const TDBGridRowColorHook& hook = m_grid->rowColorHook();
    for (int i = 0; i < m_columns.size(); ++i) {
        TColumn* c = m_columns[i];
        const TField* f = c->FieldName().isEmpty() ? nullptr : ds.FindField(c->FieldName());
        CellCache& cell = rc.cells[i];
        cell.text = cellText(f);
        if (hook) {
            TDBGridCellColorRequest request;
            request.grid = m_grid;
            request.column = c;
            request.recNo = recNo;
            request.odd = recNo % 2 == 1;
            request.columnColorDefined = m_grid->ColumnColorDefined(c);
            try {
                hook(request, cell.background, cell.textColor);
            } catch (...) {
                // Painting shows no error; the cell keeps the colours found so far.
            }
        }
    }
    // Values of all fields are copied only for a draw hook, which may ask for fields without a
    // column. setOnDrawColumnCell() drops the cache when a hook first arrives, so that these get
    // filled.
    if (m_grid->OnDrawColumnCell())
        for (const TField* f : ds.Fields())
            rc.values.insert(f->FieldName().toLower(), f->Value());
    // Kept with the row so that painting can test whether it is selected without moving the
    // dataset.
    rc.bookmark = ds.GetBookmark();
    return rc;
}

// The result is meant for use at once: for the current record it points to one shared table that
// the next such call refills, and for other rows into the cache, which a later read may clear.
const QHash<QString, QVariant>* TDBGridModel::rowValues(int row) const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= m_rows)
        return nullptr;
    if (row == currentRow()) {
        // The current record may be under edit: its values as they stand.
        m_liveValues.clear();
        for (const TField* f : ds->Fields())
            m_liveValues.insert(f->FieldName().toLower(), f->Value());
        return &m_liveValues;
    }
    const RowCache* rc = rowCache(row);
    return rc ? &rc->values : nullptr;
}

QVariant TDBGridDrawCellRequest::FieldValue(const QString& fieldName) const
{
    // The tables are filled with lower-case names, so the lookup must use the same form. Without a
    // table the result is an invalid QVariant.
    return values ? values->value(fieldName.toLower()) : QVariant();
}

// The one way to a row's cached contents, reading them when needed. Null means the row cannot be
// had now. The pointer leads into the cache, so use it before asking for another row.
const TDBGridModel::RowCache* TDBGridModel::rowCache(int row) const
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= m_rows)
        return nullptr;
    // The current record is kept outside the cache because edits change it, and it can be read in
    // any active state without moving the dataset.
    if (row == currentRow()) {
        if (!m_currentValid) {
            m_current = readRow(*ds, ds->RecNo());
            m_currentValid = true;
        }
        return &m_current;
    }
    const int recNo = recNoOfRow(row);
    if (recNo <= 0)
        return nullptr;
    auto it = m_cache.constFind(recNo);
    if (it != m_cache.constEnd())
        return &*it;
    if (ds->State() != dsBrowse)
        return nullptr; // visible rows were read before the edit began
    // The cache is emptied as a whole once past its limit; rows still in view are read again as
    // they are painted.
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    // Reads a block around the wanted record, so that scrolling either way finds its neighbours
    // ready: record 100 of 1000 reads 76 to 124, and record 5 reads 1 to 29.
    const int first = qMax(1, recNo - kBlock / 2);
    const int last = qMin(ds->RecordCount(), recNo + kBlock / 2);
    WithRecords(*ds, first, last, [&](int r) {
        if (!m_cache.contains(r))
            m_cache.insert(r, readRow(*ds, r));
    });
    // Looked up again because the inserts may have invalidated the earlier iterator.
    it = m_cache.constFind(recNo);
    return it != m_cache.constEnd() ? &*it : nullptr;
}

TBookmark TDBGridModel::bookmarkOfRow(int row) const
{
    const RowCache* rc = rowCache(row);
    return rc ? rc->bookmark : TBookmark();
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const
{
    TColumn* c = column(index.column());
    if (!c || index.row() < 0 || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A check box column gives no text; its box is drawn from the check state alone.
        if (c->CheckBox())
            return QString();
        const RowCache* rc = rowCache(index.row());
        return rc ? rc->cells.value(index.column()).text : QString();
    }
    case Qt::EditRole:
        return cellValue(index, c);
    case Qt::CheckStateRole:
        if (!c->CheckBox())
            return {};
        return int(cellValue(index, c) == c->CheckedValue() ? Qt::Checked : Qt::Unchecked);
    case Qt::FontRole:
        return m_grid->Font().toQFont();
    case Qt::ForegroundRole:
        return colorOr(c->FontColor(), m_grid->palette().color(QPalette::Text));
    case Qt::BackgroundRole:
        return colorOr(c->Color(), m_grid->palette().color(QPalette::Base));
    case Qt::TextAlignmentRole:
        return int(GridAlignmentToQt(c->Alignment()) | Qt::AlignVCenter);
    case RowBackgroundRole:
    case RowTextColorRole: {
        const RowCache* rc = rowCache(index.row());
        // The delegate takes -1 as no colour of its own for the row and keeps the column's colour.
        if (!rc)
            return int(-1);
        const CellCache& cell = rc->cells.at(index.column());
        return int(role == RowBackgroundRole ? cell.background : cell.textColor);
    }
    case MemoRole:
        return isMemo(c->Field());
    case RowSelectedRole: {
        // Tested first, so that a grid without selected rows reads no records for this role.
        if (m_grid->SelectedRows().Count() == 0)
            return false;
        const RowCache* rc = rowCache(index.row());
        return rc && m_grid->SelectedRows().Contains(rc->bookmark);
    }
    case ColumnColorDefinedRole:
        return m_grid->ColumnColorDefined(c);
    default:
        return {};
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    TColumn* c = column(section);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return c->TitleCaption();
    case Qt::FontRole:
        return m_grid->TitleFont().toQFont();
    case Qt::ForegroundRole:
        return colorOr(c->TitleFontColor(), m_grid->palette().color(QPalette::ButtonText));
    case Qt::BackgroundRole:
        return colorOr(c->TitleColor(), m_grid->palette().color(QPalette::Button));
    case Qt::TextAlignmentRole:
        return int(GridAlignmentToQt(c->TitleAlignment()) | Qt::AlignVCenter);
    default:
        return {};
    }
}

// The current row gives the field's live text, so editors and check boxes see changes not yet
// posted. Other rows give the cached display text.
QString TDBGridModel::cellValue(const QModelIndex& index, TColumn* c) const
{
    if (index.row() == currentRow())
        if (const TField* f = c->Field())
            return f->Text();
    const RowCache* rc = rowCache(index.row());
    return rc ? rc->cells.value(index.column()).text : QString();
}

// Decides for both flags() and setData(), so a cell offered for editing and a cell that takes a
// value follow one rule.
bool TDBGridModel::cellEditable(const QModelIndex& index) const
{
    TColumn* c = column(index.column());
    TCustomADODataSet* ds = m_grid->DataSet();
    if (!c || !ds || !ds->Active())
        return false;
    if (!(m_grid->Options() & dgEditing) || m_grid->ReadOnly() || c->ReadOnly() || !ds->CanModify())
        return false;
    const TField* f = c->Field();
    if (!f || f->ReadOnly || f->Calculated() || f->Lookup() || f->IsBlob())
        return false;
    // With AutoEdit off, a browsing dataset is not put into edit by typing; cells open up once the
    // program has started the edit itself.
    if (ds->State() == dsBrowse && m_grid->DataSource() && !m_grid->DataSource()->AutoEdit)
        return false;
    return true;
}

// A check box cell is checkable but not editable, so no line editor opens over the box.
Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!cellEditable(index))
        return result;
    TColumn* c = column(index.column());
    return result | (c->CheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TColumn* c = column(index.column());
    if (!c || !cellEditable(index))
        return false;
    if (c->CheckBox()) {
        // Each kind of column takes just its own role: check boxes the check state, other columns
        // the edited text.
        if (role != Qt::CheckStateRole)
            return false;
        return writeCell(index, Qt::CheckState(value.toInt()) == Qt::Checked ? c->CheckedValue() : c->UncheckedValue());
    }
    if (role != Qt::EditRole)
        return false;
    return writeCell(index, value.toString());
}

// Moves the dataset to the cell's record, puts it into edit if it is browsing and sets the field.
// Posting is left to the dataset. Failures end here: an EAbort stays silent, others are shown, and
// both return false.
bool TDBGridModel::writeCell(const QModelIndex& index, const QString& text)
{
    TColumn* c = column(index.column());
    TCustomADODataSet* ds = m_grid->DataSet();
    try {
        // The inserted record has no number to move to and is already the current one.
        if (!isInsertRow(index.row())) {
            const int recNo = recNoOfRow(index.row());
            if (ds->RecNo() != recNo)
                ds->setRecNo(recNo);
        }
        // Starting the edit fires BeforeEdit, which caches the visible rows through prefetch()
        // while they can still be read.
        if (ds->State() == dsBrowse)
            ds->Edit();
        TField* f = c->Field();
        if (!f)
            return false;
        // Unchanged text is not written back, so closing an editor without a change leaves the
        // field's value untouched.
        if (f->Text() != text)
            f->setText(text);
    } catch (const EAbort&) {
        // A silent refusal of the edit (a question answered No).
        return false;
    } catch (const std::exception& e) {
        m_grid->showError(ExceptionText(e));
        return false;
    }
    // The row is asked for again because the dataset may have moved. The whole row is signalled,
    // as other cells or hook colours may depend on the changed field.
    const int row = currentRow();
    if (row >= 0 && row < m_rows)
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

void TDBGridModel::invalidate()
{
    // During an edit the other records cannot be read again: they stay as read.
    TCustomADODataSet* ds = m_grid->DataSet();
    if (!ds || ds->State() == dsBrowse || ds->State() == dsInactive)
        m_cache.clear();
    m_currentValid = false;
    // Signals changed data instead of a reset, so the current cell and an open editor survive.
    if (m_rows > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

// Rebuilds columns, dataset hooks, remembered state and row count within one model reset. Cached
// cells are stored by column position, so keepCache is right only when the visible columns stay
// the same.
void TDBGridModel::dataSetChanged(bool keepCache)
{
    beginResetModel();
    if (!keepCache)
        m_cache.clear();
    m_currentValid = false;
    m_columns.clear();
    for (int i = 0; i < m_grid->Columns().Count(); ++i)
        if (m_grid->Columns()[i]->Visible())
            m_columns.append(m_grid->Columns()[i]);
    TCustomADODataSet* ds = m_grid->DataSet();
    // onDataChange() and the grid compare with these remembered values to recognise another
    // dataset, an open, a close or a moved record.
    m_lastDataSet = ds;
    hookDataSet(ds);
    m_lastState = ds ? ds->State() : dsInactive;
    m_lastRecNo = ds && ds->Active() ? ds->RecNo() : 0;
    m_rows = 0;
    if (ds && ds->Active()) {
        // A forward-only dataset shows no stored records, and a negative count is taken as none.
        // An insert adds its own row: 10 records then give 11 rows.
        const int count = ds->IsUniDirectional() ? 0 : ds->RecordCount();
        m_rows = qMax(0, count) + (ds->State() == dsInsert ? 1 : 0);
    }
    endResetModel();
}

// Has prefetch() run before each edit and insert of the dataset. The same dataset is hooked again
// only when the handler is no longer alive.
void TDBGridModel::hookDataSet(TCustomADODataSet* ds)
{
    if (ds == m_hooked && (m_beforeEdit.alive() || !ds))
        return;
    m_hooked = ds;
    m_beforeEdit.reset();
    m_beforeInsert.reset();
    if (!ds)
        return;
    m_beforeEdit.set(ds->BeforeEdit, [this](TCustomADODataSet&) { prefetch(); });
    m_beforeInsert.set(ds->BeforeInsert, [this](TCustomADODataSet&) { prefetch(); });
}

// Caches the rows in view and a block around the current record while the dataset still browses;
// once it edits or inserts, rowCache() returns null for rows not yet read.
void TDBGridModel::prefetch()
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (!ds || ds != m_hooked || ds->State() != dsBrowse || m_rows == 0 || m_columns.isEmpty())
        return;
    const int current = currentRow();
    int first = m_grid->rowAt(0);
    int last = m_grid->rowAt(m_grid->viewport()->height() - 1);
    // rowAt() gives -1 where there is no row, as below the last record of a short table; the range
    // then runs to that end of the data.
    if (first < 0)
        first = 0;
    if (last < 0)
        last = m_rows - 1;
    // With rows 90 to 119 in view and row 100 current, the range becomes 76 to 124; the next two
    // lines keep it within the table.
    first = qMin(first, current - kBlock / 2);
    last = qMax(last, current + kBlock / 2);
    first = qMax(first, 0);
    last = qMin(last, m_rows - 1);
    // A current record far from the visible rows could stretch the range over the whole table, so
    // it ends at most 2048 rows after its start.
    if (last - first > kCacheLimit / 2)
        last = first + kCacheLimit / 2;
    if (m_cache.size() + (last - first) > kCacheLimit)
        m_cache.clear();
    // Rows count from 0 and records from 1. No insert is open at this point, so the two differ by
    // exactly one.
    WithRecords(*ds, first + 1, last + 1, [&](int r) {
        if (!m_cache.contains(r))
            m_cache.insert(r, readRow(*ds, r));
    });
}

void TDBGridModel::columnsChanged()
{
    dataSetChanged();
}

// Sorts a dataset notice into the cheapest sufficient response: repaint one row for a field,
// refresh the cells when the row count is unchanged, or reset the model when rows or the open
// state changed.
void TDBGridModel::onDataChange(TField* field)
{
    TCustomADODataSet* ds = m_grid->DataSet();
    // Reading records for the cache moves the dataset; answering the notices of that would throw
    // away the rows being read.
    if (IsVisitingRecords(ds))
        return;
    m_currentValid = false;
    // Another dataset stands behind the source, so the columns may have to be made anew as well;
    // the grid does both.
    if (ds != m_lastDataSet) {
        m_grid->onColumnsChanged(true);
        return;
    }
    // A single field belongs to the current record, so the other cached rows remain good.
    if (field) {
        const int row = currentRow();
        if (row >= 0 && row < m_rows)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    if (!ds || ds->State() == dsBrowse || ds->State() == dsInactive)
        m_cache.clear();
    // Must count rows as dataSetChanged() does, or every notice would look like a changed count
    // and reset the model.
    int rows = 0;
    if (ds && ds->Active())
        rows = qMax(0, ds->IsUniDirectional() ? 0 : ds->RecordCount()) + (ds->State() == dsInsert ? 1 : 0);
    const TDataSetState state = ds ? ds->State() : dsInactive;
    const bool opened = m_lastState == dsInactive && state != dsInactive;
    const bool closed = m_lastState != dsInactive && state == dsInactive;
    m_lastState = state;
    // Default columns are made from the fields, which an open has just supplied. The grid rebuilds
    // them and resets the model, so nothing is left to do here.
    if (opened && m_grid->Columns().State() == TDBGridColumns::csDefault) {
        m_lastState = dsInactive; // the rebuild reads it as an open
        m_grid->onColumnsChanged(true);
        return;
    }
    // An edit keeps the rows (and the cell editor open); an insert, a post
    // that moved the record, a delete or a reopen make them anew.
    if (rows != m_rows || opened || closed) {
        // Records read before an insert are still those records.
        dataSetChanged(state == dsEdit || state == dsInsert);
        Q_EMIT currentRecordChanged();
        return;
    }
    invalidate();
    const int recNo = ds && ds->Active() ? ds->RecNo() : 0;
    // Compared with the remembered number, so a plain refresh does not scroll the view back to the
    // current record.
    if (recNo != m_lastRecNo) {
        m_lastRecNo = recNo;
        Q_EMIT currentRecordChanged();
    }
}

void TDBGridModel::onStateChange()
{
    TCustomADODataSet* ds = m_grid->DataSet();
    if (IsVisitingRecords(ds))
        return;
    // Row count and remembered state are brought up to date before the indicator is told to
    // repaint.
    onDataChange(nullptr);
    Q_EMIT stateChanged();
}

// ---------------------------------------------------------------- TDBGridDelegate

TDBGridDelegate::TDBGridDelegate(TDBGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

// Settles the colours in order of column, row hook and selection, draws the cell, and then lets
// the draw hook work on top with the same colours.
void TDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TDBGridModel& model = m_grid->gridModel();
    TColumn* c = model.column(index.column());
    if (!c)
        return;
    const bool memo = index.data(TDBGridModel::MemoRole).toBool();
    const bool rowSelected = index.data(TDBGridModel::RowSelectedRole).toBool();
    const QModelIndex current = m_grid->currentIndex();
    const bool currentRow = current.isValid() && current.row() == index.row();
    // Without focus the current cell is not highlighted unless dgAlwaysShowSelection is set. Rows
    // selected by bookmark stay highlighted either way.
    const bool showSelection = m_grid->hasFocus() || (m_grid->Options() & dgAlwaysShowSelection);
    const bool cellSelected
        = showSelection && currentRow && (current.column() == index.column() || (m_grid->Options() & dgRowSelect));
    const bool plain = !rowSelected && !cellSelected;

    const QPalette& pal = m_grid->palette();
    QColor background = colorOr(c->Color(), pal.color(QPalette::Base));
    QColor text = colorOr(c->FontColor(), pal.color(QPalette::Text));
    // A selected memo still takes the hook's text colour and keeps it below, while its background
    // becomes the highlight like that of any other cell.
    if (plain || memo) {
        const TColor rowBackground = TColor(index.data(TDBGridModel::RowBackgroundRole).toInt());
        const TColor rowText = TColor(index.data(TDBGridModel::RowTextColorRole).toInt());
        if (rowBackground != -1)
            background = colorOr(rowBackground, background);
        if (rowText != -1)
            text = colorOr(rowText, text);
    }
    if (!plain) {
        background = pal.color(QPalette::Highlight);
        if (!memo)
            text = pal.color(QPalette::HighlightedText);
    }

    const QRect r = option.rect;
    const TDBGridDrawColumnCellEvent& drawHook = m_grid->OnDrawColumnCell();
    // With DefaultDrawing off but no hook set, the cell is still drawn here; otherwise it would
    // stay blank.
    if (m_grid->DefaultDrawing() || !drawHook)
        paintDefault(painter, r, index, c, background, text, memo);
    if (!drawHook)
        return;
    TDBGridDrawCellRequest request;
    request.grid = m_grid;
    request.painter = painter;
    request.Rect = r;
    request.DataCol = index.column();
    request.Column = c;
    // gdSelected can apply to every cell of a row, while gdFocused marks just the current cell of
    // a grid that has the focus.
    request.State = (plain ? 0u : unsigned(gdSelected))
        | (cellSelected && m_grid->hasFocus() && current.column() == index.column() ? unsigned(gdFocused) : 0u);
    request.recNo = model.recNoOfRow(index.row());
    request.text = index.data(Qt::DisplayRole).toString();
    request.background = background;
    request.textColor = text;
    request.values = model.rowValues(index.row());
    // Saved and restored around the hook, so its pen, font or clipping does not carry over to the
    // next cell. The catch makes sure that restore() is reached after an exception too.
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
    painter->setFont(m_grid->Font().toQFont());
    painter->setPen(text);
    try {
        drawHook(request);
    } catch (...) {
        // Painting shows no error; the cell keeps what was drawn so far.
    }
    painter->restore();
}

void TDBGridDelegate::paintDefault(QPainter* painter, const QRect& r, const QModelIndex& index, TColumn* c,
    const QColor& background, const QColor& text, bool memo) const
{
    painter->save();
    painter->fillRect(r, background);
    painter->setFont(m_grid->Font().toQFont());
    painter->setPen(text);
    painter->setClipRect(r, Qt::IntersectClip);
    const QString value = index.data(Qt::DisplayRole).toString();
    if (c->CheckBox()) {
        QStyleOptionButton box;
        const QStyle* style = m_grid->style();
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_grid),
            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, m_grid));
        box.rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, r);
        box.state = QStyle::State_Enabled
            | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // A box the user cannot toggle is drawn disabled.
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            box.state &= ~QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_grid);
    } else if (memo) {
        const QFontMetrics fm(painter->font());
        // Centres the text by the height of a capital X and then steps down to the baseline, since
        // this drawText() overload takes a baseline position.
        const int top = r.top() + (r.height() - fm.boundingRect(QLatin1Char('X')).height()) / 2;
        painter->drawText(QPoint(r.left() + 1, top + fm.ascent()), value);
    } else {
        const Qt::Alignment align = GridAlignmentToQt(c->Alignment()) | Qt::AlignVCenter;
        painter->drawText(r.adjusted(2, 0, -2, 0), int(align) | Qt::TextSingleLine, value);
    }
    // With grid lines off, rows are still parted by a light line near the bottom of each cell.
    if (!m_grid->showGrid()) {
        painter->setPen(QColor(192, 192, 192));
        painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    }
    painter->restore();
}

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // No frame and the grid's own font, so the text fits the cell as before. A string field's size
    // limits what can be typed; a size of 0 sets no limit here.
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(m_grid->Font().toQFont());
    if (TColumn* c = m_grid->gridModel().column(index.column()))
        if (const TField* f = c->Field(); f && IsStringType(f->DataType()) && f->Size > 0)
            edit->setMaxLength(f->Size);
    return edit;
}

// Toggles check box cells straight through the model, by a left click or the space bar, without
// opening an editor. Other columns keep the standard handling.
bool TDBGridDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    TColumn* c = m_grid->gridModel().column(index.column());
    if (!c || !c->CheckBox())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The button must be released inside the cell, so dragging away before letting go leaves
        // the value alone.
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    }
    // A double click is reported as handled but does not toggle; other events are left to the
    // view.
    if (!toggle)
        return event->type() == QEvent::MouseButtonDblClick;
    // Text that matches neither value counts as unchecked, so the first toggle writes the checked
    // value.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

// ---------------------------------------------------------------- TDBGridTitle

TDBGridTitle::TDBGridTitle(Qt::Orientation orientation, TDBGrid* grid)
    : QHeaderView(orientation, grid)
    , m_grid(grid)
{
    // A header created by hand is not clickable by default, and the grid's title clicks depend on
    // it.
    setSectionsClickable(true);
    setHighlightSections(false);
}

// The title is one line of its font plus 6 pixels, so a font 16 high gives 22. The indicator is a
// narrow strip of fixed width.
QSize TDBGridTitle::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (orientation() == Qt::Horizontal)
        s.setHeight(QFontMetrics(m_grid->TitleFont().toQFont()).height() + 6);
    else
        s.setWidth(kIndicatorWidth);
    return s;
}

void TDBGridTitle::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const TDBGridModel& model = m_grid->gridModel();
    const QPalette& pal = m_grid->palette();
    painter->save();
    if (orientation() == Qt::Horizontal) {
        TColumn* c = model.column(logicalIndex);
        painter->fillRect(
            rect, c ? colorOr(c->TitleColor(), pal.color(QPalette::Button)) : pal.color(QPalette::Button));
        if (c) {
            QFont titleFont = m_grid->TitleFont().toQFont();
            // The column can add an underline to the title font but not take away one the font
            // already has.
            if (c->TitleUnderline())
                titleFont.setUnderline(true);
            painter->setFont(titleFont);
            painter->setPen(colorOr(c->TitleFontColor(), pal.color(QPalette::ButtonText)));
            painter->setClipRect(rect, Qt::IntersectClip);
            const QRect textRect = rect.adjusted(2, 0, -2, 0);
            const QString caption
                = painter->fontMetrics().elidedText(c->TitleCaption(), Qt::ElideRight, textRect.width());
            painter->drawText(textRect, int(GridAlignmentToQt(c->TitleAlignment()) | Qt::AlignVCenter), caption);
        }
    } else {
        painter->fillRect(rect, colorOr(m_grid->FixedColor(), pal.color(QPalette::Button)));
        // Marks the dataset's record and not the view's current cell: a star while inserting, an
        // I-beam while editing and a triangle otherwise.
        if (logicalIndex == model.currentRow()) {
            painter->setPen(pal.color(QPalette::ButtonText));
            painter->setBrush(pal.color(QPalette::ButtonText));
            TCustomADODataSet* ds = m_grid->DataSet();
            const QPoint c = rect.center();
            if (ds && ds->State() == dsInsert) {
                painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
            } else if (ds && ds->State() == dsEdit) {
                painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
                painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
                painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
            } else {
                const QPoint tri[3] = { { c.x() - 2, c.y() - 4 }, { c.x() + 2, c.y() }, { c.x() - 2, c.y() + 4 } };
                painter->drawPolygon(tri, 3);
            }
        }
    }
    // The border lines are drawn without the caption's clipping; restore() brings back the
    // caller's.
    painter->setClipping(false);
    painter->setPen(pal.color(QPalette::Dark));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// ---------------------------------------------------------------- TDBGrid

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
    , m_options(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete
          | dgCancelOnExit)
    , m_selected(this)
{
    m_font.assignQFont(QApplication::font());
    m_titleFont = m_font;
    // The order matters: the headers and the model ask the grid for its columns and model while
    // painting and measuring, so these must exist first.
    m_columns = new TDBGridColumns(this, this);
    m_model = new TDBGridModel(this);
    m_title = new TDBGridTitle(Qt::Horizontal, this);
    m_indicator = new TDBGridTitle(Qt::Vertical, this);
    setHorizontalHeader(m_title);
    setVerticalHeader(m_indicator);
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    // Qt's own selection stays off. Selected rows are kept as bookmarks in m_selected, which
    // outlast a model reset, and the delegate highlights them.
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    m_indicator->setFixedWidth(kIndicatorWidth);

    m_link.onDataChange = [this](TField* field) { m_model->onDataChange(field); };
    m_link.onStateChange = [this] { m_model->onStateChange(); };
    connect(m_columns, &TDBGridColumns::columnsChanged, this, &TDBGrid::onColumnsChanged);
    // A reset loses the section widths and the current cell, so both are put back after each one.
    connect(m_model, &TDBGridModel::modelReset, this, [this] {
        applyWidths();
        syncCurrent();
    });
    connect(m_model, &TDBGridModel::currentRecordChanged, this, &TDBGrid::syncCurrent);
    connect(m_model, &TDBGridModel::stateChanged, this, [this] { m_indicator->viewport()->update(); });
    connect(m_title, &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_options & dgTitleClick)
            if (TColumn* c = m_model->column(section))
                Q_EMIT TitleClick(c);
    });
    connect(m_title, &QHeaderView::sectionDoubleClicked, this, [this](int) { Q_EMIT DblClick(); });
    connect(m_title, &QHeaderView::sectionMoved, this, &TDBGrid::onSectionMoved);
    connect(m_title, &QHeaderView::sectionResized, this, &TDBGrid::onSectionResized);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (TColumn* c = m_model->column(index.column()))
            Q_EMIT CellClick(c);
    });
    // Called last because both methods work on the headers, the model and the viewport.
    setOptions(m_options);
    applyAppearance();
}

TDBGrid::~TDBGrid()
{
    // The callbacks go first, so that detaching the source cannot run the model's handlers while
    // the grid is being destroyed.
    m_link.onDataChange = nullptr;
    m_link.onStateChange = nullptr;
    m_link.setDataSource(nullptr);
}

void TDBGrid::setDataSource(TDataSource* source)
{
    m_link.setDataSource(source);
    // The bookmarks belong to the records of the previous source.
    m_selected.Clear();
    onColumnsChanged(true);
}

void TDBGrid::onColumnsChanged(bool layout)
{
    // Nothing about the set of columns changed, so widths and a repaint are enough and the cached
    // rows stay.
    if (!layout) {
        applyWidths();
        viewport()->update();
        m_title->viewport()->update();
        return;
    }
    TCustomADODataSet* ds = DataSet();
    if (m_columns->State() == TDBGridColumns::csDefault && ds && ds->Active()
        && (m_model->m_lastDataSet != ds || m_model->m_lastState == dsInactive)) {
        // Columns made from the fields follow each open; the rebuild comes back here.
        m_model->m_lastDataSet = ds;
        // Remembered before the rebuild, so the open is dealt with once and later column changes
        // do not cause another.
        m_model->m_lastState = ds->State();
        // The rebuild's own signal is held back; the call below resets the model once for
        // everything.
        QSignalBlocker block(m_columns);
        m_columns->RebuildColumns();
    }
    m_model->dataSetChanged();
}

void TDBGrid::applyWidths()
{
    // Tells onSectionResized() that the program is resizing, or each derived width would be stored
    // as one assigned by the user.
    m_applyingWidths = true;
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_title->resizeSection(i, m_model->column(i)->Width());
    m_applyingWidths = false;
}

void TDBGrid::onSectionResized(int logical, int, int newSize)
{
    if (m_applyingWidths)
        return;
    // Dragging a border assigns the width, so the column stops following its field.
    if (TColumn* c = m_model->column(logical)) {
        m_applyingWidths = true;
        c->setWidth(newSize);
        m_applyingWidths = false;
    }
}

void TDBGrid::onSectionMoved(int, int, int)
{
    // The user's new order becomes the columns' order; hidden columns keep their places.
    QVector<TColumn*> order;
    // Sections in the order now seen on screen, turned back into columns through their logical
    // index.
    for (int v = 0; v < m_title->count(); ++v)
        order.append(m_model->column(m_title->logicalIndex(v)));
    // The positions of visible columns in the full list. With A, hidden B, C, D and D dragged to
    // the front, the order is D, A, C and the places are 0, 2, 3, so the result is D, B, A, C.
    QVector<int> places;
    for (int i = 0; i < m_columns->Count(); ++i)
        if ((*m_columns)[i]->Visible())
            places.append(i);
    {
        // The header is put back into its logical order, because the model will list the columns
        // in the new order itself. Its signals are blocked, since each of these moves would call
        // this method again.
        QSignalBlocker block(m_title);
        for (int v = 0; v < m_title->count(); ++v)
            m_title->moveSection(m_title->visualIndex(v), v);
    }
    // Grouped, so that the model is reset once and not in a half-sorted order after each move.
    m_columns->BeginUpdate();
    for (int k = 0; k < order.size() && k < places.size(); ++k)
        m_columns->Move(m_columns->IndexOf(order[k]), places[k]);
    m_columns->EndUpdate();
}

void TDBGrid::setTitleFont(const TGridFont& font)
{
    m_titleFont = font;
    applyAppearance();
}

void TDBGrid::setFont(const TGridFont& font)
{
    m_font = font;
    applyAppearance();
}

void TDBGrid::setColor(TColor color)
{
    m_color = color;
    applyAppearance();
}

void TDBGrid::setFixedColor(TColor color)
{
    m_fixedColor = color;
    applyAppearance();
}

void TDBGrid::applyAppearance()
{
    QPalette pal = palette();
    const QColor base = WinColorToQColor(m_color);
    if (base.isValid())
        pal.setColor(QPalette::Base, base);
    QTableView::setPalette(pal);
    const QFontMetrics fm(m_font.toQFont());
    m_indicator->setMinimumSectionSize(1);
    // A set row height wins; otherwise rows are the font's height plus 3, so 16 gives 19.
    m_indicator->setDefaultSectionSize(m_defaultRowHeight > 0 ? m_defaultRowHeight : fm.height() + 3);
    m_title->setFixedHeight(m_title->sizeHint().height());
    // The cached colours came from a hook that is told whether a column's colour differs from the
    // grid's, so a new grid colour means asking it again.
    m_model->invalidate();
    viewport()->update();
    m_title->viewport()->update();
    m_indicator->viewport()->update();
    Q_EMIT appearanceChanged();
}

void TDBGrid::setOptions(TDBGridOptions options)
{
    m_options = options;
    m_title->setVisible(options & dgTitles);
    m_indicator->setVisible(options & dgIndicator);
    // Qt has one switch for both directions, so either option turns on both kinds of line.
    setShowGrid(options & (dgColLines | dgRowLines));
    // A double click does not open the editor; it is reported through DblClick instead.
    setEditTriggers((options & dgEditing)
            ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
            : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior((options & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_title->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    // The resize option also lets the user reorder columns by dragging titles.
    m_title->setSectionsMovable(options & dgColumnResize);
    setTabKeyNavigation(options & dgTabs);
    if (!(options & dgMultiSelect))
        m_selected.Clear();
    viewport()->update();
}

void TDBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    viewport()->update();
}

// With no current cell this is the first visible column, or null if there is none.
TColumn* TDBGrid::SelectedColumn() const
{
    return m_model->column(currentIndex().isValid() ? currentIndex().column() : 0);
}

TField* TDBGrid::SelectedField() const
{
    TColumn* c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

int TDBGrid::SelectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

// Counts visible columns and stays on the dataset's current record. An index out of range, or a
// grid without rows, changes nothing.
void TDBGrid::setSelectedIndex(int columnIndex)
{
    const int row = qMax(0, m_model->currentRow());
    if (row < m_model->rowCount() && columnIndex >= 0 && columnIndex < m_model->columnCount())
        setCurrentIndex(m_model->index(row, columnIndex));
}

void TDBGrid::setOnDrawColumnCell(TDBGridDrawColumnCellEvent hook)
{
    // Compared before the new hook is stored. Only going from no hook to a hook or back matters;
    // exchanging one hook for another keeps the cached values.
    const bool readValues = bool(hook) != bool(m_drawColumnCell);
    m_drawColumnCell = std::move(hook);
    // The rows read before carry no field values.
    if (readValues)
        m_model->invalidate();
    viewport()->update();
}

void TDBGrid::setDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    viewport()->update();
}

void TDBGrid::setDefaultRowHeight(int height)
{
    // Zero, which also stands for negative input, means the height follows the font.
    m_defaultRowHeight = qMax(0, height);
    applyAppearance();
}

void TDBGrid::setRowColorHook(TDBGridRowColorHook hook)
{
    m_rowColorHook = std::move(hook);
    // The colours of the old hook are stored with the cached rows, so these must be read again.
    m_model->invalidate();
    viewport()->update();
}

bool TDBGrid::ColumnColorDefined(const TColumn* column) const
{
    if (!column || column->Color() == clDefault)
        return false;
    // Compared after resolving, so two different colour constants that come out as the same colour
    // count as not defined.
    return ResolveWinColor(column->Color()) != ResolveWinColor(m_color);
}

void TDBGrid::showError(const QString& message) const
{
    ShowDataError(const_cast<TDBGrid*>(this), message);
}

// Brings the view's current cell to the dataset's record and scrolls it into view. Without a row
// to go to it just repaints.
void TDBGrid::syncCurrent()
{
    if (m_syncing)
        return;
    const int row = m_model->currentRow();
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        viewport()->update();
        m_indicator->viewport()->update();
        return;
    }
    // Keeps the user's column where possible: column 5 becomes column 2 when three columns are
    // left.
    const int col = currentIndex().isValid() ? qMin(currentIndex().column(), m_model->columnCount() - 1) : 0;
    const QModelIndex target = m_model->index(row, col);
    if (currentIndex() != target) {
        // Makes currentChanged() return early, as this move comes from the dataset and must not be
        // sent back to it.
        m_syncing = true;
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    scrollTo(target);
    viewport()->update();
    m_indicator->viewport()->update();
}

// Carries a move made by the user over to the dataset. A step within the same row only reports
// ColEnter.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    m_indicator->viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    if (current.column() != previous.column())
        Q_EMIT ColEnter();
    if (previous.isValid() && current.row() == previous.row())
        return;
    TCustomADODataSet* ds = DataSet();
    if (!ds || !ds->Active() || current.row() == m_model->currentRow())
        return;
    const int recNo = m_model->recNoOfRow(current.row());
    try {
        // Leaving an inserted record posts it, which renumbers the rows after it.
        if (ds->State() == dsInsert)
            ds->CheckBrowseMode();
        else if (recNo > 0)
            ds->setRecNo(recNo);
    } catch (const std::exception& e) {
        // A refused post or move is shown, and the dataset may still stand on its old record.
        showError(ExceptionText(e));
    }
    // Back onto the dataset's record when the move did not happen.
    QTimer::singleShot(0, this, &TDBGrid::syncCurrent);
}

void TDBGrid::selectRange(int fromRow, int toRow)
{
    // No anchor yet means just the clicked row is taken.
    if (fromRow < 0)
        fromRow = toRow;
    if (fromRow > toRow)
        std::swap(fromRow, toRow);
    // Adds to what is selected already: anchor 7 and a click on row 4 add rows 4 to 7.
    for (int r = fromRow; r <= toRow; ++r)
        m_selected.select(m_model->bookmarkOfRow(r), true);
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    // Found before the base class handles the press, because that moves the current cell and the
    // dataset with it, and the view may scroll.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (!(m_options & dgMultiSelect) || !index.isValid() || event->button() != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier) {
        // Ctrl flips the one row and makes it the anchor; Shift extends from the anchor and leaves
        // it in place; a plain click clears the selection and only sets the anchor.
        m_selected.select(
            m_model->bookmarkOfRow(index.row()), !m_selected.Contains(m_model->bookmarkOfRow(index.row())));
        m_anchorRow = index.row();
    } else if (mods & Qt::ShiftModifier) {
        selectRange(m_anchorRow, index.row());
    } else {
        m_selected.Clear();
        m_anchorRow = index.row();
    }
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        Q_EMIT DblClick();
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    TCustomADODataSet* ds = DataSet();
    // Escape in an open cell editor is left to that editor. Outside it, the key drops all changes
    // to the record under edit or insert.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && ds
        && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        ds->Cancel();
        event->accept();
        return;
    }
    // Taken before the base class handles the key and moves the dataset to another record.
    const int before = m_model->currentRow();
    QTableView::keyPressEvent(event);
    if ((m_options & dgMultiSelect) && (event->modifiers() & Qt::ShiftModifier)
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Both the row left and the row reached are added, so Shift+Down from row 3 selects 3 and
        // 4, and repeated presses leave no gaps.
        m_selected.select(m_model->bookmarkOfRow(before), true);
        m_selected.select(m_model->bookmarkOfRow(m_model->currentRow()), true);
    }
}
