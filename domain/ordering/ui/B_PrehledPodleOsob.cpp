/*
 * Shows what one employment ordered, picked up and paid in a chosen period, as a table of days
 * against meal types with money columns behind them. NactiPrehled drives the whole path: it runs
 * the queries for the current row, folds the rows into items keyed by day, meal type and offer,
 * lays these out as a table and has the grid repaint. The table's cells point into the item list,
 * so the two are reset and rebuilt together. Scrolling the list, choosing a period and finishing
 * an action lead back to NactiPrehled. Actions that change orders in bulk settle the account
 * first, so that the reload shows the new balance.
 */
#include "domain/ordering/ui/B_PrehledPodleOsob.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ui/UctovaniStravyUI.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "domain/ordering/ui/F_Objednavani.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/PersonListServices.h"
#include "domain/persons/hierarchy/F_DatumOdDo.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/FormatFloat.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/AAppMain.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <map>

namespace {

// Configuration key for the width of the list pane; written when the splitter moves and read back
// in restoreListWidth.
const QString kSirka = QStringLiteral("SirkaSeznamuOsob");

// The sort order of the item list: whole day, then meal type, then offer number. Times of day are
// cut off, so 45000.25 and 45000.75 count as the same day. najdi and pridej search by halving and
// depend on the list staying in this order.
bool before(const TPolozkaPrehleduPodleOsob& a, TDateTime den, const QString& typ, int nabidka)
{
    const TDateTime da = std::floor(a.den), db = std::floor(den);
    if (da != db)
        return da < db;
    const int c = a.typJidla.compare(typ);
    if (c != 0)
        return c < 0;
    return a.cisloNabidky < nabidka;
}

// Has to agree with before(): two keys are the same exactly when neither sorts before the other.
// If one of them compared the day or the type differently, pridej would insert duplicates or
// return the wrong item.
bool same(const TPolozkaPrehleduPodleOsob& a, TDateTime den, const QString& typ, int nabidka)
{
    return std::floor(a.den) == std::floor(den) && a.typJidla == typ && a.cisloNabidky == nabidka;
}

// Cell amounts carry no thousands grouping; the Celkem column and the account labels use a pattern
// that has it.
QString amount(double value)
{
    return FormatFloat(QStringLiteral("#0.00"), value);
}

TADOConnection* connection()
{
    return mealsui::MainConnection();
}

} // namespace

// ---------------------------------------------------------------- items

TPolozkaPrehleduPodleOsob* TPolozkyPrehleduPodleOsob::najdi(TDateTime den, const QString& typJidla, int cisloNabidky) const
{
    // The 0 is a dummy that lower_bound demands; the lambda ignores it and compares with the
    // captured key.
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), 0, [&](const auto& item, int) {
        return before(*item, den, typJidla, cisloNabidky);
    });
    // lower_bound stops at the first item not before the key, which may be a later one or the end,
    // so equality still has to be tested.
    return it != m_items.end() && same(**it, den, typJidla, cisloNabidky) ? it->get() : nullptr;
}

// Finds the item of the key or creates an empty one, so it does not return null. Items are held
// through smart pointers: a later insertion moves the pointers in the vector but not the items,
// and addresses handed out earlier stay valid until the list is cleared. The table cells rely on
// this.
TPolozkaPrehleduPodleOsob* TPolozkyPrehleduPodleOsob::pridej(TDateTime den, const QString& typJidla, int cisloNabidky)
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), 0, [&](const auto& item, int) {
        return before(*item, den, typJidla, cisloNabidky);
    });
    if (it != m_items.end() && same(**it, den, typJidla, cisloNabidky))
        return it->get();
    auto item = std::make_unique<TPolozkaPrehleduPodleOsob>();
    item->den = std::floor(den);
    item->typJidla = typJidla;
    item->cisloNabidky = cisloNabidky;
    // Inserting at the position found by lower_bound keeps the list sorted without a separate
    // sort.
    return m_items.insert(it, std::move(item))->get();
}

void NaplnPolozkyPrehledu(TPolozkyPrehleduPodleOsob& polozky, const std::vector<TObjednavkaPrehledu>& objednavky,
    const std::vector<TOdberPrehledu>& odbery, const std::vector<TPohybPrehledu>& pohyby, TDateTime sumDay)
{
    // Orders and pickups must be entered before the movements, because a movement finds its meal
    // through the order or pickup id stored on the items here.
    for (const TObjednavkaPrehledu& o : objednavky) {
        TPolozkaPrehleduPodleOsob* p = polozky.pridej(o.den, o.typJidla, o.cisloNabidky);
        if (!p)
            throw Exception(QStringLiteral("Chyba při načítání objednávek - položka nenalezena"));
        p->popis = o.popis;
        // Several orders of the same offer on one day share an item. It keeps the id of the first
        // row, 0 meaning none yet, and counts the rows in pocetObjednavek.
        if (p->idobjednavky == 0)
            p->idobjednavky = o.id;
        ++p->pocetObjednavek;
    }
    for (const TOdberPrehledu& o : odbery) {
        TPolozkaPrehleduPodleOsob* p = polozky.pridej(o.den, o.typJidla, o.cisloNabidky);
        if (!p)
            throw Exception(QStringLiteral("Chyba při načítání odběrů - položka nenalezena"));
        p->popis = o.popis;
        // An item may exist already from an order; the pickup then adds its own id and portions to
        // it, which is how a cell comes to show ordered and picked up side by side.
        if (p->idodberu == 0)
            p->idodberu = o.id;
        // As the settlement counts portions.
        p->pocetOdberu += PocetPorciOdberu(o.mnozstvi);
    }
    for (const TPohybPrehledu& m : pohyby) {
        TPolozkaPrehleduPodleOsob* matched = nullptr;
        // Movements of type 11 are kept away from the meals even when they carry an id; they end
        // in the subsidy amount of their day. A movement with neither id is not tied to a meal and
        // skips the search as well.
        if (m.typPohybu != 11 && (m.idObjednavky != 0 || m.idOdberu != 0))
            for (int i = 0; i < polozky.count() && !matched; ++i) {
                TPolozkaPrehleduPodleOsob* p = polozky.at(i);
                // The tests against 0 matter: an item made from a pickup alone has idobjednavky 0,
                // and a movement without an order would otherwise match it.
                if ((m.idObjednavky != 0 && p->idobjednavky == m.idObjednavky)
                    || (m.idOdberu != 0 && p->idodberu == m.idOdberu))
                    matched = p;
            }
        if (matched) {
            // The amount is multiplied by the quantity: 35.50 with quantity 2 adds 71.00 both to
            // the meal's item and to the sum of its type.
            const double value = m.castka * m.mnozstvi;
            const QString type = matched->typJidla;
            matched->castka += value;
            // Sums are ordinary items filed under sumDay with offer 0, so the offers of a type
            // fall into one sum. Offer 0 also tells the painter to show the amount without an
            // offer box and counts.
            TPolozkaPrehleduPodleOsob* sum = polozky.pridej(sumDay, type, 0);
            if (!sum)
                throw Exception(QStringLiteral("Chyba při načítání pohybů - položka nenalezena"));
            sum->castka += value;
            continue;
        }
        // What belongs to no meal is gathered on an item with an empty meal type, one for the day
        // and one for the sums. Its three amounts feed the subsidy, goods and deposit columns.
        TPolozkaPrehleduPodleOsob* day = polozky.pridej(std::floor(m.cas), QString(), 0);
        TPolozkaPrehleduPodleOsob* sum = polozky.pridej(sumDay, QString(), 0);
        if (!day || !sum)
            throw Exception(QStringLiteral("Chyba při načítání pohybů - položka nenalezena"));
        for (TPolozkaPrehleduPodleOsob* p : { day, sum }) {
            // Type 11 goes to the subsidy, type 2 to goods, and the remaining types to castka,
            // which on an item without a meal type is shown under Vklady.
            if (m.typPohybu == 11)
                p->castkadotace += m.castka;
            else if (m.typPohybu == 2)
                p->castkazbozi += m.castka;
            else
                p->castka += m.castka;
        }
    }
}

// ---------------------------------------------------------------- the day table

TDenniTabulkaPrehledu SestavDenniTabulku(TPolozkyPrehleduPodleOsob& polozky, const QStringList& typyJidel,
    TDateTime prvniDen, TDateTime posledniDen, bool sNarokem, const TNarokDne& narok)
{
    // Row 0 holds the titles, then come the days, then the sums. Column positions depend on the
    // data and are recorded in the table, so other code must ask for them instead of counting.
    // With two meal types, claims and goods the order is: date 0, meals 1 and 2, Nárok 3, Zboží 4,
    // Dotace 5, Vklady 6, Celkem 7. Without claims and goods Dotace moves to 3.
    TDenniTabulkaPrehledu t;
    t.titles << QStringLiteral("Datum");
    if (!typyJidel.isEmpty()) {
        t.firstMeal = 1;
        t.titles << typyJidel;
        t.lastMeal = int(t.titles.size()) - 1;
    }
    if (sNarokem) {
        t.narok = int(t.titles.size());
        t.titles << QStringLiteral("Nárok");
    }
    // The goods column appears when at least one item has a non-zero goods amount; otherwise the
    // columns behind it move left.
    bool goods = false;
    for (int i = 0; i < polozky.count(); ++i)
        goods = goods || polozky.at(i)->castkazbozi != 0;
    if (goods) {
        t.zbozi = int(t.titles.size());
        t.titles << QStringLiteral("Zboží");
    }
    t.dotace = int(t.titles.size());
    t.titles << QStringLiteral("Dotace");
    t.vklady = t.dotace + 1;
    t.titles << QStringLiteral("Vklady");
    t.celkem = t.dotace + 2;
    t.titles << QStringLiteral("Celkem");
    const int cols = int(t.titles.size());
    // Adds a row of empty cells and its day together. cells and dayOfRow must stay equally long,
    // since the browser looks up the day by the row number of the grid.
    auto addRow = [&](TPolozkaPrehleduPodleOsob* day) {
        t.cells.emplace_back(size_t(cols));
        t.dayOfRow.push_back(day);
    };
    addRow(nullptr);
    for (int c = 0; c < cols; ++c)
        t.cell(0, c).text = t.titles[c];

    // Codes are compared without surrounding blanks and without regard to case, so "OBED " finds
    // the column "obed". The result is -1 when the type has no column; a negative firstMeal ends
    // the loop before it starts.
    auto mealColumn = [&](const QString& type) {
        for (int c = t.firstMeal; c >= 0 && c <= t.lastMeal; ++c)
            if (t.titles[c].trimmed().compare(type.trimmed(), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // Places the items of one day (or of the sums) from row r0 on; the
    // rows the day takes.
    auto place = [&](TDateTime den, int r0, TPolozkaPrehleduPodleOsob* dayItem) {
        // A day takes at least one row even when nothing happened on it, so the caller moves on by
        // 1 or more.
        int rows = 1;
        double total = 0;
        for (int i = 0; i < polozky.count(); ++i) {
            TPolozkaPrehleduPodleOsob* p = polozky.at(i);
            if (std::floor(p->den) != std::floor(den))
                continue;
            // Added before the column is looked up, so an item whose type has no column still
            // counts in Celkem.
            total += p->castka + p->castkadotace + p->castkazbozi;
            if (!p->typJidla.isEmpty()) {
                const int c = mealColumn(p->typJidla);
                if (c < 0)
                    continue;
                int r = r0;
                // Offers of the same type are stacked: the search goes down the column to the
                // first free cell and adds rows on the way. Offers 1 and 3 of one type on the same
                // day land in r0 and r0 + 1, and the day then takes 2 rows. The rows added carry
                // the same day item, so actions work on them too.
                while (true) {
                    while (r >= t.rowCount())
                        addRow(dayItem);
                    if (!t.cell(r, c).polozka)
                        break;
                    ++r;
                }
                t.cell(r, c).polozka = p;
                rows = std::max(rows, r - r0 + 1);
            } else {
                // The item is attached to a money column when its amount there is not zero. Cells
                // left without an item are painted with their empty text, so the table shows
                // blanks instead of rows of 0.00.
                if (p->castkazbozi != 0 && t.zbozi >= 0)
                    t.cell(r0, t.zbozi).polozka = p;
                if (p->castkadotace != 0)
                    t.cell(r0, t.dotace).polozka = p;
                if (p->castka != 0)
                    t.cell(r0, t.vklady).polozka = p;
            }
        }
        // Written on the first row of the day, whatever number of rows the day takes; a zero total
        // leaves the cell blank.
        if (total != 0)
            t.cell(r0, t.celkem).text = FormatFloat(QStringLiteral(",#0.00"), total);
        return rows;
    };

    int row = 1;
    for (TDateTime den = std::floor(prvniDen); den <= std::floor(posledniDen); den += 1) {
        // Makes sure that the day has an item even without orders or movements. The date cell and
        // dayOfRow need it, for example to enter a pickup on an empty day.
        TPolozkaPrehleduPodleOsob* day = polozky.pridej(den, QString(), 0);
        while (row >= t.rowCount())
            addRow(day);
        t.cell(row, 0).polozka = day;
        t.cell(row, 0).text = FormatDateTime(QStringLiteral("d ddd"), den);
        // The claim comes from the callback; when it returns false the cell stays blank. Equal
        // values are shown once, as "2"; an adjusted 3 against an original 2 gives "3 (2)".
        int upraveny = 0, puvodni = 0;
        if (t.narok >= 0 && narok && narok(den, upraveny, puvodni))
            t.cell(row, t.narok).text = upraveny == puvodni
                ? QString::number(upraveny)
                : QStringLiteral("%1 (%2)").arg(upraveny).arg(puvodni);
        // The next day starts below the highest stack of this one: from row 5, a day with three
        // offers of one type takes rows 5 to 7 and the next begins at 8.
        row += place(den, row, day);
    }
    // Must be the same day that NaplnPolozkyPrehledu got as sumDay, or the sum row stays empty. It
    // lies one day after the period, so the loop above never takes the sums for a day: for a
    // period ending on 31 January they are filed under 1 February.
    const TDateTime sumDay = std::floor(posledniDen) + 1;
    TPolozkaPrehleduPodleOsob* sum = polozky.pridej(sumDay, QString(), 0);
    while (row >= t.rowCount())
        addRow(sum);
    t.sumRow = row;
    t.cell(row, 0).polozka = sum;
    t.cell(row, 0).text = QStringLiteral("Součet");
    place(sumDay, row, sum);
    // Rows added for the sums' stacks belong to the sums.
    t.cells.resize(size_t(std::max(row + 1, t.rowCount())));
    return t;
}

// ---------------------------------------------------------------- the grid

namespace {

// Paints straight from the grid's table; the widget holds no cell items of its own. Text, colours
// and alignment are therefore decided here from the position of the cell and the item it points
// to.
class TPrehledDelegate : public QStyledItemDelegate {
public:
    explicit TPrehledDelegate(TPrehledPodleOsobGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TDenniTabulkaPrehledu* t = m_grid->tabulka;
        // The widget's dimensions follow the table only when obnov runs, and the table pointer is
        // cleared when the browser is destroyed. Until then a repaint may ask for cells that the
        // table does not have.
        if (!t || index.row() >= t->rowCount() || index.column() >= t->columnCount())
            return;
        const int row = index.row(), col = index.column();
        const TBunkaPrehledu& cell = t->cell(row, col);
        const QRect r = option.rect;
        const QPalette& pal = m_grid->palette();
        // The title is a normal row of the widget, so it can be clicked like the others; selection
        // and focus are just not drawn on it.
        const bool title = row == 0;
        const bool selected = !title && (option.state & QStyle::State_Selected);
        const bool focused = !title && (option.state & QStyle::State_HasFocus);
        painter->save();
        if (selected || focused) {
            painter->fillRect(r, pal.color(QPalette::Highlight));
            QPen frame(focused ? QColor(Qt::lightGray) : pal.color(QPalette::Highlight));
            frame.setStyle(focused ? Qt::DotLine : Qt::SolidLine);
            painter->setPen(frame);
            // A one-pixel pen draws the right and bottom edges outside the given rectangle, hence
            // the rectangle smaller by one to stay within the cell.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            painter->fillRect(r, title ? pal.color(QPalette::Button) : pal.color(QPalette::Base));
        }
        QFont font = m_grid->font();
        font.setBold(row == t->sumRow);
        painter->setFont(font);
        const QColor text = selected || focused ? pal.color(QPalette::HighlightedText) : QColor(Qt::black);
        painter->setPen(text);
        const QRect inner = r.adjusted(2, 0, -2, 0);
        const int vcenter = Qt::AlignVCenter;
        TPolozkaPrehleduPodleOsob* p = cell.polozka;
        if (title) {
            const bool meal = col >= t->firstMeal && col <= t->lastMeal && t->firstMeal >= 0;
            painter->drawText(inner, vcenter | (meal ? Qt::AlignHCenter : Qt::AlignRight), cell.text);
            // The line under the titles.
            painter->setPen(Qt::black);
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        } else if (col == 0) {
            // dayOfWeek gives 6 for Saturday and 7 for Sunday. The sum row is left out because its
            // item carries the day after the period, which may fall on a weekend. A highlighted
            // cell keeps the highlight's text colour, so it stays readable.
            if (p && row != t->sumRow && DateOf(p->den).dayOfWeek() >= 6 && !(selected || focused))
                painter->setPen(Qt::red);
            painter->drawText(inner, vcenter | Qt::AlignLeft, cell.text);
        } else if (p && t->firstMeal >= 0 && col >= t->firstMeal && col <= t->lastMeal) {
            // An offer is drawn as its number in a white box, then orders / portions, then the
            // amount at the right edge: offer 2, ordered once, picked up once, for 35.50 reads
            // "2", "1 / 1", "35.50". Sums have offer 0 and show the amount alone.
            if (p->cisloNabidky > 0) {
                const QString offer = QString::number(p->cisloNabidky);
                const int w = painter->fontMetrics().horizontalAdvance(offer) + 4;
                const int h = painter->fontMetrics().height();
                const QRect box(inner.left(), r.top() + (r.height() - h) / 2, w, h);
                painter->fillRect(box, Qt::white);
                painter->setPen(Qt::black);
                painter->drawRect(box.adjusted(0, 0, -1, -1));
                painter->drawText(box, Qt::AlignCenter, offer);
                // The box switched the pen to black; the counts and the amount need the cell's own
                // colour again.
                painter->setPen(text);
                painter->drawText(inner.adjusted(w + 3, 0, 0, 0), vcenter | Qt::AlignLeft,
                    QStringLiteral("%1 / %2").arg(p->pocetObjednavek).arg(p->pocetOdberu));
            }
            painter->drawText(inner, vcenter | Qt::AlignRight, amount(p->castka));
        } else if (p && col == t->zbozi) {
            painter->drawText(inner, vcenter | Qt::AlignRight, amount(p->castkazbozi));
        } else if (p && col == t->dotace) {
            painter->drawText(inner, vcenter | Qt::AlignRight, amount(p->castkadotace));
        } else if (p && col == t->vklady) {
            painter->drawText(inner, vcenter | Qt::AlignRight, amount(p->castka));
        } else {
            // Nárok and Celkem have their text ready from the layout. Money and meal cells without
            // an item come here as well and draw their empty text.
            painter->drawText(inner, vcenter | Qt::AlignRight, cell.text);
        }
        painter->restore();
    }

private:
    TPrehledPodleOsobGrid* m_grid;
};

} // namespace

// The built-in headers are hidden because row 0 and column 0 of the table take their place. The
// view does not take ownership of a delegate, so the grid is also made its parent and destroys it.
TPrehledPodleOsobGrid::TPrehledPodleOsobGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("SG_Prehled"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TPrehledDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

// Brings the widget to the size of the table; call it after each change of the table. Without a
// table the grid becomes empty.
void TPrehledPodleOsobGrid::obnov()
{
    const int rows = tabulka ? tabulka->rowCount() : 0;
    const int cols = tabulka ? tabulka->columnCount() : 0;
    setRowCount(rows);
    setColumnCount(cols);
    const QFontMetrics fm = fontMetrics();
    for (int c = 0; c < cols; ++c) {
        // Meal columns keep this width; the others are set by their role, with claims and amounts
        // measured on sample text in the current font. A negative index of a column that is not
        // there matches no c.
        int width = 100;
        if (c == 0)
            width = 40;
        else if (c == tabulka->narok)
            width = fm.horizontalAdvance(QStringLiteral("00000")) + 8;
        else if (c == tabulka->zbozi || c == tabulka->dotace || c == tabulka->vklady || c == tabulka->celkem)
            width = fm.horizontalAdvance(QStringLiteral("-00000,00")) + 8;
        setColumnWidth(c, width);
    }
    // The view knows nothing of the table behind the delegate, so when the dimensions stay the
    // same nothing else would cause a repaint.
    viewport()->update();
}

// ---------------------------------------------------------------- the browser

TPrehledPodleOsobBrowser::TPrehledPodleOsobBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPrehledPracovnichPomeruBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(listCaption());
    HelpContext = 16550;
    // An employment is identified by three values together. %1 is replaced with the table name for
    // each query, so they share the same parameter names and NactiPrehled can bind them in one
    // way.
    const QString employment
        = QStringLiteral("(%1.RC = :RC) AND (%1.OsobniCislo = :OsobniCislo) AND (%1.DatumNastupu = :DatumNastupu)");
    // Newest period first; initializeBrowser relies on this order when it falls back to the first
    // row.
    QL_Obdobi = mealsui::ListQuery("QL_Obdobi",
        QStringLiteral("SELECT * FROM Obdobi WHERE Aplikace = 'REFEKTA' ORDER BY PocatekObdobi DESC"));
    DS_Obdobi = std::make_unique<TDataSource>(QL_Obdobi.get());
    // Cancelled orders are left out, so a cancelled meal disappears from the overview at the next
    // load. Menu days are compared including the last day of the period.
    Q_Objednavky = mealsui::ListQuery("Q_Objednavky",
        QStringLiteral("SELECT ObjednaneJidlo.*, PolozkaJidelnicku.Den, PolozkaJidelnicku.TypDennihoJidla, "
                       "PolozkaJidelnicku.CisloNabidky, PolozkaJidelnicku.PopisNabidky FROM ObjednaneJidlo INNER JOIN "
                       "PolozkaJidelnicku ON (PolozkaJidelnicku.ID = ObjednaneJidlo.IDPolozkyJidelnicku) WHERE %1 AND "
                       "(ObjednaneJidlo.DatumCasZruseni IS NULL) AND (PolozkaJidelnicku.Den >= :PocatekZvolenehoObdobi) "
                       "AND (PolozkaJidelnicku.Den <= :KonecZvolenehoObdobi) ORDER BY PolozkaJidelnicku.Den")
            .arg(employment.arg(QStringLiteral("ObjednaneJidlo"))));
    Q_Odbery = mealsui::ListQuery("Q_Odbery",
        QStringLiteral("SELECT PuvodniOdber.*, PolozkaJidelnicku.Den, PolozkaJidelnicku.TypDennihoJidla, "
                       "PolozkaJidelnicku.CisloNabidky, PolozkaJidelnicku.PopisNabidky FROM PuvodniOdber INNER JOIN "
                       "PolozkaJidelnicku ON (PolozkaJidelnicku.ID = PuvodniOdber.IDPolozkyJidelnicku) WHERE %1 AND "
                       "(PolozkaJidelnicku.Den >= :PocatekZvolenehoObdobi) AND (PolozkaJidelnicku.Den <= "
                       ":KonecZvolenehoObdobi) ORDER BY PolozkaJidelnicku.Den, PuvodniOdber.Id")
            .arg(employment.arg(QStringLiteral("PuvodniOdber"))));
    // The upper bound is exclusive, unlike the queries on the menu day, since movements carry a
    // time. NactiPrehled therefore binds the day after the period.
    Q_Pohyby = mealsui::ListQuery("Q_Pohyby",
        QStringLiteral("SELECT * FROM PohybNaUctu WHERE %1 AND (PohybNaUctu.DatumCasPohybu >= :PocatekZvolenehoObdobi) "
                       "AND (PohybNaUctu.DatumCasPohybu < :KonecZvolenehoObdobi) ORDER BY PohybNaUctu.DatumCasPohybu")
            .arg(employment.arg(QStringLiteral("PohybNaUctu"))));
    // The meal types on the menu in the period, for any person; they become the columns in the
    // order of Poradi. The join repeats a type for each menu item, hence DISTINCT.
    Q_TypyJidel = mealsui::ListQuery("Q_TypyJidel",
        QStringLiteral("SELECT DISTINCT TypDennihoJidla.Kod, TypDennihoJidla.Poradi, TypDennihoJidla.Popis, "
                       "TypDennihoJidla.BarvaPozadi, TypDennihoJidla.BarvaFont FROM TypDennihoJidla INNER JOIN "
                       "PolozkaJidelnicku ON (PolozkaJidelnicku.TypDennihoJidla = TypDennihoJidla.Kod) WHERE "
                       "(PolozkaJidelnicku.Den >= :PocatekZvolenehoObdobi) AND (PolozkaJidelnicku.Den <= "
                       ":KonecZvolenehoObdobi) ORDER BY TypDennihoJidla.Poradi"));
    Q_Ucet = mealsui::ListQuery("Q_Ucet",
        QStringLiteral("SELECT * FROM UcetStravnikaZaObdobi WHERE %1 AND (UcetStravnikaZaObdobi.Obdobi = "
                       ":PocatekZvolenehoObdobi)")
            .arg(employment.arg(QStringLiteral("UcetStravnikaZaObdobi"))));
    Q_DenniDotace = mealsui::ListQuery("Q_DenniDotace",
        QStringLiteral("SELECT * FROM DenniDotace WHERE %1 AND (DenniDotace.Den >= :PocatekZvolenehoObdobi) AND "
                       "(DenniDotace.Den < :KonecZvolenehoObdobi) ORDER BY DenniDotace.Den")
            .arg(employment.arg(QStringLiteral("DenniDotace"))));
    // The claim editor writes through this query.
    Q_DenniDotace->LockType = ltOptimistic;
    // Comes last because the panel's lookup box is connected to DS_Obdobi, which has to exist by
    // then.
    buildPanel();
}

// The widgets are children of this window and are destroyed after its members. Both pointers into
// members, the data source and the table, are cut here so that the widgets do not reach for them
// while they are being torn down.
TPrehledPodleOsobBrowser::~TPrehledPodleOsobBrowser()
{
    DBLCB_Obdobi->setListSource(nullptr);
    SG_Prehled->tabulka = nullptr;
}

QString TPrehledPodleOsobBrowser::listCaption() const
{
    return QStringLiteral("Přehled podle osob");
}

void TPrehledPodleOsobBrowser::buildPanel()
{
    PanelPrehled = new QWidget(this);
    PanelPrehled->setObjectName(QStringLiteral("PanelPrehled"));
    auto* panel = new QVBoxLayout(PanelPrehled);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Období"), PanelPrehled));
    DBLCB_Obdobi = new TDBLookupComboBox(PanelPrehled);
    DBLCB_Obdobi->setObjectName(QStringLiteral("DBLCB_Obdobi"));
    DBLCB_Obdobi->setListSource(DS_Obdobi.get());
    DBLCB_Obdobi->setKeyField(QStringLiteral("PocatekObdobi"));
    DBLCB_Obdobi->setListField(QStringLiteral("Popis"));
    connect(DBLCB_Obdobi, &TDBLookupControl::Click, this, [this] { mealsui::RunGuarded([this] { NactiPrehled(); }); });
    top->addWidget(DBLCB_Obdobi, 1);
    L_Jmeno = new QLabel(PanelPrehled);
    L_Jmeno->setObjectName(QStringLiteral("L_Jmeno"));
    QFont bold = L_Jmeno->font();
    bold.setBold(true);
    L_Jmeno->setFont(bold);
    top->addWidget(L_Jmeno, 2);
    panel->addLayout(top);

    auto* account = new QFormLayout;
    // Adds one captioned, right-aligned label to the account form; NactiPrehled fills the labels.
    auto value = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(PanelPrehled);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        account->addRow(caption, l);
        return l;
    };
    L_CastkaCelkem = value("L_CastkaCelkem", QStringLiteral("Celkem za odběry:"));
    L_CastkaDotace = value("L_CastkaDotace", QStringLiteral("Dotace:"));
    L_CastkaHotove = value("L_CastkaHotove", QStringLiteral("Vklady a výběry:"));
    L_AktualniStav = value("L_AktualniStav", QStringLiteral("Aktuální stav:"));
    L_PocetNaroku = value("L_PocetNaroku", QStringLiteral("Naroků na dotace:"));
    panel->addLayout(account);

    SG_Prehled = new TPrehledPodleOsobGrid(PanelPrehled);
    // The grid keeps the address of the member, so NactiPrehled may assign a new table to it
    // without telling the grid where it is.
    SG_Prehled->tabulka = &tabulka;
    // Clicking the cell that is already current raises only cellClicked, so both signals are
    // needed to keep the actions up to date.
    connect(SG_Prehled, &QTableWidget::currentCellChanged, this, [this] { ObnovAkce(); });
    connect(SG_Prehled, &QTableWidget::cellClicked, this, [this] { ObnovAkce(); });
    connect(SG_Prehled, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int col) { mealsui::RunGuarded([this, row, col] { DenniTabulkaDblClick(row, col); }); });
    panel->addWidget(SG_Prehled, 1);

    auto* buttons = new QHBoxLayout;
    // Creates an action together with its button. The handler is passed as a member pointer and
    // runs through RunGuarded, like the other event handlers of this panel.
    auto action = [&](const char* name, const QString& caption, void (TPrehledPodleOsobBrowser::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { mealsui::RunGuarded([this, run] { (this->*run)(); }); });
        auto* b = new QToolButton(PanelPrehled);
        b->setDefaultAction(a);
        // A button outside a tool bar does not follow its action's visibility.
        connect(a, &QAction::changed, b, [a, b] { b->setVisible(a->isVisible()); });
        buttons->addWidget(b);
        return a;
    };
    A_ZmenaObjednavky = action("A_ZmenaObjednavky", QStringLiteral("Změna objednávky ..."),
        &TPrehledPodleOsobBrowser::A_ZmenaObjednavkyExecute);
    A_VlozitOdber
        = action("A_VlozitOdber", QStringLiteral("Vložit odběr ..."), &TPrehledPodleOsobBrowser::A_VlozitOdberExecute);
    A_VyuctovaniPrehledu = action(
        "A_VyuctovaniPrehledu", QStringLiteral("Vyúčtování"), &TPrehledPodleOsobBrowser::A_VyuctovaniPrehleduExecute);
    A_VkladHotovosti = action(
        "A_VkladHotovosti", QStringLiteral("Vklad hotovosti"), &TPrehledPodleOsobBrowser::A_VkladHotovostiExecute);
    A_ObjednatDlePlanu = action("A_ObjednatDlePlanu", QStringLiteral("Objednat dle plánu ..."),
        &TPrehledPodleOsobBrowser::A_ObjednatDlePlanuExecute);
    A_ZrusitObjednavky = action("A_ZrusitObjednavky", QStringLiteral("Zrušit objednávky ..."),
        &TPrehledPodleOsobBrowser::A_ZrusitObjednavkyExecute);
    A_Objednavani
        = action("A_Objednavani", QStringLiteral("Objednávání ..."), &TPrehledPodleOsobBrowser::A_ObjednavaniExecute);
    buttons->addStretch(1);
    panel->addLayout(buttons);

    // The panel joins the inherited splitter behind the panes already there; the list is taken to
    // be the pane directly before it, here and in restoreListWidth.
    TreeSplitter->addWidget(PanelPrehled);
    TreeSplitter->setStretchFactor(TreeSplitter->indexOf(PanelPrehled), 1);
    PanelSplitter = TreeSplitter;
    connect(TreeSplitter, &QSplitter::splitterMoved, this, [this] {
        const int list = TreeSplitter->indexOf(PanelPrehled) - 1;
        // 260 is the default that restoreListWidth uses too; change both together.
        if (ccf && list >= 0)
            ccf->currentSetIntegerDefault(kSirka, TreeSplitter->sizes().value(list), 260);
    });
}

void TPrehledPodleOsobBrowser::CreateCustom()
{
    TPrehledPracovnichPomeruBrowser::CreateCustom();
    setWindowTitle(listCaption());
    // The rights and registered forms decide which buttons are shown before the first fill.
    adjustActionVisibility();
    NactiPrehled();
}

void TPrehledPodleOsobBrowser::initializeBrowser()
{
    TPrehledPracovnichPomeruBrowser::initializeBrowser();
    if (QL_Obdobi->Connection() && !QL_Obdobi->Active())
        QL_Obdobi->Open();
    // The current period, else the newest one.
    TMainDataModule* dm = MainDM();
    // Stays invalid when there is no period at all; zvoleneObdobi then returns false and
    // NactiPrehled leaves the panel as it is.
    QVariant chosen;
    // Locate leaves the query on the row it found, so the key is read from that row and has
    // exactly the value that the lookup box searches for.
    if (dm && dm->period && QL_Obdobi->Active()
        && QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), QVariant(QDateTimeFromDateTime(dm->period->firstDay()))))
        chosen = QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).Value();
    else if (QL_Obdobi->Active() && !QL_Obdobi->IsEmpty()) {
        QL_Obdobi->First();
        chosen = QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).Value();
    }
    DBLCB_Obdobi->setKeyValue(chosen);
}

void TPrehledPodleOsobBrowser::FormShow()
{
    TPrehledPracovnichPomeruBrowser::FormShow();
    adjustActionVisibility();
    // Done for the first show that succeeds; later shows keep the width the user has set since.
    if (!m_widthRestored)
        restoreListWidth();
}

// Once the splitter has its size: the list as wide as stored, the panel
// the rest.
void TPrehledPodleOsobBrowser::restoreListWidth()
{
    const int panel = TreeSplitter->indexOf(PanelPrehled);
    const int list = panel - 1;
    QList<int> sizes = TreeSplitter->sizes();
    // Returns without setting the flag, so the next FormShow tries again.
    if (list < 0 || sizes.size() <= panel)
        return;
    m_widthRestored = true;
    const int width = ccf ? ccf->currentGetIntegerDefault(kSirka, 260) : 260;
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    int others = 0;
    for (int i = 0; i < sizes.size(); ++i)
        if (i != list && i != panel)
            others += sizes[i];
    // The panel gets what the list and other panes leave: from 1000 pixels with a list of 260 and
    // no other pane it is 740. It is asked for at least 200; when the sizes exceed the splitter,
    // Qt scales them to fit.
    sizes[list] = width;
    sizes[panel] = std::max(200, total - others - width);
    TreeSplitter->setSizes(sizes);
}

// Another current row means another employment, so the whole overview is read again. While
// m_loading is set the reload is skipped.
void TPrehledPodleOsobBrowser::afterScrollAction()
{
    TPrehledPracovnichPomeruBrowser::afterScrollAction();
    if (!m_loading)
        mealsui::RunGuarded([this] { NactiPrehled(); });
}

// Gives the first and last day of the chosen period, both as whole days and both inclusive. On
// false the arguments keep their values. The call moves the cursor of QL_Obdobi to the chosen row.
bool TPrehledPodleOsobBrowser::zvoleneObdobi(TDateTime& prvni, TDateTime& posledni) const
{
    const QVariant key = DBLCB_Obdobi->KeyValue();
    if (!key.isValid() || key.isNull() || !QL_Obdobi->Active()
        || !QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), key))
        return false;
    prvni = std::floor(QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime());
    posledni = std::floor(QL_Obdobi->FieldByName(QStringLiteral("KonecObdobi")).AsDateTime());
    return true;
}

// Reads and shows the overview for the current row and period. Every item pointer taken before the
// call is dead afterwards, so callers must fetch selected items anew.
void TPrehledPodleOsobBrowser::NactiPrehled()
{
    TDateTime prvni = 0, posledni = 0;
    // Without a period the previous content stays on screen.
    if (!zvoleneObdobi(prvni, posledni))
        return;
    // Items and table are emptied together: the cells hold plain pointers into the item list and
    // must not outlive it. A repaint before obnov then finds an empty table and draws nothing.
    fPolozkyPrehledu.clear();
    tabulka = TDenniTabulkaPrehledu();
    TCustomADODataSet* ds = mainDataSet();
    TADOConnection* c = connection();
    const bool row = ds && ds->Active() && !ds->IsEmpty() && c;
    L_Jmeno->setText(row ? ds->FieldByName(QStringLiteral("PrijmeniAJmeno")).AsString() : QString());
    // No employment to show: the labels and grid are cleared so that the figures of the previous
    // person do not remain.
    if (!row) {
        for (QLabel* l : { L_CastkaCelkem, L_CastkaDotace, L_CastkaHotove, L_AktualniStav, L_PocetNaroku })
            l->clear();
        SG_Prehled->obnov();
        ObnovAkce();
        return;
    }
    const QString rc = ds->FieldByName(QStringLiteral("RC")).AsString();
    const QString oc = ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    const TDateTime dn = ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
    // Opens a query for the employment and period. A parameter is set if the query has it, which
    // lets Q_TypyJidel, which knows no employment, go the same way. The query is closed first so
    // that it is run again with the new values.
    auto bind = [&](TADOQuery* q, TDateTime upper) {
        q->Close();
        TParameters& p = q->Parameters();
        if (TParameter* x = p.FindParam(QStringLiteral("RC")))
            x->Value = rc;
        if (TParameter* x = p.FindParam(QStringLiteral("OsobniCislo")))
            x->Value = oc;
        if (TParameter* x = p.FindParam(QStringLiteral("DatumNastupu")))
            x->Value = QDateTimeFromDateTime(dn);
        if (TParameter* x = p.FindParam(QStringLiteral("PocatekZvolenehoObdobi")))
            x->Value = QDateTimeFromDateTime(prvni);
        if (TParameter* x = p.FindParam(QStringLiteral("KonecZvolenehoObdobi")))
            x->Value = QDateTimeFromDateTime(upper);
        q->Open();
    };
    bind(Q_TypyJidel.get(), posledni);
    // One day later because this query compares with "less than": for a period ending on 31
    // January it gets 1 February, and a movement on 31 January at 18:30 is still included.
    bind(Q_Pohyby.get(), posledni + 1);
    bind(Q_Ucet.get(), posledni);
    // The subsidy rule valid for the employment at the start of the period decides whether claims
    // are shown. With rules other than 2 and 3 the claim query is closed, which also makes
    // DenniTabulkaDblClick do nothing.
    const int rule = Get_PravidloDotace(c, rc, oc, dn, prvni);
    const bool claims = rule == 2 || rule == 3;
    if (claims)
        bind(Q_DenniDotace.get(), posledni + 1);
    else
        Q_DenniDotace->Close();
    bind(Q_Objednavky.get(), posledni);
    bind(Q_Odbery.get(), posledni);

    std::vector<TObjednavkaPrehledu> orders;
    for (Q_Objednavky->First(); !Q_Objednavky->Eof(); Q_Objednavky->Next())
        orders.push_back({ Q_Objednavky->FieldByName(QStringLiteral("Den")).AsDateTime(),
            Q_Objednavky->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(),
            Q_Objednavky->FieldByName(QStringLiteral("CisloNabidky")).AsInteger(),
            Q_Objednavky->FieldByName(QStringLiteral("PopisNabidky")).AsString(),
            Q_Objednavky->FieldByName(QStringLiteral("ID")).AsInteger() });
    std::vector<TOdberPrehledu> pickups;
    for (Q_Odbery->First(); !Q_Odbery->Eof(); Q_Odbery->Next())
        pickups.push_back({ Q_Odbery->FieldByName(QStringLiteral("Den")).AsDateTime(),
            Q_Odbery->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(),
            Q_Odbery->FieldByName(QStringLiteral("CisloNabidky")).AsInteger(),
            Q_Odbery->FieldByName(QStringLiteral("PopisNabidky")).AsString(),
            Q_Odbery->FieldByName(QStringLiteral("ID")).AsInteger(),
            Q_Odbery->FieldByName(QStringLiteral("Mnozstvi")).Value() });
    std::vector<TPohybPrehledu> movements;
    for (Q_Pohyby->First(); !Q_Pohyby->Eof(); Q_Pohyby->Next()) {
        // A missing quantity counts as 1, so the amount is taken as it stands; 0 would wipe it out
        // of the meal's cell.
        TField& q = Q_Pohyby->FieldByName(QStringLiteral("Mnozstvi"));
        movements.push_back({ Q_Pohyby->FieldByName(QStringLiteral("DatumCasPohybu")).AsDateTime(),
            Q_Pohyby->FieldByName(QStringLiteral("TypPohybu")).AsInteger(),
            Q_Pohyby->FieldByName(QStringLiteral("Castka")).AsFloat(), q.IsNull() ? 1.0 : q.AsFloat(),
            Q_Pohyby->FieldByName(QStringLiteral("IDObjednavky")).AsInteger(),
            Q_Pohyby->FieldByName(QStringLiteral("IDPuvodnihoOdberu")).AsInteger() });
    }
    // The last argument is where the sums are filed; SestavDenniTabulku computes the same day from
    // posledni.
    NaplnPolozkyPrehledu(fPolozkyPrehledu, orders, pickups, movements, posledni + 1);
    QStringList types;
    for (Q_TypyJidel->First(); !Q_TypyJidel->Eof(); Q_TypyJidel->Next())
        types << Q_TypyJidel->FieldByName(QStringLiteral("Kod")).AsString();
    // Claims by whole day, the adjusted number first and the original second, in the order in
    // which the callback below hands them out. If a day had two rows, the later one would win.
    std::map<long, std::pair<int, int>> narok;
    if (claims)
        for (Q_DenniDotace->First(); !Q_DenniDotace->Eof(); Q_DenniDotace->Next())
            narok[long(std::floor(Q_DenniDotace->FieldByName(QStringLiteral("Den")).AsDateTime()))]
                = { Q_DenniDotace->FieldByName(QStringLiteral("narok_PocetDotaciUpraveny")).AsInteger(),
                      Q_DenniDotace->FieldByName(QStringLiteral("narok_PocetDotaci")).AsInteger() };
    tabulka = SestavDenniTabulku(fPolozkyPrehledu, types, prvni, posledni, claims,
        [&](TDateTime den, int& upraveny, int& puvodni) {
            const auto it = narok.find(long(std::floor(den)));
            // No claim row for the day: false leaves its cell blank rather than showing 0.
            if (it == narok.end())
                return false;
            upraveny = it->second.first;
            puvodni = it->second.second;
            return true;
        });
    // Without an account row for the period the labels stay blank, which differs from a balance of
    // 0.00.
    auto money = [&](const char* field) {
        return Q_Ucet->IsEmpty() ? QString()
                                 : FormatFloat(QStringLiteral(",#0.00"),
                                       Q_Ucet->FieldByName(QString::fromLatin1(field)).AsFloat());
    };
    L_CastkaCelkem->setText(money("castka_Celkem"));
    L_CastkaDotace->setText(money("castka_Dotace"));
    L_CastkaHotove->setText(money("castka_SumaOperaciHotove"));
    L_AktualniStav->setText(money("castka_AktualniStav"));
    L_PocetNaroku->setText(
        Q_Ucet->IsEmpty() ? QString() : Q_Ucet->FieldByName(QStringLiteral("pocet_NarokNaDotace")).AsString());
    // The grid is resized once the table is complete, and the actions follow because the current
    // cell may now stand for another item.
    SG_Prehled->obnov();
    ObnovAkce();
}

TPolozkaPrehleduPodleOsob* TPrehledPodleOsobBrowser::selectedItem() const
{
    const int row = SG_Prehled->currentRow(), col = SG_Prehled->currentColumn();
    // Leaves out the title row and the date column, and also the -1 that the grid reports when no
    // cell is current. Null can also mean a cell with nothing in it.
    if (row < 1 || col < 1 || row >= tabulka.rowCount() || col >= tabulka.columnCount())
        return nullptr;
    return tabulka.cells[size_t(row)][size_t(col)].polozka;
}

void TPrehledPodleOsobBrowser::ObnovAkce()
{
    TPolozkaPrehleduPodleOsob* p = selectedItem();
    // An order can be changed where the cell stands for a real offer with at least one order. Sums
    // and money cells fall out, having offer 0 or no meal type.
    A_ZmenaObjednavky->setEnabled(p && !p->typJidla.isEmpty() && p->cisloNabidky != 0 && p->pocetObjednavek > 0);
    SG_Prehled->setToolTip(p ? p->popis : QString());
    const int row = SG_Prehled->currentRow();
    // Any row of a day will do, including rows added for stacked offers. The sum row is excluded
    // by its number, since its item has a day too. A_VlozitOdberExecute further requires a meal
    // column.
    const bool day = row >= 1 && row < tabulka.rowCount() && row != tabulka.sumRow && tabulka.dayOfRow[size_t(row)]
        && tabulka.dayOfRow[size_t(row)]->den != 0;
    A_VlozitOdber->setEnabled(day);
}

// Decides which buttons are shown, from the user's table rights and from the forms registered in
// the application; a button whose form is not registered could not open anything. Without a
// security object the rights do not limit the buttons.
void TPrehledPodleOsobBrowser::adjustActionVisibility()
{
    TMainDataModule* dm = MainDM();
    TSecurity* sec = dm ? dm->security.get() : nullptr;
    const TFrameClassRegistry& r = FrameClassRegistry();
    const bool editOrders = !sec || sec->getRightTableEdit(QStringLiteral("ObjednaneJidlo"));
    A_ZmenaObjednavky->setVisible(editOrders && r.isRegistered(QStringLiteral("TForm_ManualniZmenaObjednavky")));
    // A pickup needs two rights: inserting into PuvodniOdber and editing its DatumCasOperace.
    A_VlozitOdber->setVisible(!sec
        || (sec->getRightTableInsert(QStringLiteral("PuvodniOdber"))
            && sec->getRightTableFieldEdit(QStringLiteral("PuvodniOdber"), QStringLiteral("DatumCasOperace"))));
    // Narrows the result just set: the action stays visible if the rights allowed it and the form
    // is registered.
    A_VlozitOdber->setVisible(
        A_VlozitOdber->isVisible() && r.isRegistered(QStringLiteral("TForm_ManualniVkladaniOdberuJidla")));
    A_VkladHotovosti->setVisible(r.isRegistered(QStringLiteral("TForm_ManualniVkladVyberHotovosti")));
    A_ObjednatDlePlanu->setVisible(bool(PersonListOrdering()));
    // It writes the same rows as the order change.
    A_ZrusitObjednavky->setVisible(editOrders);
}

// Opens a registered modal form by name and reloads the overview afterwards, whatever the form's
// outcome. Returns false, without a reload, when the name is not registered. The reload destroys
// the items, so arguments must be built from them before the call and the items not touched after
// it.
bool TPrehledPodleOsobBrowser::runEntry(const QString& name, QVariantMap args, TGConfigurationContainer* context)
{
    const TModalEntry entry = FrameClassRegistry().modalEntry(name);
    if (!entry)
        return false;
    entry(FrameMainWindow(), context ? context : ccf, args);
    NactiPrehled();
    return true;
}

void TPrehledPodleOsobBrowser::A_ZmenaObjednavkyExecute()
{
    TPolozkaPrehleduPodleOsob* p = selectedItem();
    TCustomADODataSet* ds = mainDataSet();
    // Repeats the conditions of ObnovAkce, so the action holds to them even if it is run while its
    // enabled state is out of date.
    if (!p || p->typJidla.isEmpty() || p->cisloNabidky == 0 || p->pocetObjednavek == 0 || ds->IsEmpty())
        return;
    runEntry(QStringLiteral("TForm_ManualniZmenaObjednavky"),
        { { QStringLiteral("Datum"), QDateTimeFromDateTime(p->den) },
            { QStringLiteral("RC"), ds->FieldByName(QStringLiteral("RC")).AsString() },
            { QStringLiteral("OsobniCislo"), ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
            { QStringLiteral("DatumNastupu"),
                QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
            { QStringLiteral("TypDennihoJidla"), p->typJidla }, { QStringLiteral("CisloNabidky"), p->cisloNabidky } });
}

void TPrehledPodleOsobBrowser::A_VlozitOdberExecute()
{
    const int row = SG_Prehled->currentRow(), col = SG_Prehled->currentColumn();
    TCustomADODataSet* ds = mainDataSet();
    if (row < 1 || row >= tabulka.rowCount() || row == tabulka.sumRow || ds->IsEmpty())
        return;
    // Only a meal-type column names the meal.
    if (tabulka.firstMeal < 0 || col < tabulka.firstMeal || col > tabulka.lastMeal)
        return;
    // The day is taken from the row and not from the cell, because a cell without an order has no
    // item and a pickup may be entered there too.
    TPolozkaPrehleduPodleOsob* day = tabulka.dayOfRow[size_t(row)];
    if (!day || day->den == 0)
        return;
    // The title of a meal column is the type's code as read from Q_TypyJidel, so it can be passed
    // on as the key.
    runEntry(QStringLiteral("TForm_ManualniVkladaniOdberuJidla"),
        { { QStringLiteral("Datum"), QDateTimeFromDateTime(day->den) },
            { QStringLiteral("RC"), ds->FieldByName(QStringLiteral("RC")).AsString() },
            { QStringLiteral("OsobniCislo"), ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
            { QStringLiteral("DatumNastupu"),
                QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
            { QStringLiteral("TypDennihoJidla"), tabulka.titles[col] } });
}

// Recomputes the account of the current employment and then reloads. The order matters: the
// balance and subsidy labels are read from the account, and loading first would show the old
// figures.
void TPrehledPodleOsobBrowser::settle()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->Active() && !ds->IsEmpty())
        VyuctujPracovniPomerSeSeznamemChyb(connection(), ds->FieldByName(QStringLiteral("RC")).AsString(),
            ds->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
    NactiPrehled();
}

void TPrehledPodleOsobBrowser::A_VyuctovaniPrehleduExecute()
{
    settle();
}

void TPrehledPodleOsobBrowser::A_VkladHotovostiExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->IsEmpty())
        return;
    runEntry(QStringLiteral("TForm_ManualniVkladVyberHotovosti"),
        { { QStringLiteral("RC"), ds->FieldByName(QStringLiteral("RC")).AsString() },
            { QStringLiteral("OsobniCislo"), ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
            { QStringLiteral("DatumNastupu"),
                QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) } });
}

// Logs an action with its date range and the person of the current row, by name and personal
// number, so the entry can be read without looking up keys. Needs a current row.
void TPrehledPodleOsobBrowser::logRange(
    const QString& description, const QString& category, TDateTime from, TDateTime to)
{
    TCustomADODataSet* ds = mainDataSet();
    MainDM()->addRecordToLog(description, category,
        QStringLiteral("Datum od: ") + DateToStr(from) + QStringLiteral("\r\n") + QStringLiteral("Datum do: ")
            + DateToStr(to) + QStringLiteral("\r\n") + ds->FieldByName(QStringLiteral("Prijmeni")).AsString()
            + QLatin1Char(' ') + ds->FieldByName(QStringLiteral("Jmeno")).AsString() + QStringLiteral(" (")
            + QStringLiteral("os. č. ") + ds->FieldByName(QStringLiteral("OsobniCislo")).AsString()
            + QLatin1Char(')'));
}

void TPrehledPodleOsobBrowser::A_ObjednatDlePlanuExecute()
{
    const std::shared_ptr<IPersonListOrdering> ordering = PersonListOrdering();
    TCustomADODataSet* ds = mainDataSet();
    TDateTime prvni = 0, posledni = 0;
    // Needs a registered ordering service, an employment and a chosen period; otherwise nothing is
    // offered.
    if (!ordering || ds->IsEmpty() || !zvoleneObdobi(prvni, posledni))
        return;
    TDateTime from = 0, to = 0;
    proposedOrderingRange(prvni, posledni, Date(), from, to);
    if (!TDatumOdOdForm::VratDatumOdDo(
            this, from, to, QStringLiteral("Objednání podle stravovacího plánu"), QStringLiteral("Objednat")))
        return;
    // Checked after the dialog, on the dates confirmed there, and before anything is logged or
    // ordered.
    if (JeUzavreneObdobiVIntervalu(connection(), from, to))
        throw Exception(
            QStringLiteral("Nelze provést objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
    // Logged before the run, so an attempt that fails is on record as well.
    logRange(QStringLiteral("Objednání podle stravovacího plánu"), QStringLiteral("Stravovací plán"), from, to);
    QStringList errors;
    try {
        ordering->VygenerujObjednavkyOsoby(*connection(), ds->FieldByName(QStringLiteral("RC")).AsString(),
            ds->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(), from, to, errors);
    } catch (...) {
        // Orders may have been created before the failure, so the account is settled and the
        // overview reloaded even then. The original exception goes on afterwards, unless settling
        // throws one of its own.
        settle();
        throw;
    }
    settle();
    // Errors for single orders do not stop the run; they are collected and shown once the overview
    // is up to date.
    if (!errors.isEmpty())
        ShowStringListViewer(QStringLiteral("Chyby"), errors, true);
}

void TPrehledPodleOsobBrowser::A_ZrusitObjednavkyExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    TDateTime from = 0, to = 0;
    // from and to start as the whole chosen period, which the dialog then offers as its range.
    if (ds->IsEmpty() || !zvoleneObdobi(from, to))
        return;
    if (!TDatumOdOdForm::VratDatumOdDo(
            this, from, to, QStringLiteral("Zrušení objednávek strávníka"), QStringLiteral("Zrušit objednávky")))
        return;
    if (JeUzavreneObdobiVIntervalu(connection(), from, to))
        throw Exception(
            QStringLiteral("Nelze zrušit objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
    // Asked last, with the final dates in the question; declining leaves orders and log untouched.
    if (!WarnQuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit všechny objednávky strávníka v období %s - %s?"),
                          { DateToStr(from), DateToStr(to) }),
            false))
        return;
    {
        // The block ends the wait cursor before settling, which may have a list of errors to show.
        // The range is passed as whole days, including both ends. The cancelled rows get a cancel
        // time and so drop out of Q_Objednavky at the reload.
        TWaitCursor hourglass;
        logRange(QStringLiteral("Zrušení objednávek"), ClassName(), from, to);
        // The guard of every cancel: orders already cancelled, dispensed or
        // picked up keep what they have.
        MainDM()->ExecuteSQL(SQLZrusNevydaneObjednavkyVRozsahu(),
            { { QStringLiteral("DatumCasZruseni"), QDateTimeFromDateTime(Now()) },
                { QStringLiteral("RC"), ds->FieldByName(QStringLiteral("RC")).AsString() },
                { QStringLiteral("OsobniCislo"), ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
                { QStringLiteral("DatumNastupu"),
                    QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
                { QStringLiteral("Od"), QDateTimeFromDateTime(std::floor(from)) },
                { QStringLiteral("Do"), QDateTimeFromDateTime(std::floor(to)) } },
            QStringLiteral("Zrušení objednávek"), true);
    }
    settle();
}

// Opens the ordering form for the current employment and reloads when it closes, because orders
// may have changed. Unlike the planned ordering and the bulk cancel, it does not call settle.
void TPrehledPodleOsobBrowser::A_ObjednavaniExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    TMainDataModule* dm = MainDM();
    if (!ds || !ds->Active() || ds->IsEmpty() || !dm)
        return;
    std::unique_ptr<TObjednavaniForm> form = TObjednavaniForm::CreateCustom(this, dm->Connection.get(), ccf,
        ds->FieldByName(QStringLiteral("RC")).AsString(), ds->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
        ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(),
        dm->settings ? dm->settings->inactivityTime_TouchScreen() : 0,
        dm->settings ? dm->settings->typVyskyRadku_TouchScreen() : 0, false);
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
    // The form is destroyed first, so the overview is read when it no longer exists.
    form.reset();
    NactiPrehled();
}

// Opens the claim editor for a day when its Nárok cell is double-clicked. Other columns, the title
// and the sum row do nothing, nor does a period without claims, whose query is closed.
void TPrehledPodleOsobBrowser::DenniTabulkaDblClick(int row, int col)
{
    if (col != tabulka.narok || tabulka.narok < 0 || row < 1 || row >= tabulka.rowCount() || row == tabulka.sumRow
        || !Q_DenniDotace->Active())
        return;
    TPolozkaPrehleduPodleOsob* day = tabulka.dayOfRow[size_t(row)];
    if (!day)
        return;
    bool found = false;
    // The loop is there to place the query on the day's row: the editor receives the dataset
    // itself and finds the cursor where break left it.
    for (Q_DenniDotace->First(); !Q_DenniDotace->Eof(); Q_DenniDotace->Next())
        if (std::floor(Q_DenniDotace->FieldByName(QStringLiteral("Den")).AsDateTime()) == std::floor(day->den)) {
            found = true;
            break;
        }
    // A day without a claim row has nothing to edit.
    if (!found)
        return;
    // The query is passed as a plain pointer and stays owned by the browser. It must remain open
    // while the form runs; the reload in runEntry closes and reopens it only after the form has
    // returned.
    runEntry(QStringLiteral("TForm_DenniDotace"),
        { { QStringLiteral("dataSet"), QVariant::fromValue<void*>(Q_DenniDotace.get()) } },
        NeedChildContainer(ccf, QStringLiteral("DenniDotace")));
}
