/*
 * Builds the record form of a municipality, with a district combo fed by Q_Okres and a label for
 * the region of that district. The lookup on the combo picks a district in TForm_Okres. The region
 * text is refreshed on each data change and after FormShow, which first opens the district list;
 * FormHide closes it again.
 */
#include "domain/persons/divisions/F_Obec.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Okres.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>

// The left join keeps districts that have no region in the list, and KrajPopis keeps the region's
// name apart from the district's own Popis.
TForm_Obec::TForm_Obec(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
    , Q_Okres(CodeListQuery("Q_Okres",
          QStringLiteral("select Okres.*, Kraj.Popis as KrajPopis from Okres left join Kraj on Kraj.Kod = Okres.Kraj "
                         "order by Okres.Popis")))
    , DS_Okres(std::make_unique<TDataSource>(Q_Okres.get()))
{
    setWindowTitle(QStringLiteral("Obec"));
    HelpContext = 26100;
    Q_Okres->setUniqueTable(QStringLiteral("Okres"));
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBEditTyp = AddCodeListEdit(grid, row, DataSource, "DBEditTyp", QStringLiteral("Typ"), QStringLiteral("Typ"));
    // The district by its statistical code.
    DBLookupComboBoxOkres = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxOkres", QStringLiteral("Okres"),
        QStringLiteral("Okres"), DS_Okres.get(), QStringLiteral("Kod"), QStringLiteral("Kod;Popis"), 1, &LabelOkres);
    LabelKrajOkresu = AddCodeListRegionRow(grid, row);
    Lookups = new TCodeListLookups(this);
    Lookups->addList(Q_Okres.get());
    Lookups->add(DBLookupComboBoxOkres, DBLookupComboBoxOkres, LabelOkres, [this] { OkresLookup(); });
    m_changeHandler = DataSource->OnDataChange.add([this](TDataSource&, TField*) { showKraj(); });
}

TForm_Obec::~TForm_Obec()
{
    // The handler captures this and the combo outlives DS_Okres, so both ties are cut before the
    // members are destroyed.
    DataSource->OnDataChange.remove(m_changeHandler);
    DBLookupComboBoxOkres->setListSource(nullptr);
}

QString TForm_Obec::krajText() const
{
    // Kod is the key the combo stores here, unlike in TForm_Mesto, which goes by KodPosta; the
    // combo, this call and OkresLookup must agree on it.
    return DistrictRegionText(mainDataSet(), *Q_Okres, QStringLiteral("Kod"));
}

void TForm_Obec::showKraj()
{
    LabelKrajOkresu->setText(krajText());
}

void TForm_Obec::OkresLookup()
{
    RunCodeListLookup(this, QStringLiteral("Výběr okresu"), mainDataSet(), QStringLiteral("Okres"), Q_Okres.get(),
        QStringLiteral("kod"), TBrowserFormClass::of<TForm_Okres>());
}

void TForm_Obec::FormShow()
{
    // The region is read from Q_Okres, so the list is opened first and the text is set last.
    Lookups->openLists();
    TAbstractBrowserForm::FormShow();
    showKraj();
}

void TForm_Obec::FormHide()
{
    TAbstractBrowserForm::FormHide();
    Lookups->closeLists();
}
