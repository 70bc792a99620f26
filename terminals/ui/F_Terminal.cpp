/*
 * Builds the terminal's record page in the constructor and keeps three further pages as empty
 * panels, which PageControlChange fills with a nested browser when the user first opens them. The
 * data controls work on the inherited DataSource, while three read-only queries supply the
 * drop-down lists and are opened in FormShow. The parameter editor and the connection test both
 * take the driver name from the current row, load that driver for the length of the call and work
 * with the row's Parametry. The nested browsers and the drop-downs hold plain pointers to objects
 * this form owns, so the destructor has to detach them first.
 */
#include "terminals/ui/F_Terminal.h"

#include "client/settings/F_NastaveniTouchscreenu.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/SharedLibrary.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBErrors.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/F_TerminalPages.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Kept in the source language and translated by currentDriver when it throws, because this
// constant is built at program start, before a user language can be counted on.
const QString kNoDriver = QStringLiteral("Aktuální terminál nemá nastavený driver!");

// Stores what the focused data control holds but has not yet written, as
// leaving it would.
void storePendingValue()
{
    // The cast gives null both when no widget has the focus and when the focused one is not a data
    // control; in either case there is nothing to store.
    if (auto* control = dynamic_cast<TDBControl*>(QApplication::focusWidget()))
        control->UpdateRecord();
}

// Makes a check box bound to a field holding 1 or 0. The caller still has to put it into a layout.
TDBCheckBox* flag(QWidget* parent, TDataSource* source, const char* name, const char* field, const QString& caption)
{
    auto* box = new TDBCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setText(caption);
    box->setDataSource(source);
    box->setDataField(QString::fromLatin1(field));
    box->setValueChecked(QStringLiteral("1"));
    box->setValueUnchecked(QStringLiteral("0"));
    return box;
}

} // namespace

QStringList TerminalDriverNames()
{
    return TSharedLibrary::list(TTerminalDriverInterface::driverFolder());
}

// The order of the steps matters: drivers is read before the body runs because the driver
// drop-down is filled from it, the actions exist before the buttons that trigger them, and the
// list queries and their sources exist before the look-up controls. A library added to the folder
// later appears only in a form made afterwards.
TForm_Terminal::TForm_Terminal(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserTreeMultiPageForm(AOwner, _ccf, _extraData)
    , drivers(TerminalDriverNames())
{
    setWindowTitle(_(QStringLiteral("Terminál")));
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), _(QStringLiteral("Terminál")));

    // Makes an action whose handler is also the error boundary for the work it starts, so the
    // Execute methods can simply throw.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key,
                      const std::function<void()>& run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        // The actions passed {} as their key get no shortcut and are reached through buttons only.
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        // The handler captures run by value. The parameter refers to a temporary that is gone once
        // this call returns, while the handler lives as long as the action.
        connect(a, &QAction::triggered, this, [run] {
            try {
                // EAbort means a cancelled operation and ends silently; it is caught ahead of the
                // general handler so that no message box appears for it.
                run();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        return a;
    };
    A_EditovatParametry = action("A_EditovatParametry", _(QStringLiteral("Editovat &parametry")),
        QKeySequence(Qt::CTRL | Qt::Key_P), [this] { A_EditovatParametryExecute(); });
    A_TestSpojeni = action(
        "A_TestSpojeni", _(QStringLiteral("   &Test spojení")), {}, [this] { A_TestSpojeniExecute(); });
    A_NastaveniTouchscreenu = action("A_NastaveniTouchscreenu", _(QStringLiteral("Nastavení touchscreenu")), {},
        [this] { A_NastaveniTouchscreenuExecute(); });
    // F5 opens look-ups elsewhere; here it has nothing to open.
    A_F5 = action("A_F5", QString(), QKeySequence(Qt::Key_F5), [] { });
    A_Umisteni = action("A_Umisteni", QStringLiteral("···"), {}, [] { });

    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    header->addStretch(1);
    B_TestSpojeni = new QToolButton(HeaderPanel);
    B_TestSpojeni->setObjectName(QStringLiteral("B_TestSpojeni"));
    B_TestSpojeni->setText(_(QStringLiteral("Test spojení")));
    B_TestSpojeni->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_TestSpojeni->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    connect(B_TestSpojeni, &QToolButton::clicked, A_TestSpojeni, &QAction::trigger);
    header->addWidget(B_TestSpojeni);

    // The look-up lists.
    TAbstractDataModule* dm = MainDataModule();
    // Prepares a read-only list but leaves it closed; FormShow opens it. Without a main data
    // module the query stays without a connection, and FormShow then passes over it.
    auto list = [&](const char* name, const QString& sql) {
        auto* q = createDataSet<TADOQuery>(QString::fromLatin1(name));
        q->CursorLocation = clUseClient;
        q->LockType = ltReadOnly;
        q->SQL().setText(sql);
        if (dm)
            q->setConnection(dm->Connection.get());
        return q;
    };
    // Only this program's kinds are offered; others are not edited here.
    Q_Urceni = list("Q_Urceni", QStringLiteral("select Kod, Popis from S_UrceniTerminalu where Kod in (3, 4) order by Kod"));
    Q_Umisteni = list("Q_Umisteni", QStringLiteral("select Kod, Popis from Umisteni order by Kod"));
    // The type 8 here has to agree with the type beforePostAction writes beside the chosen
    // KodRozdeleni; otherwise a saved row would point to an entry of another type.
    Q_Refekty = list("Q_Refekty",
        QStringLiteral("select Kod, Popis from Rozdeleni where KodTypuRozdeleni = 8 order by Popis"));
    m_urceniSource = std::make_unique<TDataSource>(Q_Urceni);
    m_umisteniSource = std::make_unique<TDataSource>(Q_Umisteni);
    m_refektySource = std::make_unique<TDataSource>(Q_Refekty);

    // The record page.
    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    // Puts a caption and its control on the same grid row and then steps row on. Callers that add
    // something beside the control afterwards must therefore use row - 1.
    auto place = [&](QWidget* control, const QString& caption, QLabel** labelOut = nullptr) {
        auto* l = new QLabel(caption, TabSheetForm);
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row++, 1);
        if (labelOut)
            *labelOut = l;
    };
    auto edit = [&](const char* name, const char* field, const QString& caption) {
        auto* e = new TDBEdit(TabSheetForm);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(field));
        place(e, caption);
        return e;
    };
    // The field keeps the Kod of the chosen list row while the user sees its Popis. The source is
    // a plain pointer, so it has to be detached before it is destroyed.
    auto lookup = [&](const char* name, const char* field, const QString& caption, TDataSource* source,
                      QLabel** labelOut = nullptr) {
        auto* c = new TDBLookupComboBox(TabSheetForm);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataSource(DataSource);
        c->setDataField(QString::fromLatin1(field));
        c->setListSource(source);
        c->setKeyField(QStringLiteral("Kod"));
        c->setListField(QStringLiteral("Popis"));
        place(c, caption, labelOut);
        return c;
    };
    auto check = [&](const char* name, const char* field, const QString& caption) {
        TDBCheckBox* box = flag(TabSheetForm, DataSource, name, field, caption);
        grid->addWidget(box, row++, 1);
        return box;
    };

    DBE_Kod = edit("DBE_Kod", "Kod", _(QStringLiteral("Kód")));
    DBE_Popis = edit("DBE_Popis", "Popis", _(QStringLiteral("Popis")));
    DBCB_Driver = new TDBComboBox(TabSheetForm);
    DBCB_Driver->setObjectName(QStringLiteral("DBCB_Driver"));
    DBCB_Driver->setStyle(TDBComboBox::csDropDownList);
    DBCB_Driver->setItems(drivers);
    // The whole list at once.
    DBCB_Driver->setMaxVisibleItems(qMax(1, int(drivers.size())));
    DBCB_Driver->setDataSource(DataSource);
    DBCB_Driver->setDataField(QStringLiteral("Driver"));
    place(DBCB_Driver, _(QStringLiteral("Driver")));
    DBLCB_Urceni = lookup("DBLCB_Urceni", "KodUrceni", _(QStringLiteral("Určení")), m_urceniSource.get());
    DBLCB_Umisteni
        = lookup("DBLCB_Umisteni", "KodUmisteni", _(QStringLiteral("Umístění")), m_umisteniSource.get(), &L_Umisteni);
    auto* lookupButton = new QToolButton(TabSheetForm);
    lookupButton->setObjectName(QStringLiteral("B_Umisteni"));
    lookupButton->setDefaultAction(A_Umisteni);
    // The look-up above used row 4 and moved row on to 5, so row - 1 puts this button in the third
    // column beside it.
    grid->addWidget(lookupButton, row - 1, 2);
    DBM_Parametry = new TDBMemo(TabSheetForm);
    DBM_Parametry->setObjectName(QStringLiteral("DBM_Parametry"));
    DBM_Parametry->setDataSource(DataSource);
    DBM_Parametry->setDataField(QStringLiteral("Parametry"));
    DBM_Parametry->setLineWrapMode(QPlainTextEdit::NoWrap);
    place(DBM_Parametry, _(QStringLiteral("Parametry")));
    DBE_NazevPocitace = edit("DBE_NazevPocitace", "NazevPocitace", _(QStringLiteral("Název počítače")));
    DBChB_PouzitKodKarty2
        = check("DBChB_PouzitKodKarty2", "PouzitKodKarty2", _(QStringLiteral("Používat kód média č.2 ")));
    // Only the visibility depends on the setting. The control stays bound to its field, so a
    // stored value survives when the box is hidden.
    DBChB_PouzitKodKarty2->setVisible(UsesTwoMediumCodes());
    DBChB_ZapisovatDoLOGSouboru
        = check("DBChB_ZapisovatDoLOGSouboru", "ZapisovatDoLOGSouboru", _(QStringLiteral("Zapisovat do Logu")));
    DBE_LOGSoubor = edit("DBE_LOGSoubor", "LOGSoubor", _(QStringLiteral("Log soubor")));
    DBE_TextNaTerminalu = edit("DBE_TextNaTerminalu", "TextNaTerminalu", _(QStringLiteral("Text na terminálu")));
    DBChB_GenerovatNastaveniBezCasu = check(
        "DBChB_GenerovatNastaveniBezCasu", "GenerovatNastaveniBezCasu", _(QStringLiteral("Negenerovat datum a čas")));
    DBE_remoteBrokerLineCode = edit("DBE_remoteBrokerLineCode", "remoteBrokerLineCode", _(QStringLiteral("Kód linky")));
    DBChB_NegenerovatSablony = check(
        "DBChB_NegenerovatSablony", "NegenerovatSablony", _(QStringLiteral("Negenerovat biometrické šablony")));
    DBLCB_Refekta = lookup("DBLCB_Refekta", "KodRozdeleni", _(QStringLiteral("Refekta")), m_refektySource.get());
    DBE_generovatMaxDnuDopredu = edit(
        "DBE_generovatMaxDnuDopredu", "generovatMaxDnuDopredu", _(QStringLiteral("Generovat max. dnů dopředu")));
    DBChB_PouzitJenPrimarniIDMedia = check("DBChB_PouzitJenPrimarniIDMedia", "PouzitJenPrimarniIDMedia",
        _(QStringLiteral("Používat jen primární ID média")));
    auto* buttons = new QHBoxLayout();
    for (QAction* a : { A_EditovatParametry, A_TestSpojeni, A_NastaveniTouchscreenu }) {
        auto* b = new QToolButton(TabSheetForm);
        b->setDefaultAction(a);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // Spans the three columns in use: captions, controls and the button beside the location.
    grid->addLayout(buttons, row++, 0, 1, 3);
    // This empty last row takes up the spare height, which keeps the rows above together at the
    // top.
    grid->setRowStretch(row, 1);

    // Adds a sheet with one empty panel and returns the panel through the reference.
    // PageControlChange later recognises an unopened page by that panel having no nested browser
    // in it.
    auto page = [this](const char* name, const QString& caption, QWidget*& panel) {
        TTabSheet* sheet = AddPage(caption);
        sheet->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new QWidget(sheet);
        layout->addWidget(panel, 1);
        return sheet;
    };
    TabSheetMapovani = page("TabSheetMapovani", _(QStringLiteral("Mapování jídel")), PanelMapovani);
    TabSheetCasyVydeje = page("TabSheetCasyVydeje", _(QStringLiteral("Časy výdeje")), PanelCasyVydeje);
    TabSheetOsoby = page("TabSheetOsoby", _(QStringLiteral("Osoby")), PanelOsoby);
}

TForm_Terminal::~TForm_Terminal()
{
    // The nested browsers were given plain pointers into m_extra, so they must go while those
    // objects still exist. Members are destroyed right after this body, but child widgets only
    // later, in the base destructor.
    for (QWidget* panel : { PanelMapovani, PanelCasyVydeje, PanelOsoby })
        destroyNestedBrowsers(panel);
    // The combo boxes are child widgets and outlive the m_...Source members for the same reason.
    // Clearing the list source keeps them from reaching a destroyed TDataSource while they are
    // being deleted.
    for (TDBLookupComboBox* c : { DBLCB_Urceni, DBLCB_Umisteni, DBLCB_Refekta })
        c->setListSource(nullptr);
}

void TForm_Terminal::definePages()
{
    // The names given for the meal mapping and the dispense times are those of the tables their
    // nested browsers read, so the two places have to change together.
    AddPageInfo(_(QStringLiteral("Terminál")), TabSheetForm, QString(), nullptr);
    AddPageInfo(_(QStringLiteral("Mapování jídel")), TabSheetMapovani, QStringLiteral("MapovaniJidlaVTerminalu"), nullptr);
    AddPageInfo(_(QStringLiteral("Časy výdeje")), TabSheetCasyVydeje, QStringLiteral("CasovaPredvolbaVydeje"), nullptr);
    AddPageInfo(_(QStringLiteral("Osoby")), TabSheetOsoby, QString(), nullptr);
}

void TForm_Terminal::PageControlChange()
{
    // Runs first, so that the base class has handled the change of page before a browser is
    // created on it.
    TAbstractBrowserTreeMultiPageForm::PageControlChange();
    QWidget* page = PageControl->currentWidget();
    QWidget* panel = page == TabSheetMapovani ? PanelMapovani
        : page == TabSheetCasyVydeje          ? PanelCasyVydeje
        : page == TabSheetOsoby               ? PanelOsoby
                                              : nullptr;
    // The record page has no panel, and a page opened before already holds its browser. Without
    // the second test each return to a page would add another browser to it.
    if (!panel || findFirstNestedBrowser(panel))
        return;
    const TNestedBrowserClass list = panel == PanelMapovani
        ? TNestedBrowserClass::of<TNCSB_MapovaniJidlaVTerminalu>()
        : panel == PanelCasyVydeje ? TNestedBrowserClass::of<TNCSB_CasovaPredvolbaVydeje>()
                                   : TNestedBrowserClass::of<TCSBI_ZamestnanciVTerminalu>();
    // The form keeps the extra data because the browser receives only a pointer. Holding each
    // object through unique_ptr keeps its address fixed when the vector grows for the next page.
    m_extra.emplace_back(std::make_unique<TBrowserExtraData>());
    // Hands the browser this form's DataSource, through which it can follow the terminal being
    // shown.
    m_extra.back()->dataSource = DataSource;
    createNestedBrowsers({ list }, { m_extra.back().get() }, panel, false, QString());
}

void TForm_Terminal::onNewRecordAction()
{
    // The base class goes first, so the defaults below are not overwritten by its own.
    TAbstractBrowserTreeMultiPageForm::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    // With an empty drivers folder no driver is preset, and currentDriver refuses the driver
    // actions for as long as the field is empty.
    if (!drivers.isEmpty())
        ds->FieldByName(QStringLiteral("Driver")).setAsString(drivers.first());
    // Must be one of the two kinds Q_Urceni offers, 3 or 4, or the drop-down could not show the
    // preset value.
    ds->FieldByName(QStringLiteral("KodUrceni")).setAsInteger(3);
}

void TForm_Terminal::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    TField& type = ds->FieldByName(QStringLiteral("KodTypuRozdeleni"));
    // Keeps the two columns in step: a row with KodRozdeleni 5 is saved with type 8, and one whose
    // choice was cleared is saved with a null type, so no type remains without an entry. This is
    // done before the base class runs, which then sees the final values.
    if (ds->FieldByName(QStringLiteral("KodRozdeleni")).AsString().isEmpty())
        type.Clear();
    else
        type.setAsInteger(8);
    TAbstractBrowserTreeMultiPageForm::beforePostAction();
}

QString TForm_Terminal::currentDriver()
{
    // Shared by both driver actions. The exception leaves the action early, before a driver is
    // loaded, and the action's handler shows its text.
    const QString driver = mainDataSet()->FieldByName(QStringLiteral("Driver")).AsString();
    if (driver.isEmpty())
        throw Exception(_(kNoDriver));
    return driver;
}

void TForm_Terminal::A_EditovatParametryExecute()
{
    const QString driverName = currentDriver();
    // A shortcut such as Ctrl+P does not move the focus, so text just typed into the memo may not
    // be in the field yet. Without this step the editor would start from the older parameters.
    storePendingValue();
    TCustomADODataSet* ds = mainDataSet();
    TField& field = ds->FieldByName(QStringLiteral("Parametry"));
    TTerminalDriverInterface driver(driverName);
    QString parameters = field.AsString();
    // The row is touched only if the editor was accepted and the text really differs, so looking
    // at the parameters does not leave the record in edit mode.
    if (driver.editParams(parameters) && parameters != field.AsString()) {
        // A row already being edited or inserted keeps its state, and the new text joins the other
        // unsaved changes; a row that is only being browsed is put into edit mode first.
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        field.setAsString(parameters);
    }
}

void TForm_Terminal::A_TestSpojeniExecute()
{
    const QString driverName = currentDriver();
    storePendingValue();
    TCustomADODataSet* ds = mainDataSet();
    QStringList result;
    {
        // The inner block ends the wait cursor and releases the driver before the result window
        // opens, so the user does not read the report under a busy cursor.
        TWaitCursor wait;
        // The test uses the values now in the row, saved or not, so parameters can be tried before
        // they are posted.
        TTerminalDriverInterface driver(driverName);
        // A failing registration reaches the user as an error.
        const int handle = driver.registerTerminal(ds->FieldByName(QStringLiteral("Kod")).AsString(),
            TTerminalDriverInterface::getKindOfTerminalFromDBValue(
                ds->FieldByName(QStringLiteral("KodUrceni")).AsInteger()),
            ds->FieldByName(QStringLiteral("generovatMaxDnuDopredu")).AsInteger(),
            ds->FieldByName(QStringLiteral("Parametry")).AsString());
        // From here on the terminal is registered. Errors are turned into lines of the report
        // instead of leaving the method, so that control still reaches the unregistering below.
        try {
            TAbstractDataModule* dm = MainDataModule();
            driver.beginCommunication(handle, 8,
                dm && dm->Connection ? dm->Connection->ConnectionString() : QString());
            try {
                // Has its own handler because the communication has begun and must be ended even
                // if the test fails. A failure in beginCommunication goes to the outer handler and
                // skips endCommunication, as nothing was begun.
                result << driver.testOfConnection(handle);
            } catch (const std::exception& e) {
                result << ExceptionText(e);
            }
            driver.endCommunication(handle);
        } catch (const std::exception& e) {
            result << ExceptionText(e);
        }
        // Pairs with registerTerminal and runs after a good test as well as after one whose error
        // was put into the report.
        driver.unRegisterTerminal(handle);
    }
    // Empty entries are dropped before the test for content, so a driver that reports only blanks
    // opens no window.
    result.removeAll(QString());
    if (!result.isEmpty())
        ShowStringListViewer(_(QStringLiteral("Test komunikace")), result);
}

void TForm_Terminal::A_NastaveniTouchscreenuExecute()
{
    TNastaveniTouchscreenuFormular::Execute(this, mainDataSet());
}

void TForm_Terminal::FormShow()
{
    // The lists are opened before the base class shows the form, so the drop-downs can turn codes
    // into captions from the start. A list without a connection or already open is passed over.
    for (TADOQuery* q : { Q_Urceni, Q_Umisteni, Q_Refekty })
        if (q->Connection() && !q->Active())
            q->Open();
    TAbstractBrowserTreeMultiPageForm::FormShow();
}

void TForm_Terminal::FormHide()
{
    // The look-up lists are not closed here; the Active test in FormShow takes care of those still
    // open at the next showing.
    TAbstractBrowserTreeMultiPageForm::FormHide();
}
