/*
 * Shows one access group on two pages: data-bound edits of its code and description, and a nested
 * form with its members. The nested form is made when its page is first shown and takes this
 * form's data source as its master, so it follows the current group. Copying a group is left to
 * the base class unless the members are wanted too; then the group's row and its member rows are
 * written in one transaction.
 */
#include "admin/F_PristupovaSkupina.h"

#include "admin/SF_ClenovePristupoveSkupiny.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormMP_PristupovaSkupina::TFormMP_PristupovaSkupina(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Přístupová skupina"));
    HelpContext = 2650;
    TabSheetForm->HelpContext = 2650;

    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    // Adds one grid row, a caption and an edit bound to a field, and moves row on, so the notes
    // that follow start below the last edit.
    auto edit = [&](TDBEdit*& e, const char* name, const QString& field, const QString& caption) {
        e = new TDBEdit(TabSheetForm);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(field);
        auto* label = new QLabel(caption, TabSheetForm);
        label->setBuddy(e);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row++, 1);
    };
    edit(DBE_Kod, "DBE_Kod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    edit(DBE_Popis, "DBE_Popis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    const struct {
        QLabel** label;
        const char* name;
        QString text;
    } notes[] = {
        { &L_Ucel1, "L_Ucel1",
            QStringLiteral("Přístupová skupina je skupina osob, jejichž údaje smějí vidět uživatelé, kterým je "
                           "skupina povolena.") },
        { &L_Ucel2, "L_Ucel2",
            QStringLiteral("Povolené přístupové skupiny se uživatelům a skupinám uživatelů nastavují v editoru "
                           "uživatelů a v editoru skupin uživatelů.") },
        { &L_Ucel3, "L_Ucel3",
            QStringLiteral("Členy skupiny jsou pracovní poměry s platností od a do; nastavují se na stránce "
                           "\"Členové skupiny\".") },
    };
    for (const auto& n : notes) {
        *n.label = new QLabel(n.text, TabSheetForm);
        (*n.label)->setObjectName(QString::fromLatin1(n.name));
        (*n.label)->setWordWrap(true);
        grid->addWidget(*n.label, row++, 0, 1, 2);
    }
    // By now row is one past the last note: two edits and three notes give 5. The spare height
    // goes to that empty row, which keeps the controls at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    TabSheetClenove = AddPage(QStringLiteral("Členové skupiny"));
    TabSheetClenove->setObjectName(QStringLiteral("TabSheetClenove"));
    TabSheetClenove->HelpContext = 2650;
    auto* members = new QVBoxLayout(TabSheetClenove);
    members->setContentsMargins(0, 0, 0, 0);
    PanelClenove = new QFrame(TabSheetClenove);
    PanelClenove->setObjectName(QStringLiteral("PanelClenove"));
    members->addWidget(PanelClenove, 1);
}

TFormMP_PristupovaSkupina::~TFormMP_PristupovaSkupina()
{
    // The members form has a handler on this form's DataSource and removes it in its own
    // destructor, so it has to go while the base part of this form, with that data source, is
    // still alive.
    DestroyNestedShiftForms(PanelClenove);
}

void TFormMP_PristupovaSkupina::FormShow()
{
    TAbstractBrowserMultiPageForm::FormShow();
    // Set after the base has run, so the form opens on the first page whichever page was active
    // before.
    PageControl->setActivePage(TabSheetForm);
}

void TFormMP_PristupovaSkupina::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
    if (PageControl->ActivePage() == TabSheetClenove)
        CreateOrRefreshNestedShiftForm(
            TShiftFormClass::of<TSForm_ClenovePristupoveSkupiny>(), DataSource, PanelClenove);
}

void TFormMP_PristupovaSkupina::newRecordFromCopy()
{
    // Answering no copies the group's row alone, by the way of the base class.
    if (!QuestMsg(QStringLiteral("Vytvořit kopii skupiny včetně členů ?"), true)) {
        TAbstractBrowserMultiPageForm::newRecordFromCopy();
        return;
    }
    TAbstractDataModule* dm = MainDataModule();
    TCustomADODataSet* ds = mainDataSet();
    if (!dm || !ds || !ds->Active() || ds->IsEmpty())
        return;
    TWaitCursor hourglass;
    // Read before the copy becomes the current row: the code selects the members to copy and finds
    // the source group again after a failure.
    const QString code = ds->FieldByName(QStringLiteral("Kod")).AsString();
    // Pending edits of the source group are posted ahead of the transaction, so a rollback of the
    // copy does not take them back.
    postCurrentRecord();
    // Group "A1" is copied as "#A1", which keeps the two codes apart.
    const QString copy = QStringLiteral("#") + code;
    TADOConnection& connection = *dm->Connection;
    bool membersStage = false;
    connection.BeginTrans();
    try {
        dm->insertRecordAsCopyFromCurrent(*ds, false, true);
        ds->FieldByName(QStringLiteral("Kod")).setAsString(copy);
        postCurrentRecord();
        if (ds->State() == dsInsert || ds->State() == dsEdit)
            throw EAbort();
        // Marks which step failed: up to here the catch block passes the exception on to the
        // caller, from here on it reports the failure itself.
        membersStage = true;
        // The database copies the rows in one statement; the employment keys and validity dates
        // are taken over unchanged and only the code differs.
        dm->ExecuteSQL(QStringLiteral("insert into PrirazeniOsobDoPristSkup (Kod, RC, OsobniCislo, DatumNastupu, "
                                      "PlatnostOd, PlatnostDo) select CAST(:NovyKod AS VARCHAR(30)), RC, OsobniCislo, "
                                      "DatumNastupu, PlatnostOd, PlatnostDo from PrirazeniOsobDoPristSkup where Kod = "
                                      ":Kod"),
            { { QStringLiteral("NovyKod"), copy }, { QStringLiteral("Kod"), code } },
            SF_ClenovePristupoveSkupinyLogSource, true);
        // Group and members become permanent together.
        connection.CommitTrans();
    } catch (const std::exception& e) {
        connection.RollbackTrans();
        // The copy's row is gone from the database; the list shows the group
        // it was copied from again.
        if (ds->State() == dsInsert || ds->State() == dsEdit)
            ds->Cancel();
        ds->Requery();
        ds->Locate(QStringLiteral("Kod"), code);
        if (!membersStage)
            throw;
        ErrorMsg(QStringLiteral("Chyba při vkládání členů skupiny.") + QStringLiteral("\r\n") + QStringLiteral("Chyba ")
            + ExceptionMessage(e));
    }
}
