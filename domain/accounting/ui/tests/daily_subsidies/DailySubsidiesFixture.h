/*
 * Sets up a program with a database of claims and drives the list of daily claims for the tests.
 * start() must succeed before make(), claim() or claimRow() can use p. A list from make() is given
 * a raw pointer to the program's settings and writes to them when it closes, so it has to be gone
 * before p or p->ccf is replaced. The filter helpers set a frame's controls and run its handlers;
 * keys() then activates the filter and returns the rows as short strings. claimRow() goes past the
 * list to the table, which shows what was really stored.
 */
#pragma once

// The daily claims over the canteen fixture: the claims the cases share,
// and helpers that drive the list and read what it shows.

#include "../AccountingUiFixture.h"

#include "client/FM_FiltrObdobi.h"
#include "client/FM_FiltrOsoba.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/B_DenniDotace.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QtTest>

#include <memory>

namespace dailytest {

using namespace accuitest;

// Compared word for word by the delete and edit tests, so a changed wording fails them.
inline const QString kClosedText = QStringLiteral("Nelze provádět změny! Období je již uzavřené!");

// Which fast filters a case turns on.
struct TConditionCase {
    const char* name;
    // Several words are separated by blanks and narrow the list together; an empty string leaves
    // these filters off.
    const char* on; // "person" (the second person), "prepaid", "division", "today", "period"
    const char* expected; // "OsobniCislo/MMDD" rows, sorted, blank-separated
};

// Claims: the prepaid diner's 4 to 8 March (seeded) and 15 January, the
// billed diner's today (20 March), the ended employment's 10 February, the
// second person's old employment 15 December 2023 (no member of J1) and its
// new one 12 March.
inline const TConditionCase kConditions[] = {
    { "none", "", "101/0115 101/0304 101/0305 101/0306 101/0307 101/0308 102/0320 103/0210 104/1215 105/0312" },
    { "person", "person", "104/1215 105/0312" },
    { "division", "division", "101/0115 101/0304 101/0305 101/0306 101/0307 101/0308 102/0320 103/0210 105/0312" },
    { "today", "today", "102/0320" },
    { "period", "period", "101/0304 101/0305 101/0306 101/0307 101/0308 102/0320 105/0312" },
    { "person and division", "person division", "105/0312" },
    { "person and today", "person today", "" },
    { "division and today", "division today", "102/0320" },
    { "division and period", "division period", "101/0304 101/0305 101/0306 101/0307 101/0308 102/0320 105/0312" },
    { "prepaid, division and period", "prepaid division period", "101/0304 101/0305 101/0306 101/0307 101/0308" },
    { "person, division and period", "person division period", "105/0312" },
};

struct DailyFixture {
    std::unique_ptr<Program> p;

    // False means that the database could not be opened; the tests then skip instead of failing.
    bool start(Engine engine = Engine::SQLite)
    {
        p = std::make_unique<Program>();
        // The registry outlives p, so it is emptied before the classes are registered again.
        FrameClassRegistry().clear();
        registerAccountingClasses(FrameClassRegistry());
        if (!p->open(engine))
            return false;
        TCanteenFixture& f = *p->canteen;
        claim(kPrepaid, QDate(2024, 1, 15), 1);
        claim(kBilled, kToday, 2);
        claim(kEnded, QDate(2024, 2, 10), 1);
        claim(kSecondOld, QDate(2023, 12, 15), 1);
        claim(kSecondNew, QDate(2024, 3, 12), 1);
        // Group A holds only the prepaid diner, from 1 January 2024, early enough for the first
        // claim on 15 January.
        f.insert(QStringLiteral("PristupovaSkupinaOsob"), { { "Kod", QStringLiteral("A") }, { "Popis", QStringLiteral("A") } });
        f.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
            { { "Kod", QStringLiteral("A") }, { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
                { "DatumNastupu", kPrepaid.DatumNastupu }, { "PlatnostOd", QDate(2024, 1, 1) } });
        return true;
    }
    // The count goes into both the imported and the adjusted number and the flag stays 0, so a
    // claim of 1 reads back as "1|1|0|".
    void claim(const TEmployment& e, const QDate& day, int count)
    {
        p->canteen->insert(QStringLiteral("DenniDotace"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu }, { "Den", day },
                { "narok_PocetDotaci", count }, { "narok_PocetDotaciUpraveny", count }, { "pouzitUpravenyNarok", 0 } });
    }
    // The list has no owner widget, so the returned pointer alone decides when it closes.
    std::unique_ptr<TCSB_DenniDotace> make()
    {
        return std::unique_ptr<TCSB_DenniDotace>(
            TAbstractBrowser::Create<TCSB_DenniDotace>(nullptr, p->ccf.get(), QString(), nullptr));
    }
    // 15 December 2023 of employment 104 gives "104/1215"; the year is left out.
    static QString keyOf(TCustomADODataSet& ds)
    {
        return ds.FieldByName(QStringLiteral("OsobniCislo")).AsString() + QLatin1Char('/')
            + DateOf(ds.FieldByName(QStringLiteral("Den")).AsDateTime()).toString(QStringLiteral("MMdd"));
    }
    // Leaves the cursor past the last row, so a test that goes on to edit must call locate()
    // first. Sorting keeps the list's own order out of the comparison.
    QStringList keys(TCSB_DenniDotace& b)
    {
        b.activateCurrentFilter();
        QStringList out;
        TCustomADODataSet* ds = b.mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << keyOf(*ds);
        out.sort();
        return out;
    }
    // setChecked() emits no clicked signal, so the handler is called by hand.
    void setPeriod(TFiltrObdobi_Frame& frame, bool on)
    {
        frame.CB_JenObdobi->setChecked(on);
        frame.CB_JenObdobiClick();
    }
    void choosePerson(TFiltrOsoba_Frame& frame, const QString& rc)
    {
        frame.CB_JenOsoba->setChecked(true);
        frame.CB_JenOsobaClick();
        frame.DBLCB_Osoba->setKeyValue(rc);
        frame.DBLCB_OsobaClick();
    }
    void chooseJ1(TFiltrRozdeleni_Frame& frame)
    {
        frame.CB_QF_JenRozdeleni->setChecked(true);
        frame.CB_QF_JenRozdeleniClick();
        frame.DBLCB_TypRozdeleni->setKeyValue(8);
        frame.DBLCB_TypRozdeleniClick();
        frame.DBLCB_skupina->setKeyValue(QStringLiteral("J1"));
        frame.DBLCB_skupinaClick();
    }
    // On success the cursor stays on the claim, the row that editing and deleting then act on. The
    // active filter must let the row through: a January claim needs the period box off.
    bool locate(TCustomADODataSet& ds, const TEmployment& e, const QDate& day)
    {
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(QStringLiteral("OsobniCislo")).AsString() == e.OsobniCislo
                && DateOf(ds.FieldByName(QStringLiteral("Den")).AsDateTime()) == day)
                return true;
        return false;
    }
    // Gives one string with the columns joined by bars, or an empty list once the claim is
    // deleted. OsobniCislo suffices as the key because the fixture's employments have different
    // numbers.
    QStringList claimRow(const TEmployment& e, const QDate& day)
    {
        return p->rows(QStringLiteral("SELECT narok_PocetDotaci, narok_PocetDotaciUpraveny, pouzitUpravenyNarok, "
                                      "Poznamka FROM DenniDotace WHERE OsobniCislo = :p0 AND Den = :p1"),
            { e.OsobniCislo, QDateTime(day, QTime(0, 0)) });
    }
    static void type(TDBEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // QVERIFY2 returns from this method at the first wrong case, so later cases do not run; the
    // message names the case.
    void runConditions()
    {
        for (const TConditionCase& c : kConditions) {
            // The frames keep their choices in the list's settings.
            p->ccf = TGConfigurationContainer::Create();
            auto b = make();
            // A new list opens with the period box ticked, which would hide the claims outside
            // March.
            setPeriod(*b->FiltrObdobi, false);
            const QStringList on = QString::fromLatin1(c.on).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (on.contains(QLatin1String("person")))
                choosePerson(*b->FiltrOsoba, kSecondOld.RC);
            if (on.contains(QLatin1String("prepaid")))
                choosePerson(*b->FiltrOsoba, kPrepaid.RC);
            if (on.contains(QLatin1String("division")))
                chooseJ1(*b->FiltrRozdeleni);
            if (on.contains(QLatin1String("today")))
                b->CB_AktualniDen->setChecked(true);
            if (on.contains(QLatin1String("period")))
                setPeriod(*b->FiltrObdobi, true);
            // SkipEmptyParts turns the empty expectation of "person and today" into an empty list
            // instead of a list with one empty string.
            QStringList expected = QString::fromLatin1(c.expected).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QStringList got = keys(*b);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), got.join(' '))));
        }
    }

};

} // namespace dailytest
