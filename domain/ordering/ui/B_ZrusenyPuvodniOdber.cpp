/*
 * Shows the cancelled pick-ups by reusing the pick-up list with another table and select, and
 * switches deletion off. The overrides for fields, columns and delete events call
 * TAbstractClientServerBrowser directly and so skip what TCSB_PuvodniOdber does at those steps.
 * Deletion is stopped in two places: the action is disabled and deleteRecord refuses.
 */
#include "domain/ordering/ui/B_ZrusenyPuvodniOdber.h"

#include <QAction>

TCSB_ZrusenyPuvodniOdber::TCSB_ZrusenyPuvodniOdber(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TCSB_PuvodniOdber(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam zrušených odběrů jídel"));
    HelpContext = 16700;
}

TCSB_ZrusenyPuvodniOdber::~TCSB_ZrusenyPuvodniOdber() = default;

void TCSB_ZrusenyPuvodniOdber::CreateCustom()
{
    // The inherited setup runs only because it is called here; disabling the action after it gives
    // this method the last word.
    TCSB_PuvodniOdber::CreateCustom();
    A_DeleteRecord->setEnabled(false);
}

QString TCSB_ZrusenyPuvodniOdber::tableName() const
{
    return QStringLiteral("ZrusenyPuvodniOdber");
}

QString TCSB_ZrusenyPuvodniOdber::listSelect() const
{
    // LEFT JOIN keeps a cancelled pick-up listed even when its person, menu item or goods row is
    // gone; the joined columns are then NULL. The text ends without a WHERE, which lets
    // resyncSelect append its own.
    return QStringLiteral(
        "SELECT PolozkaJidelnicku.Den, Osoba.Jmeno, Osoba.Prijmeni, Osoba.Titul, ZrusenyPuvodniOdber.*, "
        "PolozkaJidelnicku.KodTypuRozdeleni, PolozkaJidelnicku.Refekta, PolozkaJidelnicku.TypDennihoJidla, "
        "PolozkaJidelnicku.CisloNabidky, PolozkaJidelnicku.PopisNabidky, Zbozi.popis AS ZboziPopis\n"
        "FROM ((ZrusenyPuvodniOdber LEFT JOIN Osoba ON (Osoba.RC = ZrusenyPuvodniOdber.RC)) LEFT JOIN "
        "PolozkaJidelnicku ON (ZrusenyPuvodniOdber.IDPolozkyJidelnicku = PolozkaJidelnicku.ID)) LEFT JOIN Zbozi ON "
        "(Zbozi.kod = ZrusenyPuvodniOdber.kodZbozi)");
}

// The list's own select: the order's table has none of the menu item's
// columns a re-read would ask of it.
QString TCSB_ZrusenyPuvodniOdber::resyncSelect() const
{
    return listSelect() + QStringLiteral("\nWHERE (ZrusenyPuvodniOdber.ID = ?)");
}

// The query's columns under their own names.
void TCSB_ZrusenyPuvodniOdber::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
}

void TCSB_ZrusenyPuvodniOdber::createDBGridColumns()
{
    TAbstractClientServerBrowser::createDBGridColumns();
}

// Nothing is deleted here: the pick-up's own delete steps do not apply.
void TCSB_ZrusenyPuvodniOdber::beforeDeleteAction()
{
    TAbstractClientServerBrowser::beforeDeleteAction();
}

void TCSB_ZrusenyPuvodniOdber::afterDeleteAction()
{
    TAbstractClientServerBrowser::afterDeleteAction();
}

bool TCSB_ZrusenyPuvodniOdber::deleteRecord()
{
    // Refuses without touching the data set, so a call that does not come through the disabled
    // action deletes nothing either.
    return false;
}
