/*
 * Lets a case store a canteen code, open the browser on a day and read back the order ids from its
 * main data set. The code is kept under ZvolenaRefekta in ccf, the same container the browser is
 * created with, so a case that wants a certain canteen stores it before opening. Because one
 * database serves a whole program, clear() takes back the rows, restrictions and stored code a
 * case leaves behind.
 */
#pragma once

// The manual dispensing browser over the canteen fixture of the pick-up
// tests: the browser opened on a day, what it lists, and canteens of a test's
// own, gone again after each case.

#include "terminals/ui/tests/manual_pickups/PickupFixture.h"

#include "terminals/ui/B_VydejObjednavky.h"

#include <QImage>

namespace dispensingtest {

using namespace pickuptest;

const QString kGiven = QStringLiteral("Jídlo již bylo vydáno!");
const QString kNothing = QStringLiteral("Není vybrána žádná položka!");
const QString kSource = QStringLiteral("Manuální vložení odběru jídla");

const QStringList kPickUpColumns = QStringLiteral(
    "DatumCasOperace RC OsobniCislo DatumNastupu Terminal Karta VlozenoManualne Mnozstvi IDPolozkyJidelnicku "
    "JeDotovano Zpracovano OdberBezObjednavky DatumCasVlozeniZaznamu Popis Uzivatel")
                                       .split(QLatin1Char(' '));

struct Dispensing : Pickups {
    std::unique_ptr<TManualniVydejJidlaBrowser> browser(const QDate& day = QDate())
    {
        std::unique_ptr<TManualniVydejJidlaBrowser> b(
            TAbstractBrowser::Create<TManualniVydejJidlaBrowser>(nullptr, ccf.get(), QString()));
        b->show();
        QCoreApplication::sendPostedEvents();
        // An invalid day, the default, leaves the date the browser opened with;
        // canteenChoiceKept() needs that to see it start on today.
        if (day.isValid())
            b->DTP_Date->setDate(day);
        return b;
    }
    static QList<int> listed(TManualniVydejJidlaBrowser& b)
    {
        QList<int> ids;
        TCustomADODataSet* ds = b.mainDataSet();
        // The walk ends at Eof, so the bookmark returns the cursor to its row: dispensesOneOrder()
        // reads fields of the current row right after a listing. An empty set can give a null
        // bookmark, which is not followed.
        const TBookmark here = ds->GetBookmark();
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ds->FieldByName(QStringLiteral("ID")).AsInteger();
        if (!here.isNull())
            ds->GotoBookmark(here);
        return ids;
    }
    static QStringList canteens(TManualniVydejJidlaBrowser& b)
    {
        QStringList out;
        for (b.Q_Refekta->First(); !b.Q_Refekta->Eof(); b.Q_Refekta->Next())
            out << b.Q_Refekta->FieldByName(QStringLiteral("kod")).AsString();
        return out;
    }
    QString stored() const { return ccf->currentGetStringDefault(QStringLiteral("ZvolenaRefekta"), QString()); }
    void store(const QString& code) { ccf->currentSetString(QStringLiteral("ZvolenaRefekta"), code, true); }
    // A canteen of its own with a confirmed menu of the day and one offer.
    int canteenWithItem(const QString& code, const QString& name, const QDate& day = kDay)
    {
        // A second call with the same code must not insert the canteen row twice.
        if (count(QStringLiteral("select count(*) from Rozdeleni where KodTypuRozdeleni = 8 and Kod = ?"), { code }) == 0)
            canteen->insert(QStringLiteral("Rozdeleni"),
                { { "KodTypuRozdeleni", 8 }, { "Kod", code }, { "Popis", name }, { "DatumVytvoreni", QDate(2020, 1, 1) } });
        canteen->menu(code, day, true);
        return canteen->item(code, day, QStringLiteral("OB"), 1);
    }
    void clear()
    {
        // A case that fails early can leave this trigger behind, and it would refuse later updates
        // of ObjednaneJidlo.
        c().Execute(QStringLiteral("drop trigger if exists FailMark"));
        clearRows();
        c().Execute(QStringLiteral("delete from PrirazeniOsobDoPristSkup"));
        c().Execute(QStringLiteral("delete from PristupovaSkupinaOsob"));
        // Items go before their menus and menus before their canteens, so no row points at a
        // deleted one. J1 and J2 belong to the fixture and stay.
        for (const char* sql : { "delete from PolozkaJidelnicku where Refekta <> 'J1'",
                 "delete from Jidelnicek where Refekta <> 'J1'",
                 "delete from Rozdeleni where KodTypuRozdeleni = 8 and Kod not in ('J1', 'J2')" })
            c().Execute(QString::fromLatin1(sql));
        restrictedSecurity->restrictions.clear();
        store(QString());
    }
};

} // namespace dispensingtest
