/*
 * Checks the list of daily claims from the outside: its fast filters, the state it opens in,
 * deletion, the restriction to access groups and the way the main window opens it. Each test calls
 * start() for a new program, makes its list as a local variable and compares the rows shown or
 * stored. The local list is destroyed when the test returns, and only then does cleanup() take
 * down the program it used.
 */
#include "DailySubsidiesFixture.h"

#include "client/mainWin.h"

#include <QAction>

using namespace dailytest;

// QObject has to be the first base class for moc; the fixture's members are then at hand in each
// slot.
class TestDailySubsidies : public QObject, DailyFixture {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also after a skipped or failed one, so no
    // program or class registration reaches the next test.
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    // ---- the list

    void conditionsOnSQLite()
    {
        if (!start())
            QSKIP("no database");
        runConditions();
    }
    // click() sends the signals of a real click, which setChecked() would not, so the handlers
    // that untick the other box are part of the test. The 7 rows at the end are the March claims:
    // five of 101, one of 102 and one of 105.
    void todayAndThePeriodExcludeEachOther()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        QVERIFY(b->FiltrObdobi->CB_JenObdobi->isChecked());
        b->CB_AktualniDen->click();
        QVERIFY(b->CB_AktualniDen->isChecked());
        QVERIFY(!b->FiltrObdobi->CB_JenObdobi->isChecked());
        QCOMPARE(keys(*b), QStringList { "102/0320" });
        b->FiltrObdobi->CB_JenObdobi->click();
        QVERIFY(!b->CB_AktualniDen->isChecked());
        QCOMPARE(keys(*b).size(), 7);
    }

    void todayIgnoresThePeriodShown()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        // The period frame on February, still ticked: today's rows only.
        b->FiltrObdobi->DBLCB_Obdobi->setKeyValue(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        b->FiltrObdobi->CB_JenObdobi->setChecked(true);
        // setChecked() leaves the period box ticked. February and today together would match no
        // claim, so the row of 20 March shows that the period is left out.
        b->CB_AktualniDen->setChecked(true);
        QCOMPARE(keys(*b), QStringList { "102/0320" });
    }

    void theTodayBoxIsStoredWhenTheListCloses()
    {
        if (!start())
            QSKIP("no database");
        {
            auto b = make();
            QVERIFY(!b->CB_AktualniDen->isChecked());
            b->CB_AktualniDen->click();
            // The click alone has not reached the settings yet; the end of this block destroys the
            // list, and that stores the box.
            QVERIFY(!p->ccf->currentGetBooleanDefault(QStringLiteral("F_AktualniDen"), false));
        }
        QVERIFY(p->ccf->currentGetBooleanDefault(QStringLiteral("F_AktualniDen"), false));
        auto b = make();
        QVERIFY(b->CB_AktualniDen->isChecked());
        QCOMPARE(keys(*b), QStringList { "102/0320" });
    }

    void theListAtItsOpening()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        QCOMPARE(b->windowTitle(), QStringLiteral("Denní dotace"));
        QCOMPARE(b->HelpContext, 16800);
        QVERIFY(!b->A_NewRecord->isEnabled());
        QVERIFY(!b->A_NewRecordFromCopy->isEnabled());
        QCOMPARE(b->getBrowserFormClass().ClassName, QStringLiteral("TForm_DenniDotace"));
        // Persons with an employment in March; the ended one is not.
        QStringList persons;
        TADOQuery& list = *b->FiltrOsoba->QL_F_Osoba;
        for (list.First(); !list.Eof(); list.Next())
            persons << list.FieldByName(QStringLiteral("RC")).AsString();
        persons.sort();
        // The second person has two employments but is listed once. The expected values must stand
        // in ascending order, as persons has been sorted.
        QCOMPARE(persons, (QStringList { kPrepaid.RC, kBilled.RC, kSecondOld.RC }));
    }

    // ---- deleting

    void deleting_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("kept");
        // "?" stands for one confirmation whose text is not compared. January is closed, so the
        // claim is refused with a message; without the right nothing is said and the row stays.
        QTest::newRow("January") << QDate(2024, 1, 15) << true << QStringList { kClosedText } << true;
        QTest::newRow("March") << QDate(2024, 3, 4) << true << QStringList { "?" } << false;
        QTest::newRow("March without the right") << QDate(2024, 3, 4) << false << QStringList {} << true;
    }
    void deleting()
    {
        QFETCH(QDate, day);
        QFETCH(bool, right);
        QFETCH(QStringList, messages);
        QFETCH(bool, kept);
        if (!start())
            QSKIP("no database");
        if (!right)
            p->security->noDelete << QStringLiteral("DenniDotace");
        auto b = make();
        setPeriod(*b->FiltrObdobi, false);
        b->activateCurrentFilter();
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, day));
        QList<TMsgDlgType> kinds;
        // Each message is answered with Yes, so a row that survives was not saved by a refusal in
        // the dialog.
        p->dialogs->answerMessage([&](const TMessageRequest& m) {
            kinds << m.type;
            return TModalResult(mrYes);
        });
        b->A_DeleteRecord->trigger();
        QStringList texts = p->messageTexts();
        // The frame's question, whatever its words.
        if (messages == QStringList { "?" }) {
            QCOMPARE(kinds, QList<TMsgDlgType> { TMsgDlgType::mtConfirmation });
        } else {
            QCOMPARE(texts, messages);
        }
        QCOMPARE(claimRow(kPrepaid, day).size(), kept ? 1 : 0);
    }

    // ---- the safe form

    void aRestrictedUserSeesOnlyTheGroup()
    {
        if (!start())
            QSKIP("no database");
        p->security->accessGroups = QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'");
        auto b = make();
        setPeriod(*b->FiltrObdobi, false);
        QCOMPARE(keys(*b), (QStringList { "101/0115", "101/0304", "101/0305", "101/0306", "101/0307", "101/0308" }));
        // The same list shows all 10 claims after this, so the restriction is applied anew at each
        // activation of the filter and not fixed when the list is made.
        p->security->accessGroups.clear();
        QCOMPARE(keys(*b).size(), 10);
    }

    // ---- the main window

    void theMainWindowOpensTheList()
    {
        if (!start())
            QSKIP("no database");
        TMainWindow w;
        QCOMPARE(w.registeredNameOf(w.A_DenniDotace), QStringLiteral("TCSB_DenniDotace"));
        w.A_DenniDotace->trigger();
        QVERIFY(qobject_cast<TCSB_DenniDotace*>(w.findNonModalForm(QStringLiteral("TCSB_DenniDotace"), QString())));
    }

};

// The test class is declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestDailySubsidies)
#include "tst_daily_subsidies.moc"
