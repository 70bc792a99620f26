/*
 * Builds the record form for one medium assignment entirely in the constructor: each data control
 * is tied by field name to the inherited DataSource, so values pass between screen and row without
 * any code here. The two static methods need no form instance and hand their five key values on
 * unchanged to the assignment helpers.
 */
#include "terminals/ui/F_PrirazeniKarty.h"

#include "domain/persons/U_PrirazeniIDMedia.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>

TForm_PrirazeneIDMedium::TForm_PrirazeneIDMedium(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(_(QStringLiteral("Přiřazené ID médium")));
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    // Adds one labelled row and steps row on after placing the edit, so the order of the calls
    // below is the order on screen. The caption's buddy is the edit, which lets a mnemonic in the
    // caption move the focus there.
    auto edit = [&](const char* name, const QString& field, const QString& caption, bool readOnly) {
        auto* e = new TDBEdit(DataPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(field);
        e->setReadOnly(readOnly);
        auto* l = new QLabel(caption, DataPanel);
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
        return e;
    };
    DBE_KodKarty = edit("DBE_KodKarty", QStringLiteral("kodKarty"), _(QStringLiteral("Identifikační kód")), true);
    DBE_OznaceniMedia
        = edit("DBE_OznaceniMedia", QStringLiteral("OznaceniMedia"), _(QStringLiteral("Označení média")), true);
    DBE_DatumPrideleni
        = edit("DBE_DatumPrideleni", QStringLiteral("datumPrideleni"), _(QStringLiteral("Přiděleno")), false);
    DBE_DatumVraceni = edit("DBE_DatumVraceni", QStringLiteral("datumVraceni"), _(QStringLiteral("Vráceno")), false);
    DBCB_Primarni = new TDBCheckBox(DataPanel);
    DBCB_Primarni->setObjectName(QStringLiteral("DBCB_Primarni"));
    DBCB_Primarni->setText(_(QStringLiteral("Primární")));
    DBCB_Primarni->setDataSource(DataSource);
    DBCB_Primarni->setDataField(QStringLiteral("primarni"));
    // The box shows ticked for a field value of 1 and writes 1 or 0 back.
    DBCB_Primarni->setValueChecked(QStringLiteral("1"));
    DBCB_Primarni->setValueUnchecked(QStringLiteral("0"));
    grid->addWidget(DBCB_Primarni, row++, 1);
    DBE_PIN = edit("DBE_PIN", QStringLiteral("PIN"), QStringLiteral("PIN"), false);
    DBM_Poznamka = new TDBMemo(DataPanel);
    DBM_Poznamka->setObjectName(QStringLiteral("DBM_Poznamka"));
    DBM_Poznamka->setDataSource(DataSource);
    DBM_Poznamka->setDataField(QStringLiteral("poznamka"));
    auto* l = new QLabel(_(QStringLiteral("Poznámka")), DataPanel);
    l->setBuddy(DBM_Poznamka);
    // The memo is several lines high, so its caption is kept level with the first line instead of
    // being centred beside it.
    grid->addWidget(l, row, 0, Qt::AlignTop);
    grid->addWidget(DBM_Poznamka, row++, 1);
}

TForm_PrirazeneIDMedium::~TForm_PrirazeneIDMedium() = default;

void TForm_PrirazeneIDMedium::AddID(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
    const QString& KodKarty, TDateTime DatumPrirazeni)
{
    // A DatumPrirazeni of 0 goes through as 0; turning it into today is left to the helper.
    AddIDMedium(RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrirazeni);
}

void TForm_PrirazeneIDMedium::RemoveID(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
    const QString& KodKarty, TDateTime DatumPrirazeni)
{
    RemoveIDMedium(RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrirazeni);
}
