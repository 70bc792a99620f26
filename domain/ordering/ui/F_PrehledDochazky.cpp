/*
 * Shows one person's attendance for one period in a grid, in one of four views: raw records,
 * processed intervals, daily results and monthly results. ZobrazOsobu, ZobrazData and the two
 * period actions change the shared state (the person's key, the chosen view, the cursor of
 * Q_Obdobi) and then call Obnov, which runs the fill method of the view and afterwards fits rows
 * and columns. The day views start with dayRows, which sizes the grid and sets m_dayCount, and
 * rowOfDay depends on that count. The cells hold text only; colours are chosen at paint time by
 * G_DochazkaDrawCell from the zero-width column 0 and FixedRows.
 */
#include "domain/ordering/ui/F_PrehledDochazky.h"

#include "domain/ordering/ui/ATouchscreenDialog.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatFloat.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr TColor kWorkingDay = RGBColor(205, 216, 228);
constexpr TColor kDayColumn = RGBColor(88, 111, 150);
constexpr TColor kTopPanel = RGBColor(147, 165, 195);

// Hands the painting of every cell to the grid's owner.
class TDrawCellDelegate : public QStyledItemDelegate {
public:
    explicit TDrawCellDelegate(TDochazkaGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }
    // The base class paint is not called, so the style draws no selection or focus here, and a
    // grid without OnDrawCell shows empty cells.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_grid->OnDrawCell) {
            // The handler changes pen and font on the view's shared painter; save and restore keep
            // those changes from reaching the next cell.
            painter->save();
            m_grid->OnDrawCell(index.column(), index.row(), option.rect, *painter);
            painter->restore();
        }
    }

private:
    TDochazkaGrid* m_grid;
};

// Sets up a query that is read once from start to end. A forward-only cursor cannot step back, so
// Q_Obdobi, which is moved with Prior, is not set up through this function.
void prepare(TADOQuery& q, TADOConnection* connection, const QString& sql)
{
    q.setConnection(connection);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.SQL().setText(sql);
}

// Binds a day without its time of day, so a range bound falls on midnight whatever time the
// caller's value carries.
void bindDate(TADOQuery& q, const char* name, TDateTime value)
{
    TParameter& p = q.Parameters().ParamByName(QString::fromLatin1(name));
    p.DataType = ftDate;
    p.Value = DateOf(value);
}

// Binds the three-part key that selects one person's rows. The SQL has to name :RC, :OsobniCislo
// and :DatumNastupu exactly so.
void bindRelation(TADOQuery& q, const QString& rc, const QString& osobniCislo, TDateTime datumNastupu)
{
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = rc;
    q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = osobniCislo;
    bindDate(q, "DatumNastupu", datumNastupu);
}

// Reads null as 0, which lets the callers add deltas and feed formulas without a null check; the
// monthly view then shows such a value as an empty cell.
double floatOf(const TCustomADODataSet& q, const QString& name)
{
    const TField& f = q.FieldByName(name);
    return f.IsNull() ? 0 : f.AsFloat();
}

} // namespace

// ---------------------------------------------------------------- grid

TDochazkaGrid::TDochazkaGrid(QWidget* parent)
    : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setDefaultSectionSize(120);
    horizontalHeader()->setSectionsMovable(true);
    verticalHeader()->setSectionsMovable(true);
    // The view does not take ownership of a delegate; the grid passed as its parent does, so the
    // delegate's pointer back to the grid stays valid while it is in use.
    setItemDelegate(new TDrawCellDelegate(this));
}

// Takes column before row, the reverse of QTableWidget::item. A cell that was never filled, or one
// outside the grid, reads as an empty string.
QString TDochazkaGrid::Cells(int col, int row) const
{
    const QTableWidgetItem* i = item(row, col);
    return i ? i->text() : QString();
}

// Grows the grid to hold the cell, so the fill methods can add columns and rows without counting
// them first. Writing column 4 into a grid of 2 columns makes it 5 wide.
void TDochazkaGrid::setCells(int col, int row, const QString& text)
{
    if (col >= columnCount())
        setColumnCount(col + 1);
    if (row >= rowCount())
        QTableWidget::setRowCount(row + 1);
    QTableWidgetItem* i = item(row, col);
    if (!i) {
        i = new QTableWidgetItem;
        setItem(row, col, i);
    }
    i->setText(text);
}

void TDochazkaGrid::Reset(int cols, int rows)
{
    // Resizing alone would keep the old texts in the cells that survive, so entries of the
    // previous view or period would show through.
    clearContents();
    setColumnCount(cols);
    QTableWidget::setRowCount(rows);
}

void TDochazkaGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

int TDochazkaGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDochazkaGrid::setDefaultRowHeight(int height)
{
    // The header refuses sections below its minimum size, which comes from the style and font;
    // lowering it first lets small heights take effect.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    // Goes through the existing rows as well, so that a row whose height was set earlier also
    // takes the new one.
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, height);
}

// ---------------------------------------------------------------- form

TPrehledDochazkyFormular::TPrehledDochazkyFormular(QWidget* AOwner, TADOConnection* AConnection, const QString& ARC,
    const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ASloupceDennichVysledku,
    QWidget* ParentControl)
    : TAbstractForm(AOwner)
    , Connection(AConnection)
    , SloupceDennichVysledku(ASloupceDennichVysledku)
{
    setObjectName(QStringLiteral("PrehledDochazkyFormular"));
    setWindowTitle(_(QStringLiteral("Přehled docházky")));
    resize(830, 491);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    P_VyberObdobi = new QWidget(this);
    P_VyberObdobi->setObjectName(QStringLiteral("P_VyberObdobi"));
    P_VyberObdobi->setFixedHeight(77);
    P_VyberObdobi->setAutoFillBackground(true);
    QPalette pal = P_VyberObdobi->palette();
    pal.setColor(QPalette::Window, WinColorToQColor(kTopPanel));
    P_VyberObdobi->setPalette(pal);
    auto* top = new QHBoxLayout(P_VyberObdobi);
    top->setContentsMargins(6, 6, 6, 6);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Each entry ties a button member to its object name, caption and view, so the loop below can
    // create, connect and store the four buttons alike.
    const struct {
        QPushButton** button;
        const char* name;
        const char* text;
        TZobrazenaDataDochazky view;
    } views[] = { { &SB_PuvodniDochazka, "SB_PuvodniDochazka", "Původní", Doch_PuvodniDochazka },
        { &SB_ZpracovanaDochazka, "SB_ZpracovanaDochazka", "Zpracovaná", Doch_ZpracovanaDochazka },
        { &SB_DenniVysledky, "SB_DenniVysledky", "Denní výsledky", Doch_DenniVysledky },
        { &SB_MesicniVysledky, "SB_MesicniVysledky", "Měsíční výsledky", Doch_MesicniVysledky } };
    for (const auto& v : views) {
        auto* b = new QPushButton(_(QString::fromUtf8(v.text)), P_VyberObdobi);
        b->setObjectName(QString::fromLatin1(v.name));
        b->setCheckable(true);
        b->setFixedHeight(64);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(TouchscreenFont(16, true));
        group->addButton(b);
        top->addWidget(b);
        const TZobrazenaDataDochazky view = v.view;
        // The view is captured by value because the views array lives only until the constructor
        // ends, while the click comes later.
        connect(b, &QPushButton::clicked, this, [this, view] { ZobrazData(view); });
        *v.button = b;
    }
    SB_PuvodniDochazka->setChecked(true);
    P_Obdobi = new QWidget(P_VyberObdobi);
    P_Obdobi->setObjectName(QStringLiteral("P_Obdobi"));
    auto* po = new QHBoxLayout(P_Obdobi);
    po->setContentsMargins(0, 0, 0, 0);
    DBT_Obdobi = new QLabel(P_Obdobi);
    DBT_Obdobi->setObjectName(QStringLiteral("DBT_Obdobi"));
    DBT_Obdobi->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBT_Obdobi->setFont(TouchscreenFont(18, true));
    po->addWidget(DBT_Obdobi, 1);
    A_PredchoziObdobi = new QAction(this);
    A_PredchoziObdobi->setObjectName(QStringLiteral("A_PredchoziObdobi"));
    A_DalsiObdobi = new QAction(this);
    A_DalsiObdobi->setObjectName(QStringLiteral("A_DalsiObdobi"));
    connect(A_PredchoziObdobi, &QAction::triggered, this, &TPrehledDochazkyFormular::A_PredchoziObdobiExecute);
    connect(A_DalsiObdobi, &QAction::triggered, this, &TPrehledDochazkyFormular::A_DalsiObdobiExecute);
    SB_PredchoziObdobi = new QPushButton(QStringLiteral("<"), P_Obdobi);
    SB_PredchoziObdobi->setObjectName(QStringLiteral("SB_PredchoziObdobi"));
    SB_DalsiObdobi = new QPushButton(QStringLiteral(">"), P_Obdobi);
    SB_DalsiObdobi->setObjectName(QStringLiteral("SB_DalsiObdobi"));
    for (QPushButton* b : { SB_PredchoziObdobi, SB_DalsiObdobi }) {
        b->setFixedSize(64, 64);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(TouchscreenFont(24, true));
        po->addWidget(b);
    }
    // The buttons only trigger the actions, so a click and a trigger of the action from elsewhere
    // take the same path.
    connect(SB_PredchoziObdobi, &QPushButton::clicked, A_PredchoziObdobi, &QAction::trigger);
    connect(SB_DalsiObdobi, &QPushButton::clicked, A_DalsiObdobi, &QAction::trigger);
    top->addWidget(P_Obdobi, 1);
    layout->addWidget(P_VyberObdobi);

    TS_PuvodniDochazka = new QWidget(this);
    TS_PuvodniDochazka->setObjectName(QStringLiteral("TS_PuvodniDochazka"));
    auto* page = new QVBoxLayout(TS_PuvodniDochazka);
    page->setContentsMargins(0, 0, 0, 0);
    G_Dochazka = new TDochazkaGrid(TS_PuvodniDochazka);
    G_Dochazka->setObjectName(QStringLiteral("G_Dochazka"));
    G_Dochazka->setFont(TouchscreenFont(14, false));
    G_Dochazka->OnDrawCell
        = [this](int c, int r, const QRect& rect, QPainter& p) { G_DochazkaDrawCell(c, r, rect, p); };
    page->addWidget(G_Dochazka);
    layout->addWidget(TS_PuvodniDochazka, 1);

    // Has to be set before ZobrazOsobu at the end of the constructor, since Obnov picks the fill
    // method by it. It matches the button checked above.
    zobrazenadata = Doch_PuvodniDochazka;
    if (ParentControl) {
        // With a host control the form becomes an ordinary child widget that fills it. Changing
        // the parent hides a widget, hence the explicit show below.
        setParent(ParentControl, Qt::Widget);
        setGeometry(ParentControl->rect());
        auto* host = ParentControl->layout() ? ParentControl->layout() : new QVBoxLayout(ParentControl);
        host->setContentsMargins(0, 0, 0, 0);
        host->addWidget(this);
        show();
    }

    Q_Obdobi = std::make_unique<TADOQuery>(QStringLiteral("Q_Obdobi"));
    Q_Obdobi->setConnection(Connection);
    Q_Obdobi->SQL().setText(QStringLiteral("SELECT * FROM Obdobi WHERE Aplikace = 'KORVA' ORDER BY PocatekObdobi"));
    Q_Obdobi->Open();
    // Looks for the period that starts on the first of the current month: on 17 May it is the one
    // beginning 1 May. The break leaves the cursor on that record, and the cursor position is what
    // selects the period everywhere else. Without a match the latest period by start date is
    // taken.
    const QDate first = DateOf(FirstDayOfMonth(Date()));
    bool found = false;
    for (Q_Obdobi->First(); !Q_Obdobi->Eof(); Q_Obdobi->Next())
        if (DateOf(Q_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime()) == first) {
            found = true;
            break;
        }
    if (!found)
        Q_Obdobi->Last();
    ZobrazOsobu(ARC, AOsobniCislo, ADatumNastupu);
}

TPrehledDochazkyFormular::~TPrehledDochazkyFormular() = default;

// Returns 0 when there is no period; dayRows and fillMonthly test for that value before they
// query.
TDateTime TPrehledDochazkyFormular::PocatekObdobi() const
{
    if (!Q_Obdobi || Q_Obdobi->IsEmpty())
        return 0;
    return CutTime(Q_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime());
}

// Returns the last day of the period, inclusive, or 0 when there is no period. With a null end and
// a start on 1 April, the first day of the month moves to 1 May and one day back gives 30 April.
TDateTime TPrehledDochazkyFormular::KonecObdobi() const
{
    if (!Q_Obdobi || Q_Obdobi->IsEmpty())
        return 0;
    const TField& end = Q_Obdobi->FieldByName(QStringLiteral("KonecObdobi"));
    // A period without an end runs to the end of its first day's month.
    if (end.IsNull())
        return IncDay(IncMonth(FirstDayOfMonth(PocatekObdobi()), 1), -1);
    return CutTime(end.AsDateTime());
}

void TPrehledDochazkyFormular::ZobrazOsobu(const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu)
{
    RC = ARC;
    OsobniCislo = AOsobniCislo;
    DatumNastupu = ADatumNastupu;
    Obnov();
}

// Builds an evaluator that knows each component type as a variable named "_" plus its kod,
// starting at 0, so a kod of 100 is written _100 in a formula. fillDaily builds the same names
// when it sets the values, so the prefix must stay equal in both places.
std::unique_ptr<TExpressionEvaluator> TPrehledDochazkyFormular::CreateEvaluator(TADOConnection* connection)
{
    auto evaluator = std::make_unique<TExpressionEvaluator>();
    TADOQuery q;
    prepare(q, connection, QStringLiteral("SELECT kod, popis FROM TypCasoveSlozkyMzdy ORDER BY kod"));
    q.Open();
    for (; !q.Eof(); q.Next())
        evaluator->addVariable(QStringLiteral("_") + q.FieldByName(QStringLiteral("kod")).AsString(),
            q.FieldByName(QStringLiteral("popis")).AsString(), 0.0);
    return evaluator;
}

void TPrehledDochazkyFormular::ZobrazData(TZobrazenaDataDochazky view)
{
    // Indexed by the enum value, so the order here must follow the order of
    // TZobrazenaDataDochazky. Checking a button from code does not emit clicked, so this does not
    // call itself again.
    QPushButton* buttons[] = { SB_PuvodniDochazka, SB_ZpracovanaDochazka, SB_DenniVysledky, SB_MesicniVysledky };
    buttons[view]->setChecked(true);
    zobrazenadata = view;
    Obnov();
}

void TPrehledDochazkyFormular::showPeriod()
{
    DBT_Obdobi->setText(
        Q_Obdobi && !Q_Obdobi->IsEmpty() ? Q_Obdobi->FieldByName(QStringLiteral("Popis")).AsString() : QString());
}

void TPrehledDochazkyFormular::Obnov()
{
    showPeriod();
    switch (zobrazenadata) {
    case Doch_PuvodniDochazka:
        fillRaw();
        break;
    case Doch_ZpracovanaDochazka:
        fillProcessed();
        break;
    case Doch_DenniVysledky:
        fillDaily();
        break;
    case Doch_MesicniVysledky:
        fillMonthly();
        break;
    }
    // Must come after the fill: the row height depends on the final row count and the column
    // widths on the final texts.
    fitRowsAndColumns();
    G_Dochazka->viewport()->update();
}

// Shares the grid's height among the rows, kept between 15 and 30 pixels. At 414 pixels, 31 rows
// give 414 / 31 - 1 = 12, raised to 15; 20 rows give 19; 5 rows give 81, cut to 30. The row count
// is taken as at least 1 to avoid dividing by zero.
void TPrehledDochazkyFormular::fitRowsAndColumns()
{
    const int rows = qMax(1, G_Dochazka->RowCount());
    G_Dochazka->setDefaultRowHeight(qBound(15, G_Dochazka->height() / rows - 1, 30));
    const QFontMetrics plain(G_Dochazka->font());
    QFont boldFont = G_Dochazka->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    for (int c = 0; c < G_Dochazka->ColCount(); ++c) {
        if (c == 0) {
            // Column 0 carries the day-off flag for painting only, so it gets no width.
            G_Dochazka->setColumnWidth(0, 0);
            continue;
        }
        int widest = 0;
        // Column 1 is painted in bold and has to be measured in bold, or its text would be cut.
        // The 10 extra pixels cover the 5 pixel indent used when drawing and leave room on the
        // right.
        for (int r = 0; r < G_Dochazka->RowCount(); ++r)
            widest = qMax(widest, (c == 1 ? bold : plain).horizontalAdvance(G_Dochazka->Cells(c, r)));
        G_Dochazka->setColumnWidth(c, qMax(70, widest + 10));
    }
}

// Fits the rows to the current height without the 15 to 30 limits of fitRowsAndColumns; here a row
// only has to be at least 1 pixel high.
void TPrehledDochazkyFormular::TS_PuvodniDochazkaResize()
{
    const int rows = qMax(1, G_Dochazka->RowCount());
    G_Dochazka->setDefaultRowHeight(qMax(1, G_Dochazka->height() / rows - 1));
}

// Turns a day into its grid row, where F is the number of header rows, or returns -1 outside the
// period. For a period from 1 March and F = 1, 5 March has index 4 and row 5. It uses the
// m_dayCount left by the last dayRows, so that has to run first. Dates are floating-point day
// numbers, hence the rounding.
int TPrehledDochazkyFormular::rowOfDay(TDateTime day, int F) const
{
    const int index = int(std::lround(CutTime(day) - PocatekObdobi()));
    return index >= 0 && index < m_dayCount ? F + index : -1;
}

// Lays out one row per day below F header rows, with the flag in column 0 and the date in column
// 1. Returns false, leaving only the header rows, when there is no period or it ends before it
// starts.
bool TPrehledDochazkyFormular::dayRows(int F)
{
    const TDateTime from = PocatekObdobi();
    const TDateTime to = KonecObdobi();
    // Both ends count: 1 March to 31 March differ by 30 and give 31 rows.
    m_dayCount = from != 0 && to >= from ? int(std::lround(to - from)) + 1 : 0;
    G_Dochazka->Reset(2, F + m_dayCount);
    G_Dochazka->FixedRows = F;
    if (m_dayCount == 0)
        return false;
    for (int i = 0; i < m_dayCount; ++i) {
        const TDateTime day = IncDay(from, i);
        // DayOfTheWeek counts from Monday as 1, so 6 and 7 are Saturday and Sunday. The flag "1"
        // gives the row the grid's own colour instead of the working-day colour.
        G_Dochazka->setCells(0, F + i, DayOfTheWeek(day) >= 6 ? QStringLiteral("1") : QStringLiteral("0"));
        G_Dochazka->setCells(1, F + i, FormatDateTime(QStringLiteral("d.m.yyyy"), day));
    }
    TADOQuery q;
    prepare(q, Connection,
        QStringLiteral(
            "SELECT DISTINCT Den FROM DenniUdajKalendare WHERE TypDne IN (2, 3) AND Den >= :Od AND Den <= :Do "
            "ORDER BY Den"));
    bindDate(q, "Od", from);
    bindDate(q, "Do", to);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // The calendar only ever raises the flag to "1". It runs after the weekend pass and never
        // turns a weekend back into a working day.
        const int row = rowOfDay(q.FieldByName(QStringLiteral("Den")).AsDateTime(), F);
        if (row >= 0)
            G_Dochazka->setCells(0, row, QStringLiteral("1"));
    }
    return true;
}

// Appends a text to the right of the day's earlier entries. The hash keeps the next free column of
// each row, starting at 2 because 0 and 1 hold the flag and the date; three entries on one day
// land in columns 2, 3 and 4. The left-to-right order is therefore the order of the query.
void TPrehledDochazkyFormular::putIntoDay(int row, const QString& text, QHash<int, int>& nextColumn)
{
    const int col = nextColumn.value(row, 2);
    G_Dochazka->setCells(col, row, text);
    nextColumn[row] = col + 1;
}

// Writes each recorded operation as its time and description into the row of its day. The left
// join keeps records whose operation code has no match in OperaceDochazky.
void TPrehledDochazkyFormular::fillRaw()
{
    if (!dayRows(0))
        return;
    TADOQuery q;
    prepare(q, Connection,
        QStringLiteral("SELECT P.DatumCasOperace, O.Popis FROM PuvodniDochazka P LEFT JOIN OperaceDochazky O ON "
                       "P.KodOperace = O.Kod WHERE P.RC = :RC AND P.OsobniCislo = :OsobniCislo AND P.DatumNastupu = "
                       ":DatumNastupu AND P.DatumCasOperace >= :Od AND P.DatumCasOperace < :Do ORDER BY "
                       "P.DatumCasOperace"));
    bindRelation(q, RC, OsobniCislo, DatumNastupu);
    bindDate(q, "Od", PocatekObdobi());
    // The upper bound is the day after the period, compared with "<", because DatumCasOperace has
    // a time of day: a record at 17:30 on the last day would fall outside "<=" against that day's
    // midnight.
    bindDate(q, "Do", IncDay(KonecObdobi(), 1));
    q.Open();
    QHash<int, int> next;
    for (; !q.Eof(); q.Next()) {
        const TDateTime when = q.FieldByName(QStringLiteral("DatumCasOperace")).AsDateTime();
        const int row = rowOfDay(when, 0);
        if (row < 0)
            continue;
        putIntoDay(row,
            FormatDateTime(QStringLiteral("hh:nn"), when) + QStringLiteral(" - ")
                + q.FieldByName(QStringLiteral("Popis")).AsString(),
            next);
    }
}

void TPrehledDochazkyFormular::fillProcessed()
{
    if (!dayRows(0))
        return;
    TADOQuery q;
    prepare(q, Connection,
        QStringLiteral("SELECT D.DatumCasPocatku, D.DatumCasUkonceni, D.DeltaPred, D.DeltaZa, O.Popis FROM Dochazka D "
                       "LEFT JOIN OperaceDochazky O ON D.Operace = O.Kod WHERE D.RC = :RC AND D.OsobniCislo = "
                       ":OsobniCislo AND D.DatumNastupu = :DatumNastupu AND D.Den >= :Od AND D.Den < :Do ORDER BY "
                       "D.DatumCasPocatku"));
    bindRelation(q, RC, OsobniCislo, DatumNastupu);
    bindDate(q, "Od", PocatekObdobi());
    bindDate(q, "Do", IncDay(KonecObdobi(), 1));
    q.Open();
    QHash<int, int> next;
    for (; !q.Eof(); q.Next()) {
        const TDateTime start = q.FieldByName(QStringLiteral("DatumCasPocatku")).AsDateTime();
        const TField& endField = q.FieldByName(QStringLiteral("DatumCasUkonceni"));
        // An interval without an end counts as ending at its start, so its shown length consists
        // of the two deltas alone.
        const TDateTime end = endField.IsNull() ? start : endField.AsDateTime();
        const double before = floatOf(q, QStringLiteral("DeltaPred"));
        const double after = floatOf(q, QStringLiteral("DeltaZa"));
        // The query filters by Den but the row comes from the start time, so an interval whose
        // start lies outside the period is skipped. The start is taken before the delta is
        // subtracted, so an interval pulled back over midnight stays in the row of its unshifted
        // start.
        const int row = rowOfDay(start, 0);
        if (row < 0)
            continue;
        // The deltas are fractions of a day and widen the interval at both ends. A start of 8:00
        // and an end of 16:00 with half an hour before (0.5 / 24) and none after show 07:30 and a
        // length of 08:30.
        putIntoDay(row,
            FormatDateTime(QStringLiteral("hh:nn"), start - before) + QStringLiteral("   ")
                + q.FieldByName(QStringLiteral("Popis")).AsString() + QStringLiteral("  (")
                + FormatDateTime(QStringLiteral("hh:nn"), end - start + before + after) + QLatin1Char(')'),
            next);
    }
}

// Evaluates one formula per configured column for each day. The columns come from
// SloupceDennichVysledku, the values from the stored daily results.
void TPrehledDochazkyFormular::fillDaily()
{
    const int F = 1;
    // The result is not needed here: the column titles are written even without a period, and
    // m_dayCount is tested after them.
    dayRows(F);
    struct TEntry {
        QString title;
        QString formula;
        int evaluator = 0; // 0 hours, 1 working days, 2 calendar days
    };
    QList<TEntry> entries;
    // Entries are separated by semicolons, title and formula by the first colon. "Dny:#d_10+_20"
    // gives the title "Dny", evaluator 1 and the formula "_10+_20". The prefix is matched in
    // either case; without one, or with #H, the entry uses hours. An entry without a colon has an
    // empty formula.
    for (const QString& part : SloupceDennichVysledku.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TEntry e;
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        e.title = colon < 0 ? part : part.left(colon);
        QString f = colon < 0 ? QString() : part.mid(colon + 1);
        const QString prefix = f.left(2).toUpper();
        if (prefix == QLatin1String("#D")) {
            e.evaluator = 1;
            f.remove(0, 2);
        } else if (prefix == QLatin1String("#K")) {
            e.evaluator = 2;
            f.remove(0, 2);
        } else if (prefix == QLatin1String("#H")) {
            f.remove(0, 2);
        }
        e.formula = f;
        entries << e;
    }
    for (int i = 0; i < entries.size(); ++i)
        G_Dochazka->setCells(i + 2, 0, entries[i].title);
    if (m_dayCount == 0)
        return;
    // One evaluator per unit, each with the same variable names, so the same formula can be worked
    // out over hours, working days or calendar days depending on its prefix.
    std::unique_ptr<TExpressionEvaluator> evaluators[3]
        = { CreateEvaluator(Connection), CreateEvaluator(Connection), CreateEvaluator(Connection) };
    // Clears the values between days. A component that has no row on the next day would otherwise
    // keep the value of the day before and be counted again.
    auto resetAll = [&] {
        for (auto& ev : evaluators) {
            TEvaluatorVariablesList* vars = ev->getVariablesList();
            for (int i = 0; i < vars->Count(); ++i)
                vars->setVariableValue(vars->Strings(i), 0.0);
        }
    };
    // Writes the results for the day whose values are now in the evaluators. A result of 0 becomes
    // an empty cell; hours are formatted as time, the two day counts as numbers with up to two
    // decimals.
    auto writeDay = [&](TDateTime day) {
        const int row = rowOfDay(day, F);
        if (row < 0)
            return;
        for (int i = 0; i < entries.size(); ++i) {
            TExpressionEvaluator& ev = *evaluators[entries[i].evaluator];
            ev.setFormula(entries[i].formula);
            const double value = ev.getResultOfFormula();
            QString text;
            if (value != 0)
                text
                    = entries[i].evaluator == 0 ? FloatToTimeString(value) : FormatFloat(QStringLiteral("#.##"), value);
            G_Dochazka->setCells(i + 2, row, text);
        }
    };
    TADOQuery q;
    prepare(q, Connection,
        QStringLiteral(
            "SELECT Den, TypCasoveSlozkyMzdy, Hodiny, Dny, KalendarniDny FROM DenniVysledekVypoctu WHERE RC = "
            ":RC AND OsobniCislo = :OsobniCislo AND DatumNastupu = :DatumNastupu AND Den >= :Od AND Den < "
            ":Do ORDER BY Den"));
    bindRelation(q, RC, OsobniCislo, DatumNastupu);
    bindDate(q, "Od", PocatekObdobi());
    bindDate(q, "Do", IncDay(KonecObdobi(), 1));
    q.Open();
    bool pending = false;
    TDateTime day = 0;
    for (; !q.Eof(); q.Next()) {
        const TDateTime rowDay = CutTime(q.FieldByName(QStringLiteral("Den")).AsDateTime());
        // The rows are ordered by Den, so a change of day means the previous one is complete: it
        // is written out and the values cleared before the new day's first value is stored.
        // Without that order a day would be evaluated from part of its components.
        if (pending && rowDay != day) {
            writeDay(day);
            resetAll();
        }
        day = rowDay;
        pending = true;
        const QString name = QStringLiteral("_") + q.FieldByName(QStringLiteral("TypCasoveSlozkyMzdy")).AsString();
        const double values[3] = { floatOf(q, QStringLiteral("Hodiny")), floatOf(q, QStringLiteral("Dny")),
            floatOf(q, QStringLiteral("KalendarniDny")) };
        for (int k = 0; k < 3; ++k)
            if (evaluators[k]->getVariable(name))
                evaluators[k]->setValueOfVariable(name, values[k]);
    }
    // No change of day follows the last one, so it is written here. Days without any result row
    // are never evaluated and stay empty, even if a formula would give a constant.
    if (pending)
        writeDay(day);
}

void TPrehledDochazkyFormular::fillMonthly()
{
    // This view has no day rows; with a count of 0, rowOfDay answers -1 for every day.
    m_dayCount = 0;
    G_Dochazka->Reset(6, 1);
    G_Dochazka->FixedRows = 1;
    const char* titles[] = { "Časová složka", "Hodiny", "Pracovní dny", "Kalendářní dny" };
    for (int i = 0; i < 4; ++i)
        G_Dochazka->setCells(i + 2, 0, _(QString::fromUtf8(titles[i])));
    if (PocatekObdobi() != 0) {
        TADOQuery q;
        prepare(q, Connection,
            QStringLiteral(
                "SELECT M.TypCasoveSlozkyMzdy, T.Popis, M.Hodiny, M.Dny, M.KalendarniDny FROM "
                "MesicniVysledekVypoctu M JOIN TypCasoveSlozkyMzdy T ON T.Kod = M.TypCasoveSlozkyMzdy WHERE "
                "M.RC = :RC AND M.OsobniCislo = :OsobniCislo AND M.DatumNastupu = :DatumNastupu AND M.Mesic = "
                ":Mesic ORDER BY M.TypCasoveSlozkyMzdy"));
        bindRelation(q, RC, OsobniCislo, DatumNastupu);
        // Monthly results are matched by the first day of the period, compared for equality with
        // Mesic.
        bindDate(q, "Mesic", PocatekObdobi());
        q.Open();
        int row = 1;
        for (; !q.Eof(); q.Next(), ++row) {
            // An empty flag is not "1", so the result rows are painted in the working-day colour.
            G_Dochazka->setCells(0, row, QString());
            G_Dochazka->setCells(1, row, q.FieldByName(QStringLiteral("TypCasoveSlozkyMzdy")).AsString());
            G_Dochazka->setCells(2, row, q.FieldByName(QStringLiteral("Popis")).AsString());
            const double hours = floatOf(q, QStringLiteral("Hodiny"));
            const double days = floatOf(q, QStringLiteral("Dny"));
            const double calendar = floatOf(q, QStringLiteral("KalendarniDny"));
            G_Dochazka->setCells(3, row, hours != 0 ? FloatToTimeString(hours) : QString());
            G_Dochazka->setCells(4, row, days != 0 ? FormatFloat(QStringLiteral("#0.##"), days) : QString());
            G_Dochazka->setCells(5, row, calendar != 0 ? FormatFloat(QStringLiteral("#0.##"), calendar) : QString());
        }
    }
    // Keeps one empty row under the titles when there are no results.
    if (G_Dochazka->RowCount() < 2)
        G_Dochazka->setRowCount(2);
}

// RecNo counts from 1, so the last record has RecNo equal to RecordCount. At that end, or with no
// periods, nothing moves and the grid is not refilled; the action for the previous period does the
// same at record 1.
void TPrehledDochazkyFormular::A_DalsiObdobiExecute()
{
    if (!Q_Obdobi->IsEmpty() && Q_Obdobi->RecNo() < Q_Obdobi->RecordCount()) {
        Q_Obdobi->Next();
        Obnov();
    }
}

void TPrehledDochazkyFormular::A_PredchoziObdobiExecute()
{
    if (!Q_Obdobi->IsEmpty() && Q_Obdobi->RecNo() > 1) {
        Q_Obdobi->Prior();
        Obnov();
    }
}

// Paints one cell completely. The header test comes first, so rows above FixedRows take the fixed
// colour whatever their column 0 holds; below them the flag in column 0 decides for the whole row.
void TPrehledDochazkyFormular::G_DochazkaDrawCell(int col, int row, const QRect& rect, QPainter& canvas)
{
    QColor background;
    if (row < G_Dochazka->FixedRows)
        background = WinColorToQColor(G_Dochazka->FixedColor);
    else if (G_Dochazka->Cells(0, row) == QLatin1String("1"))
        background = WinColorToQColor(G_Dochazka->Color);
    else
        background = WinColorToQColor(kWorkingDay);
    canvas.fillRect(rect, background);
    QFont font = G_Dochazka->font();
    if (col == 1) {
        font.setBold(true);
        canvas.setPen(WinColorToQColor(kDayColumn));
    } else {
        canvas.setPen(Qt::black);
    }
    canvas.setFont(font);
    canvas.drawText(rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, G_Dochazka->Cells(col, row));
}
