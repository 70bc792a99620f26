/*
 * Builds the record form of a price category and copies a category, with its latest properties if
 * the user agrees. The first page is bound directly to the form's DataSource, while the members
 * and properties pages start as empty panels that PageControlChange fills on the first visit. The
 * copy runs in one transaction on the main data module's connection: first the category row, then
 * its newest property row, then the tables below that row. If a step fails, the transaction is
 * rolled back and the list is reopened on the original category.
 */
#include "domain/accounting/ui/F_CenovaKategorie.h"

#include "domain/accounting/CenoveKategorie.h"
#include "domain/accounting/ui/BI_VlastnostCenoveKategorie.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// The category's code as the division's: thirty characters.
constexpr int DelkaKoduKategorie = 30;

// The row counter is passed by reference and advanced once per call, so consecutive calls stack
// their fields downwards.
TDBEdit* addEdit(QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field,
    const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row++, 1);
    return e;
}

// Inserts a copy of the query's current row with the category replaced.
void insertPropertyCopy(TADOConnection& c, TADOQuery& source, const QString& kategorie)
{
    // Names, marks and values grow together in the same loop, because the statement matches each
    // value to its column by position alone.
    QStringList names, marks;
    QVariantList values;
    for (TField* f : source.Fields()) {
        // Look-up and calculated fields have no column in the table, so naming them would make the
        // INSERT fail.
        if (f->FieldKind() != fkData)
            continue;
        names << f->FieldName();
        marks << QStringLiteral("?");
        // The category is the one value replaced, and the match ignores case. Other columns,
        // including PlatnostOd, keep the source's values.
        values << (f->FieldName().compare(QStringLiteral("CenovaKategorie"), Qt::CaseInsensitive) == 0
                ? QVariant(kategorie)
                : f->Value());
    }
    // Two fields A and B give "(A, B) VALUES (?, ?)". The values travel as parameters and need no
    // quoting.
    c.Execute(QStringLiteral("INSERT INTO VlastnostCenoveKategorie (%1) VALUES (%2)")
                  .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

} // namespace

TFormMP_CenovaKategorie::TFormMP_CenovaKategorie(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Cenová kategorie"));
    HelpContext = 14300;
    TabSheetForm->HelpContext = 14300;

    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    DBText_Popis = new TDBText(HeaderPanel);
    DBText_Popis->setObjectName(QStringLiteral("DBText_Popis"));
    DBText_Popis->setDataSource(DataSource);
    DBText_Popis->setDataField(QStringLiteral("Popis"));
    header->addWidget(DBText_Popis, 1);

    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    DBEditKod = addEdit(grid, row, DataSource, "DBEditKod", "Kod", QStringLiteral("Kód"), TabSheetForm);
    DBEditPopis = addEdit(grid, row, DataSource, "DBEditPopis", "Popis", QStringLiteral("Popis"), TabSheetForm);
    DBEditDatumVytvoreni = addEdit(
        grid, row, DataSource, "DBEditDatumVytvoreni", "DatumVytvoreni", QStringLiteral("Datum vytvoření"), TabSheetForm);
    DBEditDatumZruseni = addEdit(
        grid, row, DataSource, "DBEditDatumZruseni", "DatumZruseni", QStringLiteral("Datum zrušení"), TabSheetForm);
    for (const QString& text : { QStringLiteral("Cenové kategorie slouží pro rozlišení pravidel, podle kterých bude "
                                                "účtována strava strávníkům (členům cenové kategorie)."),
             QStringLiteral("Neměňte členství strávníků v cenové kategorii v průběhu období!") }) {
        auto* note = new QLabel(text, TabSheetForm);
        note->setWordWrap(true);
        grid->addWidget(note, row++, 0, 1, 2);
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    TabSheetClenove = AddPage(QStringLiteral("Členové kategorie"));
    TabSheetClenove->setObjectName(QStringLiteral("TabSheetClenove"));
    TabSheetClenove->HelpContext = 14400;
    auto* members = new QVBoxLayout(TabSheetClenove);
    members->setContentsMargins(0, 0, 0, 0);
    PanelClenove = new QWidget(TabSheetClenove);
    PanelClenove->setObjectName(QStringLiteral("PanelClenove"));
    members->addWidget(PanelClenove, 1);

    TabSheetVlastnosti = AddPage(QStringLiteral("Vlastnosti cenové kategorie"));
    TabSheetVlastnosti->setObjectName(QStringLiteral("TabSheetVlastnosti"));
    TabSheetVlastnosti->HelpContext = 14500;
    auto* properties = new QVBoxLayout(TabSheetVlastnosti);
    properties->setContentsMargins(0, 0, 0, 0);
    PanelVlastnosti = new QWidget(TabSheetVlastnosti);
    PanelVlastnosti->setObjectName(QStringLiteral("PanelVlastnosti"));
    auto* host = new QVBoxLayout(PanelVlastnosti);
    host->setContentsMargins(0, 0, 0, 0);
    properties->addWidget(PanelVlastnosti, 1);
    PageControl->setActivePage(TabSheetForm);
}

TFormMP_CenovaKategorie::~TFormMP_CenovaKategorie()
{
    // The nested forms go first, while the panels, DataSource and m_propertyExtra they were
    // created with still exist.
    DestroyNestedShiftForms(PanelClenove);
    destroyNestedBrowsers(PanelVlastnosti);
}

void TFormMP_CenovaKategorie::FormShow()
{
    // Always on the record page, whatever page was left last time.
    PageControl->setActivePage(TabSheetForm);
    TAbstractBrowserMultiPageForm::FormShow();
}

void TFormMP_CenovaKategorie::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
    QWidget* page = PageControl->currentWidget();
    // Help follows the page: 14300 for the record, 14400 for the members and 14500 for the
    // properties.
    if (auto* sheet = qobject_cast<TTabSheet*>(page))
        HelpContext = sheet->HelpContext;
    if (page == TabSheetClenove) {
        // The search of the panel doubles as the "already created" test, so returning to the page
        // reuses the nested form instead of adding a second one.
        if (!findFirstNestedShiftForm(PanelClenove)) {
            const TShiftFormClass members = TShiftFormClass::of<TSForm_ClenoveRozdeleni>();
            TAbstractShiftForm::CreateNestedShiftForm(this,
                NeedChildContainer(shiftFormCCF(members.ClassName), QStringLiteral("Clenove")), members, DataSource,
                PanelClenove);
        }
    } else if (page == TabSheetVlastnosti) {
        if (!findFirstNestedBrowser(PanelVlastnosti)) {
            // The browser is handed a pointer to m_propertyExtra, so the source must be set before
            // the call, and the struct is a member so that it outlives the call.
            m_propertyExtra.dataSource = DataSource;
            createNestedBrowsers({ TNestedBrowserClass::of<TCSBI_VlastnostCenoveKategorie_CenovaKategorie>() },
                { &m_propertyExtra }, PanelVlastnosti, false, QString());
        }
    }
}

void TFormMP_CenovaKategorie::newRecordFromCopy()
{
    // Answering no leaves the ordinary copy of the base form, which goes through neither the
    // transaction nor the property tables here.
    if (!QuestMsg(_(QStringLiteral("Vytvořit kopii skupiny včetně posledních vlastností?")), true)) {
        TAbstractBrowserMultiPageForm::newRecordFromCopy();
        return;
    }
    copyWithProperties();
}

// Copies the category together with its newest property row. Without a dataset, data module or
// connection it returns without doing anything.
void TFormMP_CenovaKategorie::copyWithProperties()
{
    TCustomADODataSet* ds = mainDataSet();
    TAbstractDataModule* dm = MainDataModule();
    if (!ds || !dm || !dm->Connection)
        return;
    TWaitCursor hourglass;
    TADOConnection& c = *dm->Connection;
    // The original code is read before the copy becomes the current row. It is needed later to
    // find the properties and, after a failure, to return to the original.
    const QString code = ds->FieldByName(QStringLiteral("Kod")).AsString();
    // Pending edits of the original are posted before the transaction begins, so a failed copy
    // does not roll them back.
    postCurrentRecord();
    c.BeginTrans();
    try {
        dm->insertRecordAsCopyFromCurrent(*ds, false, true);
        // DivisionCopyCode gets the original code and the limit of thirty characters, and its
        // result replaces the code before the new row is posted.
        const QString copy = DivisionCopyCode(c, TypRozdeleniCenovaKategorie, code, DelkaKoduKategorie);
        ds->FieldByName(QStringLiteral("Kod")).setAsString(copy);
        postCurrentRecord();
        TADOQuery latest;
        latest.setConnection(&c);
        // Sorting by PlatnostOd descending puts the newest property row first, and that first row
        // is the only one used.
        latest.SQL().setText(QStringLiteral("SELECT * FROM VlastnostCenoveKategorie WHERE KodTypuRozdeleni = :Typ AND "
                                            "CenovaKategorie = :Kod ORDER BY PlatnostOd DESC"));
        latest.Parameters().ParamByName(QStringLiteral("Typ")).Value = TypRozdeleniCenovaKategorie;
        latest.Parameters().ParamByName(QStringLiteral("Kod")).Value = code;
        latest.Open();
        // A category without properties is still copied, just without a property row or anything
        // below it.
        if (!latest.IsEmpty()) {
            const TDateTime od = latest.FieldByName(QStringLiteral("PlatnostOd")).AsDateTime();
            // The property row is inserted before the tables below it are copied. The copy starts
            // on the same day as its source, which is why od is passed twice: rows of code "A"
            // from od become rows of code "B" from od.
            insertPropertyCopy(c, latest, copy);
            ZkopirujPodrizeneTabulky(c, code, od, copy, od);
        }
        c.CommitTrans();
    } catch (const std::exception& e) {
        // The text is kept before the clean-up, which can raise and swallow failures of its own,
        // so the user still sees the first cause.
        const QString message = ExceptionMessage(e);
        try {
            c.RollbackTrans();
        } catch (...) {
        }
        // The copy's row is gone with the transaction: the list shows the
        // original again.
        try {
            // An unfinished insert or edit is cancelled before closing, so that it is not posted
            // by the reopening.
            if (ds->State() != dsBrowse)
                ds->Cancel();
            ds->Close();
            ds->Open();
            ds->Locate(QStringLiteral("Kod"), code);
        } catch (...) {
        }
        // The failure is raised again with a heading and the original text, after the list has
        // been restored as far as possible.
        throw Exception(_(QStringLiteral("Chyba při kopírování cenové kategorie!")) + QLatin1Char('\r') + message);
    }
}
