/*
 * Builds the record form of a town part and keeps the region of its district on display. Three
 * queries feed the combos for state, municipality and district, and TCodeListLookups ties each
 * combo and its label to a lookup that picks a row in another browser. The lists are opened in
 * FormShow and closed in FormHide. The region is not edited here: showKraj works it out from the
 * district on each data change and after the form is shown.
 */
#include "domain/persons/divisions/F_Mesto.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Obec.h"
#include "domain/persons/divisions/F_Okres.h"
#include "domain/persons/divisions/F_Stat.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>

// The queries are declared before the data sources, so each TDataSource is given a query that
// exists. The left joins keep a municipality without a district, and a district without a region,
// in the lists. The aliases OkresPopis and KrajPopis keep the joined names apart from the row's
// own Popis.
TForm_Mesto::TForm_Mesto(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
    , Q_Stat(CodeListQuery("Q_Stat", QStringLiteral("select * from Stat order by Popis")))
    , Q_Obec(CodeListQuery("Q_Obec",
          QStringLiteral("select Obec.*, Okres.Popis as OkresPopis from Obec left join Okres on Okres.Kod = Obec.Okres "
                         "order by Obec.Popis")))
    , Q_Okres(CodeListQuery("Q_Okres",
          QStringLiteral("select Okres.*, Kraj.Popis as KrajPopis from Okres left join Kraj on Kraj.Kod = Okres.Kraj "
                         "order by Okres.Popis")))
    , DS_Stat(std::make_unique<TDataSource>(Q_Stat.get()))
    , DS_Obec(std::make_unique<TDataSource>(Q_Obec.get()))
    , DS_Okres(std::make_unique<TDataSource>(Q_Okres.get()))
{
    setWindowTitle(QStringLiteral("Město a PSČ"));
    HelpContext = 1920;
    // Both lists join a second table, so each names the table its rows belong to.
    Q_Obec->setUniqueTable(QStringLiteral("Obec"));
    Q_Okres->setUniqueTable(QStringLiteral("Okres"));
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditPSC = AddCodeListEdit(grid, row, DataSource, "DBEditPSC", QStringLiteral("PSC"), QStringLiteral("PSČ"));
    DBEditMesto
        = AddCodeListEdit(grid, row, DataSource, "DBEditMesto", QStringLiteral("Mesto"), QStringLiteral("Část obce"));
    DBLookupComboBoxStat = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxStat", QStringLiteral("Stat"),
        QStringLiteral("Stát"), DS_Stat.get(), QStringLiteral("Kod"), QStringLiteral("kod;Popis"), 1, &LabelStat);
    DBEditPosta
        = AddCodeListEdit(grid, row, DataSource, "DBEditPosta", QStringLiteral("Posta"), QStringLiteral("Pošta"));
    DBLookupComboBoxObec = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxObec", QStringLiteral("Obec"),
        QStringLiteral("Obec"), DS_Obec.get(), QStringLiteral("Kod"), QStringLiteral("Popis;OkresPopis"), 0,
        &LabelObec);
    // The district by its postal code, not by its statistical one.
    DBLookupComboBoxOkres = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxOkres", QStringLiteral("Okres"),
        QStringLiteral("Okres"), DS_Okres.get(), QStringLiteral("KodPosta"), QStringLiteral("Popis;KrajPopis"), 0,
        &LabelOkres);
    LabelKrajOkresu = AddCodeListRegionRow(grid, row);
    Lookups = new TCodeListLookups(this);
    Lookups->addList(Q_Stat.get());
    Lookups->addList(Q_Obec.get());
    Lookups->addList(Q_Okres.get());
    Lookups->add(DBLookupComboBoxStat, DBLookupComboBoxStat, LabelStat, [this] { StatLookup(); });
    Lookups->add(DBLookupComboBoxObec, DBLookupComboBoxObec, LabelObec, [this] { ObecLookup(); });
    Lookups->add(DBLookupComboBoxOkres, DBLookupComboBoxOkres, LabelOkres, [this] { OkresLookup(); });
    // The number returned here is what the destructor needs to take the handler off again.
    m_changeHandler = DataSource->OnDataChange.add([this](TDataSource&, TField*) { showKraj(); });
}

TForm_Mesto::~TForm_Mesto()
{
    // The handler captures this, so it must be gone before the members it reads are destroyed. The
    // combos are child widgets and outlive the unique_ptr members, so they let go of the list
    // sources first.
    DataSource->OnDataChange.remove(m_changeHandler);
    for (TDBLookupComboBox* c : { DBLookupComboBoxStat, DBLookupComboBoxObec, DBLookupComboBoxOkres })
        c->setListSource(nullptr);
}

QString TForm_Mesto::krajText() const
{
    // The key must be the one the district combo stores, KodPosta; matching on Kod would look for
    // a postal code among statistical ones.
    return DistrictRegionText(mainDataSet(), *Q_Okres, QStringLiteral("KodPosta"));
}

void TForm_Mesto::showKraj()
{
    LabelKrajOkresu->setText(krajText());
}

void TForm_Mesto::StatLookup()
{
    RunCodeListLookup(this, QStringLiteral("Výběr státu"), mainDataSet(), QStringLiteral("Stat"), Q_Stat.get(),
        QStringLiteral("Kod"), TBrowserFormClass::of<TStatFormular>());
}

void TForm_Mesto::ObecLookup()
{
    RunCodeListLookup(this, QStringLiteral("Výběr obce"), mainDataSet(), QStringLiteral("Obec"), Q_Obec.get(),
        QStringLiteral("kod"), TBrowserFormClass::of<TForm_Obec>());
}

void TForm_Mesto::OkresLookup()
{
    // The lookup brings back kodPosta, the same key as the combo's, although TForm_Okres shows
    // both codes of a district.
    RunCodeListLookup(this, QStringLiteral("Výběr okresu"), mainDataSet(), QStringLiteral("Okres"), Q_Okres.get(),
        QStringLiteral("kodPosta"), TBrowserFormClass::of<TForm_Okres>());
}

void TForm_Mesto::FormShow()
{
    // The lists are opened before the base shows the record, and the region is worked out last,
    // because it is read from Q_Okres.
    Lookups->openLists();
    TAbstractBrowserForm::FormShow();
    showKraj();
}

void TForm_Mesto::FormHide()
{
    TAbstractBrowserForm::FormHide();
    Lookups->closeLists();
}
