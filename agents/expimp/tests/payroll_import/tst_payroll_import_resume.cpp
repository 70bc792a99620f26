// A text import stopped inside a line, as a kill stops it: nothing of that
// line stays, and the next run goes on from it to the same database an
// uninterrupted import gives.

#include "PayrollImportFixture.h"

#include "database/DBPublicVariables.h"

#include <QCryptographicHash>

using namespace payrollimport;

namespace {

// Has no base class, so a handler for std::exception does not catch it and it can travel out of
// runImport like a sudden stop.
struct TKilled {};

QStringList twentyLines()
{
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << fields({ { 1, QStringLiteral("85%1").arg(i, 8, 10, QLatin1Char('0')) },
                            { 2, QStringLiteral("Příjmení %1").arg(i) }, { 3, QStringLiteral("Jméno") },
                            { 9, QStringLiteral("7%1").arg(i, 2, 10, QLatin1Char('0')) },
                            { 10, QStringLiteral("1.%1.2024").arg((i % 12) + 1) }, { 12, i % 2 ? "HPP" : "DPP" },
                            { 14, QStringLiteral("S%1").arg(i / 5) }, { 18, QStringLiteral("1.1.2025") },
                            { 20, QStringLiteral("M%1").arg(i) }, { 41, i % 3 ? "PT1" : "" } },
            48);
    return lines;
}

} // namespace

class TestPayrollImportResume : public PayrollImportTest {
    Q_OBJECT

    QString progress()
    {
        // Reads the stored progress of ppomer.txt, whose variable name is derived from the file's
        // full path. "none" means that nothing is stored.
        return TDBPublicContextVariables::DBGetValueDefault(c, QStringLiteral("REFEKTA"),
            TManagerImportuZMezd::ProgressContext,
            TManagerImportuZMezd::progressVariableName(m_dir->filePath(QStringLiteral("ppomer.txt"))),
            QStringLiteral("none"));
    }

private Q_SLOTS:
    void killedRunGoesOnAtItsLine()
    {
        define({ { "ImpOnlyPPomer", true }, { "ImpCentres", true }, { "ImpIDMediums", true } });
        QString copyFile;
        // Copied before any import, so the resumed and the uninterrupted run start from equal
        // data.
        const QString copyText = m_f->database().detachedCopy(copyFile);
        // Fetched again after the copy, so that the case does not rely on the earlier pointer.
        c = m_f->connection();
        const QStringList lines = twentyLines();

        writeFile(QStringLiteral("ppomer.txt"), lines);
        QFile f(m_dir->filePath(QStringLiteral("ppomer.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Taken now, because a finished import removes the file. The hash is part of the expected
        // progress value.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        f.close();
        TManagerImportuZMezd::SetImportSeam([](const QString& point, int row) {
            if (point == QLatin1String("person") && row == 7)
                throw TKilled();
        });
        bool killed = false;
        try {
            runImport();
        } catch (const TKilled&) {
            killed = true;
        }
        QVERIFY(killed);
        TManagerImportuZMezd::SetImportSeam({});
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Osoba WHERE RC LIKE '85%'")), QStringList { QStringLiteral("6") });
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Osoba WHERE RC = '8500000007'")), QStringList { QStringLiteral("0") });
        // Two underscores match two characters, which covers 701 to 720.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo LIKE '7__'")),
            QStringList { QStringLiteral("6") });
        // The file goes away at the end of a full run, so an interrupted one leaves it for the
        // next.
        QVERIFY(exists(QStringLiteral("ppomer.txt")));
        // The value is the hash of the contents, a blank and the number of the last finished line.
        QCOMPARE(progress(), hash + QStringLiteral(" 6"));

        runImport();
        QCOMPARE(log(), QStringList());
        QCOMPARE(m_n->agentResult(), 0);
        QVERIFY(!exists(QStringLiteral("ppomer.txt")));
        QCOMPARE(progress(), QStringLiteral("none"));

        // The same file, uninterrupted, on the copy taken before.
        {
            TADOConnection other;
            other.setConnectionString(copyText);
            other.Open();
            // Written again because the resumed run consumed it.
            writeFile(QStringLiteral("ppomer.txt"), lines);
            runImport(&other);
            QCOMPARE(log(), QStringList());
            const QStringList resumed = everyTable(c);
            const QStringList whole = everyTable(&other);
            // Equal sizes come first; the loop below indexes both lists by the length of one.
            QCOMPARE(resumed.size(), whole.size());
            for (int i = 0; i < resumed.size(); ++i)
                QCOMPARE(resumed[i], whole[i]);
            // Closed before the copy's file is removed.
            other.Close();
        }
        QFile::remove(copyFile);
    }

    void otherContentsStartAtLineOne()
    {
        define({ { "ImpOnlyPPomer", true } });
        const QString name = TManagerImportuZMezd::progressVariableName(m_dir->filePath(QStringLiteral("ppomer.txt")));
        QVERIFY(name.size() <= 40);
        // Plants progress that claims two finished lines under a hash of 64 times "a", which does
        // not belong to this file. Were it followed, 703 alone would be imported; all three
        // employments show that a different hash means starting over.
        TDBPublicContextVariables::DBSetValue(c, QStringLiteral("REFEKTA"), TManagerImportuZMezd::ProgressContext, name,
            QString(64, QLatin1Char('a')) + QStringLiteral(" 2"), QString());
        writeFile(QStringLiteral("ppomer.txt"),
            { QStringLiteral("8500000001;A;;;;;;;701;1.3.2024"), QStringLiteral("8500000002;B;;;;;;;702;1.3.2024"),
                QStringLiteral("8500000003;C;;;;;;;703;1.3.2024") });
        runImport();
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo LIKE '70_'")),
            QStringList { QStringLiteral("3") });
        QCOMPARE(progress(), QStringLiteral("none"));
    }
};

QTEST_MAIN(TestPayrollImportResume)
#include "tst_payroll_import_resume.moc"
