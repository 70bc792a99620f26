/*
 * Gives a payroll import case its surroundings and its eyes: init builds the database, the extra
 * tables and a temporary folder, and cleanup takes them down. In between, a case calls define for
 * the settings, puts input into the folder and calls runImport, which builds a manager on those
 * settings and hands it a new notificator. What came of it is read through log, exists and rows.
 * Since a run replaces the notificator, log and the agent's result speak of the last run, while
 * the database and the folder carry over from one run to the next within a case.
 */
#pragma once

// A fresh canteen database for each case, with the sibling applications'
// calendar and payroll item tables, an import definition over a folder of
// its own, and readers of what an import left.

#include "agents/expimp/ImportZMezd.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/CodePage1250.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace refektatest;

namespace payrollimport {

// A file line: the given fields at their numbers (from 1), the others empty,
// up to the last field.
inline QString fields(const std::map<int, QString>& values, int last)
{
    // The result has exactly `last` fields whatever the map holds: { 1, "A" }, { 3, "B" } with
    // last 4 gives "A;;B;". A number outside 1 to last is dropped without notice.
    QStringList out;
    for (int i = 1; i <= last; ++i) {
        const auto it = values.find(i);
        out << (it == values.end() ? QString() : it->second);
    }
    return out.join(QLatin1Char(';'));
}

// Rows of a query as "a|b|c", dates as yyyy-mm-dd, null as "-".
inline QStringList rowsOf(TADOConnection* c, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(c->Database());
    // Binding is by position, so values must come in the order of the placeholders.
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(c->bindValue(v));
    // A failed query comes back as one "error: " row, so the caller's comparison fails and shows
    // the database's message.
    if (!q.exec())
        return { QStringLiteral("error: ") + q.lastError().text() };
    QStringList out;
    // Cuts the time off at midnight alone: "2024-03-01T00:00:00.000" becomes "2024-03-01", while
    // 08:30 stays as it is.
    static const QRegularExpression datePattern(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)[ T]00:00:00(\\.000)?$"));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            const QString t = v.toString();
            const auto m = datePattern.match(t);
            // Null is tested first, which keeps it apart from an empty text: the first shows as
            // "-", the second as nothing between the bars.
            row << (v.isNull() ? QStringLiteral("-") : m.hasMatch() ? m.captured(1) : t);
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Every row of every table, for comparing two databases.
inline QStringList everyTable(TADOConnection* c)
{
    QStringList out;
    QStringList tables = c->GetTableNames();
    // Tables and rows are both sorted because callers compare two lists by index, and a select
    // without an order promises none. An empty table adds no line.
    tables.sort(Qt::CaseInsensitive);
    for (const QString& t : tables) {
        QStringList rows = rowsOf(c, QStringLiteral("select * from ") + t);
        rows.sort();
        for (const QString& r : rows)
            out << t + QLatin1Char(':') + r;
    }
    return out;
}

// Plain CREATE statements that fail if the tables exist, so this runs once per database, from
// init.
inline void createSiblingTables(TADOConnection* c)
{
    c->Execute(QStringLiteral(
        "CREATE TABLE Kalendar (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40), Aktivni SMALLINT, "
        "PouzitUpravuCasuOperace SMALLINT, PouzitZaokrouhleniOperace SMALLINT, ZaokrouhlovaniPrichodu SMALLINT, "
        "ZaokrouhlovaniOdchodu SMALLINT, ZpusobVypoctuPrescasu SMALLINT, DopocitavaniPrescasu SMALLINT, "
        "FormaPracovniDoby SMALLINT, RozvrzeniPracovniDoby SMALLINT, PouzitOmezeniDelkyOperace SMALLINT, "
        "AutoVkladDochazkuVeSvatek SMALLINT, NadfondDleNastaveniVKal SMALLINT, DelkaObdobiProNadfond SMALLINT, "
        "VysledekZapocitatJako SMALLINT, NadlimitDopPrescPrevadet SMALLINT, MaxDopPrescUrcujeSchvalPr SMALLINT, "
        "SnizSkutNormONormVeSvat SMALLINT, KracenyUvazekZakonem SMALLINT)"));
    c->Execute(QStringLiteral(
        "CREATE TABLE PrirazeniKalendare (rc VARCHAR(15) NOT NULL, osobniCislo VARCHAR(15) NOT NULL, "
        "datumNastupu DATE NOT NULL, PlatnostOd DATE NOT NULL, PlatnostDo DATE, Kalendar VARCHAR(10), "
        "PRIMARY KEY (rc, osobniCislo, datumNastupu, PlatnostOd))"));
    c->Execute(QStringLiteral(
        "CREATE TABLE TypMzdovePolozky (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40), DruhMzdovePolozky "
        "SMALLINT, SystemovaPolozka SMALLINT, MzdovaSekce SMALLINT, ZobrazitHodnotuVSekci SMALLINT, "
        "PouzitProZamestnance SMALLINT, PouzitProRozdeleni SMALLINT)"));
}

// Qt Test finds init and cleanup through the meta-object, so they run around each test function
// and data row of a derived class too.
class PayrollImportTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    TGContainerPtr m_def;
    std::unique_ptr<TAgentStatusNotificator> m_n;

    void define(std::initializer_list<std::pair<const char*, QVariant>> keys)
    {
        // Starts from an empty container: a second define in the same case drops the keys of the
        // first.
        m_def = TGConfigurationContainer::Create();
        // Set before the caller's keys, so that a case can override the folder.
        m_def->currentSetString(QStringLiteral("DestDir"), m_dir->path(), true);
        for (const auto& [key, value] : keys) {
            // The variant's type picks the setter: true is stored as a boolean, 1 as an integer,
            // anything else as text.
            if (value.typeId() == QMetaType::Bool)
                m_def->currentSetBoolean(QString::fromLatin1(key), value.toBool(), true);
            else if (value.typeId() == QMetaType::Int)
                m_def->currentSetInteger(QString::fromLatin1(key), value.toInt(), true);
            else
                m_def->currentSetString(QString::fromLatin1(key), value.toString(), true);
        }
    }
    void writeFile(const QString& name, const QStringList& lines, const QByteArray& ending = "\r\n")
    {
        QFile f(m_dir->filePath(name));
        // On failure this leaves writeFile, not the calling case.
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write(ToCP1250(l) + ending);
    }
    bool exists(const QString& name) const { return QFile::exists(m_dir->filePath(name)); }
    // One import run of the definition with a new notificator.
    void runImport(TADOConnection* on = nullptr, const QString& key = QString())
    {
        // Made before the import starts, because seams set by the cases reach for m_n while it
        // runs.
        m_n = std::make_unique<TAgentStatusNotificator>(QStringLiteral("test"), false, false);
        TManagerImportuZMezd m(m_def.get(), QStringLiteral("mzdar"), QStringLiteral("REFEKTA"), on ? on : c, key);
        m.import(*m_n);
    }
    QStringList log() const
    {
        QStringList out;
        m_n->getLog(out);
        return out;
    }
    QStringList rows(const QString& sql, const QVariantList& values = {}) { return rowsOf(c, sql, values); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        createSiblingTables(c);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // The seam belongs to the manager class, not to an object, so it would outlive a case that
        // ended early and fire in the next one.
        TManagerImportuZMezd::SetImportSeam({});
        m_n.reset();
        m_def.reset();
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }
};

} // namespace payrollimport
