// What a user reads of the platform: its messages raised through their real
// paths, in Czech and under the English catalogue; the date picker under the
// regional settings; Qt's own buttons in Czech.

#include "foundation/RegionalSettings.h"
#include "foundation/translationUtils.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The database a test row runs on: SQLite needs only a temporary file, Firebird a server named by
// environment variables.
enum class Engine { SQLite, Firebird };

// One database with the table T (Kod the key, Nazev required) and the table
// P whose rows refer to T.
class Database {
public:
    // Only notes the engine. There is no connection until open() has run.
    explicit Database(Engine engine) : m_engine(engine) {}
    ~Database()
    {
        // Members are destroyed in reverse order, so without this the temporary directory would go
        // before the connection to the file inside it. The Firebird file, too, is removed only
        // once the connection is gone.
        connection.reset();
        if (!m_fbFile.isEmpty())
            QFile::remove(m_fbFile);
    }

    // Creates the database, both tables and one row in each. It returns false, with the reason in
    // why, only when the Firebird variables are missing; an exception from the calls below passes
    // to the caller.
    bool open(QString& why)
    {
        QString cs;
        if (m_engine == Engine::SQLite) {
            cs = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(m_dir.filePath("t.db"));
        } else {
            const QString host = qEnvironmentVariable("FB_HOST"), work = qEnvironmentVariable("FB_WORKDIR");
            if (host.isEmpty() || work.isEmpty()) {
                why = QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
                return false;
            }
            // The value is 0 when the variable is unset or no number, and then the port is left
            // out of the location below.
            const int port = qEnvironmentVariableIntValue("FB_PORT");
            // The UUID keeps runs that share the work directory apart. The name is stored before
            // the file is created, so the destructor removes the file even if a later step throws.
            m_fbFile = QDir(work).filePath(QStringLiteral("czech_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
            TADOConnection::CreateFirebirdDatabase(
                host, port, m_fbFile, qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
            // With host h and port 3050 the location starts h/3050: and without a port h: alone.
            // One arg() call fills all the markers in a single pass, so a percent sign within a
            // value is not taken for a marker.
            cs = QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1%2:%3;User ID=%4;Password=\"%5\";ctype=WIN1250")
                     .arg(host, port > 0 ? QStringLiteral("/%1").arg(port) : QString(), m_fbFile,
                          qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
        }
        connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(cs);
        connection->Open();
        connection->Execute(QStringLiteral("create table T (Kod integer not null primary key, Nazev varchar(20) not null)"));
        connection->Execute(QStringLiteral("create table P (ID integer not null primary key, KodT integer not null "
                                           "references T (Kod))"));
        if (m_engine == Engine::SQLite)
            connection->Execute(QStringLiteral("pragma foreign_keys = on"));
        // The row of T comes first because the row of P refers to it. The duplicate case inserts
        // Kod 1 again and the referenced case deletes it.
        connection->Execute(QStringLiteral("insert into T (Kod, Nazev) values (1, 'jedna')"));
        connection->Execute(QStringLiteral("insert into P (ID, KodT) values (1, 1)"));
        return true;
    }

    // The query gets a plain pointer to the connection, so it must be gone before this object is.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(connection.get());
        q->SQL().setText(sql);
        q->Open();
        return q;
    }

    std::unique_ptr<TADOConnection> connection;

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    // Empty for SQLite, and for Firebird until open() picks the name; the destructor then has no
    // file to remove.
    QString m_fbFile;
};

// Gives the text of the Exception that the action raises. If none comes, the fixed text returned
// fails the comparison, so a missing error is noticed. Exceptions of other types pass through.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

using Raise = std::function<QString(Database&)>;

} // namespace

// Test data travels in QVariant, which needs both types declared, and the macros must stand at
// global scope.
Q_DECLARE_METATYPE(Engine)
Q_DECLARE_METATYPE(Raise)

class TestCzechTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // cleanup() sets the locale only after a test, so the first test needs it set here.
    void initTestCase() { ApplyQtLocale(); }
    void cleanup()
    {
        // Language and format settings hold for the whole process. They are put back after each
        // test, failed ones included, so the order of the tests does not matter.
        UseLanguage(QStringLiteral("cs"));
        SetFormatSettings(TFormatSettings::czech());
        ApplyQtLocale();
    }

    void platformMessages_data()
    {
        // Each row holds an action that provokes one error and the first line expected in either
        // language. An empty engineText means that the message has a single line.
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("english");
        // The engine's own words follow on a second line.
        QTest::addColumn<QString>("engineText");

        // Kod is filled in, so only Nazev is missing, and its label differs from its column name
        // to show which of them the message uses. Only Post runs inside messageOf: an error in the
        // preparation is not mistaken for the expected one.
        const Raise required = [](Database& db) {
            auto q = db.query(QStringLiteral("select * from T"));
            TField& name = q->FieldByName(QStringLiteral("Nazev"));
            name.Required = true;
            name.setDisplayLabel(QStringLiteral("Název"));
            q->Append();
            q->FieldByName(QStringLiteral("Kod")).setAsInteger(2);
            return messageOf([&] { q->Post(); });
        };
        // The one row has Kod 1, so this condition leaves the dataset empty.
        const Raise empty = [](Database& db) {
            auto q = db.query(QStringLiteral("select * from T where Kod < 0"));
            return messageOf([&] { q->Delete(); });
        };
        const Raise notFound = [](Database& db) {
            auto q = db.query(QStringLiteral("select * from T"));
            return messageOf([&] { q->GotoBookmark(TBookmark()); });
        };
        // Nazev is filled in, so the repeated key is the only thing the engine can refuse.
        const Raise duplicate = [](Database& db) {
            auto q = db.query(QStringLiteral("select * from T"));
            q->Append();
            q->FieldByName(QStringLiteral("Kod")).setAsInteger(1);
            q->FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("znovu"));
            return messageOf([&] { q->Post(); });
        };
        // The query stands on Kod 1, which the row of P refers to.
        const Raise referenced = [](Database& db) {
            auto q = db.query(QStringLiteral("select * from T"));
            return messageOf([&] { q->Delete(); });
        };
        const Raise readOnly = [](Database& db) {
            // Root writes any file whatever its mode: the engine itself is
            // told that the file is read-only.
            db.connection->Execute(QStringLiteral("pragma query_only = 1"));
            auto q = db.query(QStringLiteral("select * from T"));
            q->Edit();
            q->FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("jinak"));
            return messageOf([&] { q->Post(); });
        };

        QTest::newRow("required field") << Engine::SQLite << required << "Pole 'Název' musí mít hodnotu"
                                        << "Field 'Název' must have a value" << QString();
        QTest::newRow("empty dataset") << Engine::SQLite << empty
                                       << "Tuto operaci nelze provést nad prázdnou datovou sadou"
                                       << "Cannot perform this operation on an empty dataset" << QString();
        QTest::newRow("record not found") << Engine::SQLite << notFound << "Záznam nebyl nalezen"
                                          << "Record not found" << QString();
        QTest::newRow("key violation SQLite")
            << Engine::SQLite << duplicate << "V tabulce T už je záznam se stejnou hodnotou pole Kod."
            << "Table T already holds a record with the same value of field Kod." << "UNIQUE constraint failed";
        // Firebird turns unquoted names into upper case, hence KOD here and Kod for SQLite.
        QTest::newRow("key violation Firebird")
            << Engine::Firebird << duplicate << "V tabulce T už je záznam se stejnou hodnotou pole KOD."
            << "Table T already holds a record with the same value of field KOD." << "PRIMARY or UNIQUE KEY";
        QTest::newRow("referenced record SQLite")
            << Engine::SQLite << referenced << "Záznam tabulky T nelze smazat, odkazují na něj jiné záznamy."
            << "The record of table T cannot be deleted: other records refer to it." << "FOREIGN KEY constraint";
        QTest::newRow("referenced record Firebird")
            << Engine::Firebird << referenced << "Záznam tabulky T nelze smazat, odkazují na něj jiné záznamy."
            << "The record of table T cannot be deleted: other records refer to it." << "FOREIGN KEY constraint";
        QTest::newRow("read-only SQLite file")
            << Engine::SQLite << readOnly << "Do tabulky T nelze zapisovat, databáze je jen pro čtení."
            << "Table T cannot be written: the database is read-only." << "readonly database";
    }
    // Runs the row once in each language, on a new database each time, so the second pass finds
    // nothing left by the first.
    void platformMessages()
    {
        QFETCH(Engine, engine);
        QFETCH(Raise, raise);
        QFETCH(QString, czech);
        QFETCH(QString, english);
        QFETCH(QString, engineText);
        for (const QString& language : { QStringLiteral("cs"), QStringLiteral("en") }) {
            UseLanguage(language);
            Database db(engine);
            QString why;
            if (!db.open(why)) {
                // With CI set to true a missing Firebird fails the test, so its rows cannot drop
                // out unnoticed there; elsewhere they are skipped.
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    QFAIL(qPrintable(why));
                QSKIP(qPrintable(why));
            }
            const QStringList lines = raise(db).split(QLatin1Char('\n'));
            QCOMPARE(lines.first(), language == QLatin1String("cs") ? czech : english);
            if (engineText.isEmpty()) {
                QCOMPARE(lines.size(), 1);
            } else {
                QCOMPARE(lines.size() > 1, true);
                // The engine's text may run over several lines. They are joined with spaces, so a
                // phrase broken across two of them is still found.
                QVERIFY2(lines.mid(1).join(QLatin1Char(' ')).contains(engineText, Qt::CaseInsensitive),
                    qPrintable(lines.join(QLatin1Char('|'))));
            }
        }
    }

    void pickerFollowsTheRegionalSettings()
    {
        TDateTimePicker picker;
        picker.setDate(QDate(2026, 12, 17));
        QCOMPARE(picker.text(), QStringLiteral("17.12.2026"));
        QCOMPARE(picker.calendarPopup(), true);
        QCalendarWidget* calendar = picker.calendarWidget();
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        calendar->setCurrentPage(2026, 12);
        // The month button is an inner child of Qt's calendar, reachable only by its object name.
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        // Czech month names have two forms; the button takes the one that stands alone, prosinec,
        // and not prosince as within a date.
        QCOMPARE(month->text(), QStringLiteral("prosinec"));
        calendar->setCurrentPage(2026, 3);
        QCOMPARE(month->text(), QStringLiteral("březen"));
        QStringList menu;
        for (QAction* a : month->menu()->actions())
            menu << a->text();
        QCOMPARE(menu.mid(0, 3), (QStringList { "leden", "únor", "březen" }));

        TFormatSettings fs = TFormatSettings::czech();
        fs.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        fs.FirstDayOfWeek = Qt::Sunday;
        // A picker made after this change starts with the new format, while the one made before is
        // checked after ApplyFormatSettings.
        SetFormatSettings(fs);
        TDateTimePicker changed;
        changed.setDate(QDate(2026, 12, 17));
        QCOMPARE(changed.text(), QStringLiteral("2026-12-17"));
        QCOMPARE(changed.calendarWidget()->firstDayOfWeek(), Qt::Sunday);
        picker.ApplyFormatSettings();
        QCOMPARE(picker.text(), QStringLiteral("2026-12-17"));
    }

    void timePickerShowsTheLongTime()
    {
        // The hour has no leading zero, minutes and seconds have two digits. A time picker has no
        // calendar, and SetKind brings it back on the same control.
        TDateTimePicker picker(nullptr, dtkTime);
        picker.setTime(QTime(7, 5, 9));
        QCOMPARE(picker.text(), QStringLiteral("7:05:09"));
        QCOMPARE(picker.calendarPopup(), false);
        picker.SetKind(dtkDate);
        QCOMPARE(picker.calendarPopup(), true);
    }

    void qtButtonsAreCzech()
    {
        QDialogButtonBox czech(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        QCOMPARE(czech.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
        QCOMPARE(QLocale().name(), QStringLiteral("cs_CZ"));
        UseLanguage(QStringLiteral("en"));
        ApplyQtLocale();
        // A new box is built after the switch, so its text is taken under the new language.
        QDialogButtonBox english(QDialogButtonBox::Cancel);
        QCOMPARE(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestCzechTexts)
#include "tst_czech_texts.moc"
