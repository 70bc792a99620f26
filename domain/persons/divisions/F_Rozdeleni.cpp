/*
 * Builds and runs the record form of a division, and supplies the division helpers that other
 * record forms can share: the common record rows, the town look-up and copying a division with its
 * members. The form's constructor creates the pages and leaves the municipality and state lists
 * closed; showing the form opens them and hiding it closes them again. Look-ups start from F5 or
 * from a click on an address label and write the chosen values into the current record without
 * posting it. Copying posts the source record first, then the copy under a free code, and finally
 * duplicates the member rows in the database.
 */
#include "domain/persons/divisions/F_Rozdeleni.h"

#include "database/DBSecurity.h"
#include "domain/persons/divisions/F_Mesto.h"
#include "domain/persons/divisions/F_Obec.h"
#include "domain/persons/divisions/F_Stat.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Null while there is no main data module. The look-up lists then keep a null connection and
// openLookupLists() skips them.
TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

} // namespace

// The list is returned closed; whoever owns it opens it. With the client-side cursor its rows are
// those fetched at opening, so later changes in the table show up only after it is closed and
// opened again.
std::unique_ptr<TADOQuery> DivisionLookupList(const char* name, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
    q->setConnection(connection());
    q->CursorLocation = clUseClient;
    q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    return q;
}

// Null when any link of the chain from the data module to the user's settings is absent, so
// callers must be able to pass a null container on.
TGConfigurationContainer* DivisionLookupSettings()
{
    const TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security || !dm->security->userSettingCCF)
        return nullptr;
    return NeedChildContainer(dm->security->userSettingCCF, QStringLiteral("LookupBrowsers"));
}

// Returns true only when a town was confirmed and its four values were written. The record is then
// left in edit or insert state; posting is up to the caller or the user.
bool RunDivisionTownLookup(QWidget* owner, TCustomADODataSet& record, std::initializer_list<TADOQuery*> reopened)
{
    bool taken = false;
    {
        // Declared before the browser that works on it, so the browser is destroyed first. The
        // inner block ends both before the caller's lists are reopened.
        TADOQuery towns(QStringLiteral("Q_Mesto"));
        towns.setConnection(connection());
        towns.SQL().setText(QStringLiteral("select * from Mesto"));
        // The order of the result fields here fixes the indexes used after the dialog: 0 is PSC, 1
        // mesto, 2 Obec and 3 Stat. Change both places together.
        std::unique_ptr<TLookUpClientServerBrowser> browser(
            TLookUpClientServerBrowser::createCustom(owner, DivisionLookupSettings(), &towns, QString(),
                TBrowserFormClass::of<TForm_Mesto>(), QStringLiteral("PSC;mesto;Obec;Stat")));
        if (TCustomADODataSet* list = browser->mainDataSet(); list && list->Active()) {
            TWaitCursor hourglass;
            // Starts the browser on the record's present town. The values must follow the order of
            // the key fields, Mesto and then PSC, which is the reverse of the result fields.
            list->Locate(QStringLiteral("Mesto;PSC"),
                QVariantList { record.FieldByName(QStringLiteral("Mesto")).Value(),
                    record.FieldByName(QStringLiteral("PSC")).Value() });
        }
        browser->setResult(mrNone);
        if (DialogService().execDialog(browser.get(), mrCancel, browser->windowTitle()) == mrOk
            && browser->resultFieldsValues().isValid()) {
            const QVariantList values = browser->resultFieldsValues().toList();
            // A record already being edited or inserted keeps its state, so the user's other
            // unsaved entries stay in it beside the new address.
            if (record.State() != dsEdit && record.State() != dsInsert)
                record.Edit();
            record.FieldByName(QStringLiteral("PSC")).setValue(values.value(0));
            record.FieldByName(QStringLiteral("Mesto")).setValue(values.value(1));
            record.FieldByName(QStringLiteral("Obec")).setValue(values.value(2));
            record.FieldByName(QStringLiteral("Stat")).setValue(values.value(3));
            taken = true;
        }
    }
    // Runs after a cancelled choice as well, so that lists changed in the meantime are read anew.
    // A list that was closed stays closed.
    for (TADOQuery* q : reopened)
        if (q->Active()) {
            q->Close();
            q->Open();
        }
    return taken;
}

// Finds a free code for a copy within codeLength characters. With length 10, KUCHYNE001 gives
// #KUCHYNE00, and if that is taken #1KUCHYNE0, #2KUCHYNE0 and so on up to 9. A short code such as
// A1 loses nothing and gives #A1, then #1A1. The end of a long code is cut off, so two long codes
// that differ only there compete for the same candidates.
QString DivisionCopyCode(TADOConnection& connection, const QVariant& type, const QString& code, int codeLength)
{
    // A code counts as taken only within the same division type; the same code under another type
    // does not matter. Each candidate costs one query.
    auto taken = [&](const QString& candidate) {
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().setText(
            QStringLiteral("SELECT Kod FROM Rozdeleni WHERE (KodTypuRozdeleni = :Typ) AND (Kod = :Kod)"));
        q.Parameters().ParamByName(QStringLiteral("Typ")).Value = type;
        q.Parameters().ParamByName(QStringLiteral("Kod")).Value = candidate;
        q.Open();
        return !q.IsEmpty();
    };
    const QString first = QStringLiteral("#") + code.left(codeLength - 1);
    if (!taken(first))
        return first;
    for (int i = 1; i <= 9; ++i) {
        // The code is appended after arg() has run, so a percent sign inside it cannot be mistaken
        // for a place marker.
        const QString candidate = QStringLiteral("#%1").arg(i) + code.left(codeLength - 2);
        if (!taken(candidate))
            return candidate;
    }
    // Reached when the plain candidate and all nine numbered ones exist. The exception leaves the
    // choice of a code to the user instead of returning one that is already in use.
    throw Exception(_(QStringLiteral("Pro kopii skupiny není volný kód.")));
}

// Copies the current division and then its members. The post callback is called twice, for the
// source and for the copy, so the calling form's own posting steps apply to both. Without a data
// module nothing is posted or copied.
void InsertDivisionCopyWithMembers(TCustomADODataSet& record, const std::function<void()>& post, int codeLength)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return;
    TWaitCursor hourglass;
    // Type and code are kept before the copy is made, because afterwards the record's Kod holds
    // the copy's code while the members must still be looked up under the source's.
    const QVariant type = record.FieldByName(QStringLiteral("KodTypuRozdeleni")).Value();
    const QString code = record.FieldByName(QStringLiteral("Kod")).AsString();
    // Saves pending edits of the source first, so the copy starts from a posted record.
    post();
    dm->insertRecordAsCopyFromCurrent(record, false, true);
    const QString copy = DivisionCopyCode(*dm->Connection, type, code, codeLength);
    record.FieldByName(QStringLiteral("Kod")).setAsString(copy);
    // The copy has to be posted under its new code before member rows naming that code are
    // inserted.
    post();
    try {
        CopyDivisionMembers(*dm->Connection, type, code, copy);
    } catch (const std::exception& e) {
        // The copied division is already posted here, so an error while inserting members is
        // reported and does not take the division back.
        ErrorMsg(QStringLiteral("Chyba při vkládání členů skupiny.") + QLatin1Char('\r') + QStringLiteral("Chyba ")
            + ExceptionMessage(e));
    }
}

// Duplicates the member rows on the server in one statement, changing only the division's code;
// the type, person and dates are carried over as they are. A division without members adds no
// rows.
void CopyDivisionMembers(TADOConnection& connection, const QVariant& type, const QString& from, const QString& to)
{
    // The parameters are positional: the new code in the select list, then the type and the old
    // code in the condition. The cast gives the first one a definite type, which a bare parameter
    // in a select list lacks.
    connection.Execute(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, "
                                      "DatumNastupu, PlatnostOd) SELECT KodTypuRozdeleni, CAST(? AS VARCHAR(30)), RC, "
                                      "OsobniCislo, DatumNastupu, PlatnostOd FROM RozdeleniOsob WHERE "
                                      "(KodTypuRozdeleni = ?) AND (Rozdeleni = ?)"),
        { to, type, from });
}

// Creates all controls in code. The layout of the record page must exist before
// buildDivisionRecordRows() is called, since that method takes the page from it.
TFormMP_Rozdeleni::TFormMP_Rozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserTreeMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Rozdělení"));
    HelpContext = 1720;

    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    L_TypRozdeleni = new QLabel(HeaderPanel);
    L_TypRozdeleni->setObjectName(QStringLiteral("L_TypRozdeleni"));
    DBText_Popis = new TDBText(HeaderPanel);
    DBText_Popis->setObjectName(QStringLiteral("DBText_Popis"));
    DBText_Popis->setDataSource(DataSource);
    DBText_Popis->setDataField(QStringLiteral("Popis"));
    header->addWidget(L_TypRozdeleni);
    header->addWidget(DBText_Popis, 1);

    TabSheetClenove = AddPage(QStringLiteral("Členové rozdělení"));
    TabSheetClenove->setObjectName(QStringLiteral("TabSheetClenove"));
    auto* members = new QVBoxLayout(TabSheetClenove);
    members->setContentsMargins(0, 0, 0, 0);
    for (const QString& text : { QStringLiteral("Členství v rozdělení slouží k rozdělení osob podle různých dělení "
                                                "firmy (např. mzdové středisko, dílna, zakázka, ...)."),
             QStringLiteral("Toto členění je možno využít pro dělení zpracované docházky a tiskových sestav.") }) {
        auto* note = new QLabel(text, TabSheetClenove);
        note->setWordWrap(true);
        members->addWidget(note);
    }
    PanelClenove = new QFrame(TabSheetClenove);
    PanelClenove->setObjectName(QStringLiteral("PanelClenove"));
    members->addWidget(PanelClenove, 1);

    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    auto* kod = new TDBEdit(TabSheetForm);
    kod->setObjectName(QStringLiteral("DBEditKod"));
    // The shared rows advance the counter from 0 to 13, so the Specifikace row follows directly in
    // row 13 and the stretch goes to row 14. A row added to the shared part moves these along by
    // itself.
    buildDivisionRecordRows(grid, row, DataSource, kod);
    DBEditSpecifikace = new TDBEdit(TabSheetForm);
    DBEditSpecifikace->setObjectName(QStringLiteral("DBEditSpecifikace"));
    DBEditSpecifikace->setDataSource(DataSource);
    DBEditSpecifikace->setDataField(QStringLiteral("Specifikace"));
    auto* specifikace = new QLabel(QStringLiteral("Specifikace"), TabSheetForm);
    specifikace->setBuddy(DBEditSpecifikace);
    grid->addWidget(specifikace, row, 0);
    grid->addWidget(DBEditSpecifikace, row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // The labels of the address fields open their code lists.
    for (QLabel* l : { L_Mesto, L_PSC, L_Obec, L_Stat }) {
        l->setCursor(Qt::PointingHandCursor);
        // QLabel has no click signal, so the clicks are picked up in eventFilter().
        l->installEventFilter(this);
    }
    A_Lookup = new QAction(QStringLiteral("Výběr ze seznamu"), this);
    A_Lookup->setObjectName(QStringLiteral("A_Lookup"));
    A_Lookup->setShortcut(QKeySequence(Qt::Key_F5));
    // Limits F5 to the time when the focus is in this form or one of its children, so other
    // windows can use the key themselves.
    A_Lookup->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_Lookup);
    connect(A_Lookup, &QAction::triggered, this, [this] {
        // Exceptions are shown here because they must not pass out of a slot into Qt's event loop.
        try {
            A_LookupExecute();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
}

// Adds the rows common to division records to a caller's grid, starting at row and leaving it at
// the next free one. The caller creates the code's edit itself, so it can choose its kind; the
// other controls are made here. The grid must already be set on its page, otherwise parentWidget()
// is null.
void TDivisionRecordRows::buildDivisionRecordRows(QGridLayout* grid, int& row, TDataSource* source, TDBEdit* kod)
{
    // The join leaves out municipalities whose district is not in Okres. The alias keeps the
    // district's name apart from the municipality's own Popis, and ordering by district code gives
    // municipalities of the same name a fixed order.
    QL_Obec = DivisionLookupList("QL_Obec",
        QStringLiteral("select Obec.*, Okres.Popis as OkresPopis from Obec, Okres where (Obec.Okres = Okres.Kod) "
                       "order by Obec.Popis, Okres.Kod"));
    QL_Stat = DivisionLookupList("QL_Stat", QStringLiteral("select * from Stat order by Popis"));
    DS_Obec.setDataSet(QL_Obec.get());
    DS_Stat.setDataSet(QL_Stat.get());

    QWidget* page = grid->parentWidget();
    // Puts a label and its control in one grid row and only then moves on; every row below goes
    // through here, so the order of the calls is the order on the page.
    auto place = [&](const QString& text, QWidget* control) {
        auto* l = new QLabel(text, page);
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row++, 1);
        return l;
    };
    auto edit = [&](TDBEdit* e, const char* field, const QString& text, QLabel** label = nullptr) {
        e->setDataSource(source);
        e->setDataField(QString::fromLatin1(field));
        QLabel* l = place(text, e);
        if (label)
            *label = l;
        return e;
    };
    auto plain = [&](const char* name, const char* field, const QString& text, QLabel** label = nullptr) {
        auto* e = new TDBEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        return edit(e, field, text, label);
    };
    // Stores the list's Kod in the record's field while showing the name first and the code beside
    // it. Unlike in the edits, the label pointer is required.
    auto combo = [&](const char* name, const char* field, TDataSource* list, const QString& text, QLabel** label) {
        auto* c = new TDBLookupComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataSource(source);
        c->setDataField(QString::fromLatin1(field));
        c->setListSource(list);
        c->setKeyField(QStringLiteral("Kod"));
        c->setListField(QStringLiteral("Popis;Kod"));
        *label = place(text, c);
        return c;
    };
    DBEditKod = edit(kod, "Kod", QStringLiteral("Kód"));
    DBEditPopis = plain("DBEditPopis", "Popis", QStringLiteral("Popis"));
    DBEditVedouci = plain("DBEditVedouci", "Vedouci", QStringLiteral("Vedoucí"));
    DBEditDatumVytvoreni = plain("DBEditDatumVytvoreni", "DatumVytvoreni", QStringLiteral("Datum vytvoření"));
    DBEditDatumZruseni = plain("DBEditDatumZruseni", "DatumZruseni", QStringLiteral("Datum zrušení"));
    DBEditTelefon = plain("DBEditTelefon", "Telefon", QStringLiteral("Telefon"));
    DBEditFax = plain("DBEditFax", "Fax", QStringLiteral("Fax"));
    DBEditEmail = plain("DBEditEmail", "Email", QStringLiteral("e-mail"));
    DBEditUlice = plain("DBEditUlice", "Ulice", QStringLiteral("Ulice"));
    DBEditMesto = plain("DBEditMesto", "Mesto", QStringLiteral("Město"), &L_Mesto);
    DBEditPSC = plain("DBEditPSC", "PSC", QStringLiteral("PSČ"), &L_PSC);
    DBLCB_Obec = combo("DBLCB_Obec", "Obec", &DS_Obec, QStringLiteral("Obec"), &L_Obec);
    DBLCB_Stat = combo("DBLCB_Stat", "Stat", &DS_Stat, QStringLiteral("Stát"), &L_Stat);
}

// Call this from the destructor of the form that uses the rows, and only after
// buildDivisionRecordRows(), as the combos are used without a check.
void TDivisionRecordRows::releaseDivisionLookupLists()
{
    DBLCB_Obec->setListSource(nullptr);
    DBLCB_Stat->setListSource(nullptr);
}

TFormMP_Rozdeleni::~TFormMP_Rozdeleni()
{
    // The combos are child widgets and are deleted only with the QWidget base, later than the list
    // sources they point to. Detaching them first keeps them from reaching a destroyed source.
    releaseDivisionLookupLists();
}

void TFormMP_Rozdeleni::definePages()
{
    AddPageInfo(QStringLiteral("Rozdělení"), TabSheetForm, QString(), nullptr);
    AddPageInfo(QStringLiteral("Členové rozdělení"), TabSheetClenove, QString(), nullptr);
}

// The members editor is created or refreshed only while its page is the active one, so moving
// between the other pages does not touch it.
void TFormMP_Rozdeleni::PageControlChange()
{
    TAbstractBrowserTreeMultiPageForm::PageControlChange();
    if (PageControl->ActivePage() == TabSheetClenove)
        CreateOrRefreshNestedShiftForm(TShiftFormClass::of<TSForm_ClenoveRozdeleni>(), DataSource, PanelClenove);
}

// The tree is loaded before the base class shows the form. A failure to open the lists or to read
// the type's name is only reported, and the form stays usable; an error from the tree itself goes
// on to the caller.
void TFormMP_Rozdeleni::FormShow()
{
    {
        TWaitCursor hourglass;
        ReloadTreeView();
    }
    TAbstractBrowserTreeMultiPageForm::FormShow();
    try {
        TWaitCursor hourglass;
        openLookupLists();
        zobrazTypRozdeleni();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TFormMP_Rozdeleni::FormHide()
{
    TAbstractBrowserTreeMultiPageForm::FormHide();
    closeLookupLists();
}

// May be called repeatedly: lists already open are left alone, and so are lists without a
// connection.
void TFormMP_Rozdeleni::openLookupLists()
{
    for (TADOQuery* q : { QL_Obec.get(), QL_Stat.get() })
        if (q->Connection() && !q->Active())
            q->Open();
}

void TFormMP_Rozdeleni::closeLookupLists()
{
    QL_Obec->Close();
    QL_Stat->Close();
}

void TFormMP_Rozdeleni::afterScrollAction()
{
    TAbstractBrowserTreeMultiPageForm::afterScrollAction();
    zobrazTypRozdeleni();
}

void TFormMP_Rozdeleni::onNewRecordAction()
{
    TAbstractBrowserTreeMultiPageForm::onNewRecordAction();
    zobrazTypRozdeleni();
}

// Shows the name of the current record's division type in the header. It is called after every
// scroll, so the last type is remembered and moving between divisions of one type runs no query.
void TFormMP_Rozdeleni::zobrazTypRozdeleni()
{
    TCustomADODataSet* ds = mainDataSet();
    TADOConnection* c = connection();
    if (!ds || !ds->Active() || !c)
        return;
    TField& typ = ds->FieldByName(QStringLiteral("kodTypuRozdeleni"));
    // A missing type becomes -1, which lets the empty case be remembered like any other value.
    const int type = typ.IsNull() ? -1 : typ.AsInteger();
    if (type == lastDisplayedTypRozdeleni)
        return;
    TADOQuery q;
    q.setConnection(c);
    q.SQL().setText(QStringLiteral("select popis from TypRozdeleni where kod = :kod"));
    q.Parameters().ParamByName(QStringLiteral("kod")).Value = type;
    q.Open();
    L_TypRozdeleni->setText(q.IsEmpty() ? QString() : q.Fields()[0]->AsString());
    q.Close();
    // Set only after the query has succeeded; if it throws, the next call tries the same type
    // again.
    lastDisplayedTypRozdeleni = type;
}

bool TFormMP_Rozdeleni::MestoLookup()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return false;
    // Both lists are handed over for reopening, so the Obec and Stat combos can show rows that
    // were added during the look-up.
    return RunDivisionTownLookup(this, *ds, { QL_Obec.get(), QL_Stat.get() });
}

bool TFormMP_Rozdeleni::ObecLookup()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return false;
    // The call below takes the list's own kod field, so the list has to be open first, even if the
    // form has closed it in the meantime.
    openLookupLists();
    return TLookUpClientServerBrowser::showLookupBrowser(this, QStringLiteral("Výběr obce"),
        &ds->FieldByName(QStringLiteral("Obec")), QL_Obec.get(), &QL_Obec->FieldByName(QStringLiteral("kod")),
        TBrowserFormClass::of<TForm_Obec>(), QString(), nullptr);
}

bool TFormMP_Rozdeleni::StatLookup()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return false;
    openLookupLists();
    return TLookUpClientServerBrowser::showLookupBrowser(this, QStringLiteral("Výběr státu"),
        &ds->FieldByName(QStringLiteral("Stat")), QL_Stat.get(), &QL_Stat->FieldByName(QStringLiteral("kod")),
        TBrowserFormClass::of<TStatFormular>(), QString(), nullptr);
}

// Picks the look-up by the focused control and does nothing for other controls. Town and postal
// code share one look-up because it fills both. Read-only fields are left out, since a choice
// would write into the record.
void TFormMP_Rozdeleni::A_LookupExecute()
{
    QWidget* focused = focusWidget();
    if (focused == DBEditMesto || focused == DBEditPSC) {
        if (!static_cast<TDBEdit*>(focused)->ReadOnly())
            MestoLookup();
    } else if (focused == DBLCB_Obec) {
        if (!DBLCB_Obec->ReadOnly())
            ObecLookup();
    } else if (focused == DBLCB_Stat) {
        if (!DBLCB_Stat->ReadOnly())
            StatLookup();
    }
}

// Handles the release of a mouse button over the four address labels and consumes it; all other
// events go to the base class. Errors are shown here, as Qt does not support exceptions leaving an
// event handler.
bool TFormMP_Rozdeleni::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == L_Mesto || watched == L_PSC || watched == L_Obec || watched == L_Stat)) {
        try {
            if (watched == L_Obec)
                ObecLookup();
            else if (watched == L_Stat)
                StatLookup();
            else
                MestoLookup();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
        return true;
    }
    return TAbstractBrowserTreeMultiPageForm::eventFilter(watched, event);
}

// Answering no makes the base class's plain copy, without members. Answering yes goes through the
// shared routine, with this form's postCurrentRecord() as the posting step.
void TFormMP_Rozdeleni::newRecordFromCopy()
{
    if (!QuestMsg(QStringLiteral("Vytvořit kopii rozdělení včetně členů ?"), true)) {
        TAbstractBrowserTreeMultiPageForm::newRecordFromCopy();
        return;
    }
    if (TCustomADODataSet* ds = mainDataSet())
        InsertDivisionCopyWithMembers(*ds, [this] { postCurrentRecord(); });
}
