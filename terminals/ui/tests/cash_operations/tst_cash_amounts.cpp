/*
 * Types an amount into the dialog for a given kind of movement and checks what is stored or
 * refused. Each data row is a fresh form, and the rows are deleted in between, so an accepted
 * amount always gets cash number 1.
 */
#include "terminals/ui/tests/cash_operations/CashFixture.h"

using namespace cashtest;

class TestCashAmounts : public CashTest {
    Q_OBJECT

private Q_SLOTS:
    void amounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The sign depends on the kind: -150 is stored as 150 for a deposit but stays -150 for a
        // withdrawal or a correction.
        QTest::newRow("withdrawal of -150") << 22 << "-150" << "-150";
        QTest::newRow("deposit of -150") << 21 << "-150" << "150";
        QTest::newRow("correction of -150") << 23 << "-150" << "-150";
        QTest::newRow("blank thousands") << 21 << "1 250,50" << "1250.5";
        QTest::newRow("a dot") << 21 << "1250.50" << "1250.5";
        QTest::newRow("no-break space") << 21 << QStringLiteral("1\u00A0250,50") << "1250.5";
        // 10.125 lies exactly halfway, so 10.13 shows rounding away from zero, and -10.13 shows
        // the same for negatives.
        QTest::newRow("third decimal") << 21 << "10,125" << "10.13";
        QTest::newRow("third decimal, negative correction") << 23 << "-10,125" << "-10.13";
        QTest::newRow("empty") << 21 << "" << "";
        // An empty written value means that the amount must be refused.
        QTest::newRow("not a number") << 21 << "abc" << "";
    }
    void amounts()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Cash& p = *m_p;
        auto f = p.form();
        // Without an active window focusWidget() returns null, and the focus check below would
        // fail.
        QApplication::setActiveWindow(f.get());
        Cash::kind(*f, kind);
        f->ME_Castka->setText(typed);
        f->A_OKBezUzavreni->trigger();
        if (written.isEmpty()) {
            QCOMPARE(p.messageTexts(), QStringList { QStringLiteral("Chybně zadaná částka") });
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                QStringLiteral("ME_Castka"));
            QCOMPARE(p.movements(), QStringList {});
        } else {
            QCOMPARE(p.messageTexts(), QStringList { kDone });
            QCOMPARE(p.movements(),
                QStringList { QStringLiteral("101:%1:%2:2024-03-06 00:00:null:1:1").arg(kind).arg(written) });
        }
    }
};

QTEST_MAIN(TestCashAmounts)
#include "tst_cash_amounts.moc"
