#pragma once

// A data module over a small SQLite file with the table FLTT, a structure
// description that tells its SMALLINT column AKTIVNI is Boolean, a security
// object with its restriction builder, and filter containers written as text.

#include "database/ContainerText.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "database/DBStructure.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace flttest {

inline const QString StructureText = QStringLiteral(R"x(
dbStructureCCF {
  FLTT {
    Title = "Zkouška"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      JMENO { Type = "varchar(20)" Title = "Jméno" }
      POCET { Type = "INTEGER" Title = "Počet" }
      CENA { Type = "FLOAT" Title = "Cena" }
      NASTUP { Type = "DATE" Title = "Nástup" }
      PRICHOD { Type = "TIME" Title = "Příchod" }
      AKTIVNI { Type = "BOOLEAN" Title = "Aktivní" }
      KOD { Type = "INTEGER" Title = "Kód" }
    ]
  }
  CIS {
    Title = "Číselník"
    Number = 2
    Fields [
      KOD { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
      NAZEV { Type = "varchar(20)" Title = "Název" }
    ]
  }
}
FMDBReplicaType = 0
FDatabaseVersionTimeStamp = datetime 0
FReportsVersionTimeStamp = datetime 0
FRestructuringUncompleted = 0
FUncompleteRestructuringApplicationCode = ""
)x");

// 10 May 2024, noon.
inline const QDate Today(2024, 5, 10);

// The fixture's rows; NASTUP relative to Today.
inline void createTable(TADOConnection& c, bool firebird)
{
    c.Execute(QStringLiteral("CREATE TABLE FLTT (ID INTEGER NOT NULL PRIMARY KEY, JMENO VARCHAR(20), POCET INTEGER, "
                             "CENA DOUBLE PRECISION, NASTUP DATE, PRICHOD TIME, AKTIVNI SMALLINT, KOD INTEGER)"));
    c.Execute(QStringLiteral("CREATE TABLE CIS (KOD INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(20))"));
    // Firebird takes the values as dates and times, SQLite in its stored text form.
    auto day = [&](int offset) {
        const QDate d = Today.addDays(offset);
        return firebird ? QVariant(d)
                        : QVariant(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    };
    auto time = [&](const char* t) {
        return firebird ? QVariant(QTime::fromString(QString::fromLatin1(t), QStringLiteral("HH:mm:ss")))
                        : QVariant(QStringLiteral("1899-12-30 ") + QString::fromLatin1(t));
    };
    const QVariant null;
    const QVariantList rows[] = {
        { 1, QStringLiteral("Adam"), 5, 1.5, day(0), time("08:30:00"), 1, 1 },
        { 2, QStringLiteral("it's"), null, 2.25, day(1), time("09:00:00"), -1, 2 },
        { 3, QStringLiteral(""), 7, null, day(-1), null, 0, null },
        { 4, null, null, null, null, time("08:30:00"), null, null },
    };
    for (const QVariantList& r : rows)
        c.Execute(QStringLiteral("INSERT INTO FLTT (ID, JMENO, POCET, CENA, NASTUP, PRICHOD, AKTIVNI, KOD) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            r);
    c.Execute(QStringLiteral("INSERT INTO CIS (KOD, NAZEV) VALUES (1, 'Jedna')"));
    c.Execute(QStringLiteral("INSERT INTO CIS (KOD, NAZEV) VALUES (2, 'Dvě')"));
}

// A security object whose one custom right the test grants or withholds.
class TestSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    bool getCustomRight(const QString& name) const override
    {
        return ownSQL && name == QLatin1String("Define_own_sql_conditions_in_filters");
    }
    // Every field may be read but those named here.
    bool getRightTFieldRead(const TField* field) const override
    {
        return admin || !unreadable.contains(field->FieldName());
    }
    bool ownSQL = false;
    QStringList unreadable;
};

// The data module of the tests: a connection on the fixture's file, the
// security object above and the structure above.
class FilterDataModule : public TAbstractDataModule {
public:
    explicit FilterDataModule(const QString& path)
        : m_path(path)
    {
    }
    TSecurityClass getSecurityClass() override { return SecurityClassOf<TestSecurity>(); }
    TestSecurity& testSecurity() { return static_cast<TestSecurity&>(*security); }
    bool checkMaintenanceLock() override { return false; }
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_path);
        Connection->Open();
        return 2;
    }

private:
    QString m_path;
};

class Fixture {
public:
    Fixture()
    {
        SetClockForTests([] { return TDateTime(double(DateTimeBaseDate().daysTo(Today)) + 0.5); });
        TAbstractDataModule::setApplicationID(QStringLiteral("TESTAPP"));
        module = TAbstractDataModule::Create<FilterDataModule>(dir.filePath(QStringLiteral("f.db")));
        createTable(*module->Connection, false);
        TGContainerPtr s = ReadContainerText(StructureText, QStringLiteral("structure"));
        module->structure->loadFromCCF(s.get());
        useEngine(cdtSQLite);
    }
    ~Fixture()
    {
        module.reset();
        TSecurity::setRestrictionBuilder(nullptr);
        SetClockForTests(nullptr);
    }
    static void useEngine(TConnectedDatabaseType db)
    {
        TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(db));
    }
    // The rows of FLTT on the connection, fields opened.
    static std::unique_ptr<TADOQuery> query(TADOConnection* c, const QString& where = QString())
    {
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(c);
        q->SQL().setText(QStringLiteral("SELECT ID, JMENO, POCET, CENA, NASTUP, PRICHOD, AKTIVNI, KOD FROM FLTT")
            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QStringLiteral(" ORDER BY ID"));
        q->Open();
        return q;
    }
    static QList<int> ids(TADOQuery& q)
    {
        QList<int> r;
        for (q.First(); !q.Eof(); q.Next())
            r << q.FieldByName(QStringLiteral("ID")).AsInteger();
        return r;
    }

    QTemporaryDir dir;
    std::unique_ptr<FilterDataModule> module;
};

// A filter container from its text form.
inline TGContainerPtr filter(const QString& text)
{
    return ReadContainerText(text, QStringLiteral("filter"));
}

} // namespace flttest
