/*
 * Builds the one-page form of a location and binds its controls to the fields of the current
 * record. The location's type is chosen from a second query over TypUmisteni, owned by the form,
 * which feeds the combo box and the lookup dialog alike. That list is opened before the base class
 * shows the form and closed after it has hidden it. The combo box has to be detached from the list
 * before the form's members are destroyed.
 */
#include "domain/persons/divisions/F_Umisteni.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_TypUmisteni.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>

TForm_Umisteni::TForm_Umisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
    , Q_TypUmisteni(CodeListQuery("Q_TypUmisteni", QStringLiteral("select * from TypUmisteni")))
    , DS_TypUmisteni(std::make_unique<TDataSource>(Q_TypUmisteni.get()))
{
    setWindowTitle(QStringLiteral("Umístění"));
    HelpContext = 3000;
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    TDataSource* s = DataSource;
    DBEditKod = AddCodeListEdit(grid, row, s, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    // The combo box has two sides: KodTypuUmisteni is the field of the location, while Kod and
    // Popis belong to the list. The label's pointer is filled through the last argument, and the
    // next statement already uses it.
    DBLookupComboBoxTyp = AddCodeListCombo(grid, row, s, "DBLookupComboBoxTyp", QStringLiteral("KodTypuUmisteni"),
        QStringLiteral("Typ umístění"), DS_TypUmisteni.get(), QStringLiteral("Kod"), QStringLiteral("Kod;Popis"), 1,
        &LabelTypUmisteni);
    LabelTypUmisteni->setToolTip(QStringLiteral("Výběr ze seznamu typů umístění."));
    DBEditPopis = AddCodeListEdit(grid, row, s, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBMemoUrceni = AddCodeListMemo(grid, row, s, "DBMemoUrceni", QStringLiteral("Urceni"), QStringLiteral("Určení"));
    DBEditPouzivanOd = AddCodeListEdit(
        grid, row, s, "DBEditPouzivanOd", QStringLiteral("PouzivanOd"), QStringLiteral("Používán od"));
    DBEditPouzivanDo = AddCodeListEdit(
        grid, row, s, "DBEditPouzivanDo", QStringLiteral("PouzivanDo"), QStringLiteral("Používán do"));
    DBEditMesto = AddCodeListEdit(grid, row, s, "DBEditMesto", QStringLiteral("Mesto"), QStringLiteral("Město"));
    DBEditUlice = AddCodeListEdit(grid, row, s, "DBEditUlice", QStringLiteral("Ulice"), QStringLiteral("Ulice"));
    DBEditStat = AddCodeListEdit(grid, row, s, "DBEditStat", QStringLiteral("Stat"), QStringLiteral("Stát"));
    DBEditPSC = AddCodeListEdit(grid, row, s, "DBEditPSC", QStringLiteral("PSC"), QStringLiteral("PSČ"));
    DBEditTelefon
        = AddCodeListEdit(grid, row, s, "DBEditTelefon", QStringLiteral("Telefon"), QStringLiteral("Telefon"));
    DBEditFax = AddCodeListEdit(grid, row, s, "DBEditFax", QStringLiteral("Fax"), QStringLiteral("Fax"));
    DBEditEmail = AddCodeListEdit(grid, row, s, "DBEditEmail", QStringLiteral("Email"), QStringLiteral("E-mail"));
    DBEditPatro = AddCodeListEdit(grid, row, s, "DBEditPatro", QStringLiteral("Patro"), QStringLiteral("Patro"));
    DBEditCisloMistnosti = AddCodeListEdit(
        grid, row, s, "DBEditCisloMistnosti", QStringLiteral("CisloMistnosti"), QStringLiteral("Číslo místnosti"));
    DBEditKapacitaMistnosti = AddCodeListEdit(grid, row, s, "DBEditKapacitaMistnosti",
        QStringLiteral("KapacitaMistnosti"), QStringLiteral("Kapacita místnosti"));
    DBMemoVybaveniMistnosti = AddCodeListMemo(grid, row, s, "DBMemoVybaveniMistnosti",
        QStringLiteral("VybaveniMistnosti"), QStringLiteral("Vybavení místnosti"));
    Lookups = new TCodeListLookups(this);
    // The query is registered with Lookups, on which FormShow and FormHide call openLists and
    // closeLists.
    Lookups->addList(Q_TypUmisteni.get());
    // The lambda calls a method of this form, so Lookups must not run it once the form is gone.
    Lookups->add(DBLookupComboBoxTyp, DBLookupComboBoxTyp, LabelTypUmisteni, [this] { TypUmisteniLookup(); });
    // The town and the postcode have no list to choose from here.
    Lookups->swallowF5(DBEditMesto);
    Lookups->swallowF5(DBEditPSC);
}

// The data source is a member and is destroyed right after this body, whereas the combo box is a
// child widget that goes later, with the base class. Without this line it would for a while point
// to a destroyed source.
TForm_Umisteni::~TForm_Umisteni()
{
    DBLookupComboBoxTyp->setListSource(nullptr);
}

// The call pairs the field to be set, KodTypuUmisteni of the location, with the key Kod of the
// list. The class passed last is the record form of a location type.
void TForm_Umisteni::TypUmisteniLookup()
{
    RunCodeListLookup(this, QStringLiteral("Výběr typu umístění"), mainDataSet(), QStringLiteral("KodTypuUmisteni"),
        Q_TypUmisteni.get(), QStringLiteral("Kod"), TBrowserFormClass::of<TFormMP_TypUmisteni>());
}

// The list comes first, so the combo box has its rows when the base class shows the record.
void TForm_Umisteni::FormShow()
{
    Lookups->openLists();
    TAbstractBrowserForm::FormShow();
}

// Mirrors FormShow in reverse: the base class hides the form first, and the list is closed when
// the form no longer needs it.
void TForm_Umisteni::FormHide()
{
    TAbstractBrowserForm::FormHide();
    Lookups->closeLists();
}
