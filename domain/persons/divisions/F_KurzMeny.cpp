/*
 * Builds the record form of an exchange rate and locks its start day outside an insert. The
 * constructor lays out two dates and four amounts; beside each amount the fixed label gives way to
 * a text bound to a calculated field, so the caption follows the record. DataSourceStateChange
 * then decides from the state of DataSource whether the start day can be typed.
 */
#include "domain/persons/divisions/F_KurzMeny.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// Puts a bound text into column 0, where a fixed label would stand. The grid's parent widget
// becomes its parent, so the grid must already be installed on a widget.
TDBText* caption(QGridLayout* grid, int row, TDataSource* source, const char* name, const QString& field)
{
    auto* t = new TDBText(grid->parentWidget());
    t->setObjectName(QString::fromLatin1(name));
    t->setDataSource(source);
    t->setDataField(field);
    grid->addWidget(t, row, 0);
    return t;
}

} // namespace

TBRF_KurzMeny::TBRF_KurzMeny(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Kurz"));
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditPlatnostOd = AddCodeListEdit(
        grid, row, DataSource, "DBEditPlatnostOd", QStringLiteral("platnostOd"), QStringLiteral("Platnost od"));
    DBEditPlatnostDo = AddCodeListEdit(
        grid, row, DataSource, "DBEditPlatnostDo", QStringLiteral("platnostDo"), QStringLiteral("Platnost do"));
    // The captions of the amounts name the currencies.
    QLabel* label = nullptr;
    DBEditMnozstvi
        = AddCodeListEdit(grid, row, DataSource, "DBEditMnozstvi", QStringLiteral("Mnozstvi"), QString(), &label);
    delete label;
    DBTextPopisMnozstvi
        = caption(grid, row - 1, DataSource, "DBTextPopisMnozstvi", QStringLiteral("PopisMnozstvi_Calc"));
    DBEditKurz = AddCodeListEdit(grid, row, DataSource, "DBEditKurz", QStringLiteral("Kurz"), QString(), &label);
    delete label;
    DBTextPopisKurzu = caption(grid, row - 1, DataSource, "DBTextPopisKurzu", QStringLiteral("PopisKurzu_Calc"));
    DBEditMnozstviZpetne = AddCodeListEdit(
        grid, row, DataSource, "DBEditMnozstviZpetne", QStringLiteral("MnozstviZpetne"), QString(), &label);
    delete label;
    DBTextPopisMnozstviZpetne
        = caption(grid, row - 1, DataSource, "DBTextPopisMnozstviZpetne", QStringLiteral("PopisMnozstviZpetne_Calc"));
    DBEditKurzZpetny
        = AddCodeListEdit(grid, row, DataSource, "DBEditKurzZpetny", QStringLiteral("KurzZpetny"), QString(), &label);
    delete label;
    DBTextPopisKurzuZpetny
        = caption(grid, row - 1, DataSource, "DBTextPopisKurzuZpetny", QStringLiteral("PopisKurzuZpetny_Calc"));
}

TBRF_KurzMeny::~TBRF_KurzMeny() = default;

void TBRF_KurzMeny::DataSourceStateChange()
{
    TAbstractBrowserForm::DataSourceStateChange();
    // A start day once stored is where the neighbouring rates end.
    const bool inserting = DataSource->State() == dsInsert;
    // In dsEdit, as in browsing, the field is read-only and loses its frame, so it also looks like
    // plain text.
    DBEditPlatnostOd->setReadOnly(!inserting);
    DBEditPlatnostOd->setFrame(inserting);
}
