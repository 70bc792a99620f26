/*
 * Edits named variants of a list of typed items in a grid and returns the chosen rows as joined
 * strings. ZobrazVyberPolozek loads the container from the database, runs the form over it and
 * stores it again; the base class switches variants and calls LoadSettingFromCcf and
 * StoreSettingToCcf to move rows between container and grid. The grid is the working copy: hidden
 * columns hold the type and unit index, from which colour and unit text are derived. A combo box
 * laid over the unit cell edits the unit, with m_openList and m_openRow telling which list is open
 * for which row.
 */
#include "F_VyberPolozek_CS_MP.h"

#include "database/DBPublicVariables.h"
#include "foundation/Exceptions.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Loading and storing use this same name, so changing it would cut users off from variants already
// stored.
const QString kVariableName = QStringLiteral("Select_MzdCas_Slozky");
const QString kDefaultVariant = QStringLiteral("Základní nastavení");

constexpr TColor kPayrollItemColor = 13434828; // light green
// TColor keeps blue in the high byte and red in the low one: 13434879 is 0xCCFFFF, so red 255,
// green 255, blue 204, a light yellow. Read as RGB it would be cyan, hence WinColorToQColor.
constexpr TColor kTimeComponentColor = 13434879; // light yellow
constexpr TColor kDeductionColor = 16777164; // light cyan
constexpr TColor kHeadingColor = 15658734; // light grey

// Indexed by grid column from colTyp to colSlozky, so the order here must follow the column order.
// These are also the element names in stored variants.
const char* const kElements[] = { "TypPolozky", "Jednotka", "Nazev", "Slozky" };

// An unknown or empty type gives an invalid colour, which paintRow turns into no background.
QColor rowColor(const QString& type)
{
    if (type == QLatin1String("MP"))
        return WinColorToQColor(kPayrollItemColor);
    if (type == QLatin1String("CS"))
        return WinColorToQColor(kTimeComponentColor);
    if (type == QLatin1String("SR"))
        return WinColorToQColor(kDeductionColor);
    return QColor();
}

// Paints the row's colour and black text; the selected cell gets a blue frame.
// It also keeps the editor open at the moment, so that the grid's text can
// be taken before a variant is stored.
class TPolozkyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // QPointer becomes null when the view deletes the editor, so commitEditor does not meet a
    // dangling pointer.
    QPointer<QWidget> editor;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // Qt declares createEditor const, so remembering the editor needs the cast.
        const_cast<TPolozkyDelegate*>(this)->editor = w;
        return w;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A cell without a brush falls back to the palette's base colour. The base paint is not
        // called, so the style's selection highlight does not cover the row colour.
        const QVariant background = index.data(Qt::BackgroundRole);
        const QColor fill = background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush
            ? background.value<QBrush>().color()
            : option.palette.color(QPalette::Base);
        painter->fillRect(option.rect, fill);
        painter->setPen(Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
            index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_Selected) {
            painter->setPen(QPen(Qt::blue, 1));
            // A one pixel pen draws the right and bottom edges just outside the given rectangle;
            // shrinking it by one keeps the frame inside the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

class TPolozkyGrid : public QTableWidget {
public:
    TPolozkyGrid(QWidget* parent)
        : QTableWidget(parent)
        , delegate(new TPolozkyDelegate(this))
    {
        // The view does not take ownership of a delegate; the parent given at its creation deletes
        // it.
        setItemDelegate(delegate);
    }
    void commitEditor()
    {
        // state, commitData and closeEditor are protected in the Qt view, which is why the grid
        // needs its own class. The text must be committed before the editor is closed, and NoHint
        // keeps the view from opening another editor.
        if (state() == EditingState && delegate->editor) {
            QWidget* e = delegate->editor;
            commitData(e);
            closeEditor(e, QAbstractItemDelegate::NoHint);
        }
    }
    TPolozkyDelegate* delegate;
};

QComboBox* unitList(QWidget* parent, const char* name, const QStringList& units)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->addItems(units);
    list->hide();
    return list;
}

} // namespace

TForm_VyberPolozek_CS_MP::TForm_VyberPolozek_CS_MP(
    QWidget* AOwner, TGConfigurationContainer* _mainCcf, const QString& _defaultContainerName)
    : TForm_Settings_Abstract(AOwner)
{
    setWindowTitle(QStringLiteral("Výběr časových a mzdových položek"));
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settingBar());

    auto* middle = new QHBoxLayout;
    layout->addLayout(middle, 1);
    auto* grid = new TPolozkyGrid(this);
    SG_Polozky = grid;
    SG_Polozky->setObjectName(QStringLiteral("SG_Polozky"));
    SG_Polozky->setColumnCount(5);
    SG_Polozky->setHorizontalHeaderLabels(
        { QString(), QString(), QStringLiteral("Název"), QStringLiteral("Složky"), QStringLiteral("Jednotka") });
    SG_Polozky->verticalHeader()->hide();
    SG_Polozky->verticalHeader()->setDefaultSectionSize(21);
    SG_Polozky->horizontalHeader()->setFixedHeight(21);
    SG_Polozky->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: black; font-weight: bold; }")
            .arg(WinColorToQColor(kHeadingColor).name()));
    SG_Polozky->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Polozky->setSelectionBehavior(QAbstractItemView::SelectItems);
    SG_Polozky->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The type and the unit index are the row's data, never shown.
    SG_Polozky->setColumnHidden(colTyp, true);
    SG_Polozky->setColumnHidden(colJednotka, true);
    SG_Polozky->setColumnWidth(colNazev, 150);
    SG_Polozky->setColumnWidth(colSlozky, 150);
    middle->addWidget(SG_Polozky, 1);

    // The lists are children of the viewport, so cell rectangles from visualItemRect can be used
    // as their geometry unchanged. A variant stores the position in the list and not the text: for
    // CS, "2" means "Hodiny". Reordering or inserting entries would change the meaning of stored
    // variants.
    CB_MP_Jednotka = unitList(
        SG_Polozky->viewport(), "CB_MP_Jednotka", { QStringLiteral("Částka"), QStringLiteral("Počet jednotek") });
    CB_CS_Jednotka = unitList(SG_Polozky->viewport(), "CB_CS_Jednotka",
        { QStringLiteral("Kalendářní dny"), QStringLiteral("Dny"), QStringLiteral("Hodiny") });
    CB_SR_Jednotka = unitList(SG_Polozky->viewport(), "CB_SR_Jednotka", { QStringLiteral("Částka") });
    // The unit column gets the width of the widest list, so whichever list opens fits the cell.
    int unitWidth = 0;
    for (QComboBox* list : { CB_MP_Jednotka, CB_CS_Jednotka, CB_SR_Jednotka }) {
        unitWidth = std::max(unitWidth, list->sizeHint().width());
        list->installEventFilter(this);
        // activated comes from the user's choice and not from setCurrentIndex, so preparing a list
        // in cellSelected writes nothing. The index goes to the hidden column and the text to the
        // visible one, and the two must change together.
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            if (list == m_openList && m_openRow >= 0 && index >= 0) {
                setCell(m_openRow, colJednotka, QString::number(index));
                setCell(m_openRow, colJednotkaText, list->itemText(index));
            }
        });
    }
    SG_Polozky->setColumnWidth(colJednotkaText, unitWidth);

    auto* side = new QVBoxLayout;
    middle->addLayout(side);
    // Each entry points at the member that receives the new action. The loop has to run before the
    // connects below, which use those members.
    const struct {
        QAction** action;
        const char* name;
        QString caption;
        QString hint;
    } specs[] = {
        { &A_Add_MP, "A_Add_MP", QStringLiteral("Mzdová položka"), QStringLiteral("Přidat novou mzdovou položku") },
        { &A_Add_CS, "A_Add_CS", QStringLiteral("Časová složka"), QStringLiteral("Přidat časovou složku") },
        { &A_Add_SR, "A_Add_SR", QStringLiteral("Typ srážky"), QString() },
        { &A_Delete, "A_Delete", QStringLiteral("Smazat položku"), QStringLiteral("Smazat aktuálně vybranou položku") },
        { &A_MoveUp, "A_MoveUp", QStringLiteral("Posunout položku nahoru"), QString() },
        { &A_MoveDown, "A_MoveDown", QStringLiteral("Posunout položku dolů"), QString() },
    };
    for (const auto& s : specs) {
        auto* a = new QAction(s.caption, this);
        a->setObjectName(QLatin1String(s.name));
        a->setToolTip(s.hint.isEmpty() ? s.caption : s.hint);
        a->setStatusTip(s.hint);
        addAction(a);
        auto* button = new QToolButton(this);
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        side->addWidget(button);
        *s.action = a;
    }
    connect(A_Add_MP, &QAction::triggered, this, [this] { addItem(QStringLiteral("MP")); });
    connect(A_Add_CS, &QAction::triggered, this, [this] { addItem(QStringLiteral("CS")); });
    connect(A_Add_SR, &QAction::triggered, this, [this] { addItem(QStringLiteral("SR")); });
    connect(A_Delete, &QAction::triggered, this, [this] { deleteItem(); });
    connect(A_MoveUp, &QAction::triggered, this, [this] { moveItem(-1); });
    connect(A_MoveDown, &QAction::triggered, this, [this] { moveItem(1); });

    // the legend of the row colours
    side->addSpacing(12);
    const struct {
        TColor color;
        QString text;
    } legend[] = { { kPayrollItemColor, QStringLiteral("Mzdová položka") },
        { kTimeComponentColor, QStringLiteral("Časová složka") }, { kDeductionColor, QStringLiteral("Typ srážky") } };
    for (const auto& l : legend) {
        auto* line = new QHBoxLayout;
        auto* shape = new QLabel(this);
        shape->setFixedSize(16, 16);
        shape->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid black;").arg(WinColorToQColor(l.color).name()));
        line->addWidget(shape);
        line->addWidget(new QLabel(l.text, this), 1);
        side->addLayout(line);
    }
    side->addStretch(1);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    auto* note = new QLabel(QStringLiteral("Složky musí být odděleny středníkem, případně znaky + nebo -."), this);
    note->setObjectName(QStringLiteral("L_Poznamka"));
    bottom->addWidget(note, 1);
    A_Vybrat = new QAction(QStringLiteral("Vybrat"), this);
    A_Vybrat->setObjectName(QStringLiteral("A_Vybrat"));
    A_Vybrat->setToolTip(QStringLiteral("Vybrat nastavení a uzavřít formulář"));
    A_Vybrat->setStatusTip(A_Vybrat->toolTip());
    addAction(A_Vybrat);
    auto* choose = new QPushButton(A_Vybrat->text(), this);
    choose->setObjectName(QStringLiteral("B_Vybrat"));
    choose->setToolTip(A_Vybrat->toolTip());
    connect(choose, &QPushButton::clicked, A_Vybrat, &QAction::trigger);
    bottom->addWidget(choose);
    // Storing comes before closing: it commits an open cell editor, so both the container and the
    // grid read by Show_Select_MzdCas_Slozky hold the last typed text.
    connect(A_Vybrat, &QAction::triggered, this, [this] {
        StoreCurrentSetting();
        done(mrOk);
    });

    connect(SG_Polozky, &QTableWidget::currentCellChanged, this,
        [this](int row, int column, int, int) { cellSelected(row, column); });

    resetGrid();
    // Must come last: it shows the current variant through LoadSettingFromCcf, which needs the
    // grid and the unit lists. Called from this constructor's body, the base's virtual calls
    // already reach the overrides of this class, which they would not from the base constructor.
    CreateCustom(_mainCcf, _defaultContainerName);
}

TForm_VyberPolozek_CS_MP::~TForm_VyberPolozek_CS_MP() = default;

// Escape and the window's close button end in reject, so they give the same mrCancel result that
// Show_Select_MzdCas_Slozky treats as a refusal.
void TForm_VyberPolozek_CS_MP::reject()
{
    done(mrCancel);
}

QString TForm_VyberPolozek_CS_MP::cell(int row, int column) const
{
    const QTableWidgetItem* item = SG_Polozky->item(row, column);
    return item ? item->text() : QString();
}

void TForm_VyberPolozek_CS_MP::setCell(int row, int column, const QString& text)
{
    QTableWidgetItem* item = SG_Polozky->item(row, column);
    // Cells start without items; the grid takes ownership of the one created here.
    if (!item) {
        item = new QTableWidgetItem;
        SG_Polozky->setItem(row, column, item);
    }
    item->setText(text);
}

// An empty grid is kept as one placeholder row without a type, not as zero rows. Code that adds,
// stores or paints rows has to ask here first, or the placeholder would be taken for an item.
bool TForm_VyberPolozek_CS_MP::gridIsEmpty() const
{
    return SG_Polozky->rowCount() == 1 && cell(0, colTyp).isEmpty();
}

QComboBox* TForm_VyberPolozek_CS_MP::unitListOf(const QString& type) const
{
    if (type == QLatin1String("MP"))
        return CB_MP_Jednotka;
    if (type == QLatin1String("CS"))
        return CB_CS_Jednotka;
    if (type == QLatin1String("SR"))
        return CB_SR_Jednotka;
    return nullptr;
}

// Flags depend on gridIsEmpty as well as on the column, so when the grid gains its first item or
// is loaded, all rows need repainting. The unit text is selectable but not editable, because the
// combo box changes it; hidden columns and the placeholder get no flags.
void TForm_VyberPolozek_CS_MP::paintRow(int row)
{
    const bool empty = gridIsEmpty();
    const QColor color = rowColor(cell(row, colTyp));
    for (int c = 0; c < SG_Polozky->columnCount(); ++c) {
        if (!SG_Polozky->item(row, c))
            setCell(row, c, QString());
        QTableWidgetItem* item = SG_Polozky->item(row, c);
        item->setBackground(color.isValid() ? QBrush(color) : QBrush());
        Qt::ItemFlags flags = Qt::NoItemFlags;
        if (!empty && (c == colNazev || c == colSlozky))
            flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
        else if (!empty && c == colJednotkaText)
            flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        item->setFlags(flags);
    }
}

void TForm_VyberPolozek_CS_MP::resetGrid()
{
    // Removing rows can change the current cell and so call cellSelected; the list is closed first
    // so that m_openRow does not point at a row that is gone.
    hideUnitList();
    SG_Polozky->setRowCount(0);
    SG_Polozky->setRowCount(1);
    paintRow(0);
}

void TForm_VyberPolozek_CS_MP::FillDefaultValues(TGConfigurationContainer*)
{
    // a new variant starts with an empty grid
}

void TForm_VyberPolozek_CS_MP::LoadSettingFromCcf(TGConfigurationContainer* ccf)
{
    resetGrid();
    if (!ccf)
        return;
    int rows = 0;
    for (qint32 i = 0; i < ccf->currentCount(); ++i) {
        const TGConfigurationContainer* item = ccf->currentItems(i);
        // Plain values are skipped, so rows counts accepted items and may lag behind i. The first
        // item uses the row left by resetGrid, and a new row is inserted from the second on.
        if (!item->isContainer())
            continue;
        if (rows > 0)
            SG_Polozky->insertRow(rows);
        for (int c = colTyp; c <= colSlozky; ++c)
            setCell(rows, c, item->currentGetStringDefault(QLatin1String(kElements[c]), QString()));
        // The unit text is not stored but looked up from type and index. CS with "2" gives
        // "Hodiny"; MP with "2" is outside its two entries and leaves the text empty.
        QString unit;
        if (const QComboBox* list = unitListOf(cell(rows, colTyp))) {
            bool ok = false;
            const int index = cell(rows, colJednotka).toInt(&ok);
            if (ok && index >= 0 && index < list->count())
                unit = list->itemText(index);
        }
        setCell(rows, colJednotkaText, unit);
        ++rows;
    }
    // Painted after loading, because gridIsEmpty looks at the final row count and the type in row
    // 0.
    for (int r = 0; r < SG_Polozky->rowCount(); ++r)
        paintRow(r);
}

void TForm_VyberPolozek_CS_MP::StoreSettingToCcf(TGConfigurationContainer* ccf)
{
    // Text still in an open editor is not in the cells yet, so it is committed before they are
    // read. The cast relies on the constructor having put a TPolozkyGrid into SG_Polozky.
    static_cast<TPolozkyGrid*>(SG_Polozky)->commitEditor();
    // Clearing first removes rows deleted since the last store; an empty grid thus leaves an empty
    // variant.
    ccf->currentClear();
    if (gridIsEmpty())
        return;
    for (int r = 0; r < SG_Polozky->rowCount(); ++r) {
        // Names are one-based and padded to three digits: row 0 becomes "001" and row 11 "012".
        // Loading follows the container's order and does not read these names.
        TGConfigurationContainer* row = ccf->currentItems(ccf->currentAddItem(
            QStringLiteral("%1").arg(r + 1, 3, 10, QLatin1Char('0')), TGConfigurationContainer::Create()));
        for (int c = colTyp; c <= colSlozky; ++c)
            row->currentSetString(QLatin1String(kElements[c]), cell(r, c), true);
    }
}

void TForm_VyberPolozek_CS_MP::A_SaveSettingExecute()
{
    // The container lags behind the grid while the user edits, so the grid is written into it
    // before the base class saves the variant.
    StoreCurrentSetting();
    TForm_Settings_Abstract::A_SaveSettingExecute();
}

void TForm_VyberPolozek_CS_MP::addItem(const QString& type)
{
    hideUnitList();
    int row = 0;
    // The first item takes over the placeholder in row 0; later ones are appended at the end.
    if (!gridIsEmpty()) {
        row = SG_Polozky->rowCount();
        SG_Polozky->insertRow(row);
    }
    setCell(row, colTyp, type);
    setCell(row, colJednotka, QStringLiteral("0"));
    setCell(row, colNazev, QString());
    setCell(row, colSlozky, QString());
    // The type must be MP, CS or SR, since unitListOf returns null for others. Index "0" above and
    // this first entry describe the same unit.
    setCell(row, colJednotkaText, unitListOf(type)->itemText(0));
    for (int r = 0; r < SG_Polozky->rowCount(); ++r)
        paintRow(r);
    SG_Polozky->setCurrentCell(SG_Polozky->rowCount() - 1, colNazev);
    SG_Polozky->setFocus();
}

void TForm_VyberPolozek_CS_MP::deleteItem()
{
    hideUnitList();
    // The last row is emptied instead of removed, which turns it back into the placeholder.
    if (SG_Polozky->rowCount() <= 1) {
        for (int c = 0; c < SG_Polozky->columnCount(); ++c)
            setCell(0, c, QString());
        SG_Polozky->setCurrentCell(-1, -1);
        paintRow(0);
    } else {
        // Without a current row, -1 becomes 0 and the first row goes. After removing row 2 of
        // three, min(2, 1) selects the new last row.
        const int current = std::max(SG_Polozky->currentRow(), 0);
        SG_Polozky->removeRow(current);
        SG_Polozky->setCurrentCell(std::min(current, SG_Polozky->rowCount() - 1),
            SG_Polozky->currentColumn() >= colNazev ? SG_Polozky->currentColumn() : colNazev);
    }
    SG_Polozky->setFocus();
}

void TForm_VyberPolozek_CS_MP::moveItem(int step)
{
    const int row = SG_Polozky->currentRow();
    const int other = row + step;
    // Covers no current row and a move past either end: row 0 with step -1 gives -1 and nothing
    // happens.
    if (row < 0 || other < 0 || other >= SG_Polozky->rowCount())
        return;
    hideUnitList();
    const int column = SG_Polozky->currentColumn();
    // The rows stay in place and swap their texts, hidden columns included. Background colours do
    // not travel along, so both rows are repainted afterwards.
    for (int c = 0; c < SG_Polozky->columnCount(); ++c) {
        const QString a = cell(row, c);
        setCell(row, c, cell(other, c));
        setCell(other, c, a);
    }
    paintRow(row);
    paintRow(other);
    SG_Polozky->setCurrentCell(other, column >= colNazev ? column : colNazev);
}

// Pointer and row are reset together, as the other handlers take a set m_openList to mean that
// m_openRow is valid. Hiding a focused list may send FocusOut and come back here through
// eventFilter and UnitListExit; the repeated reset ends in the same state.
void TForm_VyberPolozek_CS_MP::hideUnitList()
{
    if (m_openList)
        m_openList->hide();
    m_openList = nullptr;
    m_openRow = -1;
}

void TForm_VyberPolozek_CS_MP::UnitListExit()
{
    QComboBox* list = m_openList;
    if (!list)
        return;
    // Index -1 means nothing was chosen, and the row keeps its previous unit.
    const int index = list->currentIndex();
    if (index >= 0 && m_openRow >= 0 && m_openRow < SG_Polozky->rowCount()) {
        setCell(m_openRow, colJednotka, QString::number(index));
        setCell(m_openRow, colJednotkaText, list->itemText(index));
    }
    hideUnitList();
}

void TForm_VyberPolozek_CS_MP::cellSelected(int row, int column)
{
    // The list of the cell being left is written back before another one opens, since m_openList
    // and m_openRow hold a single list.
    UnitListExit();
    if (row < 0 || column != colJednotkaText || gridIsEmpty())
        return;
    QComboBox* list = unitListOf(cell(row, colTyp));
    if (!list)
        return;
    bool ok = false;
    const int index = cell(row, colJednotka).toInt(&ok);
    // A missing or invalid stored index shows no entry rather than the first, so leaving the list
    // without a choice changes nothing.
    list->setCurrentIndex(ok && index >= 0 && index < list->count() ? index : -1);
    const QRect r = SG_Polozky->visualItemRect(SG_Polozky->item(row, column));
    list->setGeometry(r.x(), r.y(), std::max(r.width(), list->sizeHint().width()), r.height());
    // Set before the list is shown and focused, because eventFilter and the activated handler act
    // just on the list recorded here.
    m_openList = list;
    m_openRow = row;
    list->show();
    list->raise();
    list->setFocus();
    // While the form itself is not shown yet, the list is not visible either, and no popup is
    // opened.
    if (list->isVisible())
        list->showPopup();
}

bool TForm_VyberPolozek_CS_MP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_openList) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
            // Remembered first, as UnitListExit resets m_openRow to -1. Tab then goes to the name
            // cell of the same row.
            const int row = m_openRow;
            UnitListExit();
            SG_Polozky->setFocus();
            SG_Polozky->setCurrentCell(row, colNazev);
            return true;
        }
        // Opening the list's own popup also takes the focus away; without the exception for that
        // reason the list would close as soon as it dropped down.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            UnitListExit();
    }
    return TForm_Settings_Abstract::eventFilter(watched, event);
}

bool TForm_VyberPolozek_CS_MP::Show_Select_MzdCas_Slozky(QStringList& _polozkyList, QChar _separator_Pole)
{
    const int result = DialogService().execDialog(this, mrCancel, windowTitle());
    // On cancel the caller's list stays as it was.
    if (result != mrOk)
        return false;
    _polozkyList.clear();
    for (int r = 0; r < SG_Polozky->rowCount(); ++r) {
        // Rows without components are left out, and so is the placeholder: an empty grid confirmed
        // gives true and an empty list. With '|' as separator, a CS row in hours named X with
        // "1;2" becomes "CS|2|X|1;2".
        if (cell(r, colSlozky).isEmpty())
            continue;
        _polozkyList.append(cell(r, colTyp) + _separator_Pole + cell(r, colJednotka) + _separator_Pole
            + cell(r, colNazev) + _separator_Pole + cell(r, colSlozky));
    }
    return true;
}

bool ZobrazVyberPolozek(TADOConnection* connection, const QString& applicationID, const QString& _context,
    QStringList& _polozkyList, QChar _separator_Pole)
{
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    try {
        TDBPublicContextBlobVariables::DBLoadCCF(connection, applicationID, _context, kVariableName, ccf.get());
    } catch (...) {
        // not stored yet (or unreadable): the default variant is made
        ccf->currentClear();
    }
    bool result = false;
    {
        // The form borrows the container, so ccf has to outlive it; the block destroys the form
        // before the container is stored.
        TForm_VyberPolozek_CS_MP form(nullptr, ccf.get(), kDefaultVariant);
        result = form.Show_Select_MzdCas_Slozky(_polozkyList, _separator_Pole);
    }
    // Runs after a cancel too, so changes to the variants already made in the container are kept
    // even when false is returned.
    TDBPublicContextBlobVariables::DBStoreCCF(connection, applicationID, _context, kVariableName, ccf.get(), QString());
    return result;
}
