// The pick-up note of 120 characters in both pick-up tables, on a fresh
// database of each engine and after an upgrade from the previous version.

#include "domain/testing/CanteenFixture.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"

#include <QtTest>

using namespace refektatest;

namespace {

// The note has 119 times U+017E and one "!", so 120 characters, but 239 bytes in UTF-8. A limit
// counted in bytes would be hit long before the end, and any cut at the end would lose the closing
// "!".
const QString kNote = QString(119, QChar(0x17E)) + QStringLiteral("!"); // ž…ž!

// Writes the same note under the same ID into both tables. The text is bound as a parameter and
// never becomes part of the SQL. The caller picks an ID it has not used yet: 1 in a fresh
// database, 8 after the upgrade, where 7 is taken.
void storeNotes(TADOConnection* c, int id)
{
    c->Execute(QStringLiteral("INSERT INTO PuvodniOdber (ID, VlozenoManualne, Poznamka) VALUES (?, 1, ?)"), { id, kNote });
    c->Execute(QStringLiteral("INSERT INTO ZrusenyPuvodniOdber (ID, VlozenoManualne, Poznamka) VALUES (?, 1, ?)"),
        { id, kNote });
}

// Reads back what storeNotes wrote under this ID. A failed QCOMPARE marks the test as failed but
// returns only from this helper, so statements after the call in the test still run.
void checkNotes(TADOConnection* c, int id)
{
    // A table name cannot be bound as a parameter, so it is put into the text with arg(), while
    // the ID stays bound.
    for (const char* t : { "PuvodniOdber", "ZrusenyPuvodniOdber" })
        QCOMPARE(scalar(c, QStringLiteral("SELECT Poznamka FROM %1 WHERE ID = ?").arg(QString::fromLatin1(t)), { id })
                     .toString(),
            kNote);
}

} // namespace

class TestManualPickupNotes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The engine travels as an int, a type QFETCH knows without a metatype of our own, and is cast
    // back to Engine in the test.
    void freshDatabase_data()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("SQLite") << int(Engine::SQLite);
        QTest::newRow("Firebird") << int(Engine::Firebird);
    }
    void freshDatabase()
    {
        QFETCH(int, engine);
        TRefektaTestDatabase db { Engine(engine) };
        // Without a connection the test ends here, before any statement is run.
        TADOConnection* c = db.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        storeNotes(c, 1);
        checkNotes(c, 1);
        // One more character is refused (Firebird) or, on SQLite, which does
        // not bound a text, is no concern of the dialogs: they take 120.
        if (Engine(engine) == Engine::Firebird)
            QVERIFY(refused(c, QStringLiteral("INSERT INTO PuvodniOdber (ID, Poznamka) VALUES (2, ?)"),
                { kNote + QStringLiteral("x") }));
    }

    // Builds a database whose notes hold 40 characters, stores a row in each table, upgrades it to
    // the current structure, and then checks the old rows, the declared types and a note of full
    // length.
    void upgradeWidensAndKeepsTheRows()
    {
        TRefektaTestDatabase db(Engine::SQLite);
        // The empty list leaves out no table: only the field types set below differ on purpose.
        // The container owns the elements found in it, so it has to live as long as the plain
        // pointers to them.
        const TGContainerPtr previous = structureWithout({}, previousStamp());
        TGConfigurationContainer* tables = previous->currentFindElement(QStringLiteral("DatabaseStructure"));
        QVERIFY(tables);
        for (const char* t : { "PuvodniOdber", "ZrusenyPuvodniOdber" }) {
            TGConfigurationContainer* fields
                = tables->currentFindElement(QString::fromLatin1(t))->currentFindElement(QStringLiteral("Fields"));
            QVERIFY(fields);
            // Narrowed in both tables, so that the upgrade has 40 to widen to 120.
            fields->currentFindElement(QStringLiteral("Poznamka"))
                ->currentSetString(QStringLiteral("Type"), QStringLiteral("VARCHAR(40)"), false);
        }
        // The database is created from the changed structure, so the types must be set before this
        // call.
        TADOConnection* c = db.createOrSkip(__FILE__, __LINE__, previous.get());
        if (!c)
            return;
        // These rows go in before the upgrade, to show that it keeps the data. "stará" has 5
        // characters and fits the narrow column.
        c->Execute(QStringLiteral("INSERT INTO PuvodniOdber (ID, VlozenoManualne, Poznamka) VALUES (7, 1, 'stará')"));
        c->Execute(
            QStringLiteral("INSERT INTO ZrusenyPuvodniOdber (ID, VlozenoManualne, Poznamka) VALUES (7, 1, 'stará')"));
        restructure(*c, *structureSource(), 2);
        for (const char* t : { "PuvodniOdber", "ZrusenyPuvodniOdber" })
            QCOMPARE(scalar(c, QStringLiteral("SELECT Poznamka FROM %1 WHERE ID = 7").arg(QString::fromLatin1(t)))
                         .toString(),
                QStringLiteral("stará"));
        // SQLite accepts 120 characters in a VARCHAR(40) too, so storing a long note would not
        // prove the widening. The declared type is therefore read from the CREATE statement that
        // sqlite_master keeps.
        QVERIFY(scalar(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'PuvodniOdber'"))
                    .toString()
                    .contains(QStringLiteral("VARCHAR(120)"), Qt::CaseInsensitive));
        QVERIFY(scalar(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ZrusenyPuvodniOdber'"))
                    .toString()
                    .contains(QStringLiteral("VARCHAR(120)"), Qt::CaseInsensitive));
        storeNotes(c, 8);
        checkNotes(c, 8);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestManualPickupNotes)
#include "tst_manual_pickup_notes.moc"
