/*
 * Checks how the rights to edit and to insert orders enable the cancel and move actions, both on
 * the action and on its button. Denied rights are entered in the security object before the form
 * is opened, and the states are read once it shows the diner's order.
 */
#include "terminals/ui/tests/manual_order_change/OrderChangeFixture.h"

using namespace ordertest;

class TestManualOrderRights : public OrdersTest {
    Q_OBJECT

private Q_SLOTS:
    // Cancel follows the edit right alone, while move needs both rights, because it updates one
    // row and inserts another.
    void rights_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("move");
        QTest::newRow("edit only") << true << false << true << false;
        QTest::newRow("insert only") << false << true << false << false;
        QTest::newRow("both") << true << true << true << true;
        QTest::newRow("neither") << false << false << false << false;
    }
    void rights()
    {
        QFETCH(bool, edit);
        QFETCH(bool, insert);
        QFETCH(bool, cancel);
        QFETCH(bool, move);
        Orders& p = *m_p;
        if (!edit)
            p.security->noEdit << QStringLiteral("ObjednaneJidlo");
        if (!insert)
            p.security->noInsert << QStringLiteral("ObjednaneJidlo");
        const int order = p.canteen->order(kPrepaid, p.item(QDate(2024, 3, 7)));
        auto f = p.form(QDate(2024, 3, 7), &kPrepaid);
        // The order is listed whatever the rights, so a disabled action is not due to an empty
        // list.
        QCOMPARE(p.listed(*f), QStringList { QString::number(order) });
        QCOMPARE(f->A_ZrusitObjednavku->isEnabled(), cancel);
        QCOMPARE(f->A_PrevestObjednavkuNaJinouOsobu->isEnabled(), move);
        QCOMPARE(f->findChild<QPushButton*>(QStringLiteral("B_ZrusitObjednavku"))->isEnabled(), cancel);
        QCOMPARE(f->findChild<QPushButton*>(QStringLiteral("B_PrevestObjednavkuNaJinouOsobu"))->isEnabled(), move);
    }
};

QTEST_MAIN(TestManualOrderRights)
#include "tst_manual_order_rights.moc"
