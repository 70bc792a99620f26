/*
 * Builds the four-page form of a canteen: its record, its members, its terminals and its ordering
 * rules. PageControlChange creates the nested members form and terminal list when their page is
 * first opened. The rules page has seven weekday rows, each with its own query and data source,
 * which nactiPravidla loads for the current canteen and the chosen meal type. Edits to them stay
 * pending until zapisPravidla checks and posts them, after the canteen's own post or on a change
 * of meal type. Colours, weekend boxes and the two rule actions are worked out again from those
 * rows.
 */
#include "domain/persons/divisions/F_Refekta.h"

#include "database/DBSecurity.h"
#include "domain/persons/divisions/B_Refekta.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/F_Obec.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "domain/persons/divisions/F_Stat.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Null when there is no main data module; nactiPravidla then leaves the rules closed.
TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// Without a data module or its security object the table counts as readable, so the pages stay
// visible.
bool readRight(const char* table)
{
    const TAbstractDataModule* dm = MainDataModule();
    return !dm || !dm->security || dm->security->getRightTableRead(QString::fromLatin1(table));
}

// A null data set counts as not being edited, and so does a closed one.
bool editing(const TCustomADODataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// The canteen code edit: the field is a division's code, longer than a
// canteen's.
class TKodRefektyEdit : public TDBEdit {
public:
    using TDBEdit::TDBEdit;

protected:
    // The base call may widen the limit to the field's size, so the cut comes after it, on each
    // load. A limit that is already shorter is kept.
    void loadFromField() override
    {
        TDBEdit::loadFromField();
        if (maxLength() > DelkaKoduRefekty)
            setMaxLength(DelkaKoduRefekty);
    }
};

// The rule times keep only the time of day, on day 0 of the date-times.
void showTime(TField& field, QString& text, bool)
{
    text = field.IsNull() ? QString() : FormatDateTime(QStringLiteral("hh:mm"), field.AsDateTime());
}

// Blank input stores null rather than midnight, and zapisPravidla relies on that to tell an empty
// time from 00:00.
void setTime(TField& field, const QString& text)
{
    if (text.trimmed().isEmpty()) {
        field.Clear();
        return;
    }
    const TDateTime t = StrToTime(text.trimmed());
    // Drops the whole days and keeps the fraction: 2.25 would become 0.25, which is 06:00.
    field.setAsDateTime(t - std::trunc(t));
}

// Position 0 is Monday, while the stored weekday is the position plus one: Monday 1, Sunday 7.
const char* const DnyVTydnu[7] = { "Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle" };

// These four columns identify a weekday's rule. The parameters are filled in nactiPravidla and the
// same columns in newRule, so a newly posted rule is found by the next load.
const QString PravidloSQL = QStringLiteral(
    "SELECT * FROM ObjednavaciPravidlo WHERE (KodTypuRozdeleni = :kodTypuRozdeleni) AND (Refekta = :refekta) AND "
    "(TypDennihoJidla = :TypDennihoJidla) AND (DenVTydnu = :denVTydnu)");

} // namespace

TFormMP_Refekta::TFormMP_Refekta(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Refekta"));
    HelpContext = 13800;
    PageControl->setActivePage(TabSheetForm);
    TabSheetForm->HelpContext = 13800;
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), QStringLiteral("Refekta"));
    buildRecordPage();

    TabSheetClenove = AddPage(QStringLiteral("Členové refekty"));
    TabSheetClenove->setObjectName(QStringLiteral("TabSheetClenove"));
    TabSheetClenove->HelpContext = 13900;
    auto* members = new QVBoxLayout(TabSheetClenove);
    members->setContentsMargins(0, 0, 0, 0);
    // Only an empty host is made here; PageControlChange puts the members form into it.
    PanelClenove = new QWidget(TabSheetClenove);
    PanelClenove->setObjectName(QStringLiteral("PanelClenove"));
    members->addWidget(PanelClenove, 1);

    buildTerminalsPage();
    buildRulesPage();
}

TFormMP_Refekta::~TFormMP_Refekta()
{
    // The controls let go of the lists before the lists go.
    releaseDivisionLookupLists();
    DBLCB_TypDennihoJidla->setListSource(nullptr);
    // The nested forms were given DataSource and the address of m_terminalExtra, so they are
    // destroyed while both still exist.
    DestroyNestedShiftForms(PanelClenove);
    destroyNestedBrowsers(PanelTerminaly);
    // The rule controls are children of the page and outlive the rows' data sources, so each one
    // is detached before its data set is closed.
    for (TRadekObjednavacihoPravidla& row : pravidla) {
        for (TDBControl* c : std::initializer_list<TDBControl*> { row.DBE_PocetDnuDopredu, row.DBE_PrvniDenPovolitOd,
                 row.DBE_PocetDnuNejpozdeji, row.DBE_PosledniDenPovolitDo, row.DBCB_PocitatJenVsedniDny,
                 row.DBCB_PocitatJenDnySJidelnickem })
            c->setDataSource(nullptr);
        row.dataSet->Close();
    }
}

void TFormMP_Refekta::buildRecordPage()
{
    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    DBText_Popis = new TDBText(HeaderPanel);
    DBText_Popis->setObjectName(QStringLiteral("DBText_Popis"));
    DBText_Popis->setDataSource(DataSource);
    DBText_Popis->setDataField(QStringLiteral("Popis"));
    header->addWidget(DBText_Popis, 1);

    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    auto* kod = new TKodRefektyEdit(TabSheetForm);
    kod->setObjectName(QStringLiteral("DBEditKod"));
    buildDivisionRecordRows(grid, row, DataSource, kod);
    // Sets the limit before the first record arrives; TKodRefektyEdit puts it back after later
    // loads.
    DBEditKod->setMaxLength(DelkaKoduRefekty);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    lookups = new TCodeListLookups(this);
    lookups->addList(QL_Obec.get());
    lookups->addList(QL_Stat.get());
    // The lookups return whether a row was taken, while the list of lookups wants a plain action;
    // the wrapper drops the result.
    auto guarded = [](const std::function<bool()>& run) { return [run] { run(); }; };
    lookups->add(DBEditMesto, DBEditMesto, L_Mesto, guarded([this] { return MestoLookup(); }));
    lookups->add(DBEditPSC, DBEditPSC, L_PSC, guarded([this] { return MestoLookup(); }));
    lookups->add(DBLCB_Obec, DBLCB_Obec, L_Obec, guarded([this] { return ObecLookup(); }));
    lookups->add(DBLCB_Stat, DBLCB_Stat, L_Stat, guarded([this] { return StatLookup(); }));
}

void TFormMP_Refekta::buildTerminalsPage()
{
    TabSheetTerminaly = AddPage(QStringLiteral("Terminály"));
    TabSheetTerminaly->setObjectName(QStringLiteral("TabSheetTerminaly"));
    TabSheetTerminaly->HelpContext = 14000;
    auto* layout = new QVBoxLayout(TabSheetTerminaly);
    for (const QString& text :
        { QStringLiteral("Seznam zobrazuje terminály, na kterých lze pro danou refektu objednat a vydat jídlo."),
            QStringLiteral("Seznam je jen informativní, aktualizaci údajů je nutné provést přes menu Terminály.") }) {
        auto* note = new QLabel(text, TabSheetTerminaly);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    // Stays empty until the page is first opened, when PageControlChange creates the terminal list
    // in it.
    PanelTerminaly = new QWidget(TabSheetTerminaly);
    PanelTerminaly->setObjectName(QStringLiteral("PanelTerminaly"));
    auto* host = new QVBoxLayout(PanelTerminaly);
    host->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelTerminaly, 1);
}

void TFormMP_Refekta::buildRulesPage()
{
    TabSheetPravidla = AddPage(QStringLiteral("Objednávací pravidla"));
    TabSheetPravidla->setObjectName(QStringLiteral("TabSheetPravidla"));
    TabSheetPravidla->HelpContext = 14100;
    auto* layout = new QVBoxLayout(TabSheetPravidla);

    // The order by poradi also decides the default, since PageControlChange takes the first row
    // when no type is chosen.
    QL_TypDennihoJidla = DivisionLookupList(
        "QL_TypDennihoJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi"));
    DS_TypDennihoJidla.setDataSet(QL_TypDennihoJidla.get());
    auto* typ = new QHBoxLayout;
    auto* typLabel = new QLabel(QStringLiteral("Zobrazit pravidla pro typ denního jídla"), TabSheetPravidla);
    DBLCB_TypDennihoJidla = new TDBLookupComboBox(TabSheetPravidla);
    DBLCB_TypDennihoJidla->setObjectName(QStringLiteral("DBLCB_TypDennihoJidla"));
    // The combo gets a list but no data field: its key is only a filter for the page and is not
    // stored with the canteen.
    DBLCB_TypDennihoJidla->setListSource(&DS_TypDennihoJidla);
    DBLCB_TypDennihoJidla->setKeyField(QStringLiteral("kod"));
    DBLCB_TypDennihoJidla->setListField(QStringLiteral("popis"));
    DBLCB_TypDennihoJidla->setMinimumWidth(200);
    typLabel->setBuddy(DBLCB_TypDennihoJidla);
    typ->addWidget(typLabel);
    typ->addWidget(DBLCB_TypDennihoJidla);
    typ->addStretch();
    layout->addLayout(typ);
    connect(DBLCB_TypDennihoJidla, &TDBLookupControl::Click, this, [this] {
        // An exception must not pass out of a slot into Qt's event handling, so it is shown here.
        // The two rule actions below do the same.
        try {
            DBLCB_TypDennihoJidlaClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });

    auto* grid = new QGridLayout;
    int column = 0;
    for (const QString& caption : { QStringLiteral("Den výdeje"), QStringLiteral("dnů nejdříve před výdejem"),
             QStringLiteral("- čas od"), QStringLiteral("dnů nejpozději před výdejem"), QStringLiteral("- čas do") })
        grid->addWidget(new QLabel(caption, TabSheetPravidla), 0, column++);
    for (int i = 0; i < 7; ++i) {
        // The OnNewRecord handler keeps a reference to this element, so the elements of pravidla
        // must not move while the form lives.
        TRadekObjednavacihoPravidla& row = pravidla[size_t(i)];
        row.denVTydnu = i + 1;
        row.dataSet = std::make_unique<TADOQuery>(QStringLiteral("Q_ObjednavaciPravidlo_%1").arg(i + 1));
        row.dataSet->setConnection(connection());
        row.dataSet->SQL().setText(PravidloSQL);
        row.dataSource = std::make_unique<TDataSource>(row.dataSet.get());
        TADOQuery* ds = row.dataSet.get();
        // Fills in the key columns and defaults as soon as a row is inserted, so an edit in an
        // empty weekday needs no further setup.
        ds->OnNewRecord.add([this, &row](TCustomADODataSet&) { newRule(row); });
        // The two time fields get their text handlers after each open, through the fields of the
        // data set just opened. A column that is not found is skipped.
        ds->AfterOpen.add([this](TCustomADODataSet& opened) {
            for (const char* name : { "PrvniDenPovolitOd", "PosledniDenPovolitDo" })
                if (TField* f = opened.FindField(QString::fromLatin1(name))) {
                    f->OnGetText = showTime;
                    f->OnSetText = setTime;
                }
            aktualizujBarvy();
        });
        // Posting can add the first value of a rule and deleting removes the rule, so the colours
        // are worked out again after both.
        ds->AfterPost.add([this](TCustomADODataSet&) { aktualizujBarvy(); });
        ds->AfterDelete.add([this](TCustomADODataSet&) { aktualizujBarvy(); });
        row.dataSource->OnStateChange.add([this](TDataSource& source) { ruleStateChanged(source); });

        const int line = i + 1;
        row.L_Den = new QLabel(QString::fromUtf8(DnyVTydnu[i]), TabSheetPravidla);
        grid->addWidget(row.L_Den, line, 0);
        auto edit = [&](const char* field, int at) {
            auto* e = new TDBEdit(TabSheetPravidla);
            e->setObjectName(QStringLiteral("DBE_%1_%2").arg(QString::fromLatin1(field)).arg(line));
            e->setDataSource(row.dataSource.get());
            e->setDataField(QString::fromLatin1(field));
            e->setAutoFillBackground(true);
            grid->addWidget(e, line, at);
            return e;
        };
        row.DBE_PocetDnuDopredu = edit("PocetDnuDopredu", 1);
        row.DBE_PrvniDenPovolitOd = edit("PrvniDenPovolitOd", 2);
        row.DBE_PocetDnuNejpozdeji = edit("PocetDnuNejpozdeji", 3);
        row.DBE_PosledniDenPovolitDo = edit("PosledniDenPovolitDo", 4);
        auto check = [&](const char* field, const QString& caption, int at) {
            auto* c = new TDBCheckBox(TabSheetPravidla);
            c->setObjectName(QStringLiteral("DBCB_%1_%2").arg(QString::fromLatin1(field)).arg(line));
            c->setText(caption);
            // The texts match the numbers 1 and 0 that newRule writes into these columns.
            c->setValueChecked(QStringLiteral("1"));
            c->setValueUnchecked(QStringLiteral("0"));
            c->setDataSource(row.dataSource.get());
            c->setDataField(QString::fromLatin1(field));
            grid->addWidget(c, line, at);
            return c;
        };
        row.DBCB_PocitatJenVsedniDny = check("PocitatJenVsedniDny", QStringLiteral("Nepočítat víkendy"), 5);
        row.DBCB_PocitatJenDnySJidelnickem
            = check("PocitatJenDnySJidelnickem", QStringLiteral("Počítat jen dny s jídelníčkem"), 6);
        // The box for weekends depends on this one, so it is shown or hidden on the click, before
        // anything is posted.
        connect(row.DBCB_PocitatJenDnySJidelnickem, &QCheckBox::clicked, this, [this] { aktualizujVikendy(); });
    }
    layout->addLayout(grid);

    A_Post_ObjPravidla = new QAction(QStringLiteral("Zapsat"), this);
    A_Post_ObjPravidla->setObjectName(QStringLiteral("A_Post_ObjPravidla"));
    A_Post_ObjPravidla->setToolTip(QStringLiteral("Zapsat provedené změny objednávacích pravidel"));
    A_Post_ObjPravidla->setStatusTip(A_Post_ObjPravidla->toolTip());
    A_Cancel_ObjPravidla = new QAction(QStringLiteral("Zrušit"), this);
    A_Cancel_ObjPravidla->setObjectName(QStringLiteral("A_Cancel_ObjPravidla"));
    A_Cancel_ObjPravidla->setToolTip(QStringLiteral("Zrušit změny provedené v objednávacích pravidlech"));
    A_Cancel_ObjPravidla->setStatusTip(A_Cancel_ObjPravidla->toolTip());
    // Nothing is pending yet; ruleStateChanged enables both once a weekday is being edited.
    for (QAction* a : { A_Post_ObjPravidla, A_Cancel_ObjPravidla })
        a->setEnabled(false);
    connect(A_Post_ObjPravidla, &QAction::triggered, this, [this] {
        try {
            A_Post_ObjPravidlaExecute();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    connect(A_Cancel_ObjPravidla, &QAction::triggered, this, [this] {
        try {
            A_Cancel_ObjPravidlaExecute();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    auto* buttons = new QHBoxLayout;
    for (QAction* a : { A_Post_ObjPravidla, A_Cancel_ObjPravidla }) {
        auto* b = new QToolButton(TabSheetPravidla);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    for (const QString& text : {
             QStringLiteral("Položka \"dnů nejdříve před výdejem\" může být vyplněna nezávisle na položce \"dnů "
                            "nejpozději před výdejem\" a naopak."),
             QStringLiteral("Objednávací pravidla určují, v jakém časovém rozmezí lze předem objednávat jídla v dané "
                            "refektě."),
             QStringLiteral("Pravidla se nastavují zvlášť pro refektu, každý typ jídla a den v týdnu, ve kterém se "
                            "jídlo vydává."),
             QStringLiteral("Pokud není pro refektu a typ jídla nastaveno žádné pravidlo, lze objednávat ihned po "
                            "potvrzení jídelníčku."),
             QStringLiteral("Hodnoty slouží pouze jako přednastavení pro generování položek jídelníčku. Skutečné časy "
                            "konce objednávání se nastavují přímo v jídelníčku pro každou položku samostatně."),
         }) {
        auto* note = new QLabel(text, TabSheetPravidla);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addStretch();
    // No rule is loaded at this point, so each edit starts in the colour for a weekday without a
    // rule.
    aktualizujBarvy();
}

// ---------------------------------------------------------------- form

void TFormMP_Refekta::adjustActionsAccordingToRights()
{
    // The pages are hidden, not removed, so their positions can still be found when the rights are
    // applied again.
    PageControl->setTabVisible(PageControl->indexOf(TabSheetPravidla), readRight("ObjednavaciPravidlo"));
    PageControl->setTabVisible(PageControl->indexOf(TabSheetTerminaly), readRight("Terminal"));
    TAbstractBrowserMultiPageForm::adjustActionsAccordingToRights();
}

void TFormMP_Refekta::FormShow()
{
    // PageControlChange compares against this page, so it is noted before the base shows the form
    // and can change pages.
    m_lastPage = PageControl->currentWidget();
    TAbstractBrowserMultiPageForm::FormShow();
    // A failure to read the lists or rules is reported here and does not stop the form from being
    // shown.
    try {
        TWaitCursor hourglass;
        lookups->openLists();
        if (QL_TypDennihoJidla->Connection()) {
            // Closing first makes the open read the meal types afresh on each show.
            QL_TypDennihoJidla->Close();
            QL_TypDennihoJidla->Open();
        }
        nactiPravidla();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TFormMP_Refekta::FormHide()
{
    TAbstractBrowserMultiPageForm::FormHide();
    zavriPravidla();
    lookups->closeLists();
}

// The canteen goes first, because its rules refer to it by code. If a rule is then refused, the
// exception leaves the canteen posted and that weekday still pending.
void TFormMP_Refekta::postCurrentRecord()
{
    TAbstractBrowserMultiPageForm::postCurrentRecord();
    zapisPravidla();
}

// The reverse of posting: the pending rules are dropped before the canteen they belong to.
void TFormMP_Refekta::cancelCurrentRecord()
{
    zrusPravidla();
    TAbstractBrowserMultiPageForm::cancelCurrentRecord();
}

void TFormMP_Refekta::afterScrollAction()
{
    TAbstractBrowserMultiPageForm::afterScrollAction();
    // Another canteen has other rules, but they are read only while their page is in front;
    // otherwise PageControlChange reads them when the page is opened.
    if (PageControl->currentWidget() == TabSheetPravidla)
        nactiPravidla();
}

TShiftFormClass TFormMP_Refekta::membersShiftFormClass()
{
    return TShiftFormClass::of<TSForm_ClenoveRozdeleni>();
}

// Finds the terminal list by name in the class registry, so this form needs no header of it. If
// the name is not registered, the result is empty and the page stays without a list.
TNestedBrowserClass TFormMP_Refekta::terminalBrowserClass()
{
    const QString name = QStringLiteral("TCSBI_Terminal_Refekta");
    TNonModalFormFactory make = FrameClassRegistry().nonModalFormFactory(name);
    if (!make)
        return {};
    return { name,
        [make](
            QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNestedBrowser* {
            // The unique_ptr holds the new form until the cast has succeeded; when the class is
            // not a nested browser, the throw destroys it.
            std::unique_ptr<TAbstractNonModalForm> form(make(owner, ccf, id, extra));
            auto* nested = qobject_cast<TAbstractNestedBrowser*>(form.get());
            if (!nested)
                throw Exception(
                    QStringLiteral("Třída %1 není vnořený seznam.").arg(QStringLiteral("TCSBI_Terminal_Refekta")));
            // From here on the form belongs to the caller, so the pointer must give it up.
            form.release();
            return nested;
        } };
}

void TFormMP_Refekta::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
    QWidget* page = PageControl->currentWidget();
    if (auto* sheet = qobject_cast<TTabSheet*>(page))
        HelpContext = sheet->HelpContext;
    // Leaving the rules page closes its data sets. The test needs the old m_lastPage, so it stands
    // before the assignment below.
    if (m_lastPage == TabSheetPravidla && page != TabSheetPravidla)
        zavriPravidla();
    m_lastPage = page;
    if (page == TabSheetClenove) {
        // Coming back to the page finds the form made on the first visit, so a second one is not
        // created. An empty class creates nothing.
        if (!findFirstNestedShiftForm(PanelClenove))
            if (const TShiftFormClass members = membersShiftFormClass())
                TAbstractShiftForm::CreateNestedShiftForm(this,
                    NeedChildContainer(shiftFormCCF(members.ClassName), QStringLiteral("Clenove")), members, DataSource,
                    PanelClenove);
    } else if (page == TabSheetTerminaly) {
        if (!findFirstNestedBrowser(PanelTerminaly))
            if (const TNestedBrowserClass terminals = terminalBrowserClass()) {
                // The list receives a pointer to this member, not to a local, so that the data
                // source is still there after this method returns.
                m_terminalExtra.dataSource = DataSource;
                createNestedBrowsers({ terminals }, { &m_terminalExtra }, PanelTerminaly, false, QString());
            }
    } else if (page == TabSheetPravidla) {
        // With no type chosen yet, the first one in the list is taken; an empty or closed list
        // leaves the page without rules. The load that follows is called directly and does not
        // wait for a click.
        if (zvolenyTypDennihoJidla().isEmpty() && QL_TypDennihoJidla->Active() && !QL_TypDennihoJidla->IsEmpty())
            DBLCB_TypDennihoJidla->setKeyValue(QL_TypDennihoJidla->FieldByName(QStringLiteral("kod")).Value());
        nactiPravidla();
    }
}

// Refusing the question makes an ordinary copy of the record. Accepting hands the copying to
// InsertDivisionCopyWithMembers, which gets this form's own postCurrentRecord as its way to post
// and the canteen's code length as the limit.
void TFormMP_Refekta::newRecordFromCopy()
{
    if (!QuestMsg(QStringLiteral("Vytvořit kopii skupiny včetně členů ?"), true)) {
        TAbstractBrowserMultiPageForm::newRecordFromCopy();
        return;
    }
    if (TCustomADODataSet* ds = mainDataSet())
        InsertDivisionCopyWithMembers(*ds, [this] { postCurrentRecord(); }, DelkaKoduRefekty);
}

// ---------------------------------------------------------------- address

bool TFormMP_Refekta::MestoLookup()
{
    // Without an open data set there is no record to receive the town, so nothing is shown and
    // nothing counts as chosen.
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return false;
    return RunDivisionTownLookup(this, *ds, { QL_Obec.get(), QL_Stat.get() });
}

bool TFormMP_Refekta::ObecLookup()
{
    return RunCodeListLookup(this, QStringLiteral("Výběr obce"), mainDataSet(), QStringLiteral("Obec"), QL_Obec.get(),
        QStringLiteral("kod"), TBrowserFormClass::of<TForm_Obec>());
}

bool TFormMP_Refekta::StatLookup()
{
    return RunCodeListLookup(this, QStringLiteral("Výběr státu"), mainDataSet(), QStringLiteral("Stat"), QL_Stat.get(),
        QStringLiteral("kod"), TBrowserFormClass::of<TStatFormular>());
}

// ---------------------------------------------------------------- rules

QString TFormMP_Refekta::zvolenyTypDennihoJidla() const
{
    // An invalid and a null key both become an empty string, which the other rule methods read as
    // no type chosen.
    const QVariant key = DBLCB_TypDennihoJidla->KeyValue();
    return key.isValid() && !key.isNull() ? key.toString() : QString();
}

void TFormMP_Refekta::zavriPravidla()
{
    for (TRadekObjednavacihoPravidla& row : pravidla)
        row.dataSet->Close();
    // With the data sets closed, this returns all the edits to the colour for no rule.
    aktualizujBarvy();
}

// Loads the seven weekdays for the current canteen and meal type. When there is no canteen, no
// type or no connection, the data sets closed at the start simply stay closed. Weekdays without a
// stored rule open empty.
void TFormMP_Refekta::nactiPravidla()
{
    TWaitCursor hourglass;
    zavriPravidla();
    // Remembers the type the rows belong to, even when none is opened. DBLCB_TypDennihoJidlaClick
    // uses it to notice a real change and to go back after a refused post.
    m_typNactenychPravidel = DBLCB_TypDennihoJidla->KeyValue();
    TCustomADODataSet* canteen = mainDataSet();
    const QString typ = zvolenyTypDennihoJidla();
    if (canteen && canteen->Active() && !canteen->IsEmpty() && !typ.isEmpty() && connection()) {
        for (TRadekObjednavacihoPravidla& row : pravidla) {
            TParameters& p = row.dataSet->Parameters();
            p.ParamByName(QStringLiteral("kodTypuRozdeleni")).Value
                = canteen->FieldByName(QStringLiteral("kodTypuRozdeleni")).Value();
            p.ParamByName(QStringLiteral("refekta")).Value = canteen->FieldByName(QStringLiteral("kod")).AsString();
            p.ParamByName(QStringLiteral("TypDennihoJidla")).Value = typ;
            // This is the one parameter that differs between the rows: Wednesday asks for 3, for
            // example.
            p.ParamByName(QStringLiteral("denVTydnu")).Value = row.denVTydnu;
            row.dataSet->Open();
        }
    }
    aktualizujVikendy();
    aktualizujBarvy();
}

// Gives a new rule the same four key values that nactiPravidla searches by, so it belongs to the
// canteen and type on display.
void TFormMP_Refekta::newRule(TRadekObjednavacihoPravidla& row)
{
    TCustomADODataSet* canteen = mainDataSet();
    TADOQuery& ds = *row.dataSet;
    if (canteen) {
        ds.FieldByName(QStringLiteral("KodTypuRozdeleni"))
            .setValue(canteen->FieldByName(QStringLiteral("kodTypuRozdeleni")).Value());
        ds.FieldByName(QStringLiteral("Refekta")).setValue(canteen->FieldByName(QStringLiteral("kod")).AsString());
    }
    ds.FieldByName(QStringLiteral("TypDennihoJidla")).setValue(zvolenyTypDennihoJidla());
    ds.FieldByName(QStringLiteral("DenVTydnu")).setValue(row.denVTydnu);
    // By default weekends are left out and days without a menu are counted. These two values do
    // not make a rule by themselves: zapisPravidla looks only at the days and times.
    ds.FieldByName(QStringLiteral("PocitatJenVsedniDny")).setValue(1);
    ds.FieldByName(QStringLiteral("PocitatJenDnySJidelnickem")).setValue(0);
}

// Posts the pending weekdays from Monday to Sunday and stops at the first one refused. If
// Wednesday throws, Monday and Tuesday are already posted, while Wednesday and any later pending
// days stay in edit and can be corrected and posted again.
void TFormMP_Refekta::zapisPravidla()
{
    for (TRadekObjednavacihoPravidla& row : pravidla) {
        TADOQuery& ds = *row.dataSet;
        if (!editing(&ds))
            continue;
        // A value still in its edit belongs to the row being posted.
        for (TDBControl* c : std::initializer_list<TDBControl*> { row.DBE_PocetDnuDopredu, row.DBE_PrvniDenPovolitOd,
                 row.DBE_PocetDnuNejpozdeji, row.DBE_PosledniDenPovolitDo })
            if (c->Modified())
                c->UpdateRecord();
        TField& dopredu = ds.FieldByName(QStringLiteral("PocetDnuDopredu"));
        TField& od = ds.FieldByName(QStringLiteral("PrvniDenPovolitOd"));
        TField& nejpozdeji = ds.FieldByName(QStringLiteral("PocetDnuNejpozdeji"));
        TField& doCasu = ds.FieldByName(QStringLiteral("PosledniDenPovolitDo"));
        // With both day counts and both times empty, the weekday has no rule, whatever its boxes
        // say. A new row is just cancelled; a stored one first leaves edit mode and is then
        // deleted.
        if (dopredu.IsNull() && od.IsNull() && nejpozdeji.IsNull() && doCasu.IsNull()) {
            if (ds.State() == dsInsert) {
                ds.Cancel();
            } else {
                ds.Cancel();
                ds.Delete();
            }
            continue;
        }
        // A time only narrows a day count: 07:30 with no number of days beside it is refused, for
        // the earliest and the latest limit alike.
        if ((!od.IsNull() && dopredu.IsNull()) || (!doCasu.IsNull() && nejpozdeji.IsNull()))
            throw Exception(QStringLiteral("Čas může být zadán pouze při současném vyplnění počtu dnů"));
        // Both counts run backwards from the day of issue, so the earliest limit has the larger
        // number: 5 and 2 pass, 2 and 5 throw. One count alone is not compared.
        if (!dopredu.IsNull() && !nejpozdeji.IsNull() && dopredu.AsInteger() < nejpozdeji.AsInteger())
            throw Exception(QStringLiteral("Počet dnů nejpozději musí být nižší než počet dnů nejdříve."));
        ds.Post();
    }
}

// Rows that are not being edited are left alone, so their loaded rules stay on display.
void TFormMP_Refekta::zrusPravidla()
{
    for (TRadekObjednavacihoPravidla& row : pravidla)
        if (editing(row.dataSet.get()))
            row.dataSet->Cancel();
}

void TFormMP_Refekta::DBLCB_TypDennihoJidlaClick()
{
    // Choosing the type already loaded must not reload the rows, which would disturb pending
    // edits.
    if (m_typNactenychPravidel == DBLCB_TypDennihoJidla->KeyValue())
        return;
    try {
        // Pending rules are written before the reload, because nactiPravidla closes the data sets
        // that hold them.
        zapisPravidla();
    } catch (...) {
        // The page goes on showing the rules it holds, under their own type.
        DBLCB_TypDennihoJidla->setKeyValue(m_typNactenychPravidel);
        throw;
    }
    nactiPravidla();
}

// Counting only days with a menu makes the weekend choice pointless, so its box is hidden then.
// Only the visibility changes; the stored value stays as it is.
void TFormMP_Refekta::aktualizujVikendy()
{
    for (TRadekObjednavacihoPravidla& row : pravidla)
        // An empty weekday shows its boxes greyed, which is not ticked.
        row.DBCB_PocitatJenVsedniDny->setVisible(row.DBCB_PocitatJenDnySJidelnickem->checkState() != Qt::Checked);
}

// A weekday counts as having a rule when at least one of its four day and time columns is filled.
// The two check boxes are not looked at, so a row with nothing but its defaults keeps the colour
// for no rule.
void TFormMP_Refekta::aktualizujBarvy()
{
    for (TRadekObjednavacihoPravidla& row : pravidla) {
        const TADOQuery& ds = *row.dataSet;
        bool filled = false;
        if (ds.Active() && !ds.IsEmpty())
            for (const char* name :
                { "PocetDnuDopredu", "PrvniDenPovolitOd", "PocetDnuNejpozdeji", "PosledniDenPovolitDo" })
                filled = filled || !ds.FieldByName(QString::fromLatin1(name)).IsNull();
        for (TDBEdit* e : { row.DBE_PocetDnuDopredu, row.DBE_PrvniDenPovolitOd, row.DBE_PocetDnuNejpozdeji,
                 row.DBE_PosledniDenPovolitDo }) {
            QPalette p = e->palette();
            // All four edits of a weekday share one colour, so a single filled value marks the
            // whole row.
            p.setColor(QPalette::Base, filled ? BarvaSPravidlem : BarvaBezPravidla);
            e->setPalette(p);
        }
    }
}

void TFormMP_Refekta::ruleStateChanged(TDataSource&)
{
    // Any weekday still pending keeps the actions: after a refused post the
    // corrected weekday must be postable, though the last change of state
    // was the post of the weekday before it.
    bool changing = false;
    // A closed data set is not pending, so with all the weekdays closed both actions are off.
    for (const TRadekObjednavacihoPravidla& row : pravidla)
        changing = changing || editing(row.dataSet.get());
    A_Post_ObjPravidla->setEnabled(changing);
    A_Cancel_ObjPravidla->setEnabled(changing);
}
