#pragma once

// What the benchmarks' seeding shares: a failure that ends the program, and
// the person and employment rows of generated diners by prepared
// statements in the caller's transaction.

#include "platform/data/ADOConnection.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <cstdlib>

namespace bench {

[[noreturn]] inline void fail(const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(what));
    std::printf("FAILED: %s\n", qPrintable(what));
    std::exit(1);
}

inline void run(QSqlQuery& q)
{
    if (!q.exec())
        fail(q.lastQuery() + QStringLiteral(": ") + q.lastError().text());
}

class TDinerRows {
public:
    // employee: the employment is the company's own (Zamestnanec 1).
    TDinerRows(TADOConnection& c, bool employee)
        : m_person(c.Database())
        , m_employment(c.Database())
    {
        m_person.prepare(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, ?, ?)"));
        m_employment.prepare(employee
                ? QStringLiteral("INSERT INTO PracovniPomer (ID, RC, OsobniCislo, DatumNastupu, Zamestnanec) VALUES "
                                 "(?, ?, ?, ?, 1)")
                : QStringLiteral("INSERT INTO PracovniPomer (ID, RC, OsobniCislo, DatumNastupu) VALUES (?, ?, ?, ?)"));
    }

    // entry: the connection's bound form of the entry day.
    void add(int id, const QString& rc, const QString& number, const QString& surname, const QString& name,
        const QVariant& entry)
    {
        m_person.addBindValue(rc);
        m_person.addBindValue(surname);
        m_person.addBindValue(name);
        run(m_person);
        m_employment.addBindValue(id);
        m_employment.addBindValue(rc);
        m_employment.addBindValue(number);
        m_employment.addBindValue(entry);
        run(m_employment);
    }

private:
    QSqlQuery m_person, m_employment;
};

} // namespace bench
