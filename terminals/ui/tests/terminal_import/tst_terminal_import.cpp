// The import of a terminal's data log on the canteen fixture: skipped
// lines, a bad line among good ones, the progress window, a missing file,
// the question for a file imported before, and the same log in UTF-8 and
// code page 1250.

#include "terminals/ui/TerminalClasses.h"
#include "terminals/ui/TerminalUtils.h"

#include "frame/ClassRegistry.h"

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

// Runs ImportTerminalLogFile on small logs generated in a temporary directory and checks three
// outcomes: the rows in PuvodniOdber and ObjednaneJidlo, the returned error texts and the
// questions asked. Before a test, init fixes the clock at 9:30 on 5 March 2024, puts in the
// scripted dialog service and fills a new SQLite fixture with the card the log lines name; cleanup
// takes this back. A test writes its log with file, passes the path to import and then counts
// rows. The import hook, where set, receives the line number and the progress object.
const QString CRLF = QStringLiteral("\r\n");
const QString kCancelled = QStringLiteral("\r\nImport přerušen uživatelem!");

// A dispense of OB 1 on 5 March 2024 at 11:00 plus n seconds by the
// prepaid diner's card.
QString dispense(int n)
{
    // The seconds keep the lines apart: n = 7 gives 11:00:07. A line repeated from an earlier
    // import is a duplicate and adds no pick-up.
    const QTime t = QTime(11, 0).addSecs(n);
    return QStringLiteral("$;T1;ABC123;1;1;1;20240305;20240305;%1;0;1").arg(t.toString(QStringLiteral("HH:mm:ss")));
}
// An order of OB 1 for 6 March made on the 5th at 8:00.
const QString kOrder = QStringLiteral("#;T1;ABC123;1;1;1;20240306;20240305;08:00:00;0;1");

} // namespace

class TestTerminalImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TCanteenFixture> f;
    // Comes from f and stays null when the fixture could not be created.
    TADOConnection* c = nullptr;
    std::shared_ptr<TScriptedDialogService> dialogs;
    std::shared_ptr<TDialogService> previous;
    // Lives as long as the test object, so files outlast a single test. A name such as t.log can
    // be reused without raising the question because init makes a new database.
    QTemporaryDir dir;

    // Gives -1 when the query fails, a value no count can have, so a broken query cannot pass for
    // an empty table.
    qint64 count(const QString& sql)
    {
        QSqlQuery q(c->Database());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 pickUps() { return count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")); }
    qint64 orders() { return count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")); }
    // Ends the last line with CRLF too. UTF-8 gets a byte order mark and code page 1250 gets none.
    // The path comes back empty if the file cannot be opened.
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
        previous = SetDialogService(dialogs);
        f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = f->createOrSkip(__FILE__, __LINE__);
        // The inserts need a created database, so the setup ends here without one.
        if (!c)
            return;
        f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("ABC123") }, { "Kod2", QStringLiteral("ABC123") }, { "ID", 1 },
                { "OznaceniMedia", QStringLiteral("ABC123") } });
        // Links the card code in the log lines to the prepaid diner. The assignment starts on 1
        // January 2024 and so covers the dispenses of 5 March.
        f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                { "KodKarty", QStringLiteral("ABC123") },
                { "DatumPrideleni", QDateTime(QDate(2024, 1, 1), QTime(0, 0)) } });
    }
    void cleanup()
    {
        // The hook can hold references to local variables of a finished test, as in
        // progressWindow, so it must not stay set.
        SetTerminalLogImportSeam(nullptr);
        SetDialogService(previous);
        SetClockForTests(nullptr);
        // Cleared along with the fixture, so that it does not point to a destroyed connection.
        c = nullptr;
        f.reset();
    }

    void onlySkippedLines()
    {
        // The mark has to be the very first character: with a space before it, # is skipped like a
        // blank line. X is not a known mark, and none of these lines counts as an error.
        const QString path = file(QStringLiteral("prazdny.log"),
            { QString(), QStringLiteral("komentář"), QStringLiteral(" #odsazený"), QString(), QStringLiteral("X;T1") });
        QCOMPARE(import(path), QStringList());
        QCOMPARE(pickUps(), 0);
        QCOMPARE(dialogs->messages.size(), 0);
    }

    void badLineAmongGoodOnes()
    {
        QStringList lines;
        for (int i = 1; i <= 10; ++i)
            lines << (i == 7 ? QStringLiteral("$;T1;ABC123;1;1;1;20240230;20240305;11:00:07;0;1") : dispense(i));
        // The error counts lines from 1 and quotes the whole line, hence lines[6] for number 7,
        // and it ends with the reason.
        QCOMPARE(import(file(QStringLiteral("t.log"), lines)),
            QStringList { CRLF + QStringLiteral("Chyba pči importu řádku č. 7 !") + CRLF
                + QStringLiteral("Chyba při dekódování textového záznamu objednávky/výdeje!") + CRLF + lines[6] + CRLF
                + CRLF + QStringLiteral("Chybný argument pro převod datumu") });
        QCOMPARE(pickUps(), 9);
    }

    // The progress window shows while the lines are imported, titled
    // "Import", with its Storno.
    void progressWindow()
    {
        QString caption;
        bool visible = false, storno = false;
        SetTerminalLogImportSeam([&](int line, TProgressObject& progress) {
            if (line != 2)
                return;
            caption = progress.ProgressForm->windowTitle();
            visible = progress.ProgressForm->isVisible();
            storno = progress.ButtonStorno && progress.ButtonStorno->isVisible();
            // A picture of the window is saved only when this variable names a file; the checks do
            // not depend on it.
            const QString shot = qEnvironmentVariable("REFEKTA_TEST_SCREENSHOT");
            if (!shot.isEmpty())
                progress.ProgressForm->grab().save(shot);
        });
        QCOMPARE(import(file(QStringLiteral("t.log"), { dispense(1), dispense(2), dispense(3) })), QStringList());
        QCOMPARE(caption, QStringLiteral("Import"));
        QVERIFY(visible);
        QVERIFY(storno);
    }

    void missingFile()
    {
        const QString path = dir.filePath(QStringLiteral("neni.log"));
        QCOMPARE(import(path),
            QStringList { CRLF + QStringLiteral("Chyba při načtení souboru: \"") + path + QStringLiteral("\" !") });
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_BVAR WHERE Name = 'ImportovaneLOGyTerminalu'")), 0);
    }

    // A file imported before asks (No the default) before it writes.
    void importedBefore_data()
    {
        QTest::addColumn<QString>("second"); // how the second file differs
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<int>("pickUps");
        QTest::addColumn<int>("orders");
        QTest::newRow("same file, No") << "same" << int(mrNo) << 3 << 1;
        // The dispenses are duplicates; the order is as new as the newest.
        QTest::newRow("same file, Yes") << "same" << int(mrYes) << 3 << 2;
        // The question needs more than equal content. Without it the import runs in full: the
        // three dispenses are recognised as duplicates, and the order is stored a second time.
        QTest::newRow("same bytes, another name") << "renamed" << 0 << 3 << 2;
        // An equal name is not enough either. Three dispenses are known and the fourth is new, 3 +
        // 1 = 4.
        QTest::newRow("same name, a line more") << "longer" << 0 << 4 << 2;
        // The repeat is noticed on another connection too, so the memory of it is not tied to the
        // connection that did the first import.
        QTest::newRow("same file, another connection") << "other connection" << int(mrNo) << 3 << 1;
    }
    void importedBefore()
    {
        QFETCH(QString, second);
        QFETCH(int, answer);
        QFETCH(int, pickUps);
        QFETCH(int, orders);
        const QStringList lines { dispense(1), dispense(2), kOrder, dispense(3) };
        const QString path = file(QStringLiteral("T1.log"), lines);
        QCOMPARE(import(path), QStringList());
        // The fetched columns hide the methods of the same name, hence this->.
        QCOMPARE(this->pickUps(), 3);
        QCOMPARE(this->orders(), 1);
        // file does not create directories, and the longer log needs a second place to keep the
        // name T1.log.
        QDir(dir.path()).mkpath(QStringLiteral("jinde"));
        QString again = path;
        if (second == QLatin1String("renamed"))
            again = file(QStringLiteral("T1-kopie.log"), lines);
        else if (second == QLatin1String("longer"))
            again = file(QStringLiteral("jinde/T1.log"), lines + QStringList { dispense(4) });
        if (answer)
            dialogs->answerMessage(TModalResult(answer));
        const int asked = int(dialogs->messages.size());
        std::unique_ptr<TADOConnection> other;
        if (second == QLatin1String("other connection"))
            other = f->database().openAnother();
        // When other is null, import falls back to the fixture's connection.
        const QStringList errors = import(again, other.get());
        QCOMPARE(int(dialogs->messages.size()), asked + (answer ? 1 : 0));
        if (answer) {
            QCOMPARE(dialogs->messages.last().defaultResult, mrNo);
            QVERIFY2(dialogs->messages.last().text.contains(QStringLiteral("\"T1.log\"")),
                qPrintable(dialogs->messages.last().text));
        }
        // A No leaves the cancellation text alone; a Yes and the cases without a question give no
        // errors.
        QCOMPARE(errors, answer == int(mrNo) ? QStringList { kCancelled } : QStringList());
        QCOMPARE(this->pickUps(), pickUps);
        QCOMPARE(this->orders(), orders);
    }

    // The main window's entry: in "fileName", out "errors"; without a main
    // data module it reports that no connection is open and imports nothing.
    void registeredEntry()
    {
        TFrameClassRegistry registry;
        registerTerminalClasses(registry);
        const TModalEntry entry = registry.modalEntry(QStringLiteral("ImportTerminalLogFile"));
        QVERIFY(entry);
        // The log exists and its line is valid, so only the missing connection stops the import.
        QVariantMap args { { QStringLiteral("fileName"), file(QStringLiteral("t.log"), { dispense(1) }) } };
        QCOMPARE(entry(nullptr, nullptr, args).toBool(), false);
        QCOMPARE(args.value(QStringLiteral("errors")).toStringList(),
            QStringList { CRLF + QStringLiteral("Není otevřeno spojení s databází!") });
        QCOMPARE(pickUps(), 0);
    }

    void encodings()
    {
        const QStringList lines { QStringLiteral("komentář: výdej ŠŽČ"), dispense(1), dispense(2) };
        QCOMPARE(import(file(QStringLiteral("utf8.log"), lines, "utf-8")), QStringList());
        QCOMPARE(pickUps(), 2);
        // Without this the second run would bring duplicates of the first, and a count of 2 would
        // say nothing about code page 1250.
        c->Execute(QStringLiteral("DELETE FROM PuvodniOdber"));
        QCOMPARE(import(file(QStringLiteral("cp1250.log"), lines, "cp1250")), QStringList());
        QCOMPARE(pickUps(), 2);
    }
};

int main(int argc, char** argv)
{
    // The progress window is a widget and needs the application object first. Declared before the
    // test object, it also outlives it.
    QApplication app(argc, argv);
    TestTerminalImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminal_import.moc"
