// The person list a dispensing terminal is sent: its records per card,
// relation and validity, the credit rules, the keys and the templates.
#include "PersonsFixture.h"

using namespace refektatest;
using namespace offlinetest;

namespace {

// Each test adds its own cards, runs a generation and compares the sendUserInfo records in the
// driver's call log with the database's content. No cards are prepared in init(), so the person
// list holds exactly what the test puts there.
class TestOffLinePersons : public QObject, TPersonsFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    // Two cards give two records and each order goes once per card; a
    // blocked or retired card, a returned one and an ended employment are
    // not sent.
    void recordsPerValidCard()
    {
        dispensing(QStringLiteral("OrderRecordType=0"));
        // A2 is inserted before A1, so the expected list also proves that records are sorted by
        // key and not by order of insertion.
        card(kPrepaid, QStringLiteral("A2"), 12);
        card(kPrepaid, QStringLiteral("A1"), 11);
        card(kBilled, QStringLiteral("B1"), 21);
        card(kEnded, QStringLiteral("C1"), 31);
        // Each of the next three cards breaks a single condition and is otherwise valid, so a
        // missing check would let exactly one extra record through.
        TCard blocked = newCard(QStringLiteral("D1"), 41);
        blocked.blocked = 1;
        card(kSecondNew, blocked);
        TCard retired = newCard(QStringLiteral("D2"), 42);
        retired.retired = QDate(2024, 3, 1);
        card(kSecondNew, retired);
        TCard returned = newCard(QStringLiteral("D3"), 43);
        returned.returned = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        card(kSecondNew, returned);
        m_f->order(kPrepaid, m_f->itemAt(kToday, QStringLiteral("OB"), 1));
        int media = -1, orders = -1;
        QVERIFY(generate(media, orders));
        // Only A1, A2 and B1 remain. The single order is sent for both of Adam's cards, hence 2
        // orders.
        QCOMPARE(media, 3);
        QCOMPARE(orders, 2);
        // The closing flag is true on the last person alone. For B1, who is billed afterwards, the
        // ninth field is true and the fourteenth holds 5000.
        QCOMPARE(users(),
            (QStringList { QStringLiteral("A1|11|Adam|Adámek|2|1|0|0|false|false|false|false|0|0|0|false"),
                QStringLiteral("A2|12|Adam|Adámek|2|1|0|0|false|false|false|false|0|0|0|false"),
                QStringLiteral("B1|21|Bára|Bártová|1|1|0|0|true|false|false|false|0|5000|0|true") }));
        // The local count hides the method of the same name, so the method has to be called
        // through this.
        QCOMPARE(this->orders(),
            (QStringList { QStringLiteral("A1|11|1|1|1|1|1|45355|false"), QStringLiteral("A2|12|1|1|1|1|1|45355|true") }));
        QVERIFY(calls().contains(QStringLiteral("beginOfUserInfoSending(0|3)")));
    }

    void oneRecordForOverlappingCategories()
    {
        dispensing();
        card(kPrepaid, QStringLiteral("A1"), 11);
        // The diner now belongs to two price categories at the same time, which would double the
        // record if each membership gave a row of its own.
        m_f->membership(kPrepaid, 10, QStringLiteral("SRA"), QDate(2024, 1, 1));
        QVERIFY(generate());
        QCOMPARE(users().size(), 1);
        // Only the key, number and name are compared, so the test does not fix which of the two
        // categories supplies the rest.
        QVERIFY(users().value(0).startsWith(QStringLiteral("A1|11|Adam|Adámek|")));
    }

    void creditRules_data()
    {
        QTest::addColumn<QString>("employment");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("rules");
        // The rules are positions 8 to 13 of the record: a credit flag, three permissions, the
        // balance and the limit. A minimum of -200 allows credit and becomes the limit; a minimum
        // of 0 gives false and 0.
        QTest::newRow("prepaid, -200") << QStringLiteral("prepaid") << -200.0 << QStringLiteral("true|false|false|false|0|-200");
        QTest::newRow("prepaid, 0") << QStringLiteral("prepaid") << 0.0 << QStringLiteral("false|false|false|false|0|0");
        // A diner billed afterwards gets credit with a limit of 5000, independent of the minimum,
        // which the test sets only for category ZAL.
        QTest::newRow("billed afterwards") << QStringLiteral("billed") << 0.0 << QStringLiteral("true|false|false|false|0|5000");
        QTest::newRow("balance of the period up to today")
            << QStringLiteral("balance") << 0.0 << QStringLiteral("false|false|false|false|150.5|0");
        QTest::newRow("permissions") << QStringLiteral("permissions") << 0.0 << QStringLiteral("false|true|true|true|0|0");
    }
    void creditRules()
    {
        QFETCH(QString, employment);
        QFETCH(double, minimum);
        QFETCH(QString, rules);
        dispensing();
        // The column names a scenario, not always an employment: only "billed" selects the other
        // diner, while the remaining rows use the prepaid one.
        const TEmployment& e = employment == QLatin1String("billed") ? kBilled : kPrepaid;
        card(e, QStringLiteral("K1"), 1);
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET MinimalniZustatek = ? WHERE CenovaKategorie = 'ZAL'"),
            { minimum });
        if (employment == QLatin1String("balance")) {
            // Today is 4 March, so the period starting on 1 March applies. February's 20 is
            // superseded and April's 999 lies in the future, leaving 150.5.
            for (const auto& [period, balance] : { std::pair { QDate(2024, 2, 1), 20.0 }, { QDate(2024, 3, 1), 150.5 },
                     { QDate(2024, 4, 1), 999.0 } })
                m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
                    { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                        { "obdobi", period }, { "castka_AktualniStav", balance } });
        }
        // One of the three permissions is set to 2 rather than 1 and must still be sent as true.
        if (employment == QLatin1String("permissions"))
            c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET T_PovolitRuseniObjednavek = 1, "
                                      "T_PovolitVydejBezObjedn = 2, T_PovolitZmenuPoctuObjedn = 1, "
                                      "T_maxPocetPorci = 3, MaxPocetVydejuVTerminalu = 4 WHERE CenovaKategorie = 'ZAL'"));
        QVERIFY(generate());
        const QStringList args = users().value(0).split(QLatin1Char('|'));
        QCOMPARE(args.mid(8, 6).join(QLatin1Char('|')), rules);
        // Positions 5 to 7 show where the two limits end up: 3 for T_maxPocetPorci and 4 for
        // MaxPocetVydejuVTerminalu, where other records have 0 and 0.
        if (employment == QLatin1String("permissions"))
            QCOMPARE(args.mid(5, 3).join(QLatin1Char('|')), QStringLiteral("1|3|4"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("card codes") << QString() << QStringList { QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1") };
        // A2 is assigned with its primary flag at 0, so it drops out here although it is sent in
        // the first row.
        QTest::newRow("primary only") << QStringLiteral("PouzitJenPrimarniIDMedia")
                                      << QStringList { QStringLiteral("A1"), QStringLiteral("B1") };
        // The second codes run against the first ones: A1 has Z9, A2 has Y1 and B1 has X5. The
        // expected order X5, Y1, Z9 shows that sorting follows the key actually sent.
        QTest::newRow("second codes") << QStringLiteral("PouzitKodKarty2")
                                      << QStringList { QStringLiteral("X5"), QStringLiteral("Y1"), QStringLiteral("Z9") };
    }
    void keys()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, keys);
        dispensing();
        card(kPrepaid, QStringLiteral("A1"), 11, QStringLiteral("Z9"));
        TCard second = newCard(QStringLiteral("A2"), 12, QStringLiteral("Y1"));
        second.primary = 0;
        card(kPrepaid, second);
        card(kBilled, QStringLiteral("B1"), 21, QStringLiteral("X5"));
        // A column name cannot be bound as a query parameter, so it is put into the statement's
        // text.
        if (!column.isEmpty())
            c->Execute(QStringLiteral("UPDATE Terminal SET %1 = 1 WHERE Kod = 'T1'").arg(column));
        QVERIFY(generate());
        QStringList sent;
        for (const QString& u : users())
            sent << u.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(sent, keys);
    }

    // A 0-byte template sends none; 1500 bytes go whole; 5000 bytes do not
    // fit the driver's buffer, so the person goes without it.
    void templates()
    {
        // Scripted without dispensing(), which would switch template support off.
        script(QStringLiteral("T1"));
        m_glogDir = dir.path();
        TCard empty = newCard(QStringLiteral("A1"), 11);
        empty.withTemplate = true;
        card(kPrepaid, empty);
        TCard normal = newCard(QStringLiteral("B1"), 21);
        normal.withTemplate = true;
        // Each byte has the value 1, so the byte sum equals the length and can be checked as 1500
        // below.
        normal.templateBytes = QByteArray(1500, '\x01');
        card(kBilled, normal);
        TCard large = newCard(QStringLiteral("D1"), 41);
        large.withTemplate = true;
        large.templateBytes = QByteArray(5000, '\x01');
        card(kSecondNew, large);
        QVERIFY(generate());
        const QStringList persons { QStringLiteral("A1|11|Adam|Adámek|2|1|0|0|false|false|false|false|0|0|0|false"),
            QStringLiteral("B1|21|Bára|Bártová|1|1|0|0|true|false|false|false|0|5000|1500|false"),
            QStringLiteral("D1|41|Dana|Dvořáková|2|1|0|0|false|false|false|false|0|0|0|true") };
        // The whole person list is expected twice, and the user log further down repeats it in the
        // same way. D1's template length is 0 because its 5000 bytes were left out.
        QCOMPARE(users(), persons + persons);
        // Read from the raw call, because users() removes the sum. The call's name sticks to the
        // first field and does not shift position 15.
        QCOMPARE(callsOf(calls(), QStringLiteral("sendUserInfo")).value(1).section(QLatin1Char('|'), 15, 15),
            QStringLiteral("1500"));
        // The generation itself succeeds, but the omitted template sets the agent's result to 1
        // and is logged with its size and the person's name.
        QCOMPARE(m_sn->agentResult(), 1);
        QStringList lines;
        m_sn->getLog(lines);
        QVERIFY2(!lines.isEmpty() && lines.first().contains(QLatin1String("5000"))
                && lines.first().contains(QStringLiteral("Dvořáková")),
            qPrintable(lines.join(QLatin1Char('\n'))));
        QFile log(dir.filePath(QStringLiteral("T1_USERS_20240304_1000.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList logLines = FromCP1250(log.readAll()).split(QStringLiteral("\r\n"));
        // The log writes true as -1 and carries neither the byte sum nor the last-record flag. The
        // empty string at the end comes from the closing CR LF.
        QCOMPARE(logLines.mid(1),
            (QStringList { QStringLiteral("A1;11;Adam;Adámek;2;1;0;0;0;0;0;0;0;0;0"),
                QStringLiteral("B1;21;Bára;Bártová;1;1;0;0;-1;0;0;0;0;5000;1500"),
                QStringLiteral("D1;41;Dana;Dvořáková;2;1;0;0;0;0;0;0;0;0;0"),
                QStringLiteral("A1;11;Adam;Adámek;2;1;0;0;0;0;0;0;0;0;0"),
                QStringLiteral("B1;21;Bára;Bártová;1;1;0;0;-1;0;0;0;0;5000;1500"),
                QStringLiteral("D1;41;Dana;Dvořáková;2;1;0;0;0;0;0;0;0;0;0"), QString() }));
    }

    // A person row that cannot be read stops the generation before the
    // terminal is spoken to: the terminal keeps its complete list.
    void brokenPersonRow()
    {
        dispensing();
        card(kPrepaid, QStringLiteral("A1"), 11);
        card(kBilled, QStringLiteral("B1"), 21);
        // Text in a numeric column makes rows of category SRA unreadable. A1 belongs to ZAL and
        // could still be read, but one bad row is enough to stop the whole list.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET T_maxPocetPorci = 'x' WHERE CenovaKategorie = 'SRA'"));
        QVERIFY(!generate());
        // The list is read completely before communication begins, so a failure here cannot leave
        // the terminal with part of it.
        QVERIFY(callsOf(calls(), QStringLiteral("beginCommunication")).isEmpty());
        // The row carries no time and a 1, where a successful run stores the time and 0.
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("T1;null;1;null;null"));
        QStringList lines;
        m_sn->getLog(lines);
        // The reading error comes first and the generation's own message follows at index 2; the
        // line between them is not compared.
        QCOMPARE(lines.value(0), QStringLiteral("Chyba při načítání seznamu seznamu osob pro terminál: T1"));
        QCOMPARE(lines.value(2), QStringLiteral("Chyba při generování nastavení terminálu: T1"));
        QCOMPARE(m_sn->agentResult(), 1);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestOffLinePersons)
#include "tst_offline_persons.moc"
