// The payroll export's names and formats, which need no database: the
// destination's name, the variable definitions and their formatting.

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

class TestPayrollExportFormats : public QObject {
    Q_OBJECT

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

private Q_SLOTS:
    void initTestCase() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanupTestCase()
    {
        m_def.reset();
        m_dir.reset();
    }

    void destinationName()
    {
        define(QString(), QStringLiteral("food_%yyyymm%.txt"));
        QCOMPARE(manager(EncodeDate(2024, 5, 1))->destFile(), m_dir->filePath(QStringLiteral("food_202405.txt")));
        define(QString(), QStringLiteral("a%%b.txt"));
        QCOMPARE(manager()->destFile(), m_dir->filePath(QStringLiteral("ab.txt")));
    }

    void formats_data()
    {
        using K = TManagerExportuDoMezd;
        QTest::addColumn<QString>("definition");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("hh:mm") << "x&hh:mm" << int(K::vkNumber) << QVariant(7.5) << "7:30";
        QTest::newRow("m") << "x&m" << int(K::vkNumber) << QVariant(7.5) << "450";
        QTest::newRow("hh") << "x&hh" << int(K::vkNumber) << QVariant(7.5) << "7";
        QTest::newRow("mm") << "x&mm" << int(K::vkNumber) << QVariant(7.5) << "30";
        QTest::newRow("width left") << "x@-5" << int(K::vkNumber) << QVariant(12.0) << "00012";
        QTest::newRow("width right") << "x@5" << int(K::vkNumber) << QVariant(12.0) << "12000";
        QTest::newRow("shortest") << "x" << int(K::vkNumber) << QVariant(12.5) << "12,5";
        QTest::newRow("marker") << "x&0[,]00" << int(K::vkNumber) << QVariant(0.125) << "0,13";
        QTest::newRow("empty marker") << "x&0[]00" << int(K::vkNumber) << QVariant(12.5) << "1250";
        QTest::newRow("1.005") << "x&0.00" << int(K::vkNumber) << QVariant(1.005) << "1,01";
        QTest::newRow("2.675") << "x&0.00" << int(K::vkNumber) << QVariant(2.675) << "2,68";
        QTest::newRow("-0.5") << "x&0.00" << int(K::vkNumber) << QVariant(-0.5) << "-0,50";
        QTest::newRow("text filled with its format") << "x&*@8" << int(K::vkText) << QVariant("ab") << "ab******";
        QTest::newRow("text left with blanks") << "x@-4" << int(K::vkText) << QVariant("ab") << "  ab";
        QTest::newRow("date with a width") << "x&yyyymmdd@10" << int(K::vkDate)
                                           << QVariant(EncodeDate(2024, 3, 5)) << "20240305  ";
        QTest::newRow("whole day") << "x" << int(K::vkDate) << QVariant(EncodeDate(2024, 3, 5)) << "5.3.2024";
        QTest::newRow("day and time") << "x" << int(K::vkDate)
                                      << QVariant(EncodeDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))) << "5.3.2024 8:09:10";
        QTest::newRow("zero date") << "x&dd.mm.yyyy" << int(K::vkDate) << QVariant(0.0) << "30.12.1899";
    }
    void formats()
    {
        QFETCH(QString, definition);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, formatted);
        QCOMPARE(text(definition, TManagerExportuDoMezd::TVariableKind(kind), value), formatted);
    }

    void definitions()
    {
        QString name, format;
        int width = 0;
        TManagerExportuDoMezd::parseVariableDefinition(QStringLiteral("  abc&0 .0@-7"), name, format, width);
        QCOMPARE(name, QStringLiteral("abc"));
        QCOMPARE(format, QStringLiteral("0 .0"));
        QCOMPARE(width, -7);
        QString error;
        try {
            TManagerExportuDoMezd::parseVariableDefinition(QStringLiteral("a@x"), name, format, width);
        } catch (const Exception& e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("chybě zadaná šířka proměnné v definici proměnné: %a@x% !"));
    }

};

QTEST_GUILESS_MAIN(TestPayrollExportFormats)

#include "tst_payroll_export_formats.moc"
