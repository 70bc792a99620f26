// What the client reads beside itself must be there after a build: the list
// of changes, the shipped reports and scripts and the help pages; and a help
// command that finds no page says so.

#include "database/DBStructureFile.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "frame/VelAboutDialog.h"
#include "frame/VelDBApp.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Paths are built from the build output folder named in REFEKTA_BIN; the missing-folder case alone
// swaps in an empty temporary directory.
class TestPeripheryFaults : public QObject {
    Q_OBJECT

    QString bin() const { return qEnvironmentVariable("REFEKTA_BIN"); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running the test functions, so a variable
        // that names no folder is reported once, with its value, and not as a row of missing
        // files.
        QVERIFY2(QFileInfo(bin()).isDir(), qPrintable(QStringLiteral("REFEKTA_BIN: ") + bin()));
        // This name is the folder under help/ in the paths expected below. It is set once and
        // serves every OpenHelpPage() call.
        TVelAbstractDBAppWindow::SetApplicationHelpFile(QStringLiteral("refekta"));
    }
    // Runs after each test function and each data row. The openers set below capture local
    // variables by reference, so one left in place would point at variables that are gone.
    void cleanup() { SetUrlOpener({}); }

    void versionFileReadsAsTheListOfChanges()
    {
        // The program's path is passed in, because the running executable is this test and not
        // REFEKTA.
        const QString name = FileNamedAfterExecutable(QStringLiteral(".VER"), bin() + QStringLiteral("/REFEKTA"));
        QVERIFY2(QFileInfo(name).isFile(), qPrintable(name));
        const QStringList lines = ReadEditedTextFileLines(name);
        // A failed QVERIFY returns from the test, so first() below is not reached with an empty
        // list.
        QVERIFY(lines.size() >= 3);
        QVERIFY(lines.contains(QStringLiteral("Verze 1.0")));
        // UTF-8 in the tree, so the Czech letters come through.
        QVERIFY(lines.first().contains(QStringLiteral("změn")));
    }

    void reportsFileHasWhatTheRestorationRequires()
    {
        const QString name = FileNamedAfterExecutable(QStringLiteral(".rdf"), bin() + QStringLiteral("/REFEKTA"));
        QVERIFY2(QFileInfo(name).isFile(), qPrintable(name));
        TDBStructureFile file;
        file.loadFromFile(name);
        // A missing ID becomes an empty string and fails as a readable comparison. The time stamp
        // below is dereferenced only after has_value() has passed.
        QCOMPARE(file.applicationID().value_or(QString()), QStringLiteral("REFEKTA"));
        QVERIFY(file.versionTimeStamp().has_value());
        QVERIFY(*file.versionTimeStamp() > 0);
        QVERIFY(file.reportManagerStructure());
        QVERIFY(file.formReports());
        QVERIFY(file.scripts());
        QVERIFY(VersionTimeStampOfFile(name) > 0);
    }

    void helpPageOfEveryMainWindow_data()
    {
        // A context number leads to the page of the same number, 12400 to 12400.html. Zero and a
        // number without a page, 987654, both lead to index.html.
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::newRow("contents") << 0 << QStringLiteral("index.html");
        QTest::newRow("main window") << 10100 << QStringLiteral("10100.html");
        QTest::newRow("browser") << 2020 << QStringLiteral("2020.html");
        QTest::newRow("person") << 12400 << QStringLiteral("12400.html");
        QTest::newRow("photos") << 1940 << QStringLiteral("1940.html");
        QTest::newRow("divisions") << 1720 << QStringLiteral("1720.html");
        QTest::newRow("terminals") << 71100 << QStringLiteral("71100.html");
        QTest::newRow("read orders") << 18400 << QStringLiteral("18400.html");
        QTest::newRow("about") << 10030 << QStringLiteral("10030.html");
        QTest::newRow("no page of its own") << 987654 << QStringLiteral("index.html");
    }
    void helpPageOfEveryMainWindow()
    {
        QFETCH(int, context);
        QFETCH(QString, page);
        // Stays empty when the opener is not called, and an empty URL is no local file, so that
        // case fails at the first check.
        QUrl opened;
        SetUrlOpener([&](const QUrl& url) {
            opened = url;
            return true;
        });
        TVelAbstractDBAppWindow::OpenHelpPage(context, bin());
        QVERIFY(opened.isLocalFile());
        QCOMPARE(opened.toLocalFile(), bin() + QStringLiteral("/help/refekta/") + page);
        // The address alone could be right for a page that was not shipped, so the file itself is
        // checked too.
        QVERIFY(QFileInfo(opened.toLocalFile()).isFile());
    }

    void contentsLinkEveryPageInCzech()
    {
        QFile index(bin() + QStringLiteral("/help/refekta/index.html"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(index.readAll());
        QVERIFY(text.contains(QStringLiteral("lang=\"cs\"")));
        QVERIFY(text.contains(QStringLiteral("Obsah nápovědy")));
        QVERIFY(text.contains(QStringLiteral("href=\"10100.html\"")));
        QVERIFY(text.contains(QStringLiteral("Hlavní okno aplikace")));
    }

    void missingHelpIsAnError_data()
    {
        QTest::addColumn<bool>("browserTakesIt");
        QTest::addColumn<QString>("message");
        QTest::newRow("no help folder") << true << QStringLiteral("nenalezen!");
        QTest::newRow("no browser") << false << QStringLiteral("nelze otevřít v prohlížeči!");
    }
    void missingHelpIsAnError()
    {
        QFETCH(bool, browserTakesIt);
        QFETCH(QString, message);
        QTemporaryDir empty;
        // The flag picks the folder as well as the opener's answer. True takes an empty directory,
        // where the lookup must fail before any opener is asked; false takes the real folder,
        // where the page exists and the opener turns it down.
        const QString folder = browserTakesIt ? empty.path() : bin();
        bool asked = false;
        SetUrlOpener([&](const QUrl&) {
            asked = true;
            return browserTakesIt;
        });
        try {
            TVelAbstractDBAppWindow::OpenHelpPage(10100, folder);
            QFAIL("no error");
        } catch (const Exception& e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QStringLiteral("nápověd"), Qt::CaseInsensitive));
        }
        // Tells the two errors apart by their path: the opener must be untouched without a help
        // folder and must have been asked when the browser refused.
        QCOMPARE(asked, !browserTakesIt);
    }
};

QTEST_MAIN(TestPeripheryFaults)
#include "tst_periphery_faults.moc"
