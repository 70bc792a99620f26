/*
 * Builds the record form of one dispensing station: code, description, two 1/0 flags and four
 * display settings, all tied to the form's DataSource. The constructor stacks them in one grid
 * through a shared row counter, then subscribes a handler that rewrites the bold header text
 * whenever the data changes. The handler's id is kept in a member so that the destructor can
 * unsubscribe it. The check box class narrows its base to two visible states.
 */
#include "domain/ordering/ui/F_VydejniMisto.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

TDBFlagCheckBox::TDBFlagCheckBox(QWidget* parent)
    : TDBCheckBox(parent)
{
    setValueChecked(QStringLiteral("1"));
    setValueUnchecked(QStringLiteral("0"));
}

void TDBFlagCheckBox::loadFromField()
{
    TDBCheckBox::loadFromField();
    // This has to follow the base load, which may leave the box partially checked. Qt switches
    // tristate on by itself when a box is set to PartiallyChecked, so it is switched off again
    // here; otherwise the user's clicks would cycle through the third state.
    if (checkState() == Qt::PartiallyChecked) {
        setCheckState(Qt::Unchecked);
        setTristate(false);
    }
}

TVydejniMistoFormular::TVydejniMistoFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Výdejní místo"));
    auto* header = new QHBoxLayout(HeaderPanel);
    HeaderText = new QLabel(HeaderPanel);
    HeaderText->setObjectName(QStringLiteral("HeaderText"));
    QFont bold = HeaderText->font();
    bold.setBold(true);
    HeaderText->setFont(bold);
    header->addWidget(HeaderText);

    TDataSource* s = DataSource;
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, s, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis = AddCodeListEdit(grid, row, s, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    // Captures the row counter by reference, so the flags take their places in call order between
    // the edits. The caption is the box's own text, which is why column 0 stays empty.
    auto flag = [&](const char* name, const QString& field, const QString& caption) {
        auto* box = new TDBFlagCheckBox(DataPanel);
        box->setObjectName(QString::fromLatin1(name));
        box->setText(caption);
        box->setDataSource(s);
        box->setDataField(field);
        grid->addWidget(box, row++, 1);
        return box;
    };
    DBCheckBoxZobrazitJmeno
        = flag("DBCheckBoxZobrazitJmeno", QStringLiteral("ZobrazitJmeno"), QStringLiteral("Zobrazit jméno"));
    DBCheckBoxZobrazitPopisJidla = flag(
        "DBCheckBoxZobrazitPopisJidla", QStringLiteral("ZobrazitPopisJidla"), QStringLiteral("Zobrazit popis jídla"));
    auto edit = [&](const char* name, const QString& field, const QString& caption, const QString& hint) {
        TDBEdit* e = AddCodeListEdit(grid, row, s, name, field, caption);
        e->setToolTip(hint);
        return e;
    };
    DBEditSirkaSloupcePopis = edit("DBEditSirkaSloupcePopis", QStringLiteral("SirkaSloupcePopis"),
        QStringLiteral("Šířka sloupce s popisem"),
        QStringLiteral("Šířku sloupce zadejte v násobcích šířky sloupce s číslem jídla (např. 3)"));
    DBEditPocetRadku = edit("DBEditPocetRadku", QStringLiteral("PocetRadku"), QStringLiteral("Počet řádků"),
        QStringLiteral("Zadejte, kolik řádků bude na obrazovce zobrazeno"));
    DBEditMinimalniDobaZobrazeni = edit("DBEditMinimalniDobaZobrazeni", QStringLiteral("MinimalniDobaZobrazeni"),
        QStringLiteral("Minimální doba zobrazení"),
        QStringLiteral("Minimální doba, po kterou bude zobrazeno číslo na displeji. Pokud ještě od zobrazení prvního "
                       "čísla neuběhl zadaný počet sekund, nepovolí se načtení další karty."));
    DBEditMinDobaMeziStravniky = edit("DBEditMinDobaMeziStravniky", QStringLiteral("MinDobaMeziStravniky"),
        QStringLiteral("Minimální prodleva"),
        QStringLiteral("Minimální prodleva před načtením další karty v sekundách"));
    // The counter now stands past the last control; giving that empty row the stretch keeps the
    // controls together at the top when the form grows.
    grid->setRowStretch(row, 1);

    // An empty dataset normally clears the header, but during an insert the values being typed are
    // shown. Kod "V1" with Popis "Hala" gives "V1 - Hala". The null and Active checks must stay
    // ahead of the field access.
    m_headerHandler = DataSource->OnDataChange.add([this](TDataSource& source, TField*) {
        TCustomADODataSet* ds = source.DataSet();
        HeaderText->setText(!ds || !ds->Active() || (ds->IsEmpty() && ds->State() != dsInsert)
                ? QString()
                : ds->FieldByName(QStringLiteral("Kod")).AsString() + QStringLiteral(" - ")
                    + ds->FieldByName(QStringLiteral("Popis")).AsString());
    });
}

TVydejniMistoFormular::~TVydejniMistoFormular()
{
    // The handler captures this and writes to HeaderText, so it must be gone before the form is.
    DataSource->OnDataChange.remove(m_headerHandler);
}
