#pragma once

// The payroll export's definition in a temporary folder, the export manager
// for March 2024 over it, and, for the programs that need one, the canteen
// fixture's database for each case.

#include "agents/expimp/RefektaExport.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace refektatest;

namespace payrolltest {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class PayrollExport : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    TGContainerPtr m_def;
    const TDateTime m_march = EncodeDate(2024, 3, 1);

    void define(const QString& format, const QString& file = QStringLiteral("mzdy.txt"), bool append = false)
    {
        m_def = TGConfigurationContainer::Create();
        m_def->currentSetString(QStringLiteral("DestFile"), m_dir->filePath(file), true);
        m_def->currentSetString(QStringLiteral("Format"), format, true);
        m_def->currentSetBoolean(QStringLiteral("AppendToDestFile"), append, true);
    }
    std::unique_ptr<TManagerExportu_Refekta> manager(TDateTime month = 0, const QString& codes = {})
    {
        return std::make_unique<TManagerExportu_Refekta>(c, codes, month == 0 ? m_march : month, m_def.get(),
            QStringLiteral("Mzdy"), QStringLiteral("mzdar"), QStringLiteral("REFEKTA"));
    }
    // Runs the export; the failure's message, empty when none.
    QString exportOnce(TAgentStatusNotificator* given = nullptr)
    {
        TAgentStatusNotificator own(QStringLiteral("test"), false, false);
        try {
            manager()->exportovat(given ? *given : own);
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
    void account(const TEmployment& e, double uhradit, const QDate& period = QDate(2024, 3, 1))
    {
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                { "obdobi", period }, { "castka_Uhradit", uhradit } });
    }
    QStringList leftovers() { return QDir(m_dir->path()).entryList({ QStringLiteral(".*.part") }, QDir::Files | QDir::Hidden); }
    QString text(const QString& def, TManagerExportuDoMezd::TVariableKind kind, const QVariant& value)
    {
        define(QStringLiteral("x"));
        return manager()->formatVariable(0, def, kind, value);
    }
};

// The programs that export from the tables get a fresh canteen database for
// each case, so that no case sees the rows another one wrote.
class PayrollExportOnDatabase : public PayrollExport {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        TManagerExportuDoMezd::SetExportSeam({});
        m_def.reset();
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }
};

} // namespace payrolltest
