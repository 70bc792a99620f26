/*
 * Edits one menu template in a form with two pages: the record's own fields on the first, its
 * items in a nested browser on the second. The constructor binds the fields to the form's data
 * source, while the list of canteens is opened by FormShow and closed by FormHide. On saving,
 * beforePostAction settles the two canteen columns and postCurrentRecord gives a new record its
 * serial number. The nested browser is created when its page is first selected.
 */
#include "domain/ordering/ui/F_SablonaJidelnicku.h"

#include "database/DBUtils.h"
#include "domain/ordering/ui/BI_PolozkaSablonyJidelnicku.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "foundation/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

// Q_Refekta is declared before DS_Refekta in the class, so the query exists when the data source
// takes its pointer, and it outlives the data source on destruction.
TSablonaJidelnickuFormular::TSablonaJidelnickuFormular(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
    , Q_Refekta(mealsui::ListQuery(
          "Q_Refekta", QStringLiteral("SELECT kod, popis FROM Rozdeleni WHERE kodTypuRozdeleni = 8 ORDER BY kod")))
    , DS_Refekta(std::make_unique<TDataSource>(Q_Refekta.get()))
{
    setWindowTitle(QStringLiteral("Šablona jídelníčku"));
    BorderStyle = bsSizeable;
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), QStringLiteral("Šablona"));
    TabSheetPolozky = AddPage(QStringLiteral("Položky šablony"));
    TabSheetPolozky->setObjectName(QStringLiteral("TabSheetPolozky"));
    new QVBoxLayout(TabSheetPolozky);

    TDataSource* s = DataSource;
    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    DBEditPopis = AddCodeListEdit(grid, row, s, "DBEditPopis", QStringLiteral("popis"), QStringLiteral("Popis"));
    DBMemoPodrobnyPopis = AddCodeListMemo(
        grid, row, s, "DBMemoPodrobnyPopis", QStringLiteral("podrobnyPopis"), QStringLiteral("Podrobný popis"));
    DBLCB_Refekta = AddCodeListCombo(grid, row, s, "DBLCB_Refekta", QStringLiteral("Refekta"),
        QStringLiteral("Refekta"), DS_Refekta.get(), QStringLiteral("kod"), QStringLiteral("kod;popis"), 1, nullptr);
    LabelRefektaPoznamka = new QLabel(QStringLiteral("Pokud zvolíte refektu, bude se tato šablona nabízet jen při "
                                                     "vytváření jídelníčku pro tuto refektu."),
        TabSheetForm);
    LabelRefektaPoznamka->setObjectName(QStringLiteral("LabelRefektaPoznamka"));
    LabelRefektaPoznamka->setWordWrap(true);
    grid->addWidget(LabelRefektaPoznamka, row++, 1);
    // The row below the note takes the spare height, so the fields stay together at the top.
    grid->setRowStretch(row, 1);
    resize(760, 560);
}

TSablonaJidelnickuFormular::~TSablonaJidelnickuFormular()
{
    // The nested browser goes first, while m_nestedExtra, whose address it was created with, still
    // exists.
    destroyNestedBrowsers(TabSheetPolozky);
    // DS_Refekta is a member and dies before the base class deletes the child widgets, so the
    // combo box must let go of it here.
    DBLCB_Refekta->setListSource(nullptr);
}

void TSablonaJidelnickuFormular::FormShow()
{
    if (Q_Refekta->Connection() && !Q_Refekta->Active())
        Q_Refekta->Open();
    TAbstractBrowserMultiPageForm::FormShow();
}

void TSablonaJidelnickuFormular::FormHide()
{
    TAbstractBrowserMultiPageForm::FormHide();
    // Closing the list makes the next FormShow read it again.
    Q_Refekta->Close();
}

void TSablonaJidelnickuFormular::beforePostAction()
{
    TAbstractBrowserMultiPageForm::beforePostAction();
    TCustomADODataSet* ds = mainDataSet();
    TField& type = ds->FieldByName(QStringLiteral("KodTypuRozdeleni"));
    // The canteen code and its division type are kept as a pair: both null, or the code together
    // with type 8, the same type that Q_Refekta lists.
    if (ds->FieldByName(QStringLiteral("Refekta")).AsString().isEmpty()) {
        ds->FieldByName(QStringLiteral("Refekta")).Clear();
        type.Clear();
    } else {
        type.setAsInteger(8);
    }
}

void TSablonaJidelnickuFormular::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    // Only a new record needs a number; an edited one keeps its serial and is posted as usual.
    if (!ds || ds->State() != dsInsert || !ds->Connection()) {
        TAbstractBrowserMultiPageForm::postCurrentRecord();
        return;
    }
    InsertWithNextSerialNumber(
        *ds->Connection(), QStringLiteral("SablonaJidelnicku"), QStringLiteral("serial"), {}, [&](int n) {
            ds->FieldByName(QStringLiteral("serial")).setAsInteger(n);
            TAbstractBrowserMultiPageForm::postCurrentRecord();
            // A record still in insert state was not stored, so the exception keeps the numbering
            // helper from returning as if the number had been used.
            if (ds->State() == dsInsert)
                throw EAbort(QString());
        });
}

void TSablonaJidelnickuFormular::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
    if (PageControl->ActivePage() == TabSheetPolozky) {
        m_nestedExtra.dataSource = DataSource;
        createOrRefreshNestedBrowsers({ TNestedBrowserClass::of<TPolozkaSablonyJidelnickuBrowser>() },
            { &m_nestedExtra }, TabSheetPolozky, false, QString());
    }
}

TPolozkaSablonyJidelnickuBrowser* TSablonaJidelnickuFormular::itemBrowser() const
{
    return qobject_cast<TPolozkaSablonyJidelnickuBrowser*>(
        TAbstractNestedBrowser::FindFirstNestedBrowser(TabSheetPolozky));
}
