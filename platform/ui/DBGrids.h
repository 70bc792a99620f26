#pragma once

#include "platform/data/DataSet.h"
#include "platform/ui/DataLink.h"
#include "platform/ui/WinColors.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

#include <functional>

class TDBGrid;
class TDBGridColumns;

// Alignments as the column layouts store them: 0 left, 1 right, 2 centred.
inline constexpr int AlignLeftJustify = 0;
inline constexpr int AlignRightJustify = 1;
inline constexpr int AlignCenter = 2;
Qt::Alignment GridAlignmentToQt(int alignment);

// A font as the layouts store it: face, size in points, character set, the
// four styles, and a colour.
struct TGridFont {
    QString Name;
    int Size = 9;
    int Charset = 1; // the window system's default character set
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clWindowText;

    QFont toQFont() const;
    // Keeps the character set and the colour, which a QFont does not carry.
    void assignQFont(const QFont& font);
    bool operator==(const TGridFont& o) const = default;
};

// One column of a data grid: the field it shows and how. A value that was
// never set follows its default (the field, the grid), so a column built
// from a field changes with the grid's colours and fonts.
class TColumn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TColumn")
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString TitleCaption READ TitleCaption WRITE setTitleCaption)
public:
    enum AssignedValue : unsigned {
        cvColor = 1u << 0,
        cvWidth = 1u << 1,
        cvFontColor = 1u << 2,
        cvAlignment = 1u << 3,
        cvReadOnly = 1u << 4,
        cvTitleColor = 1u << 5,
        cvTitleCaption = 1u << 6,
        cvTitleAlignment = 1u << 7,
        cvTitleFontColor = 1u << 8,
    };

    explicit TColumn(TDBGridColumns* collection);
    ~TColumn() override;

    TDBGridColumns* Collection() const { return m_collection; }
    TDBGrid* Grid() const;
    // The field of the grid's dataset, looked up by name each time.
    TField* Field() const;

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    int Index() const;
    void setIndex(int index);

    int Width() const;
    void setWidth(int width);
    int Alignment() const;
    void setAlignment(int alignment);
    TColor Color() const;
    void setColor(TColor color);
    TColor FontColor() const;
    void setFontColor(TColor color);
    bool ReadOnly() const { return (m_assigned & cvReadOnly) && m_readOnly; }
    void setReadOnly(bool readOnly);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    QString TitleCaption() const;
    void setTitleCaption(const QString& caption);
    int TitleAlignment() const;
    void setTitleAlignment(int alignment);
    TColor TitleColor() const;
    void setTitleColor(TColor color);
    TColor TitleFontColor() const;
    void setTitleFontColor(TColor color);
    // The title underlined over the grid's title font (the column the list
    // is ordered by).
    bool TitleUnderline() const { return m_titleUnderline; }
    void setTitleUnderline(bool underline);

    // No drop-down button for look-up fields in the cell editor.
    bool NoButton = false;

    // The cell shows a check box instead of the text: ticked when the field's
    // text equals checkedValue. Where the cell may be edited, a click or the
    // space bar writes the other value; there is no text editor.
    void setCheckBox(const QString& checkedValue, const QString& uncheckedValue);
    void clearCheckBox();
    bool CheckBox() const { return m_checkBox; }
    QString CheckedValue() const { return m_checkedValue; }
    QString UncheckedValue() const { return m_uncheckedValue; }

    unsigned AssignedValues() const { return m_assigned; }
    void RestoreDefaults();
    // Copies every setting (the assigned ones as assigned) and the field name.
    virtual void Assign(const TColumn& source);

private:
    friend class TDBGridColumns;
    void changed(bool layout);

    TDBGridColumns* m_collection;
    QString m_fieldName;
    unsigned m_assigned = 0;
    int m_width = 64;
    int m_alignment = AlignLeftJustify;
    TColor m_color = clWindow;
    TColor m_fontColor = clWindowText;
    bool m_readOnly = false;
    bool m_visible = true;
    QString m_titleCaption;
    int m_titleAlignment = AlignLeftJustify;
    TColor m_titleColor = clBtnFace;
    TColor m_titleFontColor = clWindowText;
    bool m_checkBox = false;
    QString m_checkedValue;
    QString m_uncheckedValue;
    bool m_titleUnderline = false;
};

// The ordered columns of a grid (or a copy of them kept elsewhere, which
// still takes its defaults from the grid).
class TDBGridColumns : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBGridColumns")
public:
    // Default: the columns follow the dataset's fields and are made again at
    // each open; customised: they are kept as they are.
    enum TColumnsState { csDefault, csCustomized };
    using ColumnFactory = std::function<TColumn*(TDBGridColumns*)>;

    TDBGridColumns(TDBGrid* grid, QObject* owner);
    ~TDBGridColumns() override;

    TDBGrid* Grid() const { return m_grid; }
    int Count() const { return int(m_items.size()); }
    TColumn* operator[](int i) const { return m_items.at(i); }
    TColumn* Items(int i) const { return m_items.at(i); }
    int IndexOf(const TColumn* column) const { return int(m_items.indexOf(const_cast<TColumn*>(column))); }
    // The first column of that field, compared without regard to case.
    TColumn* FindColumn(const QString& fieldName) const;

    // The factory makes the columns of this collection (derived column classes).
    void setColumnFactory(ColumnFactory factory) { m_factory = std::move(factory); }
    TColumn* Add();
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    // Replaces the columns by copies of the source's.
    void Assign(const TDBGridColumns& source);

    TColumnsState State() const { return m_state; }
    void setState(TColumnsState state);
    // Columns from the visible fields of the grid's dataset.
    void RebuildColumns();

    // Changes between the two calls reach the grid once.
    void BeginUpdate();
    void EndUpdate();

Q_SIGNALS:
    void columnsChanged(bool layout);

private:
    friend class TColumn;
    void notify(bool layout);

    TDBGrid* m_grid;
    QVector<TColumn*> m_items;
    ColumnFactory m_factory;
    TColumnsState m_state = csDefault;
    int m_updating = 0;
    bool m_pending = false;
    bool m_pendingLayout = false;
};

// The rows a grid has selected, by bookmark.
class TBookmarkList {
public:
    explicit TBookmarkList(TDBGrid* grid)
        : m_grid(grid)
    {
    }
    int Count() const { return int(m_items.size()); }
    const TBookmark& Items(int i) const { return m_items.at(i); }
    const TBookmark& operator[](int i) const { return m_items.at(i); }
    bool Contains(const TBookmark& bookmark) const { return indexOf(bookmark) >= 0; }
    bool CurrentRowSelected() const;
    void setCurrentRowSelected(bool selected);
    void select(const TBookmark& bookmark, bool selected);
    void Clear();
    // Drops bookmarks whose record is gone.
    void Refresh();
    static bool Same(const TBookmark& a, const TBookmark& b);

private:
    int indexOf(const TBookmark& bookmark) const;
    TDBGrid* m_grid;
    QVector<TBookmark> m_items;
};

// What the row-colour hook is asked for one cell; the grid's dataset stands
// on the cell's record while the hook runs.
struct TDBGridCellColorRequest {
    TDBGrid* grid = nullptr;
    TColumn* column = nullptr;
    int recNo = 0;
    bool odd = false; // the first record is odd
    bool columnColorDefined = false; // the column has a colour of its own
};
// Sets background and text (-1 leaves a colour as the column has it).
using TDBGridRowColorHook = std::function<void(const TDBGridCellColorRequest&, TColor& background, TColor& text)>;

// The state of a cell as the cell-drawing hook is told it.
enum TGridDrawStateFlag : unsigned {
    gdSelected = 1u << 0, // the cell (or its row) is shown selected
    gdFocused = 1u << 1, // the current cell of a focused grid
    gdFixed = 1u << 2,
};
using TGridDrawState = unsigned;

// What the cell-drawing hook is given for one data cell. The painter is
// clipped to the cell and restored after the hook; the dataset is not moved,
// so the hook reads the cell's record through FieldValue.
struct TDBGridDrawCellRequest {
    TDBGrid* grid = nullptr;
    QPainter* painter = nullptr;
    QRect Rect;
    int DataCol = 0; // the index among the visible columns
    TColumn* Column = nullptr;
    TGridDrawState State = 0;
    int recNo = 0;
    QString text; // the cell's text as the default drawing shows it
    QColor background, textColor; // the colours the default drawing uses
    // A field of the cell's record (null for a field the dataset lacks).
    QVariant FieldValue(const QString& fieldName) const;
    const QHash<QString, QVariant>* values = nullptr;
};
// Called for each data cell after the default drawing (before none, when
// DefaultDrawing is off).
using TDBGridDrawColumnCellEvent = std::function<void(const TDBGridDrawCellRequest&)>;

// The records of the grid's dataset as a table: one row per record (and one
// for a record being inserted), one column per visible grid column. Records
// are read only when the view asks for them, a block at a time.
class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RowBackgroundRole = Qt::UserRole + 1, // TColor from the row-colour hook, -1 none
        RowTextColorRole,
        MemoRole, // the column shows a memo
        RowSelectedRole, // the record is among the grid's selected rows
        ColumnColorDefinedRole,
    };

    explicit TDBGridModel(TDBGrid* grid);
    ~TDBGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    TColumn* column(int section) const;
    int sectionOf(const TColumn* column) const;
    // Record number of a row (0 for the record being inserted), and back.
    int recNoOfRow(int row) const;
    int rowOfRecNo(int recNo) const;
    int currentRow() const;
    bool isInsertRow(int row) const;
    TBookmark bookmarkOfRow(int row) const;
    // The field values of a row's record by lower-case field name, read
    // with the row while the grid has a cell-drawing hook; the current
    // record is read as it stands. Null when the row has none.
    const QHash<QString, QVariant>* rowValues(int row) const;

    // The data source's dataset or its rows changed.
    void dataSetChanged(bool keepCache = false);
    void columnsChanged();
    void invalidate();

Q_SIGNALS:
    void currentRecordChanged();
    void stateChanged();

private:
    struct CellCache {
        QString text;
        TColor background = -1;
        TColor textColor = -1;
    };
    struct RowCache {
        QVector<CellCache> cells;
        TBookmark bookmark;
        QHash<QString, QVariant> values;
    };
    const RowCache* rowCache(int row) const;
    // The field's text of the cell: the edited value on the current row.
    QString cellValue(const QModelIndex& index, TColumn* column) const;
    bool cellEditable(const QModelIndex& index) const;
    bool writeCell(const QModelIndex& index, const QString& text);
    RowCache readRow(TCustomADODataSet& ds, int recNo) const;
    void onDataChange(TField* field);
    void onStateChange();
    void hookDataSet(TCustomADODataSet* ds);
    // Reads the shown records while the dataset still browses: during an
    // edit no other record can be reached.
    void prefetch();

    friend class TDBGrid;
    TDBGrid* m_grid;
    QVector<TColumn*> m_columns; // visible ones
    mutable QHash<int, RowCache> m_cache;
    mutable RowCache m_current;
    mutable bool m_currentValid = false;
    mutable QHash<QString, QVariant> m_liveValues;
    int m_rows = 0;
    int m_lastRecNo = 0;
    TDataSetState m_lastState = dsInactive;
    TCustomADODataSet* m_lastDataSet = nullptr;
    TCustomADODataSet* m_hooked = nullptr;
    TEventHook<TCustomADODataSet&> m_beforeEdit;
    TEventHook<TCustomADODataSet&> m_beforeInsert;
};

// Paints the cells: the column's colours, the row-colour hook's, memo text,
// the selection, and lines that the grid itself does not draw.
class TDBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDBGridDelegate(TDBGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Check-box cells toggle on a click anywhere in the cell or on the space bar.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    void paintDefault(QPainter* painter, const QRect& r, const QModelIndex& index, TColumn* c,
        const QColor& background, const QColor& text, bool memo) const;
    TDBGrid* m_grid;
};

class TDBGridTitle : public QHeaderView {
    Q_OBJECT
public:
    TDBGridTitle(Qt::Orientation orientation, TDBGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TDBGrid* m_grid;
};

enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
    dgTitleClick = 1u << 13,
};
using TDBGridOptions = unsigned;

// The data grid over a data source.
class TDBGrid : public QTableView {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBGrid")
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(TDataSource* source);
    TCustomADODataSet* DataSet() const { return m_link.DataSet(); }

    TDBGridColumns& Columns() { return *m_columns; }
    const TDBGridColumns& Columns() const { return *m_columns; }
    TDBGridModel& gridModel() const { return *m_model; }

    const TGridFont& TitleFont() const { return m_titleFont; }
    void setTitleFont(const TGridFont& font);
    const TGridFont& Font() const { return m_font; }
    void setFont(const TGridFont& font);
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    TColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(TColor color);

    TDBGridOptions Options() const { return m_options; }
    void setOptions(TDBGridOptions options);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    TBookmarkList& SelectedRows() { return m_selected; }
    // The column of the current cell.
    TColumn* SelectedColumn() const;
    TField* SelectedField() const;
    int SelectedIndex() const;
    void setSelectedIndex(int columnIndex);

    void setRowColorHook(TDBGridRowColorHook hook);
    const TDBGridRowColorHook& rowColorHook() const { return m_rowColorHook; }
    // The column's colour differs from the grid's and is not the default value.
    bool ColumnColorDefined(const TColumn* column) const;

    // The cell-drawing hook (OnDrawColumnCell) and whether the grid draws a
    // cell itself before it (DefaultDrawing, on by default).
    void setOnDrawColumnCell(TDBGridDrawColumnCellEvent hook);
    const TDBGridDrawColumnCellEvent& OnDrawColumnCell() const { return m_drawColumnCell; }
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on);

    // The height of the data rows; 0 (the default) follows the font.
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int height);

    // Shows a failed edit or post to the user through the dialog service.
    void showError(const QString& message) const;

Q_SIGNALS:
    void TitleClick(TColumn* column);
    void CellClick(TColumn* column);
    void DblClick();
    void ColEnter();
    void appearanceChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TDBGridModel;
    friend class TColumn;
    friend class TDBGridColumns;
    void applyAppearance();
    void syncCurrent();
    void onColumnsChanged(bool layout);
    void applyWidths();
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onSectionResized(int logical, int oldSize, int newSize);
    void selectRange(int fromRow, int toRow);

    TDataLink m_link;
    TDBGridColumns* m_columns;
    TDBGridModel* m_model;
    TDBGridTitle* m_title;
    TDBGridTitle* m_indicator;
    TGridFont m_titleFont;
    TGridFont m_font;
    TColor m_color = clWindow;
    TColor m_fixedColor = clBtnFace;
    TDBGridOptions m_options;
    bool m_readOnly = false;
    TBookmarkList m_selected;
    TDBGridRowColorHook m_rowColorHook;
    TDBGridDrawColumnCellEvent m_drawColumnCell;
    bool m_defaultDrawing = true;
    int m_defaultRowHeight = 0;
    bool m_syncing = false;
    bool m_applyingWidths = false;
    int m_anchorRow = -1;
};
