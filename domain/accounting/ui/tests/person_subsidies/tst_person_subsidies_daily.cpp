/*
 * Covers what the daily panel displays: the rows of the period, their total, the imported claim,
 * weekend colours, the number of visible rows and the arrow keys. Each case changes the seeded
 * claims where needed before the load that has to show them, then chooses an employment and
 * inspects the widgets. Layout and painting are forced by hand, because no event loop runs between
 * the steps.
 */
#include "PersonSubsidiesFixture.h"

using namespace persontest;

class TestPersonSubsidiesDaily : public QObject, PersonFixture {
    Q_OBJECT

    // The room of the panel grid is given its height by the layout.
    static void roomOf(TCSB_Dotace_PodleOsob& b, int height)
    {
        // A new fixed height takes effect only with the next layout pass. Activating the layout
        // and delivering the posted events makes the resize reach the grid before the caller reads
        // it.
        b.PanelDenniMrizka->setFixedHeight(height);
        b.PanelDenni->layout()->activate();
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    void theDailyPanelListsThePeriodsRows()
    {
        if (!start())
            QSKIP("no database");
        // One claim on each side of March: neither may appear in the March list, and the February
        // one must be the only row once that period is chosen.
        claim(kPrepaid, QDate(2024, 2, 28), 1);
        claim(kPrepaid, QDate(2024, 4, 1), 1);
        auto b = make();
        choose(*b, kPrepaid);
        QCOMPARE(days(*b), (QStringList { "4.3.", "5.3.", "6.3.", "7.3.", "8.3." }));
        QCOMPARE(b->L_PocetCelkem->text(), QStringLiteral("5"));
        choosePeriod(*b, QDate(2024, 2, 1));
        QCOMPARE(days(*b), QStringList { "28.2." });
    }

    void visibleRows()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->show();
        choose(*b, kMonthOfClaims);
        // Rows are 16 pixels high, so 160 pixels hold 10 and 320 hold 20. The 31 claims of this
        // employment are more than either, so the height alone decides.
        roomOf(*b, 160);
        QCOMPARE(b->PanelDenniMrizka->height(), 160);
        QCOMPARE(b->DBCG_DenniDotace->RowCount(), 10);
        // Again on a resize.
        roomOf(*b, 320);
        QCOMPARE(b->DBCG_DenniDotace->RowCount(), 20);
        // Leaves four claims in March. With room for 10 rows the grid must show 4, so the row
        // count is the smaller of room and records.
        p->c().Execute(QStringLiteral("DELETE FROM DenniDotace WHERE RC = ? AND Den = ?"),
            { kPrepaid.RC, QDateTime(QDate(2024, 3, 8), QTime(0, 0)) });
        roomOf(*b, 160);
        choose(*b, kPrepaid);
        QCOMPARE(b->DBCG_DenniDotace->RowCount(), 4);
    }

    void theTotal()
    {
        if (!start())
            QSKIP("no database");
        // Four days with a claim of 1 and one raised to 3 add up to 7, so the label sums the
        // adjusted counts and does not count rows.
        p->c().Execute(QStringLiteral("UPDATE DenniDotace SET narok_PocetDotaciUpraveny = 3 WHERE RC = ? AND Den = ?"),
            { kPrepaid.RC, QDateTime(QDate(2024, 3, 6), QTime(0, 0)) });
        auto b = make();
        choose(*b, kPrepaid);
        QCOMPARE(b->L_PocetCelkem->text(), QStringLiteral("7"));
        // Rule 2 from the 20th, no claims.
        choose(*b, kFrom20th);
        QCOMPARE(b->panelKind, TCSB_Dotace_PodleOsob::pkDaily);
        // An empty day list must give a written 0, not a blank label.
        QCOMPARE(b->L_PocetCelkem->text(), QStringLiteral("0"));
        QVERIFY(b->Q_DenniDotace->IsEmpty());
    }

    void theImportedClaimShowsOnlyWhenKept()
    {
        if (!start())
            QSKIP("no database");
        // Only 5 March gets the flag, along with an imported count of 2 that differs from its
        // adjusted one, so the two cannot be mistaken for each other.
        p->c().Execute(QStringLiteral("UPDATE DenniDotace SET pouzitUpravenyNarok = 1, narok_PocetDotaci = 2 WHERE RC = "
                                      "? AND Den = ?"),
            { kPrepaid.RC, QDateTime(QDate(2024, 3, 5), QTime(0, 0)) });
        auto b = make();
        choose(*b, kPrepaid);
        QStringList shown;
        TADOQuery& q = *b->Q_DenniDotace;
        // The labels follow the current record, so stepping the query is enough to read them day
        // by day. An entry such as "5.út=2" is day, weekday and imported claim; nothing after the
        // equals sign means the claim is not shown.
        for (q.First(); !q.Eof(); q.Next())
            shown << b->L_Den->text() + b->L_DenVTydnu->text() + QLatin1Char('=') + b->L_Puvodni->text();
        QCOMPARE(shown, (QStringList { "4.po=", "5.út=2", "6.st=", "7.čt=", "8.pá=" }));
    }

    void weekendsAreSilver()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->show();
        choose(*b, kMonthOfClaims);
        // Makes room for 20 rows, so row 8, sampled below, is on screen.
        roomOf(*b, 320);
        b->DBCG_DenniDotace->Refresh();
        const QImage image = b->DBCG_DenniDotace->grab().toImage();
        const QColor silver(192, 192, 192);
        // Row 0 is the current 1 March; 2 and 3 March are Saturday and Sunday.
        QCOMPARE(image.pixelColor(1, 1 * 16 + 8), silver);
        QCOMPARE(image.pixelColor(1, 2 * 16 + 8), silver);
        QVERIFY(image.pixelColor(1, 3 * 16 + 8) != silver);
        QVERIFY(image.pixelColor(1, 0 * 16 + 8) != silver);
        QCOMPARE(image.pixelColor(1, 8 * 16 + 8), silver);
    }

    void upMovesToThePreviousDay()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->show();
        // Without an active window no widget reports focus, and the hasFocus check below would
        // fail.
        QApplication::setActiveWindow(b.get());
        choose(*b, kPrepaid);
        // Starts from the second record, because Up on the first would have nowhere to go.
        b->Q_DenniDotace->Next();
        QCOMPARE(b->Q_DenniDotace->RecNo(), 2);
        b->DBE_Narok->setFocus();
        QTest::keyClick(b->DBE_Narok, Qt::Key_Up);
        QCOMPARE(b->Q_DenniDotace->RecNo(), 1);
        QVERIFY(b->DBE_Narok->hasFocus());
        // The key is sent to the other control this time, so both of them must pass the arrows on
        // to the day list.
        QTest::keyClick(b->DBCB_Nemenit, Qt::Key_Down);
        QCOMPARE(b->Q_DenniDotace->RecNo(), 2);
    }

    void screenshotOfTheDailyPanel()
    {
        if (!start())
            QSKIP("no database");
        // Produces a picture for people to look at and is skipped unless the variable names a
        // directory. That directory must already exist, since saving does not create it.
        const QString target = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (target.isEmpty())
            QSKIP("REFEKTA_SCREENSHOT_DIR is not set");
        auto b = make();
        b->resize(1300, 640);
        b->show();
        choose(*b, kMonthOfClaims);
        b->Q_DenniDotace->Next();
        QCoreApplication::processEvents();
        // Comes after the events are processed, when the panel has its final height; the row count
        // is worked out from that height.
        b->adjustVisibleRows();
        b->DBCG_DenniDotace->Refresh();
        QCoreApplication::processEvents();
        QVERIFY(b->grab().save(target + QStringLiteral("/person_subsidies_daily.png")));
    }
};

QTEST_MAIN(TestPersonSubsidiesDaily)
#include "tst_person_subsidies_daily.moc"
