// The payroll import's validity-dated assignments (division memberships,
// calendars, media) and person-group memberships, as tables of cases.

#include "PayrollWritersFixture.h"

// Each case seeds ranges, calls one assign method for 1 March 2024 and compares the complete
// resulting history, so extra, missing and wrongly dated rows all show up.
class TestPayrollAssignments : public TPayrollWritersTest {
    Q_OBJECT

private Q_SLOTS:
    // One database for every case: each starts without the rows the cases
    // make, and with a manager of its own.
    void initTestCase() { setUp(); }
    void cleanupTestCase() { tearDown(); }
    // QtTest calls this before every data row too, not just once per test function.
    void init()
    {
        // Assignments are deleted before the cards whose codes they carry. In RozdeleniOsob just
        // types 7 and 21, which the cases write, are cleared; the fixture's other memberships stay
        // and serve as a check that writers leave them alone.
        for (const char* sql : { "DELETE FROM PrirazeniKarty", "DELETE FROM Karta", "DELETE FROM PrirazeniKalendare",
                 "DELETE FROM RozdeleniOsob WHERE KodTypuRozdeleni IN (7, 21)" })
            c->Execute(QString::fromLatin1(sql));
        m_m = std::make_unique<TManagerImportuZMezd>(c, QStringLiteral("REFEKTA"), QStringLiteral("import"), m_q.get());
    }

    // The eleven cases run for each of the three kinds, 33 rows in all, because divisions,
    // calendars and cards must follow the same dating rules. The assigned value is "A" throughout,
    // with the start s.
    void assignments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<TRanges>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<TRanges>("after");
        const QDate s(2024, 3, 1);
        const struct {
            const char* name;
            TRanges before;
            TRanges after;
        } cases[] = {
            { "no earlier row", {}, { { "A", s, {} } } },
            { "no earlier row, a later one", { { "B", { 2024, 5, 1 }, {} } },
                { { "A", s, { 2024, 4, 30 } }, { "B", { 2024, 5, 1 }, {} } } },
            { "same value ended, next row", { { "A", { 2024, 1, 1 }, { 2024, 2, 15 } }, { "B", { 2024, 5, 1 }, {} } },
                { { "A", { 2024, 1, 1 }, { 2024, 4, 30 } }, { "B", { 2024, 5, 1 }, {} } } },
            { "same value ended by hand reopens", { { "A", { 2024, 1, 1 }, { 2024, 2, 15 } } },
                { { "A", { 2024, 1, 1 }, {} } } },
            { "same value open unchanged", { { "A", { 2024, 1, 1 }, {} } }, { { "A", { 2024, 1, 1 }, {} } } },
            { "unchanged re-import", { { "A", s, {} } }, { { "A", s, {} } } },
            { "other value on the day", { { "B", s, {} } }, { { "A", s, {} } } },
            { "other value on the day, next row", { { "B", s, { 2024, 3, 31 } }, { "C", { 2024, 5, 1 }, {} } },
                { { "A", s, { 2024, 4, 30 } }, { "C", { 2024, 5, 1 }, {} } } },
            { "other value earlier, open", { { "B", { 2024, 1, 1 }, {} } },
                { { "B", { 2024, 1, 1 }, { 2024, 2, 29 } }, { "A", s, {} } } },
            { "other value earlier, ended before", { { "B", { 2024, 1, 1 }, { 2024, 1, 31 } } },
                { { "B", { 2024, 1, 1 }, { 2024, 1, 31 } }, { "A", s, {} } } },
            { "other value earlier, next row", { { "B", { 2024, 1, 1 }, {} }, { "C", { 2024, 6, 1 }, {} } },
                { { "B", { 2024, 1, 1 }, { 2024, 2, 29 } }, { "A", s, { 2024, 5, 31 } }, { "C", { 2024, 6, 1 }, {} } } },
        };
        for (const char* kind : { "division", "calendar", "card" })
            for (const auto& k : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kind), QLatin1String(k.name))))
                    << QString::fromLatin1(kind) << k.before << QStringLiteral("A") << k.after;
    }
    // Seeds the kind's own table, calls the matching writer and reads the same table back in start
    // order. The `sql` chosen in the branch selects value, start and end in the order text()
    // prints them.
    void assignments()
    {
        QFETCH(QString, kind);
        QFETCH(TRanges, before);
        QFETCH(QString, value);
        QFETCH(TRanges, after);
        const TEmployment e = kPrepaid;
        QString sql;
        // The cards are created for every kind, though just the card cases refer to them.
        for (const char* code : { "A", "B", "C" })
            card(QString::fromLatin1(code));
        for (const TRange& r : before) {
            // An invalid end has to become a null variant, so that the column holds NULL and the
            // row counts as open.
            const QVariant to = r.to.isValid() ? QVariant(r.to) : QVariant();
            if (kind == QLatin1String("division")) {
                m_f->membership(e, 21, r.value, r.from, to);
            } else if (kind == QLatin1String("calendar")) {
                m_f->insert(QStringLiteral("PrirazeniKalendare"),
                    { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                        { "PlatnostOd", r.from }, { "PlatnostDo", to }, { "Kalendar", r.value } });
            } else {
                cardAssignment(e, r.value, r.from, to);
            }
        }
        // Snapshot of the memberships of every other type, for all persons, to compare after the
        // call. RC closes the sort so that equal rows of different persons keep a stable order.
        const QStringList otherTypes
            = rows(QStringLiteral("SELECT KodTypuRozdeleni, Rozdeleni, PlatnostOd, PlatnostDo FROM RozdeleniOsob "
                                  "WHERE KodTypuRozdeleni <> 21 ORDER BY 1, 2, 3, RC"));
        const TDateTime s = day(2024, 3, 1);
        if (kind == QLatin1String("division")) {
            m_m->assignDivision(keyOf(e), 21, value, s);
            sql = QStringLiteral("SELECT Rozdeleni, PlatnostOd, PlatnostDo FROM RozdeleniOsob WHERE KodTypuRozdeleni "
                                 "= 21 AND RC = ? ORDER BY PlatnostOd");
        } else if (kind == QLatin1String("calendar")) {
            m_m->assignCalendar(keyOf(e), value, s);
            sql = QStringLiteral("SELECT Kalendar, PlatnostOd, PlatnostDo FROM PrirazeniKalendare WHERE rc = ? "
                                 "ORDER BY PlatnostOd");
        } else {
            m_m->assignCard(keyOf(e), value, s);
            sql = QStringLiteral("SELECT KodKarty, DatumPrideleni, DatumVraceni FROM PrirazeniKarty WHERE RC = ? "
                                 "ORDER BY DatumPrideleni");
        }
        QCOMPARE(rows(sql, { e.RC }), text(after));
        QCOMPARE(rows(QStringLiteral("SELECT KodTypuRozdeleni, Rozdeleni, PlatnostOd, PlatnostDo FROM RozdeleniOsob "
                                     "WHERE KodTypuRozdeleni <> 21 ORDER BY 1, 2, 3, RC")),
            otherTypes);
        // Writers share this query, so each must leave it closed for the next one.
        QVERIFY(!m_q->Active());
    }

    // A medium moved to another employment: the old open assignment ends
    // the day before the new start; one already ended keeps its end.
    void mediumMoved()
    {
        // M0 is an earlier, finished card of the receiving employment, and M1 has one open and one
        // ended holder, so the call meets each situation at once.
        card(QStringLiteral("M0"));
        card(QStringLiteral("M1"));
        cardAssignment(kBilled, QStringLiteral("M1"), QDate(2024, 1, 1));
        cardAssignment(kEnded, QStringLiteral("M1"), QDate(2023, 1, 1), QDate(2023, 6, 30));
        cardAssignment(kPrepaid, QStringLiteral("M0"), QDate(2022, 1, 1), QDate(2022, 12, 31));
        m_m->assignCard(keyOf(kPrepaid), QStringLiteral("M1"), day(2024, 3, 10));
        // Selects every holder of M1 plus all cards of the receiver. With the move on 10 March the
        // open holder ends on 9 March, and the ends in 2022 and 2023 stay. Primarni is 0 on the
        // row the writer inserted and NULL on the seeded ones, which never set it.
        QCOMPARE(rows(QStringLiteral("SELECT RC, DatumPrideleni, DatumVraceni, Primarni FROM PrirazeniKarty WHERE "
                                     "KodKarty = 'M1' OR RC = ? ORDER BY DatumPrideleni"),
                     { kPrepaid.RC }),
            (QStringList { kPrepaid.RC + "|2022-01-01|2022-12-31|-", kEnded.RC + "|2023-01-01|2023-06-30|-",
                kBilled.RC + "|2024-01-01|2024-03-09|-", kPrepaid.RC + "|2024-03-10|-|0" }));
    }

    // Unlike the assignments above, the end of a group membership comes from the caller and not
    // from the following row.
    void personGroups_data()
    {
        QTest::addColumn<TRanges>("before");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<TRanges>("after");
        const QDate s(2024, 3, 1);
        // The G row that began on 1 January is extended over the gap after 1 February instead of a
        // second row being added; with no end given, the next case opens it.
        QTest::newRow("row starting on L takes the new end")
            << TRanges { { "G", { 2024, 1, 1 }, { 2024, 2, 1 } } } << QDate(2024, 12, 31)
            << TRanges { { "G", { 2024, 1, 1 }, { 2024, 12, 31 } } };
        QTest::newRow("row starting on L loses its end")
            << TRanges { { "G", { 2024, 1, 1 }, { 2024, 2, 1 } } } << QDate()
            << TRanges { { "G", { 2024, 1, 1 }, {} } };
        // A row that is already open is not shortened to the given 31 December.
        QTest::newRow("open row stays") << TRanges { { "G", { 2024, 1, 1 }, {} } } << QDate(2024, 12, 31)
                                        << TRanges { { "G", { 2024, 1, 1 }, {} } };
        // Just a later G row exists, so one is inserted from s. It ends on 1 April as passed in,
        // not on 30 April, the day before the next row.
        QTest::newRow("no L: inserted with the end") << TRanges { { "G", { 2024, 5, 1 }, {} } } << QDate(2024, 4, 1)
                                                     << TRanges { { "G", s, { 2024, 4, 1 } }, { "G", { 2024, 5, 1 }, {} } };
        QTest::newRow("no row: inserted open") << TRanges {} << QDate() << TRanges { { "G", s, {} } };
    }
    void personGroups()
    {
        QFETCH(TRanges, before);
        QFETCH(QDate, end);
        QFETCH(TRanges, after);
        for (const TRange& r : before)
            m_f->membership(kPrepaid, 7, r.value, r.from, r.to.isValid() ? QVariant(r.to) : QVariant());
        // A finished membership in another group of the same type, which assigning G must not
        // alter or reopen.
        m_f->membership(kPrepaid, 7, QStringLiteral("H"), QDate(2023, 1, 1), QDate(2023, 1, 31));
        // A zero date stands for "no end" in the writer's argument.
        m_m->assignPersonGroup(keyOf(kPrepaid), QStringLiteral("G"), day(2024, 3, 1),
            end.isValid() ? day(end.year(), end.month(), end.day()) : 0);
        // No filter on the person is needed, since init() has removed all rows of type 7.
        QCOMPARE(rows(QStringLiteral("SELECT Rozdeleni, PlatnostOd, PlatnostDo FROM RozdeleniOsob WHERE "
                                     "KodTypuRozdeleni = 7 AND Rozdeleni = 'G' ORDER BY PlatnostOd")),
            text(after));
        QCOMPARE(rows(QStringLiteral("SELECT PlatnostOd, PlatnostDo FROM RozdeleniOsob WHERE KodTypuRozdeleni = 7 AND "
                                     "Rozdeleni = 'H'")),
            QStringList { QStringLiteral("2023-01-01|2023-01-31") });
    }

};

// Runs without a GUI application. The class with Q_OBJECT is defined in this source file, so its
// moc output has to be included below.
QTEST_GUILESS_MAIN(TestPayrollAssignments)

#include "tst_payroll_assignments.moc"
