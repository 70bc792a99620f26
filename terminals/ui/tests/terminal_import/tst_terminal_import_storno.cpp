// Storno in the middle of a long terminal log import on the canteen
// fixture: what came before stays written, and the failed lines so far are
// reported before the cancellation.

#include "terminals/ui/TerminalUtils.h"

#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ui/GProgress.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/CodePage1250.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace refektatest;

namespace {

// Interrupts an import of 600 lines by clicking Storno from the import hook, then checks what
// stays in PuvodniOdber and what the error list says. Before the test, init fixes the clock, puts
// in the scripted dialog service and gives the prepaid diner the card ABC123 in a new SQLite
// fixture; cleanup undoes this. The test writes its log with file, sets the hook, calls import and
// finds single lines again by their stored time.
const QString CRLF = QStringLiteral("\r\n");
const QString kCancelled = QStringLiteral("\r\nImport přerušen uživatelem!");

// A dispense of OB 1 on 5 March 2024 at 11:00 plus n seconds by the
// prepaid diner's card.
QString dispense(int n)
{
    // The time leads back to the line number: n = 499 gives 11:08:19 and n = 500 gives 11:08:20,
    // which the checks rely on.
    const QTime t = QTime(11, 0).addSecs(n);
    return QStringLiteral("$;T1;ABC123;1;1;1;20240305;20240305;%1;0;1").arg(t.toString(QStringLiteral("HH:mm:ss")));
}
// An order of OB 1 for 6 March made on the 5th at 8:00.
const QString kOrder = QStringLiteral("#;T1;ABC123;1;1;1;20240306;20240305;08:00:00;0;1");

} // namespace

class TestTerminalImportStorno : public QObject {
    Q_OBJECT

    std::unique_ptr<TCanteenFixture> f;
    TADOConnection* c = nullptr;
    std::shared_ptr<TScriptedDialogService> dialogs;
    std::shared_ptr<TDialogService> previous;
    QTemporaryDir dir;

    qint64 count(const QString& sql)
    {
        QSqlQuery q(c->Database());
        // A failed query gives -1, so it cannot satisfy the check that expects 0 rows.
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 pickUps() { return count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")); }
    qint64 orders() { return count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")); }
    QString file(const QString& name, const QStringList& lines, const QByteArray& encoding = "utf-8")
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        const QString text = lines.join(CRLF) + CRLF;
        if (encoding == "cp1250")
            out.write(ToCP1250(text));
        else
            out.write(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        return path;
    }
    QStringList import(const QString& path, TADOConnection* on = nullptr)
    {
        QStringList errors;
        ImportTerminalLogFile(on ? on : c, path, errors);
        return errors;
    }

private Q_SLOTS:
    void init()
    {
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 5), QTime(9, 30)); });
        dialogs = std::make_shared<TScriptedDialogService>();
        // The former service is kept so that cleanup can put it back.
        previous = SetDialogService(dialogs);
        f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = f->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("ABC123") }, { "Kod2", QStringLiteral("ABC123") }, { "ID", 1 },
                { "OznaceniMedia", QStringLiteral("ABC123") } });
        f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                { "KodKarty", QStringLiteral("ABC123") },
                { "DatumPrideleni", QDateTime(QDate(2024, 1, 1), QTime(0, 0)) } });
    }
    void cleanup()
    {
        SetTerminalLogImportSeam(nullptr);
        SetDialogService(previous);
        SetClockForTests(nullptr);
        // Reset together with the fixture it came from, so that no pointer to a destroyed
        // connection is left.
        c = nullptr;
        f.reset();
    }

    // Storno at line 500 keeps lines 1-499 (less the bad line 7, whose
    // block comes before the cancellation).
    void stornoAtLine500()
    {
        QStringList lines;
        for (int i = 1; i <= 600; ++i)
            lines << (i == 7 ? QStringLiteral("$;T1;ABC123;1") : dispense(i));
        // The click runs the button's handler at once, in the middle of the import. The hook has
        // to be set before import is called, as the call returns only when the run is over.
        SetTerminalLogImportSeam([](int line, TProgressObject& progress) {
            if (line == 500)
                progress.ButtonStorno->click();
        });
        const QStringList errors = import(file(QStringLiteral("dlouhy.log"), lines));
        // 499 lines came before the click and one of them failed, 499 - 1 = 498.
        QCOMPARE(pickUps(), 498);
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE DatumCasOperace = '2024-03-05 11:08:19'")),
            1); // line 499
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE DatumCasOperace >= '2024-03-05 11:08:20'")),
            0);
        // Exactly two entries: the cancellation keeps the earlier error and adds none for the 101
        // lines left undone.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.first().startsWith(CRLF + QStringLiteral("Chyba pči importu řádku č. 7 !") + CRLF),
            qPrintable(errors.first()));
        QCOMPARE(errors.last(), kCancelled);
    }
};

int main(int argc, char** argv)
{
    // Created before the test object because the progress window and its button are widgets.
    QApplication app(argc, argv);
    TestTerminalImportStorno test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminal_import_storno.moc"
