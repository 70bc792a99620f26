/*
 * Builds the record form of a district, with a combo for its region fed by Q_Kraj. The combo's
 * lookup picks a region in TForm_Kraj and brings back its kod. The region list is open only
 * between FormShow and FormHide.
 */
#include "domain/persons/divisions/F_Okres.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Kraj.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>

TForm_Okres::TForm_Okres(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
    , Q_Kraj(CodeListQuery("Q_Kraj", QStringLiteral("select * from Kraj order by Popis")))
    , DS_Kraj(std::make_unique<TDataSource>(Q_Kraj.get()))
{
    setWindowTitle(QStringLiteral("Okres"));
    HelpContext = 26200;
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    // A district carries two codes: TForm_Obec refers to it by Kod, TForm_Mesto by KodPosta.
    // Changing either one here affects which records still find their district.
    DBEditKod
        = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód dle ČSÚ"));
    DBEditKodPosta = AddCodeListEdit(grid, row, DataSource, "DBEditKodPosta", QStringLiteral("KodPosta"),
        QStringLiteral("Kód dle poštovního úřadu"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBLookupComboBoxKraj = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxKraj", QStringLiteral("Kraj"),
        QStringLiteral("Kraj"), DS_Kraj.get(), QStringLiteral("Kod"), QStringLiteral("Kod;Popis"), 1, &LabelKraj);
    DBEditNUTS4
        = AddCodeListEdit(grid, row, DataSource, "DBEditNUTS4", QStringLiteral("NUTS4"), QStringLiteral("NUTS4"));
    Lookups = new TCodeListLookups(this);
    Lookups->addList(Q_Kraj.get());
    Lookups->add(DBLookupComboBoxKraj, DBLookupComboBoxKraj, LabelKraj, [this] { KrajLookup(); });
}

TForm_Okres::~TForm_Okres()
{
    // The combo is a child widget and is destroyed after DS_Kraj, so it must drop the source now.
    DBLookupComboBoxKraj->setListSource(nullptr);
}

void TForm_Okres::KrajLookup()
{
    RunCodeListLookup(this, QStringLiteral("Výběr kraje"), mainDataSet(), QStringLiteral("Kraj"), Q_Kraj.get(),
        QStringLiteral("kod"), TBrowserFormClass::of<TForm_Kraj>());
}

void TForm_Okres::FormShow()
{
    // The list is opened before the base shows the record, so that the combo has rows to find the
    // region in.
    Lookups->openLists();
    TAbstractBrowserForm::FormShow();
}

void TForm_Okres::FormHide()
{
    TAbstractBrowserForm::FormHide();
    Lookups->closeLists();
}
