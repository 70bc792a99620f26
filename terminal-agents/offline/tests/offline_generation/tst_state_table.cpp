// The terminals' state table in a fresh database and after an upgrade from
// the structure before it.
#include "domain/testing/RefektaTestDatabase.h"

#include <QtTest>

using namespace refektatest;

namespace {

// Checks that a new database has the terminals' state table and that restructuring an older one
// adds it. The older database is built from the structure without that table, shown to lack it,
// and then brought up to the present structure.
class TestTerminalStateTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshAndUpgraded()
    {
        TRefektaTestDatabase fresh(Engine::SQLite);
        TADOConnection* c = fresh.createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        QVERIFY(c->GetTableNames().contains(QStringLiteral("StavTerminalu"), Qt::CaseInsensitive));

        TRefektaTestDatabase db(Engine::SQLite);
        // The present structure serves as the old one, less the one table and with the earlier
        // stamp.
        const TGContainerPtr previous = structureWithout({ QStringLiteral("StavTerminalu") }, previousStamp());
        TADOConnection* old = db.createOrSkip(__FILE__, __LINE__, previous.get());
        QVERIFY(old);
        QVERIFY(!old->GetTableNames().contains(QStringLiteral("StavTerminalu"), Qt::CaseInsensitive));
        restructure(*old, *structureSource(), 2);
        QVERIFY(old->GetTableNames().contains(QStringLiteral("StavTerminalu"), Qt::CaseInsensitive));
        QCOMPARE(old->GetFieldNames(QStringLiteral("StavTerminalu")).size(), 5);
        // The insert names two of the five columns, so the others must accept being left out.
        old->Execute(QStringLiteral("INSERT INTO StavTerminalu (kodTerminalu, NeuspesnychNastaveni) VALUES ('T1', 2)"));
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestTerminalStateTable)
#include "tst_state_table.moc"
