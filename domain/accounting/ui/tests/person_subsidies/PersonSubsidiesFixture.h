/*
 * Opens a seeded canteen program and puts a subsidy browser on top of it, so that a test can act
 * as a user would and then read back what was stored. A test calls start first, since seed and
 * make need the open program, and then steers the browser with choose, locate and choosePeriod.
 * Results come from two places: days reads the browser's own query, while dailyClaim asks the
 * database and so shows only posted values.
 */
#pragma once

// The employments, categories and claims the subsidy-by-person cases share,
// and helpers that drive the browser.

#include "../AccountingUiFixture.h"

#include "client/mainWin.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/B_Dotace_PodleOsob.h"
#include "platform/ui/DBCGrids.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace persontest {

using namespace accuitest;

inline const QString kClosedText = QStringLiteral("Nelze provádět změny. Období je již uzavřeno!");
// Employments of a category whose rule is 1 until 19 March and 2 from the 20th.
inline const TEmployment kFrom20th { QStringLiteral("9003200001"), QStringLiteral("201"), QDate(2024, 3, 20) };
// Gets a person and an employment in seed but no category membership, so no rule applies and
// neither panel is expected.
inline const TEmployment kNoCategory { QStringLiteral("9001010002"), QStringLiteral("202"), QDate(2020, 1, 1) };
// Belongs to category ZAL from its entry date and has one claim row for each day of March 2024,
// which is enough rows to overfill the daily grid.
inline const TEmployment kMonthOfClaims { QStringLiteral("9001010003"), QStringLiteral("203"), QDate(2020, 1, 1) };


// Meant as a second base of a test class, so its helpers can be called unqualified inside the test
// slots.
struct PersonFixture {
    // Created by start and released in the test's cleanup. Browsers are locals of a test function,
    // so they are gone before the program they borrow from.
    std::unique_ptr<Program> p;

    // Needs an open program, because it writes straight to the tables. The rows must be in place
    // before make, as the browser picks its period while it is being created.
    void seed()
    {
        TCanteenFixture& f = *p->canteen;
        f.insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("TST") },
                                                  { "Popis", QStringLiteral("Zkušební") },
                                                  { "DatumVytvoreni", QDate(2020, 1, 1) } });
        // The end date is a QVariant so that a null one can stand for a rule with no end.
        auto property = [&](const QDate& from, const QVariant& to, int rule) {
            f.insert(QStringLiteral("VlastnostCenoveKategorie"),
                { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("TST") }, { "PlatnostOd", from },
                    { "PlatnostDo", to }, { "ZpusobUctovani", 1 }, { "ZaokrouhleniVyuctovani", 0 },
                    { "CastkaZaokrouhleni", 1.0 }, { "UctovatJenOdebrane", 0 }, { "MinimalniZustatek", 0.0 },
                    { "PravidloDotace", rule }, { "Omezit_PocetObjDenCelkem", 0 }, { "MaxPocetObjNaDenCelkem", 3 },
                    { "normaJidla", QStringLiteral("N1") } });
        };
        // The two validity ranges meet without gap or overlap: 19 March still has rule 1 and 20
        // March already has rule 2.
        property(QDate(2024, 1, 1), QDate(2024, 3, 19), 1);
        property(QDate(2024, 3, 20), QVariant(), 2);
        f.person(kFrom20th.RC, QStringLiteral("Eliášová"), QStringLiteral("Eva"));
        f.employment(kFrom20th);
        // Membership starts on 1 January, before the entry date of 20 March, so a query for 1
        // March finds rule 1 rather than no category at all.
        f.membership(kFrom20th, 10, QStringLiteral("TST"), QDate(2024, 1, 1));
        f.person(kNoCategory.RC, QStringLiteral("Fiala"), QStringLiteral("Filip"));
        f.employment(kNoCategory);
        f.person(kMonthOfClaims.RC, QStringLiteral("Gregor"), QStringLiteral("Gustav"));
        f.employment(kMonthOfClaims);
        f.membership(kMonthOfClaims, 10, QStringLiteral("ZAL"), kMonthOfClaims.DatumNastupu);
        // Saturday (6) and Sunday (7) get 0 and the other days 1. March 2024 begins on a Friday,
        // which makes 31 rows, 10 of them with a zero claim.
        for (QDate day(2024, 3, 1); day <= QDate(2024, 3, 31); day = day.addDays(1))
            claim(kMonthOfClaims, day, day.dayOfWeek() >= 6 ? 0 : 1);
    }
    // A negative imported count means "same as count". With count 0, flag 1 and imported 2 the row
    // holds an original claim of 2 and an adjusted one of 0; an imported 0 is kept as 0. It
    // inserts only, so changing a seeded day takes an UPDATE.
    void claim(const TEmployment& e, const QDate& day, int count, int flag = 0, int imported = -1)
    {
        p->canteen->insert(QStringLiteral("DenniDotace"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu }, { "Den", day },
                { "narok_PocetDotaci", imported < 0 ? count : imported }, { "narok_PocetDotaciUpraveny", count },
                { "pouzitUpravenyNarok", flag } });
    }
    // The caller owns the browser. It is sized but not shown, so tests that check visibility must
    // call show themselves.
    std::unique_ptr<TCSB_Dotace_PodleOsob> make()
    {
        std::unique_ptr<TCSB_Dotace_PodleOsob> b(
            TAbstractBrowser::Create<TCSB_Dotace_PodleOsob>(nullptr, p->ccf.get(), QString(), nullptr));
        b->resize(1100, 600);
        return b;
    }
    // Makes the employment current and lets the timer fire.
    void choose(TCSB_Dotace_PodleOsob& b, const TEmployment& e)
    {
        // A failed check here ends only this helper and marks the test as failed; the calling test
        // function carries on.
        QVERIFY2(locate(b, e), qPrintable(e.OsobniCislo));
        b.RefreshTimerTimer();
    }
    // Leaves the main dataset on the matching row, or at its end when nothing matches. It does not
    // call the timer handler, so a test can change the employment while an edit is still pending.
    bool locate(TCSB_Dotace_PodleOsob& b, const TEmployment& e)
    {
        TCustomADODataSet* ds = b.mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() == e.OsobniCislo)
                return true;
        return false;
    }
    // Setting the key from code is followed by a direct call of the click handler, which reloads
    // without waiting for the timer.
    void choosePeriod(TCSB_Dotace_PodleOsob& b, const QDate& first)
    {
        b.DBLCB_Obdobi->setKeyValue(QDateTime(first, QTime(0, 0)));
        b.DBLCB_ObdobiClick();
    }
    // Walks the daily query and then returns it to the first row, so text typed afterwards goes to
    // the first listed day.
    QStringList days(TCSB_Dotace_PodleOsob& b)
    {
        QStringList out;
        TADOQuery& q = *b.Q_DenniDotace;
        for (q.First(); !q.Eof(); q.Next())
            out << DateOf(q.FieldByName(QStringLiteral("Den")).AsDateTime()).toString(QStringLiteral("d.M."));
        q.First();
        return out;
    }
    // Gives the adjusted count and the flag as "3|0". No matching row gives an empty string, and
    // several rows would be joined by semicolons.
    QString dailyClaim(const TEmployment& e, const QDate& day)
    {
        return p->rows(QStringLiteral("SELECT narok_PocetDotaciUpraveny, pouzitUpravenyNarok FROM DenniDotace WHERE "
                                      "OsobniCislo = :p0 AND Den = :p1"),
                    { e.OsobniCislo, QDateTime(day, QTime(0, 0)) })
            .join(QLatin1Char(';'));
    }
    QString monthly(const TEmployment& e)
    {
        return p->rows(QStringLiteral("SELECT Pocet, Pocet_Puvodni, PouzitUpravenyNarok, KdoUpravil, datumCasUpravy, "
                                      "Poznamka FROM MesicniDotace WHERE OsobniCislo = :p0"),
                    { e.OsobniCislo })
            .join(QLatin1Char(';'));
    }
    // Selecting everything first makes the typed text replace the old value. The edit is left
    // unposted, which the tests for pending changes rely on.
    static void type(TDBEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // False means the database could not be opened; tests answer that with a skip, not a failure.
    bool start()
    {
        p = std::make_unique<Program>();
        // The registry outlives a single program, so it is emptied before the accounting classes
        // are registered again.
        FrameClassRegistry().clear();
        registerAccountingClasses(FrameClassRegistry());
        if (!p->open())
            return false;
        seed();
        return true;
    }

};

} // namespace persontest
