/*
 * Builds the editor for one meal, with a form page for texts, type, kind and prices and a second
 * page for its photograph. The fields are bound to the current record through the inherited
 * DataSource, while two small queries feed the look-up lists and are open only between showing and
 * hiding the form. The meal holds just the ID of its photograph, and each photo button changes
 * that link and posts the record through postCurrentRecord. The picture is redrawn from the link
 * on show, on a change of record and after a photo is assigned.
 */
#include "domain/ordering/ui/F_Jidlo.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "domain/ordering/ui/B_Jidlo.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/B_Fotografie.h"
#include "domain/persons/FotografieDB.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/Picture.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Image.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using mealsui::RunGuarded;

namespace {

const QString kFotografie = QStringLiteral("Fotografie");
// Field of the meal record that links it to its photograph; null means none, which the code here
// handles as ID 0.
const QString kKodSerialFoto = QStringLiteral("KODSERIALFOTO");

} // namespace

// Each data source is built on the raw pointer of its query. Members are initialised in the order
// the class declares them, so the queries must stay declared ahead of the sources.
TForm_Jidlo::TForm_Jidlo(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
    , Q_TypDennihoJidla(mealsui::ListQuery(
          "Q_TypDennihoJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi")))
    , Q_DruhJidla(mealsui::ListQuery("Q_DruhJidla", QStringLiteral("SELECT kod, popis FROM DruhJidla ORDER BY Popis")))
    , DS_TypDennihoJidla(std::make_unique<TDataSource>(Q_TypDennihoJidla.get()))
    , DS_DruhJidla(std::make_unique<TDataSource>(Q_DruhJidla.get()))
{
    setWindowTitle(QStringLiteral("Jídlo"));
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), QStringLiteral("Jídlo"));
    TabSheetFotografie = AddPage(QStringLiteral("Fotografie"));
    TabSheetFotografie->setObjectName(QStringLiteral("TabSheetFotografie"));

    TDataSource* s = DataSource;
    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    DBEditPopis = AddCodeListEdit(grid, row, s, "DBEditPopis", QStringLiteral("POPIS"), QStringLiteral("Popis"));
    DBEditPopisVTerminalu = AddCodeListEdit(
        grid, row, s, "DBEditPopisVTerminalu", QStringLiteral("popisVTerminalu"), QStringLiteral("Popis v terminálu"));
    DBEditPopisJazyk2 = AddCodeListEdit(
        grid, row, s, "DBEditPopisJazyk2", QStringLiteral("popis_Jazyk2"), QStringLiteral("Popis v druhém jazyce"));
    DBLCB_TypDennihoJidla = AddCodeListCombo(grid, row, s, "DBLCB_TypDennihoJidla", QStringLiteral("TYPDENNIHOJIDLA"),
        QStringLiteral("Typ denního jídla"), DS_TypDennihoJidla.get(), QStringLiteral("kod"),
        QStringLiteral("kod;popis"), 1, nullptr);
    LabelTypPoznamka = new QLabel(
        QStringLiteral("Pokud není typ denního jídla zadán, bude možné jej zadat při vkládání do jídelníčku."),
        TabSheetForm);
    LabelTypPoznamka->setObjectName(QStringLiteral("LabelTypPoznamka"));
    LabelTypPoznamka->setWordWrap(true);
    // The note is placed by hand and takes a row of its own, so row moves on here; otherwise the
    // next field would land on top of it.
    grid->addWidget(LabelTypPoznamka, row++, 1);
    DBLCB_DruhJidla
        = AddCodeListCombo(grid, row, s, "DBLCB_DruhJidla", QStringLiteral("druhJidla"), QStringLiteral("Druh jídla"),
            DS_DruhJidla.get(), QStringLiteral("kod"), QStringLiteral("kod;popis"), 1, nullptr);
    DBMemoRozsirujiciPopis = AddCodeListMemo(grid, row, s, "DBMemoRozsirujiciPopis", QStringLiteral("ROZSIRUJICIPOPIS"),
        QStringLiteral("Rozšiřující popis"));

    auto* priceCaption = new QLabel(QStringLiteral("Cena jídla"), TabSheetForm);
    priceCaption->setObjectName(QStringLiteral("LabelCena"));
    // Row is not advanced yet: the price block goes beside this caption in column 1 of the same
    // row.
    grid->addWidget(priceCaption, row, 0, Qt::AlignTop);
    auto* prices = new QGridLayout;
    LabelCenaPoznamka = new QLabel(
        QStringLiteral("(obvyklá cena typu jídla pro jednotlivé normy jídel, v jídelníčku je možné ji změnit)"),
        TabSheetForm);
    LabelCenaPoznamka->setObjectName(QStringLiteral("LabelCenaPoznamka"));
    LabelCenaPoznamka->setWordWrap(true);
    // Spans ten columns, a label and an edit for each of the five norms below.
    prices->addWidget(LabelCenaPoznamka, 0, 0, 1, 10);
    static const char norms[] = "ABCDE";
    // Norm i takes columns 2i and 2i+1 and the field named by its letter: for i = 2 that is C,
    // with the label in column 4, the edit in column 5 and the field cenaJidla_C.
    for (int i = 0; i < 5; ++i) {
        const QString letter = QString(QLatin1Char(norms[i]));
        LabelNorma[i] = new QLabel(letter, TabSheetForm);
        LabelNorma[i]->setObjectName(QStringLiteral("LabelNorma") + letter);
        DBEditCena[i] = new TDBEdit(TabSheetForm);
        DBEditCena[i]->setObjectName(QStringLiteral("DBEditCena") + letter);
        DBEditCena[i]->setDataSource(s);
        DBEditCena[i]->setDataField(QStringLiteral("cenaJidla_") + letter);
        DBEditCena[i]->setMaximumWidth(80);
        prices->addWidget(LabelNorma[i], 1, 2 * i);
        prices->addWidget(DBEditCena[i], 1, 2 * i + 1);
    }
    grid->addLayout(prices, row++, 1);
    // Row now points past the last used one, so this empty row takes the spare height and the
    // fields stay together at the top.
    grid->setRowStretch(row, 1);

    // Prices per portion norm only while the norms are in use.
    const bool norms5 = mealsui::PortionNormsUsed();
    LabelCenaPoznamka->setVisible(norms5);
    // Without norms the edit for A stays visible as the meal's single price, while its letter and
    // the edits B to E are hidden.
    for (int i = 0; i < 5; ++i) {
        LabelNorma[i]->setVisible(norms5);
        if (i > 0)
            DBEditCena[i]->setVisible(norms5);
    }

    auto* photo = new QVBoxLayout(TabSheetFotografie);
    LabelFotoPoznamka = new QLabel(QStringLiteral("Fotografii jídla lze přiřadit ze seznamu všech dostupných "
                                                  "fotografií. Přidáním nové fotografie se tato rovněž doplní do "
                                                  "seznamu..."),
        TabSheetFotografie);
    LabelFotoPoznamka->setObjectName(QStringLiteral("LabelFotoPoznamka"));
    LabelFotoPoznamka->setWordWrap(true);
    photo->addWidget(LabelFotoPoznamka);
    ImageFoto = new TImage(TabSheetFotografie);
    ImageFoto->setObjectName(QStringLiteral("ImageFoto"));
    ImageFoto->setCenter(true);
    ImageFoto->setProportional(true);
    ImageFoto->setMinimumSize(200, 150);
    ImageFoto->setFrameShape(QFrame::StyledPanel);
    photo->addWidget(ImageFoto, 1);
    auto* buttons = new QHBoxLayout;
    // Makes a button that runs a member function inside RunGuarded, so an exception thrown by a
    // photo action passes through that wrapper. The click handler copies the member pointer, as it
    // outlives this constructor.
    auto button = [this, buttons](const char* name, const QString& caption, void (TForm_Jidlo::*run)()) {
        auto* b = new QPushButton(caption, TabSheetFotografie);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, run] { RunGuarded([this, run] { (this->*run)(); }); });
        return b;
    };
    B_VybratZeSeznamu
        = button("B_VybratZeSeznamu", QStringLiteral("Vybrat ze seznamu..."), &TForm_Jidlo::A_VybratZeSeznamuExecute);
    B_ZrusitFotografii
        = button("B_ZrusitFotografii", QStringLiteral("Zrušit fotografii..."), &TForm_Jidlo::A_ZrusitFotografiiExecute);
    B_PridatNovou = button("B_PridatNovou", QStringLiteral("Přidat novou..."), &TForm_Jidlo::A_PridatNovouExecute);
    buttons->addStretch(1);
    photo->addLayout(buttons);

    // A null field means the change concerns the record as a whole, not a single value, so typing
    // in an edit does not reload the picture. Changes are skipped while the form is hidden;
    // FormShow draws the picture then.
    m_recordHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* field) {
        if (!field && isVisible())
            showPicture();
    });
}

TForm_Jidlo::~TForm_Jidlo()
{
    // The handler captures this, so it has to go before the form does.
    DataSource->OnDataChange.remove(m_recordHandler);
    // The look-up sources are members and die before the child widgets, which the QWidget base
    // deletes later. Detaching the combos here keeps them from holding pointers to destroyed
    // sources.
    DBLCB_TypDennihoJidla->setListSource(nullptr);
    DBLCB_DruhJidla->setListSource(nullptr);
}

void TForm_Jidlo::FormShow()
{
    // Opens the look-up lists ahead of the inherited show, so the combos have their rows by then.
    // A query with no connection or one already open is left alone.
    for (TADOQuery* q : { Q_TypDennihoJidla.get(), Q_DruhJidla.get() })
        if (q->Connection() && !q->Active())
            q->Open();
    TAbstractBrowserMultiPageForm::FormShow();
    showPicture();
}

void TForm_Jidlo::FormHide()
{
    // The lists close after the inherited hide, and the next show opens them again and so reads
    // fresh rows.
    TAbstractBrowserMultiPageForm::FormHide();
    Q_TypDennihoJidla->Close();
    Q_DruhJidla->Close();
}

// Hands the inherited post to PostMealRecord as a callback, so saves made by the photo actions
// take the same route as an ordinary one. With no data set the inherited post runs directly.
void TForm_Jidlo::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds) {
        TAbstractBrowserMultiPageForm::postCurrentRecord();
        return;
    }
    PostMealRecord(*ds, [this] { TAbstractBrowserMultiPageForm::postCurrentRecord(); });
}

int TForm_Jidlo::currentPhotoId() const
{
    TCustomADODataSet* ds = mainDataSet();
    // A data set can count as empty while its first record is being inserted, and that new record
    // may already carry a photo, hence the exception for dsInsert.
    if (!ds || !ds->Active() || (ds->IsEmpty() && ds->State() != dsInsert))
        return 0;
    const TField& f = ds->FieldByName(kKodSerialFoto);
    return f.IsNull() ? 0 : f.AsInteger();
}

void TForm_Jidlo::showPicture()
{
    TADOConnection* c = mealsui::MainConnection();
    const int id = currentPhotoId();
    if (!c || id == 0) {
        // Clearing keeps the previous meal's photograph from staying on screen beside a meal that
        // has none.
        ImageFoto->clearPicture();
        return;
    }
    LoadImageControlFromDatabase(*c, id, ImageFoto);
}

void TForm_Jidlo::A_VybratZeSeznamuExecute()
{
    TGConfigurationContainer* lookupCcf = ccf ? NeedChildContainer(ccf, QStringLiteral("LookupFoto")) : nullptr;
    const int id = TFotografieBrowser::LookupFoto(this, lookupCcf, currentPhotoId());
    // An ID of 0 means nothing was chosen, and the present link stays.
    if (id == 0)
        return;
    TCustomADODataSet* ds = mainDataSet();
    // A record already in edit or insert keeps its pending changes, and the new link is posted
    // together with them.
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(kKodSerialFoto).setAsInteger(id);
    postCurrentRecord();
    showPicture();
}

// Sets the link to null and posts the meal; nothing in this method deletes the stored picture
// itself.
void TForm_Jidlo::A_ZrusitFotografiiExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(kKodSerialFoto).Clear();
    postCurrentRecord();
    ImageFoto->clearPicture();
}

void TForm_Jidlo::A_PridatNovouExecute()
{
    // Adding a picture touches both the photo table and the meal's link, so both rights are
    // checked first, before anything is posted or a file is asked for.
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security) {
        if (!dm->security->getRightTableEdit(kFotografie))
            throw Exception(Format(QStringLiteral("Na editaci záznamů v tabulce: \"%s\" nemáte právo!"),
                { dm->structure ? dm->structure->getTableTitle(kFotografie) : kFotografie }));
        if (!dm->security->getRightTableFieldEdit(QStringLiteral("Jidlo"), kKodSerialFoto))
            throw Exception(QStringLiteral("Nemáte právo pro změnu fotografie jídla!"));
    }
    // Saves pending edits first, so the picture is stored under the posted description. Cancelling
    // the file choice afterwards does not undo this post.
    postCurrentRecord();
    TPicture picture;
    if (!ChoosePictureFile(this, QStringLiteral("Fotografie jídla"), picture))
        return;
    TADOConnection* c = mealsui::MainConnection();
    if (!c)
        return;
    TCustomADODataSet* ds = mainDataSet();
    // Passes the present photo ID, or 0 for a meal without one, and gets back the ID to link.
    const int id
        = SavePictureToDatabase(*c, ds->FieldByName(QStringLiteral("POPIS")).AsString(), &picture, currentPhotoId());
    // A picture the store refused leaves the meal's link as it was: a failed
    // replacement must not cut the meal from the picture the store kept.
    if (id == 0)
        return;
    // The post above ended any earlier edit, so the record is normally in browse state and must be
    // reopened before the link is written and posted a second time.
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(kKodSerialFoto).setAsInteger(id);
    postCurrentRecord();
    showPicture();
}
