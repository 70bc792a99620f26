/*
 * Runs the window in which a canteen's menu for one day is created, filled, edited, confirmed and
 * deleted. The chosen canteen m_refekta and day m_den are the shared state: NastavDatum or
 * VyberRefektu sets them, then ZobrazJidelnicek looks the menu up and shows either the
 * missing-menu page or the items, which NactiPolozky reads into Q_Polozky. New items come from
 * posting Q_Polozky or from the INSERT in VlozPolozkuJidelnicku, which serves the drops and copy
 * buttons. The month calendar has its own data, so code that creates or removes menus must call
 * NactiKalendar besides ZobrazJidelnicek.
 */
#include "domain/ordering/ui/F_Jidelnicek.h"

#include "client/settings/F_SelectIntNumber.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/ui/BI_JidelnicekProKopii_Jidelnicek.h"
#include "domain/ordering/ui/BI_Jidlo_Jidelnicek.h"
#include "domain/ordering/ui/BI_SablonyJidelnicku.h"
#include "domain/ordering/ui/BI_TypDennihoJidla_Jidelnicek.h"
#include "domain/ordering/ui/F_DotazNoveJidlo.h"
#include "domain/ordering/ui/F_HromadnaOperaceJidelnicku.h"
#include "domain/ordering/ui/F_ParametryPredplneniJidelnicku.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatFloat.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "frame/ANestBrw.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

// Names of two stored settings: the first is true while the creation panel is hidden, the second
// holds the index 0 to 3 of the last shown tab. A changed name would lose what users have stored.
const QString kSkrytSeznamy = QStringLiteral("RezimTvorby_SkrytSeznamy");
const QString kVyberNastaveni = QStringLiteral("VyberNastaveni");
const QString kTable = QStringLiteral("PolozkaJidelnicku");
const QString kMoveSource = QStringLiteral("Posun položky jídelníčku");
const QString kInsertSource = QStringLiteral("Vložení položky jídelníčku");
const QString kInsertError = QStringLiteral("Během vkládání položky jídelníčku došlo k chybě.");
constexpr int kCellRows = 7; // the header row and six weeks

// A TDateTime counts days, with the time of day as the fraction, so rounding down leaves midnight:
// 45292.75 becomes 45292. Dates are compared through this, because a leftover time would make two
// moments of one day differ.
TDateTime dayOf(TDateTime value)
{
    return std::floor(value);
}

// Turns a day into a query parameter at midnight. The queries compare Den by equality or by range
// limits, so a time left in the value would miss the rows of that day.
QDateTime bound(TDateTime day)
{
    return QDateTimeFromDateTime(dayOf(day));
}

// Gives one value for a whole month, so that months can be compared with a plain test: 17 May and
// 30 May both give 1 May. NastavDatum relies on this to see whether the calendar has to be read
// again.
TDateTime firstOfMonth(TDateTime day)
{
    const QDate d = DateOf(day);
    return EncodeDate(d.year(), d.month(), 1);
}

// A null key becomes an empty string, which is also how m_refekta says that no canteen is chosen,
// so the two can be compared directly.
QString keyText(const TDBLookupComboBox* box)
{
    const QVariant v = box->KeyValue();
    return v.isNull() ? QString() : v.toString();
}

// A post refused for another reason than a taken ID: the numbered insert
// must not try the next number for it.
struct TNotAKeyClash : std::exception {
    const char* what() const noexcept override { return "not a key clash"; }
};

// The next "largest + 1" ID of the items with the row stored under it in
// one write transaction. A refusal for another reason than a taken ID (the
// unique offer number, a missing value) is passed on at once instead of
// being tried again with the next number.
int insertNumbered(TADOConnection& c, const std::function<void(int)>& insertRow)
{
    // Keeps the original error while TNotAKeyClash, which carries no details, travels through the
    // numbering helper in its place. It is declared outside the try block so that the handler at
    // the end can still throw it on to the caller.
    std::exception_ptr refused;
    try {
        return InsertWithNextSerialNumber(c, kTable, QStringLiteral("ID"), {}, [&](int n) {
            try {
                insertRow(n);
            } catch (const std::exception& e) {
                bool taken = false;
                // The kind of error alone does not settle the matter, so the table is asked
                // whether a row with this ID exists. With n = 120, an existing row 120 means the
                // number is taken and the error goes on unchanged; if there is no such row,
                // another rule refused the insert and the error is put aside in refused.
                if (ErrorKindOf(e) == TDBErrorKind::PrimaryKeyViolation) {
                    TADOQuery q(QStringLiteral("Q_ID"));
                    q.setConnection(&c);
                    q.LockType = ltReadOnly;
                    q.SQL().setText(QStringLiteral("SELECT ID FROM PolozkaJidelnicku WHERE ID = :id"));
                    q.Parameters().ParamByName(QStringLiteral("id")).Value = n;
                    q.Open();
                    taken = !q.IsEmpty();
                }
                if (taken)
                    throw;
                refused = std::current_exception();
                throw TNotAKeyClash();
            }
        });
    } catch (const TNotAKeyClash&) {
        std::rethrow_exception(refused);
    }
}

// A missing dataset, a missing column and a null value all give the same empty QVariant, so
// callers need a single isNull test. That lets VlozPolozkuJidelnicku read prices from rows whose
// queries do not have every price column.
QVariant valueOf(const TCustomADODataSet* ds, const char* name)
{
    const TField* f = ds ? ds->FindField(QString::fromLatin1(name)) : nullptr;
    return f && !f->IsNull() ? f->Value() : QVariant();
}

QString textOf(const TCustomADODataSet* ds, const char* name)
{
    const QVariant v = valueOf(ds, name);
    return v.isNull() ? QString() : v.toString();
}

void showInsertError(const std::exception& e)
{
    ErrorMsg(kInsertError + QLatin1Char('\n') + QString::fromUtf8(e.what()));
}

// A failed insertion is reported and the drop goes on; an abort still ends it.
template <class F> void reportInsertFailure(F insert)
{
    try {
        insert();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        showInsertError(e);
    }
}

// The value is a platform colour number as stored in BarvaFont; a type without a colour is drawn
// in black.
QColor typeColor(const QVariant& value)
{
    if (value.isNull())
        return Qt::black;
    return WinColorToQColor(TColor(value.toLongLong()));
}

// Null and invalid times give an empty text, so an item without limits shows just the dash between
// its two bounds.
QString boundText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        return QString();
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm"), DateTimeFromQDateTime(dt));
}

} // namespace

// ---------------------------------------------------------------- calendar

TJidelnicekKalendar::TJidelnicekKalendar(TForm_Jidelnicek* e, QWidget* parent)
    : QTableWidget(kCellRows, 7, parent)
    , editor(e)
{
    setObjectName(QStringLiteral("SG_Kalendar"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The chosen day is framed by the delegate, not by the table's own selection. Selection,
    // editing and focus are therefore switched off; clicks still arrive through cellClicked.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(true);
    setItemDelegate(new TJidelnicekKalendarDelegate(this));
    // Seven columns of 30 pixels and seven rows of 20, each direction with 4 more: 214 by 144. The
    // size is fixed, so the calendar does not stretch with the window.
    setFixedSize(7 * 30 + 4, kCellRows * 20 + 4);
}

// Translates a table cell into its day. Row 0 holds the weekday names, so row 2, column 3 is index
// (2 - 1) * 7 + 3 = 10. The result is null for the header, for positions outside the table and
// while no days are loaded. The cell stays owned by bunky and must not be kept over NactiKalendar,
// which destroys the old cells.
TJidelnicekKalendarBunka* TJidelnicekKalendar::bunka(int row, int column) const
{
    if (row < 1 || row >= kCellRows || column < 0 || column > 6)
        return nullptr;
    const size_t i = size_t((row - 1) * 7 + column);
    return i < bunky.size() ? bunky[i].get() : nullptr;
}

// The reverse of bunka: index 10 gives column 3 and row 2, with the column in x and the row in y.
// A day outside the six shown weeks gives (-1, -1), so the caller has to test for that.
QPoint TJidelnicekKalendar::cellOf(TDateTime day) const
{
    for (size_t i = 0; i < bunky.size(); ++i)
        if (dayOf(bunky[i]->datum) == dayOf(day))
            return QPoint(int(i % 7), int(i / 7) + 1);
    return QPoint(-1, -1);
}

// Shares the viewport evenly among the seven columns and seven rows. The division drops the
// remainder, so a few pixels may stay empty at the right and bottom edges.
void TJidelnicekKalendar::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    const int w = viewport()->width() / 7;
    const int h = viewport()->height() / kCellRows;
    for (int c = 0; c < 7; ++c)
        setColumnWidth(c, w);
    for (int r = 0; r < kCellRows; ++r)
        setRowHeight(r, h);
}

TJidelnicekKalendarDelegate::TJidelnicekKalendarDelegate(TJidelnicekKalendar* calendar)
    : QStyledItemDelegate(calendar)
    , m_calendar(calendar)
{
}

// Draws straight from the days in bunky; the table itself holds no items or texts. Each early
// return restores the painter first, because the save at the top must be matched before the next
// cell is drawn with the same painter.
void TJidelnicekKalendarDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    const QRect text = r.adjusted(2, 0, -4, 0);
    QFont font = option.font;
    if (index.row() == 0) {
        painter->fillRect(r, WinColorToQColor(clBtnFace));
        painter->setPen(WinColorToQColor(clBtnText));
        painter->setFont(font);
        // Monday of any week: the names follow from it.
        const TDateTime monday = EncodeDate(2024, 1, 1);
        painter->drawText(
            text, Qt::AlignRight | Qt::AlignVCenter, FormatDateTime(QStringLiteral("ddd"), monday + index.column()));
        painter->restore();
        return;
    }
    TJidelnicekKalendarBunka* cell = m_calendar->bunka(index.row(), index.column());
    if (!cell) {
        painter->restore();
        return;
    }
    QColor background = WinColorToQColor(clWindow);
    QColor pen = Qt::black;
    // The values come from NactiKalendar: 1 is an unconfirmed menu, 2 a confirmed one, anything
    // else a day without a menu. Only such a day turns grey on Saturday and Sunday (6 and 7 in
    // Qt); a weekend day with a menu keeps the colour of its state.
    switch (cell->typJidelnicku) {
    case 1:
        background = Qt::white;
        pen = TForm_Jidelnicek::BarvaNepotvrzen();
        break;
    case 2:
        background = Qt::white;
        pen = TForm_Jidelnicek::BarvaPotvrzen();
        font.setBold(true);
        break;
    default:
        if (DateOf(cell->datum).dayOfWeek() >= 6)
            pen = QColor(128, 128, 128);
        break;
    }
    painter->fillRect(r, background);
    painter->setFont(font);
    painter->setPen(pen);
    painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(DateOf(cell->datum).day()));
    // The frame follows the editor's current day, read at the time of painting. Whoever changes
    // that day must have the viewport repainted, as NastavDatum does.
    if (m_calendar->editor && dayOf(cell->datum) == dayOf(m_calendar->editor->datum())) {
        QPen frame(option.palette.color(QPalette::Highlight));
        frame.setWidth(2);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

// ---------------------------------------------------------------- editor

TForm_Jidelnicek::TForm_Jidelnicek(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNonModalForm(AOwner, _ccf, _IDParameter, _extraData)
    , Q_Refekta(mealsui::ListQuery("Q_Refekta",
          QStringLiteral("SELECT kod, popis FROM Rozdeleni WHERE KodTypuRozdeleni = 8 AND (DatumZruseni IS NULL OR "
                         "DatumZruseni > :datum) ORDER BY Kod")))
    , Q_TypyJidel(mealsui::ListQuery("Q_TypyJidel", QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi")))
    , Q_TypyJidelPolozky(mealsui::ListQuery(
          "Q_TypyJidelPolozky", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY Poradi")))
    , Q_Jidelnicek(mealsui::ListQuery("Q_Jidelnicek",
          QStringLiteral("SELECT Potvrzeno FROM Jidelnicek WHERE KodTypuRozdeleni = 8 AND Refekta = :refekta AND "
                         "Den = :den")))
    , Q_Polozky(std::make_unique<TADOQuery>(QStringLiteral("Q_Polozky")))
    , Q_Zbozi_Popis(mealsui::ListQuery("Q_Zbozi_Popis", QStringLiteral("SELECT kod, popis FROM Zbozi ORDER BY Popis")))
    , Q_Zbozi_Kod(mealsui::ListQuery("Q_Zbozi_Kod", QStringLiteral("SELECT kod, popis FROM Zbozi ORDER BY Kod")))
    , DS_Refekta(std::make_unique<TDataSource>(Q_Refekta.get()))
    , DS_TypyJidel(std::make_unique<TDataSource>(Q_TypyJidel.get()))
    , DS_TypyJidelPolozky(std::make_unique<TDataSource>(Q_TypyJidelPolozky.get()))
    , DS_Polozky(std::make_unique<TDataSource>(Q_Polozky.get()))
    , DS_Zbozi_Popis(std::make_unique<TDataSource>(Q_Zbozi_Popis.get()))
    , DS_Zbozi_Kod(std::make_unique<TDataSource>(Q_Zbozi_Kod.get()))
{
    setObjectName(QStringLiteral("Form_Jidelnicek"));
    setWindowTitle(QStringLiteral("Jídelníček"));
    Q_Polozky->setConnection(mealsui::MainConnection());
    Q_Polozky->LockType = ltOptimistic;
    // The display formats and the description handler sit on the fields, so they are set up after
    // each opening. The buttons depend both on the edit state and on the current row, which is why
    // a state change and a scroll each refresh them.
    Q_Polozky->AfterOpen += [this](TCustomADODataSet&) { polozkyAfterOpen(); };
    Q_Polozky->OnStateChange += [this](TCustomADODataSet&) { enableActions(); };
    Q_Polozky->AfterScroll += [this](TCustomADODataSet&) { enableActions(); };
    // A row that reaches the table outside the numbered insert (the grid
    // moving off an inserted row) still gets its number.
    Q_Polozky->BeforePost += [](TCustomADODataSet& ds) {
        // Rows saved through postPolozky already carry a number when they get here, so the test
        // for null leaves them alone and no second number is drawn.
        if (ds.State() == dsInsert && ds.FieldByName(QStringLiteral("ID")).IsNull() && ds.Connection())
            ds.FieldByName(QStringLiteral("ID"))
                .setAsInteger(getNextRecordSerialNumber(*ds.Connection(), kTable, QStringLiteral("ID")));
    };
    // The order matters: the buttons copy their captions from the actions, and connectAll needs
    // both the actions and the widgets to exist.
    buildActions();
    buildLayout();
    connectAll();
    resize(1180, 780);

    // Opening.
    Poloha_TypJidla.clear();
    Poloha_CisloNabidky = 0;
    TADOConnection* c = mealsui::MainConnection();
    if (c) {
        // Fills the canteen list for today. m_refekta is still empty at this point, so the first
        // valid canteen is taken without a message about an expired one.
        otevriRefekty(Date());
        Q_TypyJidel->Open();
        Q_TypyJidelPolozky->Open();
        if (!Q_TypyJidel->IsEmpty())
            DBLCB_TypJidla_Filter->setKeyValue(Q_TypyJidel->FieldByName(QStringLiteral("kod")).Value());
        Q_Zbozi_Popis->Open();
        Q_Zbozi_Kod->Open();
    }
    const bool skryt = ccf && ccf->currentGetBooleanDefault(kSkrytSeznamy, false);
    // The button sends toggled only when its state really changes. With the stored value false
    // nothing is sent, so the visibility of the panel is also set directly.
    SB_RezimTvorby->setChecked(skryt);
    PanelRezimTvorby->setVisible(!skryt);
    const int page = ccf ? ccf->currentGetIntegerDefault(kVyberNastaveni, 0) : 0;
    {
        // Without the blocker, switching the tab would run zmenaStranky in the middle of the
        // opening. The browser of the chosen page is made explicitly a little further down. A
        // stored index outside the range is pulled in: 7 becomes 3 and -1 becomes 0.
        const QSignalBlocker block(PageControlRezimTvorby);
        PageControlRezimTvorby->setCurrentIndex(qBound(0, page, 3));
    }
    if (c)
        ZajistiBrowser(PageControlRezimTvorby->currentIndex());
    applyPortionNorms();
    m_opened = true;
    // The day has to be set before the menu is shown, because ZobrazJidelnicek reads m_den and the
    // canteen that NastavDatum leaves behind.
    NastavDatum(Date());
    ZobrazJidelnicek();
}

TForm_Jidelnicek::~TForm_Jidelnicek()
{
    // The pages' browsers go before the queries their owner holds.
    for (QWidget* host : PanelBrowser)
        if (host)
            TAbstractNestedBrowser::DestroyNestedBrowsers(host);
    // The controls are children of the window and are deleted by the QWidget base, after the
    // queries and data sources of this class are gone. They must let go of them here, or they
    // would be left with pointers to destroyed objects.
    for (TDBLookupComboBox* box :
        { DBLCB_Refekta, DBLCB_TypJidla_Filter, DBLCB_Typ, DBLCB_Zbozi_Popis, DBLCB_Zbozi_Kod })
        if (box) {
            box->setDataSource(nullptr);
            box->setListSource(nullptr);
        }
    if (DBGridPolozky)
        DBGridPolozky->setDataSource(nullptr);
    // A row that is still being edited is dropped, not saved, when the window is destroyed.
    if (Q_Polozky && Q_Polozky->Active()) {
        if (Q_Polozky->State() == dsEdit || Q_Polozky->State() == dsInsert)
            Q_Polozky->Cancel();
        Q_Polozky->Close();
    }
}

QString TForm_Jidelnicek::refekta() const
{
    return m_refekta;
}

TDateTime TForm_Jidelnicek::datum() const
{
    return m_den;
}

// Gives a dialog its own named part of the settings, so that dialogs opened from here do not
// overwrite each other's values. The result is null when the window itself has no settings
// container.
TGConfigurationContainer* TForm_Jidelnicek::podkontext(const QString& name) const
{
    return ccf ? NeedChildContainer(ccf, name) : nullptr;
}

void TForm_Jidelnicek::buildActions()
{
    // With this shortcut context a key works while the focus is in this window or one of its
    // children, so a second open window does not compete for the same keys. Adding the action to
    // the window is what makes the shortcut active.
    auto action = [this](QAction*& a, const char* name, const QString& caption) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    };
    action(A_VytvoritJidelnicek, "A_VytvoritJidelnicek", QStringLiteral("Vytvořit jídelníček"));
    action(A_PotvrzeniJidelnicku, "A_PotvrzeniJidelnicku", QStringLiteral("Potvrdit jídelníček"));
    action(A_ZruseniPotvrzeniJidelnicku, "A_ZruseniPotvrzeniJidelnicku", QStringLiteral("Zrušit potvrzení"));
    action(A_SmazatJidelnicek, "A_SmazatJidelnicek", QStringLiteral("Smazat jídelníček"));
    action(A_OpravitCasy, "A_OpravitCasy", QStringLiteral("Opravit časy objednávání"));
    action(A_HromadnePredplneni, "A_HromadnePredplneni", QStringLiteral("Předplnit..."));
    action(A_PridatPolozku, "A_PridatPolozku", QStringLiteral("Nová"));
    action(A_SmazatPolozku, "A_SmazatPolozku", QStringLiteral("Smazat"));
    action(A_Polozka_Ulozit, "A_Polozka_Ulozit", QStringLiteral("Uložit"));
    action(A_Polozka_Storno, "A_Polozka_Storno", QStringLiteral("Storno"));
    action(A_PosunPolozky_Dolu1, "A_PosunPolozky_Dolu1", QString());
    A_PosunPolozky_Dolu1->setToolTip(QStringLiteral("Posunout položku dolů"));
    action(A_PosunPolozky_Nahoru1, "A_PosunPolozky_Nahoru1", QString());
    A_PosunPolozky_Nahoru1->setToolTip(QStringLiteral("Posunout položku nahoru"));
    action(A_Set_DatumObjednavkyDo, "A_Set_DatumObjednavkyDo", QString());
    A_Set_DatumObjednavkyDo->setToolTip(QStringLiteral("Ukončit objednávání položky"));
    action(A_Obnovit, "A_Obnovit", QStringLiteral("&Obnovit"));
    A_Obnovit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    action(A_DatumDown_Short, "A_DatumDown_Short", QStringLiteral("den"));
    A_DatumDown_Short->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    action(A_DatumUp_Short, "A_DatumUp_Short", QStringLiteral("den"));
    A_DatumUp_Short->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    action(A_DatumDown_Long, "A_DatumDown_Long", QStringLiteral("týden"));
    action(A_DatumUp_Long, "A_DatumUp_Long", QStringLiteral("týden"));
    action(A_Month_Down, "A_Month_Down", QString());
    A_Month_Down->setToolTip(QStringLiteral("Předchozí měsíc"));
    action(A_Month_Up, "A_Month_Up", QString());
    A_Month_Up->setToolTip(QStringLiteral("Další měsíc"));
    action(A_CeleJidlo_Pridat, "A_CeleJidlo_Pridat", QStringLiteral("Přidat jídlo do jídelníčku"));
    action(A_TypJidla_Pridat, "A_TypJidla_Pridat", QStringLiteral("Přidat typ jídla do jídelníčku"));
    action(A_KopieSablony, "A_KopieSablony", QStringLiteral("Použít šablonu pro tento den"));
    action(A_VytvoreniSablony, "A_VytvoreniSablony", QStringLiteral("Vytvořit šablonu z jídelníčku"));
    action(A_KopieJinehoDne_Pridat, "A_KopieJinehoDne_Pridat", QStringLiteral("Kopírovat položku"));
    action(A_KopieJinehoDne_PridatCelyDen, "A_KopieJinehoDne_PridatCelyDen", QStringLiteral("Kopírovat celý den"));
}

void TForm_Jidelnicek::buildLayout()
{
    // A QPushButton cannot take over a QAction as a tool button can, so it is tied by hand: a
    // click triggers the action, and a change of the action copies its enabled state. The caption
    // is copied once, so a later change of the action's text would not reach the button.
    auto button = [](QWidget* parent, QAction* a, const char* name) {
        auto* b = new QPushButton(a->text(), parent);
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        return b;
    };
    // A tool button takes its text, tooltip and enabled state from its default action. The arrow
    // and the separate caption are set after setDefaultAction, because that call writes the
    // action's own text into the button.
    auto tool = [](QWidget* parent, QAction* a, const char* name, Qt::ArrowType arrow, const QString& text = {}) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(a);
        if (arrow != Qt::NoArrow)
            b->setArrowType(arrow);
        if (!text.isEmpty())
            b->setText(text);
        return b;
    };

    // ---- the top: canteen, creation mode, calendar, confirmation
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto* topLine = new QHBoxLayout(top);
    topLine->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    auto* canteenLine = new QHBoxLayout;
    canteenLine->addWidget(new QLabel(QStringLiteral("Refekta"), top));
    DBLCB_Refekta = new TDBLookupComboBox(top);
    DBLCB_Refekta->setObjectName(QStringLiteral("DBLCB_Refekta"));
    DBLCB_Refekta->setListSource(DS_Refekta.get());
    DBLCB_Refekta->setKeyField(QStringLiteral("kod"));
    DBLCB_Refekta->setListField(QStringLiteral("popis;kod"));
    DBLCB_Refekta->setMinimumWidth(220);
    canteenLine->addWidget(DBLCB_Refekta);
    SB_RezimTvorby = new QToolButton(top);
    SB_RezimTvorby->setObjectName(QStringLiteral("SB_RezimTvorby"));
    SB_RezimTvorby->setText(QStringLiteral("Režim tvorby"));
    SB_RezimTvorby->setCheckable(true);
    canteenLine->addWidget(SB_RezimTvorby);
    canteenLine->addStretch(1);
    left->addLayout(canteenLine);
    auto* dayLine = new QHBoxLayout;
    DTP_Datum = new TDateTimePicker(top);
    DTP_Datum->setObjectName(QStringLiteral("DTP_Datum"));
    dayLine->addWidget(DTP_Datum);
    LabelDenVTydnu = new QLabel(top);
    LabelDenVTydnu->setObjectName(QStringLiteral("LabelDenVTydnu"));
    QFont bold = LabelDenVTydnu->font();
    bold.setBold(true);
    LabelDenVTydnu->setFont(bold);
    LabelDenVTydnu->setMinimumWidth(70);
    dayLine->addWidget(LabelDenVTydnu);
    dayLine->addStretch(1);
    left->addLayout(dayLine);
    auto* moveLine = new QGridLayout;
    moveLine->addWidget(tool(top, A_DatumDown_Short, "B_DatumDown_Short", Qt::NoArrow, QStringLiteral("< den")), 0, 0);
    moveLine->addWidget(tool(top, A_DatumUp_Short, "B_DatumUp_Short", Qt::NoArrow, QStringLiteral("den >")), 0, 1);
    moveLine->addWidget(tool(top, A_DatumDown_Long, "B_DatumDown_Long", Qt::NoArrow, QStringLiteral("< týden")), 1, 0);
    moveLine->addWidget(tool(top, A_DatumUp_Long, "B_DatumUp_Long", Qt::NoArrow, QStringLiteral("týden >")), 1, 1);
    left->addLayout(moveLine);
    left->addStretch(1);
    topLine->addLayout(left);

    auto* calendarBlock = new QVBoxLayout;
    auto* monthLine = new QHBoxLayout;
    monthLine->addWidget(tool(top, A_Month_Down, "B_Month_Down", Qt::LeftArrow));
    LabelMesic = new QLabel(top);
    LabelMesic->setObjectName(QStringLiteral("LabelMesic"));
    LabelMesic->setAlignment(Qt::AlignCenter);
    LabelMesic->setFont(bold);
    monthLine->addWidget(LabelMesic, 1);
    monthLine->addWidget(tool(top, A_Month_Up, "B_Month_Up", Qt::RightArrow));
    calendarBlock->addLayout(monthLine);
    SG_Kalendar = new TJidelnicekKalendar(this, top);
    calendarBlock->addWidget(SG_Kalendar);
    topLine->addLayout(calendarBlock);

    auto* confirmBlock = new QVBoxLayout;
    LabelStavJidelnicku = new QLabel(top);
    LabelStavJidelnicku->setObjectName(QStringLiteral("LabelStavJidelnicku"));
    QFont state = bold;
    state.setPointSize(state.pointSize() + 3);
    LabelStavJidelnicku->setFont(state);
    LabelStavJidelnicku->setAutoFillBackground(true);
    confirmBlock->addWidget(LabelStavJidelnicku);
    B_Potvrzeni = new QPushButton(top);
    B_Potvrzeni->setObjectName(QStringLiteral("B_Potvrzeni"));
    confirmBlock->addWidget(B_Potvrzeni);
    // One button serves both directions. Which action it triggers is decided at the moment of the
    // click from m_potvrzen, and its caption is set to match in ZobrazJidelnicek.
    connect(B_Potvrzeni, &QPushButton::clicked, this,
        [this] { (m_potvrzen ? A_ZruseniPotvrzeniJidelnicku : A_PotvrzeniJidelnicku)->trigger(); });
    B_SmazatJidelnicek = button(top, A_SmazatJidelnicek, "B_SmazatJidelnicek");
    confirmBlock->addWidget(B_SmazatJidelnicek);
    confirmBlock->addStretch(1);
    topLine->addLayout(confirmBlock);
    topLine->addStretch(1);
    ClientLayout->addWidget(top);

    // ---- a missing menu
    StackJidelnicek = new QStackedWidget(this);
    StackJidelnicek->setObjectName(QStringLiteral("StackJidelnicek"));
    PanelNeexistuje = new QWidget(StackJidelnicek);
    PanelNeexistuje->setObjectName(QStringLiteral("PanelNeexistuje"));
    auto* missing = new QVBoxLayout(PanelNeexistuje);
    missing->addStretch(1);
    LabelNeexistuje
        = new QLabel(QStringLiteral("Pro daný den a refektu dosud nebyl vytvořen jídelníček."), PanelNeexistuje);
    LabelNeexistuje->setObjectName(QStringLiteral("LabelNeexistuje"));
    LabelNeexistuje->setFont(state);
    LabelNeexistuje->setAlignment(Qt::AlignCenter);
    missing->addWidget(LabelNeexistuje);
    auto* createLine = new QHBoxLayout;
    createLine->addStretch(1);
    B_VytvoritJidelnicek = button(PanelNeexistuje, A_VytvoritJidelnicek, "B_VytvoritJidelnicek");
    createLine->addWidget(B_VytvoritJidelnicek);
    createLine->addStretch(1);
    missing->addLayout(createLine);
    LabelPoznamka1
        = new QLabel(QStringLiteral("Jídelníček není strávníkům zveřejněn, dokud není potvrzen."), PanelNeexistuje);
    LabelPoznamka1->setObjectName(QStringLiteral("LabelPoznamka1"));
    LabelPoznamka1->setAlignment(Qt::AlignCenter);
    missing->addWidget(LabelPoznamka1);
    LabelPoznamka2 = new QLabel(QStringLiteral("Jídelníček lze rovněž kompletně smazat, dokud není provedena žádná "
                                               "objednávka některé z jeho položek."),
        PanelNeexistuje);
    LabelPoznamka2->setObjectName(QStringLiteral("LabelPoznamka2"));
    LabelPoznamka2->setAlignment(Qt::AlignCenter);
    missing->addWidget(LabelPoznamka2);
    missing->addStretch(2);
    StackJidelnicek->addWidget(PanelNeexistuje);

    // ---- the menu
    PanelJidelnicek = new QWidget(StackJidelnicek);
    PanelJidelnicek->setObjectName(QStringLiteral("PanelJidelnicek"));
    auto* menuLayout = new QHBoxLayout(PanelJidelnicek);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    SplitterJidelnicek = new QSplitter(Qt::Horizontal, PanelJidelnicek);
    menuLayout->addWidget(SplitterJidelnicek);
    PanelRezimTvorby = new QWidget(SplitterJidelnicek);
    PanelRezimTvorby->setObjectName(QStringLiteral("PanelRezimTvorby"));
    auto* creation = new QVBoxLayout(PanelRezimTvorby);
    creation->setContentsMargins(0, 0, 0, 0);
    PageControlRezimTvorby = new QTabWidget(PanelRezimTvorby);
    PageControlRezimTvorby->setObjectName(QStringLiteral("PageControlRezimTvorby"));
    // The position in this table is the page number used elsewhere: for TabSheet and PanelBrowser,
    // for the slots and classes in ZajistiBrowser and for the stored tab setting. A page moved
    // here has to move in ZajistiBrowser too, or a tab would show another page's list.
    static const char* const pages[4][3] = {
        { "TabSheetCelaJidla", "Celá jídla", "Výběr celých jídel pro jídelníček" },
        { "TabSheetPredplneni", "Předplnění", "Předplnění typů jídel podle nastavení" },
        { "TabSheetSablony", "Šablony", "Výběr šablony jídelníčku" },
        { "TabSheetKopie", "Kopie jiného dne", "Kopie jídelníčku z jiného dne" },
    };
    for (int i = 0; i < 4; ++i) {
        TabSheet[i] = new QWidget(PageControlRezimTvorby);
        TabSheet[i]->setObjectName(QString::fromLatin1(pages[i][0]));
        auto* pageLayout = new QVBoxLayout(TabSheet[i]);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        LabelPage[i] = new QLabel(QString::fromUtf8(pages[i][2]), TabSheet[i]);
        LabelPage[i]->setFont(bold);
        pageLayout->addWidget(LabelPage[i]);
        auto* pageButtons = new QHBoxLayout;
        const QList<QPair<QAction*, const char*>> actions = i == 0
            ? QList<QPair<QAction*, const char*>> { { A_CeleJidlo_Pridat, "B_CeleJidlo_Pridat" } }
            : i == 1 ? QList<QPair<QAction*, const char*>> { { A_TypJidla_Pridat, "B_TypJidla_Pridat" } }
            : i == 2 ? QList<QPair<QAction*, const char*>> { { A_KopieSablony, "B_KopieSablony" },
                  { A_VytvoreniSablony, "B_VytvoreniSablony" } }
                     : QList<QPair<QAction*, const char*>> { { A_KopieJinehoDne_Pridat, "B_KopieJinehoDne_Pridat" },
                           { A_KopieJinehoDne_PridatCelyDen, "B_KopieJinehoDne_PridatCelyDen" } };
        for (const auto& a : actions)
            pageButtons->addWidget(button(TabSheet[i], a.first, a.second));
        pageButtons->addStretch(1);
        pageLayout->addLayout(pageButtons);
        // Only an empty host at first. ZajistiBrowser puts the list into it when the page is shown
        // for the first time, which spares the queries of pages nobody opens.
        PanelBrowser[i] = new QWidget(TabSheet[i]);
        PanelBrowser[i]->setObjectName(QStringLiteral("PanelBrowser%1").arg(i));
        auto* hostLayout = new QVBoxLayout(PanelBrowser[i]);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(PanelBrowser[i], 1);
        PageControlRezimTvorby->addTab(TabSheet[i], QString::fromUtf8(pages[i][1]));
    }
    creation->addWidget(PageControlRezimTvorby);
    SplitterJidelnicek->addWidget(PanelRezimTvorby);

    auto* items = new QWidget(SplitterJidelnicek);
    items->setObjectName(QStringLiteral("PanelPolozky"));
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    auto* toolRow = new QHBoxLayout;
    CB_JenTypJidla = new QCheckBox(QStringLiteral("Jen typ jídla"), items);
    CB_JenTypJidla->setObjectName(QStringLiteral("CB_JenTypJidla"));
    toolRow->addWidget(CB_JenTypJidla);
    DBLCB_TypJidla_Filter = new TDBLookupComboBox(items);
    DBLCB_TypJidla_Filter->setObjectName(QStringLiteral("DBLCB_TypJidla_Filter"));
    DBLCB_TypJidla_Filter->setListSource(DS_TypyJidel.get());
    DBLCB_TypJidla_Filter->setKeyField(QStringLiteral("kod"));
    DBLCB_TypJidla_Filter->setListField(QStringLiteral("popis;kod"));
    toolRow->addWidget(DBLCB_TypJidla_Filter);
    toolRow->addStretch(1);
    toolRow->addWidget(button(items, A_OpravitCasy, "B_OpravitCasy"));
    toolRow->addWidget(button(items, A_HromadnePredplneni, "B_HromadnePredplneni"));
    toolRow->addWidget(button(items, A_PridatPolozku, "B_PridatPolozku"));
    toolRow->addWidget(button(items, A_SmazatPolozku, "B_SmazatPolozku"));
    toolRow->addWidget(button(items, A_Obnovit, "B_Obnovit"));
    itemsLayout->addLayout(toolRow);

    DBGridPolozky = new TDBGrid(items);
    DBGridPolozky->setObjectName(QStringLiteral("DBGridPolozky"));
    DBGridPolozky->setOptions(dgTitles | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection);
    DBGridPolozky->setReadOnly(true);
    DBGridPolozky->setDefaultRowHeight(46);
    // With the default drawing off, DBGridPolozkyDrawColumnCell paints the whole cell, background
    // and selection included. The row height of 46 leaves room for its two lines of text.
    DBGridPolozky->setDefaultDrawing(false);
    DBGridPolozky->setOnDrawColumnCell([this](const TDBGridDrawCellRequest& r) { DBGridPolozkyDrawColumnCell(r); });
    {
        TDBGridColumns& columns = DBGridPolozky->Columns();
        columns.BeginUpdate();
        static const char* const cols[3][2]
            = { { "CisloNabidky", "Číslo" }, { "TypDennihoJidla", "Typ" }, { "PopisNabidky", "Popis" } };
        const int widths[3] = { 60, 50, 300 };
        for (int i = 0; i < 3; ++i) {
            TColumn* col = columns.Add();
            col->setFieldName(QString::fromLatin1(cols[i][0]));
            col->setTitleCaption(QString::fromUtf8(cols[i][1]));
            col->setWidth(widths[i]);
        }
        columns.setState(TDBGridColumns::csCustomized);
        columns.EndUpdate();
    }
    DBGridPolozky->setDataSource(DS_Polozky.get());
    // Two filters are needed: the grid itself reports its resizing, while drag and drop events
    // arrive at its viewport, the widget that really lies under the mouse.
    DBGridPolozky->installEventFilter(this);
    DBGridPolozky->viewport()->setAcceptDrops(true);
    DBGridPolozky->viewport()->installEventFilter(this);
    itemsLayout->addWidget(DBGridPolozky, 1);

    // ---- the detail panel
    PanelDetail = new QFrame(items);
    PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
    PanelDetail->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(PanelDetail);
    grid->setContentsMargins(6, 4, 6, 4);
    // The controls of the detail panel are bound to the same data source as the grid, so they show
    // the current row and write into it. Nothing reaches the database before the row is posted.
    TDataSource* s = DS_Polozky.get();
    auto edit = [&](const char* name, const QString& field, int width) {
        return mealsui::BoundEdit(PanelDetail, s, name, field, width);
    };
    auto label = [&](const QString& text, int row, int column) {
        auto* l = new QLabel(text, PanelDetail);
        grid->addWidget(l, row, column);
        return l;
    };
    auto check = [&](const char* name, const QString& field, const QString& caption) {
        return mealsui::BoundCheckBox(PanelDetail, s, name, field, caption);
    };
    auto lookup = [&](const char* name, const QString& field, TDataSource* list, const QString& listFields) {
        auto* box = new TDBLookupComboBox(PanelDetail);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataSource(s);
        box->setDataField(field);
        box->setListSource(list);
        box->setKeyField(QStringLiteral("kod"));
        box->setListField(listFields);
        return box;
    };
    label(QStringLiteral("Objednávky od"), 0, 0);
    DBEdit_ObjednavkyOd = edit("DBEdit_ObjednavkyOd", QStringLiteral("prijemObjednavek_Od"), 150);
    grid->addWidget(DBEdit_ObjednavkyOd, 0, 1);
    label(QStringLiteral("- do"), 0, 2);
    auto* endLine = new QHBoxLayout;
    DBEdit_ObjednavkyDo = edit("DBEdit_ObjednavkyDo", QStringLiteral("prijemObjednavek_Do"), 150);
    endLine->addWidget(DBEdit_ObjednavkyDo);
    B_Set_DatumObjednavkyDo
        = tool(PanelDetail, A_Set_DatumObjednavkyDo, "B_Set_DatumObjednavkyDo", Qt::NoArrow, QStringLiteral("Teď"));
    endLine->addWidget(B_Set_DatumObjednavkyDo);
    endLine->addStretch(1);
    grid->addLayout(endLine, 0, 3, 1, 3);
    label(QStringLiteral("Číslo"), 1, 0);
    DBEdit_CisloNabidky = edit("DBEdit_CisloNabidky", QStringLiteral("CisloNabidky"), 60);
    grid->addWidget(DBEdit_CisloNabidky, 1, 1);
    label(QStringLiteral("Typ"), 1, 2);
    DBLCB_Typ = lookup(
        "DBLCB_Typ", QStringLiteral("TypDennihoJidla"), DS_TypyJidelPolozky.get(), QStringLiteral("kod;popis"));
    // Picks popis, the second of the two listed fields, since the index counts from zero.
    DBLCB_Typ->setListFieldIndex(1);
    grid->addWidget(DBLCB_Typ, 1, 3, 1, 3);
    label(QStringLiteral("Popis"), 2, 0);
    DBEdit_Popis = edit("DBEdit_Popis", QStringLiteral("PopisNabidky"), 0);
    DBEdit_Popis->installEventFilter(this);
    grid->addWidget(DBEdit_Popis, 2, 1, 1, 5);
    label(QStringLiteral("- v terminálu"), 3, 0);
    DBEdit_PopisVTerminalu = edit("DBEdit_PopisVTerminalu", QStringLiteral("popisNabidkyVTerminalu"), 0);
    grid->addWidget(DBEdit_PopisVTerminalu, 3, 1, 1, 5);
    label(QStringLiteral("- jazyk 2"), 4, 0);
    DBEdit_PopisJazyk2 = edit("DBEdit_PopisJazyk2", QStringLiteral("popisNabidky_Jazyk2"), 0);
    grid->addWidget(DBEdit_PopisJazyk2, 4, 1, 1, 5);
    DBCB_ObjednavkyNepovoleny
        = check("DBCB_ObjednavkyNepovoleny", QStringLiteral("objednavkyNepovoleny"), QStringLiteral("Neobjednávat"));
    grid->addWidget(DBCB_ObjednavkyNepovoleny, 5, 1);
    label(QStringLiteral("(informativní položka)"), 5, 2);
    DBCB_OmezitMaxPocet = check("DBCB_OmezitMaxPocet", QStringLiteral("omezit_MaxPocetObjOsoby"),
        QStringLiteral("Max. počet obj. na osobu -->"));
    grid->addWidget(DBCB_OmezitMaxPocet, 5, 3);
    DBEdit_MaxPocetObjOsoby = edit("DBEdit_MaxPocetObjOsoby", QStringLiteral("maxPocetObjOsoby"), 60);
    grid->addWidget(DBEdit_MaxPocetObjOsoby, 5, 4);
    auto* norms = new QGridLayout;
    static const char letters[] = "ABCDE";
    // Builds the pairs for the five portion sizes; the field names are put together from the
    // letter. For i = 2 the letter is C, the fields are maxPocetPorci_C and cenaJidla_C, and the
    // label and edit go to columns 4 and 5.
    for (int i = 0; i < 5; ++i) {
        const QString l = QString(QLatin1Char(letters[i]));
        LabelMaxPocet[i]
            = new QLabel(i == 0 ? QStringLiteral("Max. počet -A-") : QStringLiteral("-%1-").arg(l), PanelDetail);
        LabelMaxPocet[i]->setObjectName(QStringLiteral("LabelMaxPocet_") + l);
        norms->addWidget(LabelMaxPocet[i], 0, 2 * i);
        DBEdit_MaxPocetPorci[i] = edit(QStringLiteral("DBEdit_MaxPocetPorci_%1").arg(l).toLatin1().constData(),
            QStringLiteral("maxPocetPorci_") + l, 60);
        norms->addWidget(DBEdit_MaxPocetPorci[i], 0, 2 * i + 1);
        LabelCena[i] = new QLabel(i == 0 ? QStringLiteral("Cena -A-") : QStringLiteral("-%1-").arg(l), PanelDetail);
        LabelCena[i]->setObjectName(QStringLiteral("LabelCena_") + l);
        norms->addWidget(LabelCena[i], 1, 2 * i);
        DBEdit_Cena[i] = edit(
            QStringLiteral("DBEdit_Cena_%1").arg(l).toLatin1().constData(), QStringLiteral("cenaJidla_") + l, 70);
        norms->addWidget(DBEdit_Cena[i], 1, 2 * i + 1);
    }
    norms->setColumnStretch(10, 1);
    grid->addLayout(norms, 6, 0, 1, 6);
    label(QStringLiteral("Skladová položka"), 7, 0);
    // This box and the next are bound to the same field, SkladovaPolozka. One list is sorted by
    // name and the other by code, so the user can search either way and both show the same goods.
    DBLCB_Zbozi_Popis = lookup(
        "DBLCB_Zbozi_Popis", QStringLiteral("SkladovaPolozka"), DS_Zbozi_Popis.get(), QStringLiteral("popis;kod"));
    grid->addWidget(DBLCB_Zbozi_Popis, 7, 1, 1, 2);
    DBLCB_Zbozi_Kod
        = lookup("DBLCB_Zbozi_Kod", QStringLiteral("SkladovaPolozka"), DS_Zbozi_Kod.get(), QStringLiteral("kod;popis"));
    grid->addWidget(DBLCB_Zbozi_Kod, 7, 3);
    label(QStringLiteral("Množství"), 7, 4);
    DBEdit_SkladoveMnozstvi = edit("DBEdit_SkladoveMnozstvi", QStringLiteral("SkladoveMnozstvi"), 70);
    grid->addWidget(DBEdit_SkladoveMnozstvi, 7, 5);
    auto* buttons = new QHBoxLayout;
    B_PosunNahoru = tool(PanelDetail, A_PosunPolozky_Nahoru1, "B_PosunNahoru", Qt::UpArrow);
    B_PosunDolu = tool(PanelDetail, A_PosunPolozky_Dolu1, "B_PosunDolu", Qt::DownArrow);
    buttons->addWidget(B_PosunNahoru);
    buttons->addWidget(B_PosunDolu);
    buttons->addStretch(1);
    B_Ulozit = button(PanelDetail, A_Polozka_Ulozit, "B_Ulozit");
    B_Storno = button(PanelDetail, A_Polozka_Storno, "B_Storno");
    buttons->addWidget(B_Ulozit);
    buttons->addWidget(B_Storno);
    grid->addLayout(buttons, 8, 0, 1, 6);
    itemsLayout->addWidget(PanelDetail);
    SplitterJidelnicek->addWidget(items);
    SplitterJidelnicek->setStretchFactor(0, 2);
    SplitterJidelnicek->setStretchFactor(1, 3);
    StackJidelnicek->addWidget(PanelJidelnicek);
    ClientLayout->addWidget(StackJidelnicek, 1);
}

void TForm_Jidelnicek::connectAll()
{
    auto guarded = [this](QAction* a, void (TForm_Jidelnicek::*fn)()) {
        connect(a, &QAction::triggered, this, [this, fn] { mealsui::RunGuarded([this, fn] { (this->*fn)(); }); });
    };
    auto guardedFn = [this](QAction* a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [fn] { mealsui::RunGuarded(fn); });
    };
    guarded(A_VytvoritJidelnicek, &TForm_Jidelnicek::VytvoritJidelnicek);
    using BulkOperation = bool (*)(QWidget*, TGConfigurationContainer*, TDateTime, const QString&);
    // Each bulk dialog keeps its own stored settings under its context name.
    auto bulkOperation = [this, guardedFn](QAction* a, BulkOperation operation, const QString& context) {
        // The operation and the context name are captured by value, because connectAll has long
        // returned when the action is triggered. The day and canteen are read through this at that
        // moment, so the dialog opens with what the window shows then.
        guardedFn(a, [this, operation, context] {
            bulk([this, operation, context] { operation(this, podkontext(context), m_den, m_refekta); });
        });
    };
    bulkOperation(A_PotvrzeniJidelnicku, &THromadnaOperaceJidelnickuForm::PotvrzeniJidelnicku,
        QStringLiteral("PotvrzeniJidelnicku"));
    bulkOperation(A_ZruseniPotvrzeniJidelnicku, &THromadnaOperaceJidelnickuForm::ZruseniPotvrzeniJidelnicku,
        QStringLiteral("ZruseniPotvrzeniJidelnicku"));
    bulkOperation(
        A_SmazatJidelnicek, &THromadnaOperaceJidelnickuForm::SmazaniJidelnicku, QStringLiteral("SmazaniJidelnicku"));
    bulkOperation(A_OpravitCasy, &THromadnaOperaceJidelnickuForm::OpravaCasuObjednavani, QStringLiteral("OpravaCasu"));
    guardedFn(A_HromadnePredplneni, [this] {
        bulk([this] { TParametryPredplneniJidelnicku_Form::ShowPredplneniJidelnicku(this, ccf, m_den, m_refekta); });
    });
    guarded(A_PridatPolozku, &TForm_Jidelnicek::PridatPolozku);
    guarded(A_SmazatPolozku, &TForm_Jidelnicek::SmazatPolozku);
    guarded(A_Polozka_Ulozit, &TForm_Jidelnicek::UlozitPolozku);
    guarded(A_Polozka_Storno, &TForm_Jidelnicek::StornoPolozky);
    guardedFn(A_PosunPolozky_Dolu1, [this] { PosunPolozku(true); });
    guardedFn(A_PosunPolozky_Nahoru1, [this] { PosunPolozku(false); });
    guarded(A_Set_DatumObjednavkyDo, &TForm_Jidelnicek::UkoncitObjednavani);
    guarded(A_Obnovit, &TForm_Jidelnicek::ZobrazJidelnicek);
    // Moves by a signed number of days, -7 for a week back. NastavDatum comes first because it may
    // also switch the canteen, and ZobrazJidelnicek then reads both.
    auto byDays = [this](QAction* a, int days) {
        connect(a, &QAction::triggered, this, [this, days] {
            mealsui::RunGuarded([this, days] {
                NastavDatum(m_den + days);
                ZobrazJidelnicek();
            });
        });
    };
    byDays(A_DatumDown_Short, -1);
    byDays(A_DatumUp_Short, 1);
    byDays(A_DatumDown_Long, -7);
    byDays(A_DatumUp_Long, 7);
    // The buttons reuse the drop handlers by passing the browser's grid as if the row had been
    // dragged from it. The last argument, true, adds a new item without asking whether to
    // overwrite the current one.
    guardedFn(A_CeleJidlo_Pridat, [this] { DragDrop_CeleJidlo(DBGridPolozky, browserGrid(bw_CeleJidlo), true); });
    guardedFn(A_TypJidla_Pridat,
        [this] { DragDrop_ChodyJidelPredplneni_DBGridPolozky(DBGridPolozky, browserGrid(bw_ChodJidla)); });
    guardedFn(A_KopieSablony,
        [this] { DragDrop_PolozkaJidelnicku_Sablona(DBGridPolozky, browserGrid(bw_Jidelnicek_Sablony)); });
    guarded(A_VytvoreniSablony, &TForm_Jidelnicek::VytvoreniSablony);
    guardedFn(A_KopieJinehoDne_Pridat,
        [this] { DragDrop_PolozkaJidelnicku_DenniKopie(DBGridPolozky, browserGrid(bw_Jidelnicek_DenniKopie)); });
    guarded(A_KopieJinehoDne_PridatCelyDen, &TForm_Jidelnicek::KopieJinehoDne_PridatCelyDen);
    guardedFn(A_Month_Down, [this] { MesicPosun(-1); });
    guardedFn(A_Month_Up, [this] { MesicPosun(1); });

    connect(DBLCB_Refekta, &TDBLookupControl::Click, this,
        [this] { mealsui::RunGuarded([this] { VyberRefektu(keyText(DBLCB_Refekta)); }); });
    connect(SB_RezimTvorby, &QToolButton::toggled, this, [this](bool pressed) {
        PanelRezimTvorby->setVisible(!pressed);
        if (ccf)
            ccf->currentSetBooleanDefault(kSkrytSeznamy, pressed, false);
    });
    connect(PageControlRezimTvorby, &QTabWidget::currentChanged, this,
        [this](int page) { mealsui::RunGuarded([this, page] { zmenaStranky(page); }); });
    // m_loading is set while NastavDatum writes the date into the picker itself. Without the test
    // the program's own change would start another change of day.
    connect(DTP_Datum, &QDateTimeEdit::dateChanged, this, [this](const QDate& d) {
        if (m_loading || !d.isValid())
            return;
        mealsui::RunGuarded([this, d] {
            NastavDatum(EncodeDate(d.year(), d.month(), d.day()));
            ZobrazJidelnicek();
        });
    });
    connect(SG_Kalendar, &QTableWidget::cellClicked, this,
        [this](int row, int column) { mealsui::RunGuarded([this, row, column] { KalendarClick(row, column); }); });
    // Switching the filter reads the items again, and an unfinished edit is given up for it. The
    // type box next to it reacts only while this box is ticked, since its value plays no part in
    // the query otherwise.
    connect(CB_JenTypJidla, &QCheckBox::clicked, this, [this] {
        mealsui::RunGuarded([this] {
            zahodEditaci();
            NactiPolozky();
        });
    });
    connect(DBLCB_TypJidla_Filter, &TDBLookupControl::Click, this, [this] {
        if (!CB_JenTypJidla->isChecked())
            return;
        mealsui::RunGuarded([this] {
            zahodEditaci();
            NactiPolozky();
        });
    });
    // The terminal text follows while the user types, not only when the
    // description is written at the edit's exit.
    connect(DBEdit_Popis, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited is sent for typing but not for text set by the program, so values loaded from
        // the row do not start the copying. The row must already be in edit or insert state,
        // because a field cannot be written while the dataset is just browsing.
        if (!KopirovatPopisDoPopisTerminalu || !Q_Polozky->Active()
            || (Q_Polozky->State() != dsEdit && Q_Polozky->State() != dsInsert))
            return;
        mealsui::RunGuarded([this, &text] {
            TField& terminal = Q_Polozky->FieldByName(QStringLiteral("popisNabidkyVTerminalu"));
            terminal.setAsString(text.left(terminalLength()));
        });
    });
    for (TDBLookupComboBox* box : { DBLCB_Zbozi_Popis, DBLCB_Zbozi_Kod })
        connect(box, &TDBLookupControl::Click, this,
            [this, box] { mealsui::RunGuarded([this, box] { ZboziVybrano(box); }); });
}

void TForm_Jidelnicek::FormShow()
{
    TAbstractNonModalForm::FormShow();
    UpravSirkuPopisu();
}

// Drag and drop events on the grid's viewport are answered here and stopped by returning true, so
// the grid does not handle them as well. Other events are only watched and go on to the base
// class.
bool TForm_Jidelnicek::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridPolozky && event->type() == QEvent::Resize)
        UpravSirkuPopisu();
    // The decision whether the terminal text follows must be made before the first key is typed,
    // while the two texts can still be compared as they were.
    if (watched == DBEdit_Popis && event->type() == QEvent::FocusIn)
        PopisEnter();
    if (DBGridPolozky && watched == DBGridPolozky->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Serves both event types, because QDragEnterEvent is derived from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DBGridPolozkyDragOver(drag->source())) {
                drag->acceptProposedAction();
                return true;
            }
            drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The source and the position are copied out now, because the event no longer exists
            // when the queued call runs.
            QObject* source = drop->source();
            const QPoint at = drop->position().toPoint();
            drop->acceptProposedAction();
            // The drag's own event loop ends first: the handlers ask questions.
            QMetaObject::invokeMethod(
                this, [this, source, at] { mealsui::RunGuarded([&] { DBGridPolozkyDragDrop(source, at); }); },
                Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    return TAbstractNonModalForm::eventFilter(watched, event);
}

// Without portion norms only size A is used: its labels lose the letter, and the labels and edits
// for B to E are hidden. Their controls still exist and stay bound, so other code may go on using
// the arrays.
void TForm_Jidelnicek::applyPortionNorms()
{
    if (mealsui::PortionNormsUsed())
        return;
    LabelMaxPocet[0]->setText(QStringLiteral("Max. počet"));
    LabelCena[0]->setText(QStringLiteral("Cena"));
    for (int i = 1; i < 5; ++i)
        for (QWidget* w : { static_cast<QWidget*>(LabelMaxPocet[i]), static_cast<QWidget*>(DBEdit_MaxPocetPorci[i]),
                 static_cast<QWidget*>(LabelCena[i]), static_cast<QWidget*>(DBEdit_Cena[i]) })
            w->setVisible(false);
}

// ---- day and canteen

void TForm_Jidelnicek::otevriRefekty(TDateTime den)
{
    if (!Q_Refekta->Connection())
        return;
    // The list holds the canteens valid on the given day: one whose DatumZruseni is 10 May is
    // still offered for 9 May but not for 10 May. The canteen chosen so far is kept if it is in
    // the list; otherwise the user is told and the first one is taken. With an empty list
    // m_refekta ends up empty, so callers must expect the canteen to change here.
    const QString previous = m_refekta;
    Q_Refekta->Close();
    Q_Refekta->Parameters().ParamByName(QStringLiteral("datum")).Value = bound(den);
    Q_Refekta->Open();
    QString chosen;
    if (!previous.isEmpty() && Q_Refekta->Locate(QStringLiteral("kod"), previous))
        chosen = previous;
    else {
        if (!previous.isEmpty())
            ErrorMsg(QStringLiteral("Refekta s kódem %1 má ukončenou platnost!").arg(previous));
        Q_Refekta->First();
        if (!Q_Refekta->IsEmpty())
            chosen = Q_Refekta->FieldByName(QStringLiteral("kod")).AsString();
    }
    m_refekta = chosen;
    DBLCB_Refekta->setKeyValue(chosen.isEmpty() ? QVariant() : QVariant(chosen));
}

// Makes another day current: it adjusts the picker, the canteen list, the calendar and the weekday
// name, but does not read the menu. Callers follow it with ZobrazJidelnicek. An unfinished edit is
// dropped first, since it belongs to a row of the old day.
void TForm_Jidelnicek::NastavDatum(TDateTime den)
{
    den = dayOf(den);
    zahodEditaci();
    m_den = den;
    {
        m_loading = true;
        const QSignalBlocker block(DTP_Datum);
        DTP_Datum->setDate(DateOf(den));
        m_loading = false;
    }
    // The calendar shows one month of one canteen, so its query runs again only if one of these
    // differs. Going from 12 to 13 May in the same canteen just moves the frame. After paging to
    // June with the arrows, choosing a day in May differs from currCalendarMonth and brings May
    // back.
    const QString canteenBefore = m_refekta;
    otevriRefekty(den);
    const TDateTime month = firstOfMonth(den);
    if (month != currCalendarMonth || canteenBefore != m_refekta) {
        currCalendarMonth = month;
        NactiKalendar();
    }
    SG_Kalendar->viewport()->update();
    LabelDenVTydnu->setText(FormatDateTime(QStringLiteral("dddd"), den));
}

// A code that is not in the list leaves m_refekta as it was, and the box is set back to it, so the
// box and the variable agree afterwards. An empty code clears the canteen. The calendar is read
// again as well, because its colours belong to one canteen.
void TForm_Jidelnicek::VyberRefektu(const QString& kod)
{
    zahodEditaci();
    if (!kod.isEmpty() && Q_Refekta->Active() && Q_Refekta->Locate(QStringLiteral("kod"), kod))
        m_refekta = kod;
    else if (kod.isEmpty())
        m_refekta.clear();
    if (keyText(DBLCB_Refekta) != m_refekta)
        DBLCB_Refekta->setKeyValue(m_refekta.isEmpty() ? QVariant() : QVariant(m_refekta));
    NactiKalendar();
    ZobrazJidelnicek();
}

// The day is handed over by value, which matters here: NastavDatum may reload the calendar and
// destroy the very cell it came from. A click on the weekday header finds no cell and does
// nothing.
void TForm_Jidelnicek::KalendarClick(int row, int column)
{
    TJidelnicekKalendarBunka* cell = SG_Kalendar->bunka(row, column);
    if (!cell)
        return;
    NastavDatum(cell->datum);
    ZobrazJidelnicek();
}

// Pages the calendar without touching the current day or its menu. Counting from the first of the
// month avoids trouble with short months, and a step from December leads to January of the next
// year.
void TForm_Jidelnicek::MesicPosun(int months)
{
    currCalendarMonth = firstOfMonth(EncodeDateTime(DateOf(currCalendarMonth).addMonths(months)));
    NactiKalendar();
}

void TForm_Jidelnicek::NactiKalendar()
{
    // Zero stands for a month not chosen yet; the month of the current day is used then.
    if (currCalendarMonth == 0)
        currCalendarMonth = firstOfMonth(m_den);
    const QDate first = DateOf(currCalendarMonth);
    // Goes back to the Monday on or before the first of the month. 1 May 2024 is a Wednesday, day
    // 3, so the start is two days earlier, on 29 April, and the 42 cells reach to 9 June. The
    // query below covers exactly these days.
    const TDateTime start = currCalendarMonth - (first.dayOfWeek() - 1);
    SG_Kalendar->bunky.clear();
    for (int i = 0; i < 42; ++i)
        SG_Kalendar->bunky.push_back(std::make_unique<TJidelnicekKalendarBunka>(start + i));
    TADOConnection* c = mealsui::MainConnection();
    if (c && !m_refekta.isEmpty()) {
        TADOQuery q(QStringLiteral("Q_Kalendar"));
        q.setConnection(c);
        q.LockType = ltReadOnly;
        q.SQL().setText(QStringLiteral("SELECT Den, Potvrzeno FROM Jidelnicek WHERE KodTypuRozdeleni = 8 AND Refekta = "
                                       ":refekta AND Den >= :od AND Den <= :do ORDER BY Den"));
        q.Parameters().ParamByName(QStringLiteral("refekta")).Value = m_refekta;
        q.Parameters().ParamByName(QStringLiteral("od")).Value = bound(start);
        q.Parameters().ParamByName(QStringLiteral("do")).Value = bound(start + 41);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // The distance from the first shown day is the index of the cell: with a start on 29
            // April, 3 May is index 4. Rounding absorbs a tiny error in the date arithmetic, and
            // the range test protects the array.
            const int i = int(std::llround(dayOf(q.FieldByName(QStringLiteral("Den")).AsDateTime()) - start));
            if (i >= 0 && i < 42)
                SG_Kalendar->bunky[size_t(i)]->typJidelnicku
                    = q.FieldByName(QStringLiteral("Potvrzeno")).AsInteger() != 0 ? 2 : 1;
        }
    }
    LabelMesic->setText(FormatDateTime(QStringLiteral("mmmm yyyy"), currCalendarMonth));
    SG_Kalendar->viewport()->update();
}

// ---- the menu and its items

void TForm_Jidelnicek::ZobrazJidelnicek()
{
    TWaitCursor hourglass;
    // Remembers the current item by its type and number instead of its ID, so that after a change
    // of day the item in the same place can be found again. A row being edited or inserted is not
    // taken, since its values may never be saved. This must come before the edit is dropped and
    // the query reopened.
    if (Q_Polozky->Active() && !Q_Polozky->IsEmpty() && Q_Polozky->State() == dsBrowse) {
        Poloha_TypJidla = Q_Polozky->FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
        Poloha_CisloNabidky = Q_Polozky->FieldByName(QStringLiteral("CisloNabidky")).AsInteger();
    }
    zahodEditaci();
    // Both flags start as false, so that without a canteen or a connection the window falls back
    // to the page for a missing menu.
    m_existuje = m_potvrzen = false;
    if (!m_refekta.isEmpty() && Q_Jidelnicek->Connection()) {
        Q_Jidelnicek->Close();
        Q_Jidelnicek->Parameters().ParamByName(QStringLiteral("refekta")).Value = m_refekta;
        Q_Jidelnicek->Parameters().ParamByName(QStringLiteral("den")).Value = bound(m_den);
        Q_Jidelnicek->Open();
        m_existuje = !Q_Jidelnicek->IsEmpty();
        m_potvrzen = m_existuje && Q_Jidelnicek->FieldByName(QStringLiteral("Potvrzeno")).AsInteger() == 1;
        Q_Jidelnicek->Close();
    }
    StackJidelnicek->setCurrentWidget(m_existuje ? PanelJidelnicek : PanelNeexistuje);
    B_Potvrzeni->setVisible(m_existuje);
    B_Potvrzeni->setText(m_potvrzen ? A_ZruseniPotvrzeniJidelnicku->text() : A_PotvrzeniJidelnicku->text());
    QPalette palette = LabelStavJidelnicku->palette();
    QColor color = Qt::white;
    if (!m_existuje) {
        LabelStavJidelnicku->setText(QStringLiteral("Jídelníček nevytvořen"));
        palette.setColor(QPalette::Window, QColor(160, 160, 160));
    } else {
        LabelStavJidelnicku->setText(
            m_potvrzen ? QStringLiteral("Jídelníček potvrzen") : QStringLiteral("Jídelníček nepotvrzen"));
        color = m_potvrzen ? BarvaPotvrzen() : BarvaNepotvrzen();
        palette.setColor(QPalette::Window, WinColorToQColor(clBtnFace));
    }
    palette.setColor(QPalette::WindowText, color);
    LabelStavJidelnicku->setPalette(palette);
    // The items are read first and the remembered place is looked up afterwards. A day without a
    // menu has no item to remember, so the place survives it and is used again on the next day
    // that has one.
    if (m_existuje) {
        NactiPolozky();
        if (!Poloha_TypJidla.isEmpty())
            Q_Polozky->Locate(
                QStringLiteral("TypDennihoJidla;CisloNabidky"), QVariantList { Poloha_TypJidla, Poloha_CisloNabidky });
    } else if (Q_Polozky->Active()) {
        // Closing the query takes away the items of the previous day, so the item actions and
        // handlers, which test for an active dataset, cannot work on rows that are no longer
        // shown.
        Q_Polozky->Close();
    }
    enableActions();
}

void TForm_Jidelnicek::otevriPolozky()
{
    // The text is put together at each opening because the type filter is optional, and its
    // parameter may be set only if the condition is there. The join supplies the order of the
    // types and the font colour used in drawing. The caller closes the query first.
    QString sql = QStringLiteral("SELECT p.*, t.Poradi, t.BarvaFont FROM PolozkaJidelnicku p INNER JOIN "
                                 "TypDennihoJidla t ON t.Kod = p.TypDennihoJidla WHERE p.KodTypuRozdeleni = 8 AND "
                                 "p.Refekta = :refekta AND p.Den = :den");
    const bool byType = CB_JenTypJidla->isChecked();
    if (byType)
        sql += QStringLiteral(" AND p.TypDennihoJidla = :typ");
    sql += QStringLiteral(" ORDER BY t.Poradi, p.CisloNabidky");
    Q_Polozky->SQL().setText(sql);
    Q_Polozky->Parameters().ParamByName(QStringLiteral("refekta")).Value = m_refekta;
    Q_Polozky->Parameters().ParamByName(QStringLiteral("den")).Value = bound(m_den);
    if (byType)
        Q_Polozky->Parameters().ParamByName(QStringLiteral("typ")).Value = keyText(DBLCB_TypJidla_Filter);
    Q_Polozky->Open();
}

// Reads the items again and, for an ID other than 0, goes to that item. The controls are switched
// off meanwhile so that the grid and edits do not follow each step; the error path has to switch
// them on again too, since the calls must be paired.
void TForm_Jidelnicek::NactiPolozky(int ID)
{
    if (!Q_Polozky->Connection())
        return;
    Q_Polozky->DisableControls();
    try {
        zahodEditaci();
        Q_Polozky->Close();
        otevriPolozky();
        if (ID != 0)
            Q_Polozky->Locate(QStringLiteral("ID"), ID);
    } catch (...) {
        Q_Polozky->EnableControls();
        throw;
    }
    Q_Polozky->EnableControls();
    enableActions();
}

void TForm_Jidelnicek::polozkyAfterOpen()
{
    // The query joins two tables, and ADO must know which of them an edit or delete is meant for.
    // Naming PolozkaJidelnicku keeps the joined TypDennihoJidla row out of it.
    Q_Polozky->setUniqueTable(kTable);
    for (const char* name : { "prijemObjednavek_Od", "prijemObjednavek_Do" })
        if (TField* f = Q_Polozky->FindField(QString::fromLatin1(name)))
            f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    for (const char* l : { "A", "B", "C", "D", "E" })
        if (TField* f = Q_Polozky->FindField(QStringLiteral("cenaJidla_") + QLatin1String(l)))
            f->DisplayFormat = QStringLiteral("#,##0.00");
    TField* popis = Q_Polozky->FindField(QStringLiteral("PopisNabidky"));
    TField* terminal = Q_Polozky->FindField(QStringLiteral("popisNabidkyVTerminalu"));
    // Covers changes made to the field by the program, such as the name of chosen goods in
    // ZboziVybrano. While the flag is set, the terminal text becomes the start of the new
    // description, cut to terminalLength.
    if (popis && terminal)
        popis->OnChange += [this, terminal](TField& f) {
            if (!KopirovatPopisDoPopisTerminalu)
                return;
            terminal->setAsString(f.AsString().left(terminalLength()));
        };
}

// Derives the state of the actions from the canteen, the two menu flags and the state of
// Q_Polozky, so it has to run after each of them changes. Saving and cancelling need a row being
// edited, and moving is barred for a row still being inserted, because it is not in the table yet.
void TForm_Jidelnicek::enableActions()
{
    const bool active = Q_Polozky->Active();
    const TDataSetState state = active ? Q_Polozky->State() : dsInactive;
    const bool editing = state == dsEdit || state == dsInsert;
    const bool hasItem = active && !Q_Polozky->IsEmpty();
    const bool canteen = !m_refekta.isEmpty();
    A_VytvoritJidelnicek->setEnabled(!m_existuje);
    A_PotvrzeniJidelnicku->setEnabled(m_existuje && !m_potvrzen);
    A_ZruseniPotvrzeniJidelnicku->setEnabled(m_existuje && m_potvrzen);
    A_SmazatJidelnicek->setEnabled(m_existuje);
    B_SmazatJidelnicek->setEnabled(m_existuje);
    A_OpravitCasy->setEnabled(m_existuje);
    A_HromadnePredplneni->setEnabled(canteen);
    A_PridatPolozku->setEnabled(m_existuje && active);
    A_SmazatPolozku->setEnabled(m_existuje && hasItem);
    A_Polozka_Ulozit->setEnabled(editing);
    A_Polozka_Storno->setEnabled(editing);
    A_PosunPolozky_Dolu1->setEnabled(m_existuje && hasItem && state != dsInsert);
    A_PosunPolozky_Nahoru1->setEnabled(m_existuje && hasItem && state != dsInsert);
    A_Set_DatumObjednavkyDo->setEnabled(m_existuje && hasItem);
}

// Throws away unsaved changes without asking and returns the dataset to browsing; in another state
// it does nothing. It is called before the rows are read again or the day changes. Code that wants
// to keep the changes has to call postPolozky instead.
void TForm_Jidelnicek::zahodEditaci()
{
    if (Q_Polozky->Active() && (Q_Polozky->State() == dsEdit || Q_Polozky->State() == dsInsert))
        Q_Polozky->Cancel();
}

// Saves the row being edited, or does nothing if there is none. A refused save leaves as an
// exception, so callers such as PridatPolozku stop before they move off the row.
void TForm_Jidelnicek::postPolozky()
{
    TCustomADODataSet& ds = *Q_Polozky;
    if (!ds.Active() || (ds.State() != dsEdit && ds.State() != dsInsert))
        return;
    // A value still being typed belongs to the row that is saved.
    if (TDBControl* typing = DBControlOf(QApplication::focusWidget());
        typing && typing->DataSource() == DS_Polozky.get())
        typing->UpdateRecord();
    TField& id = ds.FieldByName(QStringLiteral("ID"));
    // An edited row, or a new one that already has an ID, is posted as it is. A new row without an
    // ID goes through insertNumbered, whose function may run several times with different numbers
    // if another user takes one first.
    if (ds.State() != dsInsert || !id.IsNull() || !ds.Connection()) {
        ds.Post();
        return;
    }
    try {
        insertNumbered(*ds.Connection(), [&](int n) {
            id.setAsInteger(n);
            ds.Post();
        });
    } catch (...) {
        // After a failed save the row is still open for insertion. The number tried last is
        // removed, because the null ID is what sends the next attempt through the numbering again;
        // left in place, the refused number would be posted as it stands.
        if (ds.State() == dsInsert)
            id.Clear();
        throw;
    }
}

void TForm_Jidelnicek::UlozitPolozku()
{
    postPolozky();
    enableActions();
}

void TForm_Jidelnicek::StornoPolozky()
{
    zahodEditaci();
    enableActions();
}

void TForm_Jidelnicek::PridatPolozku()
{
    if (!Q_Polozky->Active())
        return;
    // Saves the row in progress before the new one begins. If that is refused, the exception
    // leaves here and the user stays on the row with its error.
    postPolozky();
    Q_Polozky->Append();
    // The new row gets the same three key values by which otevriPolozky selects, so it belongs to
    // the shown menu. The ID is left null on purpose, for postPolozky to fill in, and the number
    // and type are left for the user.
    auto set = [this](const char* name, const QVariant& v) {
        Q_Polozky->FieldByName(QString::fromLatin1(name)).setValue(v);
    };
    set("KodTypuRozdeleni", 8);
    set("Refekta", m_refekta);
    set("Den", bound(m_den));
    set("objednavkyNepovoleny", 0);
    set("omezit_MaxPocetObjOsoby", 0);
    set("prijemObjednavek_Od", QVariant());
    set("prijemObjednavek_Do", QVariant());
    set("cenaJidla_A", 0.0);
    if (DBEdit_CisloNabidky->isVisible() && DBEdit_CisloNabidky->isEnabled())
        DBEdit_CisloNabidky->setFocus(Qt::OtherFocusReason);
    enableActions();
}

void TForm_Jidelnicek::SmazatPolozku()
{
    if (!Q_Polozky->Active() || Q_Polozky->IsEmpty())
        return;
    // A row not saved yet has nothing in the database, so it is simply cancelled, without a
    // question. For a stored row, a pending edit is cancelled only after the user has agreed to
    // the deletion, so answering no leaves the edit as it was.
    if (Q_Polozky->State() == dsInsert) {
        Q_Polozky->Cancel();
        return;
    }
    if (!QuestMsg(QStringLiteral("Smazat položku jídelníčku?"), true))
        return;
    if (Q_Polozky->State() == dsEdit)
        Q_Polozky->Cancel();
    Q_Polozky->Delete();
    enableActions();
}

void TForm_Jidelnicek::PosunPolozku(bool dolu)
{
    if (!Q_Polozky->Active() || Q_Polozky->IsEmpty())
        return;
    // Cancelling an insert can leave the list empty, so the test for an item is made again before
    // the current row is read.
    zahodEditaci();
    if (Q_Polozky->State() == dsInsert || Q_Polozky->IsEmpty())
        return;
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* c = Q_Polozky->Connection();
    if (!dm || !c)
        return;
    const int id = Q_Polozky->FieldByName(QStringLiteral("ID")).AsInteger();
    const int cislo = Q_Polozky->FieldByName(QStringLiteral("CisloNabidky")).AsInteger();
    const QString typ = Q_Polozky->FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
    TADOQuery q(QStringLiteral("Q_Soused"));
    q.setConnection(c);
    q.LockType = ltReadOnly;
    // Looks for the nearest item of the same type and day in the wanted direction; gaps in the
    // numbers do not matter. With numbers 1, 2 and 5, moving item 2 down asks for numbers above 2
    // in rising order and finds 5. At the end of the type there is no neighbour, and nothing
    // happens.
    q.SQL().setText(QStringLiteral("SELECT ID, CisloNabidky FROM PolozkaJidelnicku WHERE KodTypuRozdeleni = 8 AND "
                                   "Refekta = :refekta AND Den = :den AND TypDennihoJidla = :typ AND CisloNabidky %1 "
                                   ":cislo ORDER BY CisloNabidky %2")
                        .arg(dolu ? QStringLiteral(">") : QStringLiteral("<"),
                            dolu ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    q.Parameters().ParamByName(QStringLiteral("refekta")).Value = m_refekta;
    q.Parameters().ParamByName(QStringLiteral("den")).Value = bound(m_den);
    q.Parameters().ParamByName(QStringLiteral("typ")).Value = typ;
    q.Parameters().ParamByName(QStringLiteral("cislo")).Value = cislo;
    q.Open();
    if (q.IsEmpty())
        return;
    const int neighbour = q.FieldByName(QStringLiteral("ID")).AsInteger();
    const int neighbourNumber = q.FieldByName(QStringLiteral("CisloNabidky")).AsInteger();
    q.Close();
    const QString update = QStringLiteral("UPDATE PolozkaJidelnicku SET CisloNabidky = :cislo WHERE ID = :id");
    // The three statements swap the numbers together or not at all: the
    // temporary -1 must never stay behind.
    c->BeginTrans();
    try {
        // The neighbour is parked on -1 because offer numbers are unique and the two rows must not
        // share one even for a moment. With item 2 and neighbour 5, the neighbour goes to -1, the
        // item to 5 and the neighbour to 2.
        ExecuteSQL(
            *dm, update, { { QStringLiteral("cislo"), -1 }, { QStringLiteral("id"), neighbour } }, kMoveSource, true);
        ExecuteSQL(*dm, update, { { QStringLiteral("cislo"), neighbourNumber }, { QStringLiteral("id"), id } },
            kMoveSource, true);
        ExecuteSQL(*dm, update, { { QStringLiteral("cislo"), cislo }, { QStringLiteral("id"), neighbour } },
            kMoveSource, true);
        c->CommitTrans();
    } catch (...) {
        // An error in the rollback is swallowed so that the caller gets the first one, which tells
        // why the move failed. The items are read again before it is passed on, so that the grid
        // shows what the table holds.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
        NactiPolozky(id);
        throw;
    }
    // The numbers were changed by direct SQL, so the open query does not know them yet. Passing
    // the ID keeps the moved item current, and repeated moves go on with the same one.
    NactiPolozky(id);
    DBGridPolozky->setFocus(Qt::OtherFocusReason);
}

void TForm_Jidelnicek::UkoncitObjednavani()
{
    if (!Q_Polozky->Active() || Q_Polozky->IsEmpty())
        return;
    if (!QuestMsg(QStringLiteral("Opravdu chcete ukončit obědnávání této položky jídleníčku?"), false))
        return;
    // The end of ordering is only written into the row, which stays open for editing; the user
    // still has to save it, or can take it back with cancel. A row already being edited or
    // inserted keeps its other changes.
    if (Q_Polozky->State() == dsBrowse)
        Q_Polozky->Edit();
    Q_Polozky->FieldByName(QStringLiteral("prijemObjednavek_Do"))
        .setAsDateTime(TMgr_Objednavani::CasServeru(*Q_Polozky->Connection()));
    enableActions();
}

void TForm_Jidelnicek::VytvoritJidelnicek()
{
    if (m_refekta.isEmpty()) {
        InfoMsg(QStringLiteral("Pro vytvoření jídelníčku musí být vybrána refekta."));
        return;
    }
    const QString question = QStringLiteral("Vytvořit jídelníček na den \"%1\" a refektu \"%2\"?")
                                 .arg(FormatDateTime(QStringLiteral("dddd d/m/yyyy"), m_den), DBLCB_Refekta->Text());
    if (!QuestMsg(question, true))
        return;
    // A failure can come as a false result with a text in chyba or as an exception. Both end in
    // the same message, and the window is refreshed only after success.
    QString chyba;
    bool ok = false;
    try {
        ok = VlozJidelnicek(Q_Polozky->Connection(), m_refekta, m_den, false, chyba);
    } catch (const std::exception& e) {
        chyba = QString::fromUtf8(e.what());
    }
    if (!ok) {
        ErrorMsg(QStringLiteral("Jídelníček se nepodařilo vytvořit. Následuje chybová zpráva:\n") + chyba);
        return;
    }
    // The first call switches from the missing-menu page to the items, the second gives the day
    // its colour in the calendar. Neither does the other's work.
    ZobrazJidelnicek();
    NactiKalendar();
}

// ---- descriptions and goods

int TForm_Jidelnicek::terminalLength() const
{
    // The shorter of the two columns decides, since a longer text would not fit the terminal one.
    // If a field is missing or reports no size, 160 and 50 are used: with the dataset closed the
    // result is min(160, 50) = 50.
    const TField* popis = Q_Polozky->Active() ? Q_Polozky->FindField(QStringLiteral("PopisNabidky")) : nullptr;
    const TField* terminal
        = Q_Polozky->Active() ? Q_Polozky->FindField(QStringLiteral("popisNabidkyVTerminalu")) : nullptr;
    return qMin(popis && popis->Size > 0 ? popis->Size : 160, terminal && terminal->Size > 0 ? terminal->Size : 50);
}

// Sets the flag that lets the terminal text follow the description. It is true if both texts begin
// with the same terminalLength characters, which also holds for two empty ones in a new row. A
// terminal text worded differently by hand makes it false and is left alone while the description
// is edited.
void TForm_Jidelnicek::PopisEnter()
{
    if (!Q_Polozky->Active() || Q_Polozky->IsEmpty())
        return;
    TField* popis = Q_Polozky->FindField(QStringLiteral("PopisNabidky"));
    TField* terminal = Q_Polozky->FindField(QStringLiteral("popisNabidkyVTerminalu"));
    if (!popis || !terminal)
        return;
    const int n = terminalLength();
    KopirovatPopisDoPopisTerminalu = popis->AsString().left(n) == terminal->AsString().left(n);
}

void TForm_Jidelnicek::ZboziVybrano(TDBLookupComboBox* box)
{
    if (!Q_Polozky->Active() || (Q_Polozky->State() != dsEdit && Q_Polozky->State() != dsInsert))
        return;
    // Set before the description is written, because the field's change handler reads the flag at
    // that moment. The name of the chosen goods thus replaces the terminal text too, even one
    // entered by hand.
    KopirovatPopisDoPopisTerminalu = true;
    const QVariant key = box->KeyValue();
    // The name is looked up by key in the list sorted by name, whichever of the two boxes was
    // used, since both lists have the same codes. Without a key or a match the description stays
    // unchanged.
    const QVariant name = Q_Zbozi_Popis->Active() && !key.isNull()
        ? Q_Zbozi_Popis->Lookup(QStringLiteral("kod"), key, QStringLiteral("popis"))
        : QVariant();
    if (!name.isNull())
        Q_Polozky->FieldByName(QStringLiteral("PopisNabidky")).setAsString(name.toString());
    // Goods without an amount get the amount 1; an amount other than zero entered earlier is kept.
    TField& mnozstvi = Q_Polozky->FieldByName(QStringLiteral("SkladoveMnozstvi"));
    if (mnozstvi.IsNull() || mnozstvi.AsFloat() == 0)
        mnozstvi.setAsFloat(1);
}

// ---- the item grid

QList<TForm_Jidelnicek::TPopisCast> TForm_Jidelnicek::PopisPolozkyDetail(const TDBGridDrawCellRequest& r)
{
    // Takes the values from the draw request, that is from the row being painted, which need not
    // be the current record of Q_Polozky. A maximum that is null or not above zero is left out
    // altogether, while the price and order times keep their labels even when empty.
    QList<TPopisCast> parts;
    const QVariant max = r.FieldValue(QStringLiteral("maxPocetPorci_A"));
    if (!max.isNull() && max.toInt() > 0)
        parts.append({ QStringLiteral("Max: "), QString::number(max.toInt()) });
    const QVariant cena = r.FieldValue(QStringLiteral("cenaJidla_A"));
    parts.append({ QStringLiteral("Cena: "),
        cena.isNull() ? QString() : FormatFloat(QStringLiteral("#,##0.00"), cena.toDouble()) });
    parts.append({ QStringLiteral("Obj: "),
        boundText(r.FieldValue(QStringLiteral("prijemObjednavek_Od"))) + QStringLiteral(" - ")
            + boundText(r.FieldValue(QStringLiteral("prijemObjednavek_Do"))) });
    return parts;
}

void TForm_Jidelnicek::DBGridPolozkyDrawColumnCell(const TDBGridDrawCellRequest& r)
{
    QPainter* p = r.painter;
    const bool selected = r.State & gdSelected;
    const QPalette palette = r.grid->palette();
    const QColor background = selected ? palette.color(QPalette::Highlight) : WinColorToQColor(r.grid->Color());
    p->fillRect(r.Rect, background);
    const QColor plain = selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black);
    // The colour of the meal type applies to unselected rows. In a selected row it could vanish
    // against the highlight, so the palette's own text colour is used there.
    const QColor typeText = selected ? plain : typeColor(r.FieldValue(QStringLiteral("BarvaFont")));
    const QString field = r.Column ? r.Column->FieldName() : QString();
    QFont font = r.grid->Font().toQFont();
    if (field.compare(QLatin1String("CisloNabidky"), Qt::CaseInsensitive) == 0) {
        font.setBold(true);
        font.setPointSize(22);
        p->setFont(font);
        p->setPen(typeText);
        p->drawText(r.Rect, Qt::AlignCenter, r.FieldValue(QStringLiteral("CisloNabidky")).toString());
        return;
    }
    if (field.compare(QLatin1String("TypDennihoJidla"), Qt::CaseInsensitive) == 0) {
        font.setPointSize(10);
        p->setFont(font);
        p->setPen(typeText);
        p->drawText(r.Rect, Qt::AlignCenter, r.FieldValue(QStringLiteral("TypDennihoJidla")).toString());
        return;
    }
    // The description column is split into two lines. The lower one takes the rest of the height,
    // not a second half, so an odd height loses no pixel: 45 gives 22 and 23.
    const QRect upper(r.Rect.left() + 4, r.Rect.top(), r.Rect.width() - 8, r.Rect.height() / 2);
    const QRect lower(r.Rect.left() + 4, r.Rect.top() + r.Rect.height() / 2, r.Rect.width() - 8,
        r.Rect.height() - r.Rect.height() / 2);
    font.setPointSize(10);
    QFont boldFont = font;
    boldFont.setBold(true);
    p->setFont(boldFont);
    p->setPen(plain);
    p->drawText(upper, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(boldFont).elidedText(
            r.FieldValue(QStringLiteral("PopisNabidky")).toString(), Qt::ElideRight, upper.width()));
    QFont small = font;
    small.setPointSize(8);
    p->setFont(small);
    const QFontMetrics fm(small);
    int x = lower.left();
    const QColor grey = selected ? plain : QColor(128, 128, 128);
    // The labels and values are set side by side by their measured widths, the labels grey and the
    // values in the plain colour, with 12 pixels after each value. Measurement and drawing must
    // use the same small font, or the parts would overlap.
    for (const TPopisCast& part : PopisPolozkyDetail(r)) {
        p->setPen(grey);
        p->drawText(
            QRect(x, lower.top(), lower.right() - x, lower.height()), Qt::AlignLeft | Qt::AlignVCenter, part.label);
        x += fm.horizontalAdvance(part.label);
        p->setPen(plain);
        p->drawText(QRect(x, lower.top(), qMax(0, lower.right() - x), lower.height()), Qt::AlignLeft | Qt::AlignVCenter,
            part.value);
        x += fm.horizontalAdvance(part.value) + 12;
    }
}

// Gives the description column what the other two leave: a grid 600 wide with columns of 60 and 50
// gets 600 - 60 - 50 - 30 = 460. If nothing is left, the old width stays. It runs when the window
// is shown and at each resize of the grid.
void TForm_Jidelnicek::UpravSirkuPopisu()
{
    if (!DBGridPolozky)
        return;
    TDBGridColumns& columns = DBGridPolozky->Columns();
    if (columns.Count() < 3)
        return;
    const int width = DBGridPolozky->width() - columns[0]->Width() - columns[1]->Width() - 30;
    if (width > 0 && columns[2]->Width() != width)
        columns[2]->setWidth(width);
}

// ---- creation mode

void TForm_Jidelnicek::zmenaStranky(int page)
{
    // The tab is stored as soon as it changes, so the next opening starts on it.
    if (ccf)
        ccf->currentSetIntegerDefault(kVyberNastaveni, page, 0);
    ZajistiBrowser(page);
}

// Returns the browser of a page and makes it on first use. Without a database connection the slot
// stays empty and a later call tries again, so callers must be ready for null.
TAbstractNestedBrowser* TForm_Jidelnicek::ZajistiBrowser(int page)
{
    if (page < 0 || page > 3)
        return nullptr;
    // The slots, the classes below and the tabs share one order: meals, meal types, templates,
    // copies of another day. Pointers to the members are kept here so that a new browser is stored
    // in the right one.
    TAbstractNestedBrowser** slot[4]
        = { &bw_CeleJidlo, &bw_ChodJidla, &bw_Jidelnicek_Sablony, &bw_Jidelnicek_DenniKopie };
    if (*slot[page])
        return *slot[page];
    if (!mealsui::MainConnection())
        return nullptr;
    const TNestedBrowserClass classes[4] = { TNestedBrowserClass::of<TCSBI_Jidlo_Jidelnicek>(),
        TNestedBrowserClass::of<TCSBI_TypDennihoJidla_Jidelnicek>(),
        TNestedBrowserClass::of<TCSBI_Sablona_Jidelnicek>(),
        TNestedBrowserClass::of<TCSBI_JidelnicekProKopii_Jidelnicek>() };
    *slot[page] = TAbstractNestedBrowser::CreateNestedBrowsers(
        this, ccf, { classes[page] }, { nullptr }, PanelBrowser[page], false, QString());
    return *slot[page];
}

// Frame for operations that change menus in the database behind this window's back. The calendar
// and the items are read again after an error as well, because part of the work may have been done
// before it, and the error is then passed on. An unfinished edit is dropped before the dialog
// starts.
template <class F> void TForm_Jidelnicek::bulk(F dialog)
{
    zahodEditaci();
    try {
        dialog();
    } catch (...) {
        NactiKalendar();
        ZobrazJidelnicek();
        throw;
    }
    NactiKalendar();
    ZobrazJidelnicek();
}

// ---------------------------------------------------------------- filling the menu

QWidget* TForm_Jidelnicek::browserGrid(TAbstractNestedBrowser* browser) const
{
    return browser ? static_cast<QWidget*>(browser->DBGrid) : nullptr;
}

// Tells by the grid whether a drop came from the given browser and, if so, returns its dataset
// standing on the dragged row. Null means another source or no row, so a handler can leave at
// once.
TCustomADODataSet* TForm_Jidelnicek::droppedRow(TAbstractNestedBrowser* browser, QObject* Source) const
{
    if (!browser || !Source || Source != browserGrid(browser))
        return nullptr;
    TCustomADODataSet* row = browser->mainDataSet();
    return row && row->Active() && !row->IsEmpty() ? row : nullptr;
}

// Takes a drag from any data grid as long as the day has a menu. Which list it came from is sorted
// out later by the handlers, and a grid that belongs to none of them has no effect.
bool TForm_Jidelnicek::DBGridPolozkyDragOver(QObject* Source) const
{
    return qobject_cast<TDBGrid*>(Source) && m_existuje;
}

void TForm_Jidelnicek::DBGridPolozkyDragDrop(QObject* Source, const QPoint& position)
{
    // The test is repeated because this runs from the event queue after the drop, when the window
    // may already show a day without a menu.
    if (!DBGridPolozkyDragOver(Source))
        return;
    // Each handler acts only on its own browser's grid.
    DragDrop_CeleJidlo_DBGridPolozky(DBGridPolozky, Source, position.x(), position.y());
    DragDrop_ChodyJidelPredplneni_DBGridPolozky(DBGridPolozky, Source);
    DragDrop_PolozkaJidelnicku_Sablona(DBGridPolozky, Source);
    DragDrop_PolozkaJidelnicku_DenniKopie(DBGridPolozky, Source);
}

// Stores one new item of the current canteen and day and returns its ID. A cislo below 0 asks for
// a number from Get_MaxCisloNabidky, and a nepovoleny of -1 takes the setting of the meal type.
// zdrojCen is the row the prices come from. Problems leave as exceptions, and the callers do the
// reporting and reload the list.
int TForm_Jidelnicek::VlozPolozkuJidelnicku(const QString& typ, const QString& popis, int omezit, int nepovoleny,
    int cislo, TCustomADODataSet* zdrojCen, const QString& popisVTerminalu, const QString& popisJazyk2,
    const QVariant& maxPocetObjOsoby)
{
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* c = mealsui::MainConnection();
    if (!dm || !c)
        throw Exception(QStringLiteral("Není připojena databáze."));
    TCustomADODataSet& types = *Q_TypyJidel;
    if (!types.Active())
        types.Open();
    // Besides checking the type, Locate moves the type list to its row. The default price and the
    // order setting are read from that row below, so nothing may move the list in between.
    if (typ.isEmpty() || !types.Locate(QStringLiteral("kod"), typ))
        throw Exception(QStringLiteral("Chyba! Zadaný typ denního jídla nebyl nalezen!"));
    const QString terminal = (popisVTerminalu.isEmpty() ? popis : popisVTerminalu).left(50);
    if (cislo < 0)
        cislo = Get_MaxCisloNabidky(c, m_refekta, typ, m_den);
    TDateTime od = 0, do_ = 0;
    Get_CasovyRozsahPrijmuObjednavek(c, m_refekta, typ, m_den, od, do_);
    if (nepovoleny == -1) {
        const QVariant v = valueOf(&types, "ObjednavkyNepovoleny");
        nepovoleny = v.isNull() ? 0 : v.toInt();
    }
    // Price A comes from the source row if it has one, even a zero; otherwise from the type if
    // that is above zero; otherwise it is 0. With no price in the source and 89 in the type the
    // item gets 89. Prices B to E have no such fallback and stay null.
    QVariant cenaA = valueOf(zdrojCen, "cenaJidla_A");
    if (cenaA.isNull()) {
        const QVariant typePrice = valueOf(&types, "cenaJidla_A");
        cenaA = !typePrice.isNull() && typePrice.toDouble() > 0 ? typePrice.toDouble() : 0.0;
    }
    // Empty texts and order times of 0 are stored as null, so that the table tells missing from
    // given.
    QVariantMap values { { QStringLiteral("cislo"), cislo }, { QStringLiteral("den"), bound(m_den) },
        { QStringLiteral("refekta"), m_refekta }, { QStringLiteral("typ"), typ },
        { QStringLiteral("popis"), popis.isEmpty() ? QVariant() : QVariant(popis) },
        { QStringLiteral("jazyk2"), popisJazyk2.isEmpty() ? QVariant() : QVariant(popisJazyk2) },
        { QStringLiteral("terminal"), terminal.isEmpty() ? QVariant() : QVariant(terminal) },
        { QStringLiteral("nepovoleny"), nepovoleny }, { QStringLiteral("omezit"), omezit },
        { QStringLiteral("maxosoba"), maxPocetObjOsoby }, { QStringLiteral("cenaA"), cenaA },
        { QStringLiteral("cenaB"), valueOf(zdrojCen, "cenaJidla_B") },
        { QStringLiteral("cenaC"), valueOf(zdrojCen, "cenaJidla_C") },
        { QStringLiteral("cenaD"), valueOf(zdrojCen, "cenaJidla_D") },
        { QStringLiteral("cenaE"), valueOf(zdrojCen, "cenaJidla_E") },
        { QStringLiteral("od"), od == 0 ? QVariant() : QVariant(QDateTimeFromDateTime(od)) },
        { QStringLiteral("do"), do_ == 0 ? QVariant() : QVariant(QDateTimeFromDateTime(do_)) } };
    const QString sql = QStringLiteral(
        "INSERT INTO PolozkaJidelnicku (ID, CisloNabidky, Den, KodTypuRozdeleni, Refekta, TypDennihoJidla, "
        "PopisNabidky, popisNabidky_Jazyk2, popisNabidkyVTerminalu, objednavkyNepovoleny, omezit_MaxPocetObjOsoby, "
        "maxPocetObjOsoby, cenaJidla_A, cenaJidla_B, cenaJidla_C, cenaJidla_D, cenaJidla_E, prijemObjednavek_Od, "
        "prijemObjednavek_Do) VALUES (:id, :cislo, :den, 8, :refekta, :typ, :popis, :jazyk2, :terminal, :nepovoleny, "
        ":omezit, :maxosoba, :cenaA, :cenaB, :cenaC, :cenaD, :cenaE, :od, :do)");
    // The values are prepared once and only the ID is replaced at each attempt, so a second try
    // after a taken number stores the same item.
    return insertNumbered(*c, [&](int id) {
        values[QStringLiteral("id")] = id;
        ExecuteSQL(*dm, sql, values, kInsertSource, true);
    });
}

// Takes over the current meal of the meal list, either as a new item or over the current one. The
// caller has to make the right row current first. With vzdypridatnovoupolozku set, or with an
// empty menu, no question is asked.
bool TForm_Jidelnicek::DragDrop_CeleJidlo(QObject*, QObject* Source, bool vzdypridatnovoupolozku)
{
    if (!bw_CeleJidlo || !Source || Source != browserGrid(bw_CeleJidlo))
        return false;
    // The answers are 0 for giving up, 1 for a new item and 2 for overwriting the current one; 1
    // applies when nothing is asked.
    int answer = 1;
    if (!vzdypridatnovoupolozku && Q_Polozky->Active() && !Q_Polozky->IsEmpty()) {
        answer = TDotazNoveJidloFormular::Execute(this, podkontext(QStringLiteral("DotazPrepsatPolozkuForm")));
        if (answer == 0)
            return false;
    }
    TWaitCursor hourglass;
    TCustomADODataSet* meal = bw_CeleJidlo->mainDataSet();
    if (!meal || !meal->Active() || meal->IsEmpty())
        return false;
    try {
        const QString popis = textOf(meal, "Popis");
        const QString terminal
            = textOf(meal, "PopisVTerminalu").isEmpty() ? popis.left(50) : textOf(meal, "PopisVTerminalu").left(50);
        // Overwriting changes only the fields of the open row, and the user still saves or cancels
        // it. A row that is already being edited stays in that state.
        if (answer == 2) {
            if (Q_Polozky->State() == dsBrowse)
                Q_Polozky->Edit();
            Q_Polozky->FieldByName(QStringLiteral("PopisNabidky")).setAsString(popis);
            Q_Polozky->FieldByName(QStringLiteral("popisNabidky_Jazyk2")).setValue(valueOf(meal, "Popis_Jazyk2"));
            // Written after the description on purpose: setting PopisNabidky may already have
            // copied its start here through the change handler, and the meal's own terminal text
            // has to win.
            Q_Polozky->FieldByName(QStringLiteral("popisNabidkyVTerminalu")).setAsString(terminal);
            // The meal's price as it is: rounding it to a whole number would
            // change the price the canteen set.
            const QVariant cena = valueOf(meal, "CenaJidla_A");
            if (!cena.isNull() && cena.toDouble() > 0)
                Q_Polozky->FieldByName(QStringLiteral("cenaJidla_A")).setAsFloat(cena.toDouble());
            enableActions();
        } else {
            QString typ = textOf(meal, "typDennihoJidla");
            // A meal need not have a type, but an item must, so the user is asked. No choice
            // raises an exception that the handler below turns into a message, and nothing is
            // inserted.
            if (typ.isEmpty()) {
                const QVariant chosen = SelectSQLRecord(this, QStringLiteral("Jídelníček"),
                    QStringLiteral("Vyberte typ denního jídla."), mealsui::MainConnection(),
                    QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY Poradi"), QStringLiteral("kod"),
                    QStringLiteral("popis"));
                if (chosen.isNull() || chosen.toString().isEmpty())
                    throw Exception(QStringLiteral("Typ denního jídla musí být zadán!"));
                typ = chosen.toString();
            }
            zahodEditaci();
            const int id = VlozPolozkuJidelnicku(
                typ, popis, 0, -1, -1, meal, textOf(meal, "PopisVTerminalu"), textOf(meal, "Popis_Jazyk2"));
            NactiPolozky(id);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        showInsertError(e);
    }
    return false;
}

// Finds out from the height of the drop which item is meant. A drop below the rows, on the row
// being inserted or on an empty list adds a new item; a drop on an existing one makes it current
// and lets the user choose between adding and overwriting.
bool TForm_Jidelnicek::DragDrop_CeleJidlo_DBGridPolozky(QObject* Sender, QObject* Source, int, int Y)
{
    if (!bw_CeleJidlo || !Source || Source != browserGrid(bw_CeleJidlo))
        return false;
    const int row = DBGridPolozky->rowAt(Y);
    TDBGridModel& model = DBGridPolozky->gridModel();
    if (row < 0 || !Q_Polozky->Active() || Q_Polozky->IsEmpty() || model.isInsertRow(row))
        return DragDrop_CeleJidlo(Sender, Source, true);
    const int recNo = model.recNoOfRow(row);
    // The row in progress is saved before the cursor leaves it. If the save is refused, the
    // exception ends the drop and the dropped meal changes nothing.
    if (recNo != Q_Polozky->RecNo()) {
        postPolozky();
        Q_Polozky->setRecNo(recNo);
    }
    return DragDrop_CeleJidlo(Sender, Source, false);
}

bool TForm_Jidelnicek::DragDrop_ChodyJidelPredplneni_DBGridPolozky(QObject*, QObject* Source)
{
    TCustomADODataSet* type = droppedRow(bw_ChodJidla, Source);
    if (!type)
        return false;
    TWaitCursor hourglass;
    // The meal type may say how many items to offer; otherwise it is 1. The user can change the
    // number or give up before anything is written.
    const QVariant preset = valueOf(type, "pocetPolozekJidelnicku");
    int count = preset.isNull() ? 1 : preset.toInt();
    if (!TForm_SelectIntNumber::SelectIntNumber(QStringLiteral("Výběr počtu položek"),
            QStringLiteral("Vyberte počet nově vložených položek do jídelníčku"), count))
        return false;
    zahodEditaci();
    const QString kod = textOf(type, "kod");
    const QVariant start = valueOf(type, "pocatecniCisloNabidky");
    const QVariant nepovoleny = valueOf(type, "ObjednavkyNepovoleny");
    try {
        // With a start number the items count up from it: start 5 and count 3 give 5, 6 and 7.
        // Without one the number is asked for again in each pass, so that it takes account of the
        // items just inserted. The number also becomes part of the description.
        for (int i = 1; i <= count; ++i) {
            const int cislo = start.isNull() ? Get_MaxCisloNabidky(mealsui::MainConnection(), m_refekta, kod, m_den)
                                             : start.toInt() + i - 1;
            const QString popis = textOf(type, "popis") + QLatin1Char(' ') + QString::number(cislo);
            VlozPolozkuJidelnicku(
                kod, popis, 0, nepovoleny.isNull() ? -1 : nepovoleny.toInt(), cislo, type, popis, QString());
        }
    } catch (const EAbort&) {
        // Items inserted before the abort stay in the table, so the list is read again before the
        // abort goes on. After another failure the loop ends with a message, and the reload below
        // shows what was stored.
        NactiPolozky();
        throw;
    } catch (const std::exception& e) {
        showInsertError(e);
    }
    NactiPolozky();
    return false;
}

int TForm_Jidelnicek::KopirujPolozku(TCustomADODataSet& p)
{
    // Nulls in the copied row become 0 here, not -1, so the copy allows orders and does not pick
    // up the setting of the meal type. The number is kept from the source, while the order times
    // are worked out anew for the target day in VlozPolozkuJidelnicku.
    const QVariant omezit = valueOf(&p, "omezit_MaxPocetObjOsoby");
    const QVariant nepovoleny = valueOf(&p, "objednavkyNepovoleny");
    // The per-person maximum goes with its flag: a flag without it would
    // refuse every order of the copy.
    return VlozPolozkuJidelnicku(textOf(&p, "typDennihoJidla"), textOf(&p, "popisNabidky"),
        omezit.isNull() ? 0 : omezit.toInt(), nepovoleny.isNull() ? 0 : nepovoleny.toInt(),
        valueOf(&p, "cisloNabidky").toInt(), &p, textOf(&p, "popisNabidkyVTerminalu"),
        textOf(&p, "popisNabidky_Jazyk2"), valueOf(&p, "maxPocetObjOsoby"));
}

bool TForm_Jidelnicek::DragDrop_PolozkaJidelnicku_DenniKopie(QObject*, QObject* Source)
{
    TCustomADODataSet* row = droppedRow(bw_Jidelnicek_DenniKopie, Source);
    if (!row)
        return false;
    TWaitCursor hourglass;
    zahodEditaci();
    // The copy and the reload share one guard: a refused insert, for instance for a number already
    // used in this menu, gives a message and leaves the list as it is. After success the new item
    // becomes current.
    reportInsertFailure([this, row] { NactiPolozky(KopirujPolozku(*row)); });
    return false;
}

void TForm_Jidelnicek::KopieJinehoDne_PridatCelyDen()
{
    // The source day, canteen and type filter come from the browser on the last tab, while the
    // copies go to the day shown in this window. If that tab has not been opened yet, there is
    // nothing to copy from.
    auto* copies = qobject_cast<TCSBI_JidelnicekProKopii_Jidelnicek*>(bw_Jidelnicek_DenniKopie);
    TADOConnection* c = mealsui::MainConnection();
    if (!copies || !c)
        return;
    zahodEditaci();
    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(QStringLiteral("Kopie jídelníčku"), false, true, false));
    // Reads the source day with a query of its own, straight from the table, so the copying does
    // not move the cursor in the browser's list.
    TADOQuery q(QStringLiteral("Q_KopieDne"));
    q.setConnection(c);
    q.LockType = ltReadOnly;
    QString sql
        = QStringLiteral("SELECT * FROM PolozkaJidelnicku WHERE KodTypuRozdeleni = 8 AND Refekta = :refekta AND "
                         "Den = :den");
    const QString type = copies->TypDennihoJidla_Filter();
    if (!type.isEmpty())
        sql += QStringLiteral(" AND TypDennihoJidla = :typ");
    q.SQL().setText(sql + QStringLiteral(" ORDER BY TypDennihoJidla, CisloNabidky"));
    q.Parameters().ParamByName(QStringLiteral("refekta")).Value = copies->Refekta();
    q.Parameters().ParamByName(QStringLiteral("den")).Value = bound(copies->DatumJidelnicku());
    if (!type.isEmpty())
        q.Parameters().ParamByName(QStringLiteral("typ")).Value = type;
    q.Open();
    progress->SetMaxValue(q.RecordCount());
    progress->Show();
    for (q.First(); !q.Eof(); q.Next()) {
        progress->SetDetailLabelCaption(q.FieldByName(QStringLiteral("popisNabidky")).AsString());
        progress->Step();
        // Each item is guarded separately, so one that cannot be inserted is reported and the next
        // one is still tried. The reload after the loop shows the items that went in.
        reportInsertFailure([this, &q] { KopirujPolozku(q); });
    }
    progress->Hide();
    NactiPolozky();
}

bool TForm_Jidelnicek::DragDrop_PolozkaJidelnicku_Sablona(QObject*, QObject* Source)
{
    TCustomADODataSet* row = droppedRow(bw_Jidelnicek_Sablony, Source);
    if (!row)
        return false;
    TWaitCursor hourglass;
    // The template is applied to a range of days that here begins and ends with the current one.
    // It runs inside bulk because the inserts happen outside Q_Polozky, so both the items and the
    // calendar have to be read again.
    const int serial = row->FieldByName(QStringLiteral("serial")).AsInteger();
    bulk([this, serial] {
        TParametryPredplneniJidelnicku_Form::PredplnJidelnicekPodleSablony(
            m_den, m_den, serial, m_refekta, QString(), false);
    });
    return false;
}

void TForm_Jidelnicek::VytvoreniSablony()
{
    if (!Q_Polozky->Active())
        return;
    QString name;
    if (!Input(this, QStringLiteral("Šablona jídelníčku"), QStringLiteral("Zadejte popis nové šablony jídelníčku"), 160,
            name))
        return;
    // Done after the name has been entered, so that leaving the question with cancel also leaves
    // an unfinished edit alone. The template is then made from saved values.
    zahodEditaci();
    // The template is made from Q_Polozky itself, which may move its cursor. The bookmark brings
    // the user back to the same item, on the error path too; an empty list has no place to
    // remember.
    const TBookmark at = Q_Polozky->IsEmpty() ? TBookmark() : Q_Polozky->GetBookmark();
    try {
        TParametryPredplneniJidelnicku_Form::VytvorSablonuPodlePolozekJidelnicku(name, *Q_Polozky);
    } catch (...) {
        if (!Q_Polozky->IsEmpty() && Q_Polozky->BookmarkValid(at))
            Q_Polozky->GotoBookmark(at);
        throw;
    }
    if (!Q_Polozky->IsEmpty() && Q_Polozky->BookmarkValid(at))
        Q_Polozky->GotoBookmark(at);
    // The new template appears in the list at once if its tab has been opened. Otherwise there is
    // no browser yet, and the list is read when the tab is first shown.
    if (bw_Jidelnicek_Sablony) {
        TCustomADODataSet* templates = bw_Jidelnicek_Sablony->mainDataSet();
        if (templates && templates->Active())
            templates->Requery();
    }
}
