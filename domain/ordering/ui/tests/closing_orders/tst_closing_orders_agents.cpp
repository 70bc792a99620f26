// The agents that the closing of orders starts: which, in which order, and
// their arguments.
#include "ClosingOrdersFixture.h"

// Checks which agents run after an offer is closed, for the four settings of the two check boxes.
// Each data row opens the form at "J 4", ticks one offer, confirms, and compares the recorded
// calls with a list built from the same two flags. The comparison covers number, order and
// arguments alike.
class TestClosingOrdersAgents : public TClosingOrdersTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpClosing(); }
    void init() { initClosing(); }
    void cleanup() { cleanUpClosing(); }
    void cleanupTestCase() { tearDownClosing(); }

    // ---- agents

    void agents_data()
    {
        QTest::addColumn<bool>("regenerate");
        QTest::addColumn<bool>("settle");
        // Each row closes a different offer, because a closed one is gone from the tree.
        QTest::addColumn<int>("item");
        QTest::newRow("both") << true << true << 0;
        QTest::newRow("regenerating only") << true << false << 1;
        QTest::newRow("settling only") << false << true << 2;
        QTest::newRow("neither") << false << false << 3;
    }
    void agents()
    {
        QFETCH(bool, regenerate);
        QFETCH(bool, settle);
        QFETCH(int, item);
        // The quotes, the space and the accented letter have to reach the agents' arguments
        // unchanged.
        const QString user = QStringLiteral("Jan \"Q\" Novák");
        m_module->security->userName = user;
        auto f = open(QStringLiteral("J 4"), QDate(2024, 3, 6));
        f->CB_generovatTerminaly->setChecked(regenerate);
        f->CB_ProvestVyuctovani->setChecked(settle);
        f->show();
        QTreeWidgetItem* lunch = type(f.get(), 0);
        QTreeWidgetItem* node = nullptr;
        // The offer is found by its ID, since its position shifts as others are closed.
        for (int i = 0; i < lunch->childCount(); ++i)
            if (f->ItemInfo(lunch->child(i))->ID == m_j4Items[item])
                node = lunch->child(i);
        QVERIFY(node);
        pressIcon(f.get(), node);
        dialogs().answerMessage(mrOk);
        f->A_OKExecute();
        QList<QStringList> expected;
        // With both flags the order is terminal 5, processing, terminal 1. Settling alone gives
        // just the processing, regenerating alone just terminal 1.
        if (settle && regenerate)
            expected << terminal(5, QStringLiteral("J 4"), user);
        if (settle)
            expected << processing(user);
        if (regenerate)
            expected << terminal(1, QStringLiteral("J 4"), user);
        QCOMPARE(calls(), expected);
        QCOMPARE(dialogs().messages.size(), 1);
        QVERIFY(dialogs().messages[0].text.endsWith(QStringLiteral("Počet uzavřených položek jídelníčku: 1.")));
    }

};

QTEST_MAIN(TestClosingOrdersAgents)
#include "tst_closing_orders_agents.moc"
