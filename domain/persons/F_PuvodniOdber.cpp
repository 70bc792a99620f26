/*
 * Builds the form of one pick-up as a column of bound controls over the inherited DataSource. Two
 * local tables describe the read-only edits, with the looked-up goods row placed between them and
 * the editable note last. The constructor prepares the goods query without opening it; openLists
 * does that, and the destructor detaches the list before the query is destroyed.
 */
#include "domain/persons/F_PuvodniOdber.h"

#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"

#include <QFormLayout>

TForm_PuvodniOdber::TForm_PuvodniOdber(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TZamestnanecRecordForm(AOwner, _ccf, _extraData, true)
{
    setWindowTitle(QStringLiteral("Odběr jídla"));
    Q_Zbozi = std::make_unique<TADOQuery>(QStringLiteral("Q_Zbozi"));
    // With no data module the query keeps no connection, a case openLists tests before opening.
    if (TAbstractDataModule* dm = MainDataModule())
        Q_Zbozi->setConnection(dm->Connection.get());
    Q_Zbozi->CursorLocation = clUseClient;
    Q_Zbozi->LockType = ltReadOnly;
    Q_Zbozi->SQL().setText(QStringLiteral("SELECT * FROM Zbozi"));
    DS_Zbozi = std::make_unique<TDataSource>(Q_Zbozi.get());

    const struct {
        const char* caption;
        const char* field;
        const char* name;
    } fields[] = { { "ID", "ID", "DBEditID" }, { "Terminál", "Terminal", "DBEditTerminal" },
        { "Č. karty/čipu", "Karta", "DBEditKarta" }, { "Vloženo manuálně", "VlozenoManualne", "DBEditVlozenoManualne" },
        { "Množství", "Mnozstvi", "DBEditMnozstvi" }, { "Zpracováno", "Zpracovano", "DBEditZpracovano" },
        { "Uživatel", "Uzivatel", "DBEditUzivatel" } };
    // Captions contain accented letters and are decoded as UTF-8; the field names are plain ASCII,
    // so Latin-1 is enough.
    for (const auto& f : fields)
        readOnlyEdits << addEdit(QString::fromUtf8(f.caption), QString::fromLatin1(f.field), true, f.name);
    DBLCB_Zbozi = new TDBLookupComboBox(DataPanel);
    DBLCB_Zbozi->setObjectName(QStringLiteral("DBLCB_Zbozi"));
    DBLCB_Zbozi->setDataSource(DataSource);
    DBLCB_Zbozi->setDataField(QStringLiteral("KodZbozi"));
    DBLCB_Zbozi->setListSource(DS_Zbozi.get());
    DBLCB_Zbozi->setKeyField(QStringLiteral("Kod"));
    DBLCB_Zbozi->setListField(QStringLiteral("Popis"));
    // The lookup is not a TDBEdit and so is not in readOnlyEdits; it has to be locked separately.
    DBLCB_Zbozi->setReadOnly(true);
    DataLayout->addRow(QStringLiteral("Zboží"), DBLCB_Zbozi);
    const struct {
        const char* caption;
        const char* field;
        const char* name;
    } more[] = { { "Cena", "Cena", "DBEditCena" }, { "Popis odběru", "Popis", "DBEditPopis" },
        { "Datum čas operace", "DatumCasOperace", "DBEditDatumCasOperace" },
        { "Datum čas vložení", "DatumCasVlozeniZaznamu", "DBEditDatumCasVlozeniZaznamu" },
        { "Odběr bez objednávky", "OdberBezObjednavky", "DBEditOdberBezObjednavky" },
        { "Číslo účtenky v pokladně", "CisloFaktury", "DBEditCisloFaktury" } };
    for (const auto& f : more)
        readOnlyEdits << addEdit(QString::fromUtf8(f.caption), QString::fromLatin1(f.field), true, f.name);
    DBEditPoznamka = addEdit(QStringLiteral("Poznámka"), QStringLiteral("Poznamka"), false, "DBEditPoznamka");
}

TForm_PuvodniOdber::~TForm_PuvodniOdber()
{
    // The members are destroyed before the base class part that still holds the combo box, so its
    // pointer to DS_Zbozi is cleared first.
    DBLCB_Zbozi->setListSource(nullptr);
}

void TForm_PuvodniOdber::openLists()
{
    // The goods are read once: a list that is already open is kept as it is, without a new query.
    if (!Q_Zbozi->Active() && Q_Zbozi->Connection())
        Q_Zbozi->Open();
}
