// The canteen tables of the client's structure file and the canteen
// fixture, on SQLite and on Firebird.

#include "client/core/GlobalSettingsReader.h"
#include "domain/testing/CanteenFixture.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

using namespace refektatest;

namespace {

// The adjacent literals are joined before the split at blanks, so every literal but the last must
// end with a blank; without it two names would merge into one. The upgrade test also takes from
// here the tables its old structure lacks.
const QStringList kCanteenTables = QStringLiteral(
    "PohybNaUctu UcetStravnikaZaObdobi VlastnostCenoveKategorie PravidlaCenoveKategorie DotacniSkupina DenniDotace "
    "MesicniDotace TypPohybu TypPravidlaDotovani S_ZpusobUctovaniJidel S_ZpusobZaokrouhlovani S_PravidloVypoctuDotace "
    "S_TypZobrazeniCenJidel TypDennihoJidla DruhJidla Jidlo Jidelnicek PolozkaJidelnicku ObjednaneJidlo "
    "ObjednavaciPravidlo SablonaJidelnicku PolozkaSablonyJidelnicku StravovaciPlan PolozkaStravovacihoPlanu "
    "StravovaciPlanOsoby S_TypStravovacihoPlanu PuvodniOdber ZrusenyPuvodniOdber MapovaniJidlaVTerminalu "
    "CasovaPredvolbaVydeje S_AnoNe")
                                        .split(QLatin1Char(' '));

// Must stay exactly 80 characters long, which longPickUpDescriptionIsArchived checks before use.
// One character more is what Firebird has to refuse.
const QString kDescription80 = QStringLiteral("Polévka hovězí s nudlemi, kuřecí řízek, bramborová kaše a okurkový salát 1234567");

} // namespace

// Runs once per engine. Each test function builds its own database or fixture and stores the
// connection in c, which the private helpers read, so no helper may be called before that. When
// createOrSkip returns null the function has to return at once.
class TestCanteenSchema : public QObject {
    Q_OBJECT
public:
    explicit TestCanteenSchema(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    // Borrowed from a database or fixture object that is local to the running test function, so it
    // must not be used after that function ends.
    TADOConnection* c = nullptr;

    // The wrappers supply c and have the names of the free functions. Inside the class the bare
    // name finds the member first, so the namespace prefix is needed to reach the probe.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return refektatest::scalar(c, sql, values); }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return refektatest::count(c, sql, values); }
    bool refused(const QString& sql, const QVariantList& values = {}) { return refektatest::refused(c, sql, values); }
    bool hasTable(const QString& table) { return refektatest::hasTable(c, table); }
    // The foreign keys of a table as "COLUMNS>MASTER", upper case.
    QStringList foreignKeys(const QString& table)
    {
        QStringList out;
        QSqlQuery q(c->Database());
        if (m_engine == Engine::SQLite) {
            QMap<int, QString> master;
            QMap<int, QStringList> columns;
            q.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table));
            while (q.next()) {
                master[q.value(0).toInt()] = q.value(2).toString().toUpper();
                columns[q.value(0).toInt()] << q.value(3).toString().toUpper();
            }
            // Both maps are filled from the same rows and so have the same ids.
            for (auto it = master.cbegin(); it != master.cend(); ++it)
                out << columns[it.key()].join(QLatin1Char(',')) + QLatin1Char('>') + it.value();
        } else {
            // The key's columns come from the segments of its own index. The master table is found
            // in two steps: RDB$REF_CONSTRAINTS names the primary or unique constraint referred
            // to, and that constraint's row names its table.
            q.exec(QStringLiteral(
                "SELECT TRIM(rc.RDB$CONSTRAINT_NAME), TRIM(s.RDB$FIELD_NAME), TRIM(m.RDB$RELATION_NAME) "
                "FROM RDB$RELATION_CONSTRAINTS rc JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
                "JOIN RDB$REF_CONSTRAINTS r ON r.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
                "JOIN RDB$RELATION_CONSTRAINTS m ON m.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
                "WHERE rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND rc.RDB$RELATION_NAME = '%1' "
                "ORDER BY 1, s.RDB$FIELD_POSITION")
                       .arg(table.toUpper()));
            QString current, currentMaster;
            QStringList cols;
            while (q.next()) {
                // A change of constraint name closes the key collected so far. It must be written
                // out before current and currentMaster are overwritten, or its columns would go
                // with the next key's master.
                if (q.value(0).toString() != current && !current.isEmpty()) {
                    out << cols.join(QLatin1Char(',')) + QLatin1Char('>') + currentMaster;
                    cols.clear();
                }
                current = q.value(0).toString();
                currentMaster = q.value(2).toString().toUpper();
                cols << q.value(1).toString().toUpper();
            }
            // No later row closes the last key. The check keeps a table without keys from giving a
            // bare ">" entry, so that isEmpty() holds for it.
            if (!current.isEmpty())
                out << cols.join(QLatin1Char(',')) + QLatin1Char('>') + currentMaster;
        }
        // SQLite delivers the keys by id and Firebird by constraint name; sorting gives one order
        // for both engines.
        out.sort();
        return out;
    }
    QStringList uniqueIndexes(const QString& table) { return indexColumns(c, m_engine, table, IndexKind::UniqueCreated); }
    // Gives a table's rows as "code=text" joined by semicolons and ordered by the code column, so
    // that one comparison covers the number of records and their contents. A failed query gives an
    // empty string.
    QString codes(const QString& table, const QString& code, const QString& text)
    {
        QStringList rows;
        QSqlQuery q(c->Database());
        q.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY 1").arg(code, text, table));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return rows.join(QLatin1Char(';'));
    }
    QString lastRestructuringLog()
    {
        QSqlQuery q(c->Database());
        // The newest entry comes first and only that row is read; GTimeStampAddValue decides
        // between entries with the same time stamp.
        q.exec(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GDecription = 'Restrukturalizace databáze' "
                              "ORDER BY GTimeStamp DESC, GTimeStampAddValue DESC"));
        return q.next() ? q.value(0).toString() : QString();
    }

private Q_SLOTS:
    // Qt Test calls it after every test function, also after a failed one, so the next starts
    // without an old pointer.
    void cleanup() { c = nullptr; }

    // Checks what the current structure file makes in an empty database: the tables, their keys
    // and unique indexes, and the default records.
    void freshDatabase()
    {
        TRefektaTestDatabase db(m_engine);
        c = db.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        for (const QString& t : kCanteenTables)
            QVERIFY2(hasTable(t), qPrintable(t));
        // Looks only at the master's name after ">", whatever columns lead to it.
        auto employmentKey = [](const QStringList& keys) {
            for (const QString& k : keys)
                if (k.endsWith(QLatin1String(">PRACOVNIPOMER")))
                    return true;
            return false;
        };
        for (const char* t : { "ObjednaneJidlo", "PuvodniOdber", "PohybNaUctu", "UcetStravnikaZaObdobi", "DenniDotace",
                 "MesicniDotace" })
            QVERIFY2(employmentKey(foreignKeys(QString::fromLatin1(t))), t);
        QVERIFY(foreignKeys(QStringLiteral("ObjednaneJidlo")).contains(QStringLiteral("IDPOLOZKYJIDELNICKU>POLOZKAJIDELNICKU")));
        // The entry is compared as a whole, so a key over fewer columns, or over the same ones in
        // another order, does not match.
        QVERIFY(foreignKeys(QStringLiteral("PolozkaJidelnicku"))
                    .contains(QStringLiteral("KODTYPUROZDELENI,REFEKTA,DEN>JIDELNICEK")));
        // The archive table must have no key at all, so its rows do not depend on rows elsewhere.
        QVERIFY(foreignKeys(QStringLiteral("ZrusenyPuvodniOdber")).isEmpty());
        QVERIFY(uniqueIndexes(QStringLiteral("PolozkaJidelnicku"))
                    .contains(QStringLiteral("KODTYPUROZDELENI,REFEKTA,DEN,TYPDENNIHOJIDLA,CISLONABIDKY")));
        // Where only the codes matter the code column is passed twice, and each record reads like
        // "1=1". A missing or surplus record changes the string.
        QCOMPARE(codes(QStringLiteral("TypPohybu"), QStringLiteral("Kod"), QStringLiteral("Kod")),
            QStringLiteral("1=1;2=2;3=3;11=11;21=21;22=22;23=23"));
        QCOMPARE(codes(QStringLiteral("TypPravidlaDotovani"), QStringLiteral("Kod"), QStringLiteral("Kod")),
            QStringLiteral("1=1;2=2;3=3;21=21;22=22"));
        // Here the texts are compared as well, accents included.
        QCOMPARE(codes(QStringLiteral("S_ZpusobUctovaniJidel"), QStringLiteral("kod"), QStringLiteral("popis")),
            QStringLiteral("0=Srážkově;1=Zálohově"));
        QCOMPARE(codes(QStringLiteral("S_ZpusobZaokrouhlovani"), QStringLiteral("kod"), QStringLiteral("kod")),
            QStringLiteral("-1=-1;0=0;1=1;99=99"));
        QCOMPARE(codes(QStringLiteral("S_PravidloVypoctuDotace"), QStringLiteral("kod"), QStringLiteral("kod")),
            QStringLiteral("0=0;1=1;2=2;3=3"));
        QCOMPARE(codes(QStringLiteral("S_TypZobrazeniCenJidel"), QStringLiteral("kod"), QStringLiteral("kod")),
            QStringLiteral("1=1;2=2;3=3"));
        QCOMPARE(codes(QStringLiteral("S_TypStravovacihoPlanu"), QStringLiteral("Kod"), QStringLiteral("Kod")),
            QStringLiteral("0=0;1=1;2=2"));
        QCOMPARE(codes(QStringLiteral("S_AnoNe"), QStringLiteral("kod"), QStringLiteral("popis")),
            QStringLiteral("0=Ne;1=Ano"));
        // The comparisons above cover only the codes of these two tables, so their descriptions
        // are checked for being filled in.
        for (const char* t : { "TypPohybu", "TypPravidlaDotovani" })
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Popis IS NULL OR Popis = ''")
                               .arg(QString::fromLatin1(t))),
                0);
    }

    // One upgrade from the previous stamp (a database on the server takes
    // seconds to make and to restructure): the previous version had the
    // movements without their key, and one movement belongs to an employment
    // deleted since; every other canteen table is new.
    void upgradeKeepsTheRowsAndLeavesAnOrphansKeyOut()
    {
        TRefektaTestDatabase db(m_engine);
        // PohybNaUctu alone stays in the old structure; the rest of the canteen tables must be
        // made by the upgrade.
        QStringList others = kCanteenTables;
        others.removeAll(QStringLiteral("PohybNaUctu"));
        const TGContainerPtr previous = structureWithout(others, previousStamp());
        // Points into previous, so the deletion below changes the very structure from which the
        // database is then made.
        TGConfigurationContainer* movements
            = previous->currentFindElement(QStringLiteral("DatabaseStructure"))->currentFindElement(QStringLiteral("PohybNaUctu"));
        QVERIFY(movements);
        // With the key in place the orphan movement inserted below would be refused.
        movements->currentDeleteItem(QStringLiteral("ForeignKeys"));
        c = db.createOrSkip(__FILE__, __LINE__, previous.get());
        if (!c)
            return;
        // Checks the starting point first; otherwise the later checks would not show that the
        // upgrade made anything.
        QVERIFY(foreignKeys(QStringLiteral("PohybNaUctu")).isEmpty());
        for (const QString& t : others)
            QVERIFY2(!hasTable(t), qPrintable(t));
        c->Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni) VALUES ('1', 'Novák')"));
        c->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES ('1', '1', ?, 1)"),
            { QDate(2020, 1, 1) });
        // The employment stored above is ('1', '1', 2020-01-01) and the movement names ('X', 'Y',
        // 2020-01-01). The date alone agrees, so exactly one row has no master.
        c->Execute(QStringLiteral("INSERT INTO PohybNaUctu (ID, TypPohybu, Castka, Mnozstvi, RC, OsobniCislo, "
                                  "DatumNastupu) VALUES (1, 21, 100, 1, 'X', 'Y', ?)"),
            { QDate(2020, 1, 1) });
        restructure(*c, *structureSource(), 2);

        // The rows are kept and the new tables have their default records.
        for (const QString& t : kCanteenTables)
            QVERIFY2(hasTable(t), qPrintable(t));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 1);
        QCOMPARE(codes(QStringLiteral("S_AnoNe"), QStringLiteral("kod"), QStringLiteral("popis")),
            QStringLiteral("0=Ne;1=Ano"));
        QCOMPARE(codes(QStringLiteral("S_ZpusobUctovaniJidel"), QStringLiteral("kod"), QStringLiteral("popis")),
            QStringLiteral("0=Srážkově;1=Zálohově"));
        // The seven records are the codes 1, 2, 3, 11, 21, 22 and 23 that freshDatabase lists.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TypPohybu")), 7);

        // The orphan's key is left out with a warning; every other key of the
        // canteen tables was made.
        QVERIFY(foreignKeys(QStringLiteral("PohybNaUctu")).isEmpty());
        // One key leads to the menu item, checked on the next line, and the other to the
        // employment, as freshDatabase requires. The exact number also rules out a doubled key.
        QCOMPARE(foreignKeys(QStringLiteral("ObjednaneJidlo")).size(), 2);
        QVERIFY(foreignKeys(QStringLiteral("ObjednaneJidlo")).contains(QStringLiteral("IDPOLOZKYJIDELNICKU>POLOZKAJIDELNICKU")));
        QCOMPARE(foreignKeys(QStringLiteral("PolozkaJidelnicku")),
            QStringList { QStringLiteral("KODTYPUROZDELENI,REFEKTA,DEN>JIDELNICEK") });
        // Size and target are checked together: one key only, and it leads to the employment.
        for (const char* t : { "PuvodniOdber", "UcetStravnikaZaObdobi", "DenniDotace", "MesicniDotace" }) {
            const QStringList keys = foreignKeys(QString::fromLatin1(t));
            QVERIFY2(keys.size() == 1 && keys.at(0).endsWith(QLatin1String(">PRACOVNIPOMER")), t);
        }
        // Only the start of the warning is compared, up to the number of rows without a master,
        // here the one movement inserted above.
        const QString log = lastRestructuringLog();
        QVERIFY2(log.contains(QStringLiteral("Upozornění: cizí klíč \"PatriPracovnimuPomeru\" tabulky \"PohybNaUctu\" "
                                             "nebyl vytvořen, protože 1 záznamů")),
            qPrintable(log));
        // Leaving a key out must not make the run count as unfinished, so this marker row may not
        // be there.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR WHERE Name = 'UncompleteRestruct'")), 0);
        // Once the row is mended, the next run makes the key.
        c->Execute(QStringLiteral("DELETE FROM PohybNaUctu"));
        // The structure is the same as in the first run, so a key left out earlier has to be tried
        // again although nothing in the definition has changed.
        restructure(*c, *structureSource(), 2);
        QCOMPARE(foreignKeys(QStringLiteral("PohybNaUctu")).size(), 1);
    }

    // An ordered menu item must hold itself, its menu and the employment in place. The last
    // statement copies the item under the new ID 999, so that the unique index over the other five
    // columns, and not the ID, is what refuses it.
    void refusedDeletions()
    {
        TCanteenFixture f(m_engine);
        c = f.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        const int item = f.item(QStringLiteral("J1"), QDate(2024, 3, 11), QStringLiteral("VE"), 1);
        f.order(kPrepaid, item);
        // The refusal is followed by a count, which shows that the row is still there and that the
        // exception came from a delete without effect.
        QVERIFY(refused(QStringLiteral("DELETE FROM PolozkaJidelnicku WHERE ID = %1").arg(item)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku WHERE ID = %1").arg(item)), 1);
        QVERIFY(refused(QStringLiteral("DELETE FROM Jidelnicek WHERE Refekta = 'J1'")));
        // The seed's six menus are the five confirmed and the one unconfirmed that
        // seedBuildsAndStaysOwn counts. A refused statement must leave all of them, including
        // those it could have deleted.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Jidelnicek")), 6);
        QVERIFY(refused(QStringLiteral("DELETE FROM PracovniPomer WHERE OsobniCislo = '101'")));
        // An item of the same canteen, day, type and offer is refused.
        QVERIFY(refused(QStringLiteral("INSERT INTO PolozkaJidelnicku (ID, KodTypuRozdeleni, Refekta, Den, "
                                       "TypDennihoJidla, CisloNabidky) SELECT 999, KodTypuRozdeleni, Refekta, Den, "
                                       "TypDennihoJidla, CisloNabidky FROM PolozkaJidelnicku WHERE ID = %1")
                            .arg(item)));
    }

    void longPickUpDescriptionIsArchived()
    {
        TCanteenFixture f(m_engine);
        c = f.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        // Guards the constant: after a change to its text the test would otherwise try a different
        // length unnoticed.
        QCOMPARE(kDescription80.size(), 80);
        const int id = f.pickUp(kPrepaid, QDateTime(QDate(2024, 3, 4), QTime(11, 30)), QVariant(), kDescription80);
        // The text is copied inside the database, so the column of the archive has to be as wide
        // as that of the pick-up.
        c->Execute(QStringLiteral("INSERT INTO ZrusenyPuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, "
                                  "DatumNastupu, Popis, vlozilUzivatel) SELECT 1, DatumCasOperace, RC, OsobniCislo, "
                                  "DatumNastupu, Popis, 'test' FROM PuvodniOdber WHERE ID = %1")
                       .arg(id));
        QCOMPARE(scalar(QStringLiteral("SELECT Popis FROM PuvodniOdber")).toString(), kDescription80);
        QCOMPARE(scalar(QStringLiteral("SELECT Popis FROM ZrusenyPuvodniOdber")).toString(), kDescription80);
        // The update stands on the left of || and so runs on both engines. On SQLite it succeeds
        // and leaves 81 characters in the row, which is why the comparisons must come before it.
        QVERIFY(refused(QStringLiteral("UPDATE PuvodniOdber SET Popis = '%1'").arg(kDescription80 + QLatin1Char('x')))
            || m_engine == Engine::SQLite); // SQLite keeps any length
    }

    // Pins the numbers of records in the seed, on which other tests build, and shows that two
    // fixtures alive at the same time do not share a database.
    void seedBuildsAndStaysOwn()
    {
        TCanteenFixture first(m_engine);
        c = first.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        // Made while the first is still in use; c keeps pointing to the first one, so the counts
        // below are those of first.
        TCanteenFixture second(m_engine);
        QVERIFY(second.createOrSkip(__FILE__, __LINE__));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Rozdeleni WHERE KodTypuRozdeleni = 8")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Rozdeleni WHERE KodTypuRozdeleni = 8 AND DatumZruseni IS NOT NULL")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Jidelnicek WHERE Potvrzeno = 1")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Jidelnicek WHERE Potvrzeno = 0")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Obdobi WHERE Uzavreno = 1")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CasovaPredvolbaVydeje")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VlastnostCenoveKategorie WHERE ZpusobUctovani = 0")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DenniVysledekVypoctu")), 0);
        // The added period makes five in the first fixture, while the second must still have the
        // four of the seed.
        first.period(QDate(2024, 5, 1), false);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Obdobi")), 5);
        // The count helper reads through c, that is from first, so the second fixture needs a
        // query of its own.
        QSqlQuery q(second.connection()->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Obdobi")) && q.next());
        QCOMPARE(q.value(0).toInt(), 4);
    }

    // The seed's global settings are what the settlement and the agents read
    // without the client.
    void seedStoresGlobalSettings()
    {
        TCanteenFixture fixture(m_engine);
        c = fixture.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        {
            // Each check makes a new reader after the settings were written, so the result does
            // not depend on whether a reader keeps values it has already loaded.
            TGlobalSettingsReader reader(c, QStringLiteral("REFEKTA"));
            QCOMPARE(QDateTimeFromDateTime(reader.installationTimestamp()), QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
            QCOMPARE(reader.casovaSlozkaProImportDotace(), QStringLiteral("994")); // a default
            QVERIFY(!reader.pouzivatNormyVelikostiPorci()); // a default
            QVERIFY(reader.globalSettingsCCF()->currentGetBooleanDefault(QStringLiteral("BurzaPovolena"), false));
        }
        // As the reads below show, number 4 is pouzivatNormyVelikostiPorci and number 2 is
        // casovaSlozkaProImportDotace.
        fixture.setGlobalBoolean(4, true);
        fixture.setGlobalString(2, QStringLiteral("995"));
        {
            TGlobalSettingsReader reader(c, QStringLiteral("REFEKTA"));
            QVERIFY(reader.pouzivatNormyVelikostiPorci());
            QCOMPARE(reader.casovaSlozkaProImportDotace(), QStringLiteral("995"));
            // The fallback is false, so true can only come from the stored settings: the seed's
            // value must survive the two writes above.
            QVERIFY(reader.globalSettingsCCF()->currentGetBooleanDefault(QStringLiteral("BurzaPovolena"), false));
        }
        // Back at the default, the key is gone, as the client stores it.
        fixture.setGlobalString(2, QStringLiteral("994"));
        TGlobalSettingsReader reader(c, QStringLiteral("REFEKTA"));
        // The getter could not tell a stored "994" from the default "994", so the key itself is
        // looked up; -1 means that it is not there.
        QCOMPARE(reader.globalSettingsCCF()->currentIndexOf(QStringLiteral("casovaSlozkaProImportDotace")), -1);
        // A setting of another scope is no global setting.
        QVERIFY_THROWS_EXCEPTION(Exception, fixture.setGlobalInteger(3, 5));
    }
};

// Runs the whole class on SQLite and then on Firebird, with a new test object for each engine. The
// results are combined with |, so a failure on one engine keeps the exit code from being 0 even
// when the other passes.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    for (Engine engine : { Engine::SQLite, Engine::Firebird }) {
        TestCanteenSchema test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_canteen_schema.moc"
