/*
 * Builds a canteen database for each test class, runs the payroll import manager against it and
 * reads the resulting rows back as text. setUp creates the fixture, the sibling tables, a query
 * and a manager that share one connection. Tests seed rows through card and cardAssignment, call a
 * writer, then compare rows() with literals or with text(), so those two must format values alike.
 * tearDown releases the objects in reverse order of their use.
 */
#pragma once

// The canteen fixture of the writers' tests, with the sibling applications'
// calendar and payroll item tables, a manager over its own query, and
// readers of what the writers left.

#include "agents/expimp/ImportZMezd.h"
#include "domain/testing/CanteenFixture.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace refektatest;

namespace {

// One validity range of an assigned code. An invalid `to` means open-ended and is stored as NULL.
struct TRange {
    QString value;
    QDate from;
    QDate to;
};
using TRanges = QList<TRange>;

TImportEmploymentKey keyOf(const TEmployment& e)
{
    return { e.RC, e.OsobniCislo, EncodeDate(e.DatumNastupu.year(), e.DatumNastupu.month(), e.DatumNastupu.day()) };
}

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Brings the forms in which a driver may return a date to a plain QDate. Text is cut to ten
// characters, so "2024-03-01T00:00:00" gives 1 March 2024; NULL and unparsable text give an
// invalid date.
QDate qday(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

// Lets QtTest carry TRanges in data columns. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TRanges)


class TPayrollWritersTest : public QObject {
protected:

    // Declaration order matters: members are destroyed in reverse, so the manager goes before the
    // query it points to, and the query before the fixture.
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::unique_ptr<TADOQuery> m_q;
    std::unique_ptr<TManagerImportuZMezd> m_m;

    void siblingTables()
    {
        c->Execute(QStringLiteral(
            "CREATE TABLE Kalendar (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40), Aktivni SMALLINT, "
            "PouzitUpravuCasuOperace SMALLINT, PouzitZaokrouhleniOperace SMALLINT, ZaokrouhlovaniPrichodu SMALLINT, "
            "ZaokrouhlovaniOdchodu SMALLINT, ZpusobVypoctuPrescasu SMALLINT, DopocitavaniPrescasu SMALLINT, "
            "FormaPracovniDoby SMALLINT, RozvrzeniPracovniDoby SMALLINT, PouzitOmezeniDelkyOperace SMALLINT, "
            "AutoVkladDochazkuVeSvatek SMALLINT, NadfondDleNastaveniVKal SMALLINT, DelkaObdobiProNadfond SMALLINT, "
            "VysledekZapocitatJako SMALLINT, NadlimitDopPrescPrevadet SMALLINT, MaxDopPrescUrcujeSchvalPr SMALLINT, "
            "SnizSkutNormONormVeSvat SMALLINT, KracenyUvazekZakonem SMALLINT)"));
        // The key includes PlatnostOd, so an employment can have just one calendar row per start
        // day; PlatnostDo is nullable for open rows.
        c->Execute(QStringLiteral(
            "CREATE TABLE PrirazeniKalendare (rc VARCHAR(15) NOT NULL, osobniCislo VARCHAR(15) NOT NULL, "
            "datumNastupu DATE NOT NULL, PlatnostOd DATE NOT NULL, PlatnostDo DATE, Kalendar VARCHAR(10), "
            "PRIMARY KEY (rc, osobniCislo, datumNastupu, PlatnostOd))"));
        c->Execute(QStringLiteral(
            "CREATE TABLE TypMzdovePolozky (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40), DruhMzdovePolozky "
            "SMALLINT, SystemovaPolozka SMALLINT, MzdovaSekce SMALLINT, ZobrazitHodnotuVSekci SMALLINT, "
            "PouzitProZamestnance SMALLINT, PouzitProRozdeleni SMALLINT)"));
    }
    // Returns one string per row with columns joined by "|" and NULL shown as "-". A failed
    // statement yields a single "error: ..." row, so the comparison in the test fails with the
    // database's own message.
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        if (!q.exec())
            return { QStringLiteral("error: ") + q.lastError().text() };
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                const QDate d = qday(v);
                // Values that begin like an ISO date lose their time part, which makes date and
                // date-time columns compare the same way.
                static const QRegularExpression datePattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d"));
                row << (v.isNull() ? QStringLiteral("-")
                                   : datePattern.match(v.toString()).hasMatch() ? d.toString(Qt::ISODate)
                                                                                 : v.toString());
            }
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    // Expected side of a comparison with rows(): value, start, end, as in
    // "A|2024-03-01|2024-04-30", or "A|2024-03-01|-" when open.
    static QStringList text(const TRanges& ranges)
    {
        QStringList out;
        for (const TRange& r : ranges)
            out << r.value + QLatin1Char('|') + r.from.toString(Qt::ISODate) + QLatin1Char('|')
                    + (r.to.isValid() ? r.to.toString(Qt::ISODate) : QStringLiteral("-"));
        return out;
    }
    void card(const QString& code)
    {
        m_f->insert(QStringLiteral("Karta"), { { "Kod", code }, { "Kod2", code },
            { "ID", m_f->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) }, { "OznaceniMedia", code } });
    }
    // Both dates are stored as midnight date-times; a null `to` leaves the assignment open.
    void cardAssignment(const TEmployment& e, const QString& code, const QDate& from, const QVariant& to = {})
    {
        m_f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                { "KodKarty", code }, { "DatumPrideleni", QDateTime(from, QTime(0, 0)) },
                { "DatumVraceni", to.isNull() ? QVariant() : QVariant(QDateTime(to.toDate(), QTime(0, 0))) } });
    }

    void setUp(Engine engine = Engine::SQLite)
    {
        m_f = std::make_unique<TCanteenFixture>(engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // Without a connection the query and manager stay unset, so nothing after this point may
        // run.
        if (!c)
            return;
        siblingTables();
        m_q = std::make_unique<TADOQuery>();
        m_q->setConnection(c);
        m_m = std::make_unique<TManagerImportuZMezd>(c, QStringLiteral("REFEKTA"), QStringLiteral("import"), m_q.get());
    }
    void tearDown()
    {
        // The manager holds a raw pointer to the query, so it goes first. The connection pointer
        // is just cleared, not deleted, before the fixture it came from is destroyed.
        m_m.reset();
        m_q.reset();
        c = nullptr;
        m_f.reset();
    }

};
