// Values written through a field (what the scripts' Field.Value does): a
// value that does not convert is refused with the field and the value named,
// never stored as empty or as another number; text in the regional notation
// (Czech decimal comma, d.M.yyyy) is read as such. On SQLite and Firebird.

#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Marks a row whose value must be refused. No row expects a text to be stored, so the marker
// cannot clash with a real result.
const QString kRefused = QStringLiteral("refused");

} // namespace

// Both engines are opened once and the rows share their tables. m_nextId therefore goes up with
// each row that is run, which keeps the primary keys apart.
class TestMoneyFieldValues : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    testdb::EngineConnections m_engines;
    int m_nextId = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The callback creates the table on the connection it is given, with column types that
        // both engines understand.
        m_engines.open(m_dir.filePath(QStringLiteral("values.db")), QStringLiteral("values_"), [](TADOConnection& c) {
            c.Execute(QStringLiteral("CREATE TABLE VALS (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, B BIGINT, "
                                     "F DOUBLE PRECISION, D DATE, TS TIMESTAMP)"));
        });
    }
    // Closes the connections before m_dir is destroyed and removes the directory with the database
    // file.
    void cleanupTestCase() { m_engines.close(); }

    void written_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // The value read back, or kRefused.
        QTest::addColumn<QVariant>("stored");
        const QVariant refused = kRefused;
        struct Case {
            const char* name;
            const char* column;
            QVariant value, stored;
        };
        // 1e19 and the unsigned maximum 18446744073709551615 lie above the signed 64-bit limit
        // 9223372036854775807 and must not wrap round or be cut down to it, while the limit itself
        // is still stored. 2024 is a leap year, so 29 February is a date and 30 February is not.
        // Empty text is the one input that clears the field.
        const Case cases[] = {
            { "letters after digits", "I", QStringLiteral("12a"), refused },
            { "letters only", "F", QStringLiteral("abc"), refused },
            { "decimal comma", "F", QStringLiteral("12,50"), 12.5 },
            { "decimal point", "F", QStringLiteral("12.50"), 12.5 },
            { "no such day", "D", QStringLiteral("30.2.2024"), refused },
            { "regional date", "D", QStringLiteral("29.2.2024"), QDate(2024, 2, 29) },
            { "regional date and time", "TS", QStringLiteral("5.3.2024 10:15:00"),
                QDateTime(QDate(2024, 3, 5), QTime(10, 15)) },
            { "invalid date-time", "TS", QDateTime(), refused },
            { "invalid date", "D", QDate(), refused },
            { "beyond 64 bits", "I", 1e19, refused },
            { "beyond 64 bits, big column", "B", 1e19, refused },
            { "not a number", "F", std::numeric_limits<double>::quiet_NaN(), refused },
            { "infinity", "F", std::numeric_limits<double>::infinity(), refused },
            { "unsigned 64-bit maximum", "B", QVariant(std::numeric_limits<quint64>::max()), refused },
            { "signed 64-bit maximum", "B", QVariant(std::numeric_limits<qint64>::max()),
                QVariant(std::numeric_limits<qint64>::max()) },
            { "empty text clears", "I", QStringLiteral(""), QVariant() },
        };
        // Each case runs on both engines, and the row name carries the engine, so a failure shows
        // where it happened.
        for (const char* engine : { "SQLite", "Firebird" })
            for (const Case& c : cases)
                QTest::addRow("%s: %s", engine, c.name)
                    << QString::fromLatin1(engine) << QString::fromLatin1(c.column) << c.value << c.stored;
    }
    void written()
    {
        QFETCH(QString, engine);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        TADOConnection* c = m_engines.of(engine, __FILE__, __LINE__);
        // Without a connection the row ends here, before any field is touched.
        if (!c)
            return;
        const int id = ++m_nextId;
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("select * from VALS"));
        q.Open();
        q.Append();
        q.FieldByName(QStringLiteral("ID")).setValue(id);
        q.FieldByName(column).setValue(7); // a value the refused one must not replace
        // Stays empty when the value is taken, so the same text decides both outcomes below.
        QString error;
        try {
            q.FieldByName(column).setValue(value);
        } catch (const Exception& e) {
            error = e.Message();
        }
        // The message must name the column and say that the value is not valid. The field must
        // still hold something, which shows that the refusal did not clear it. Cancel drops the
        // appended record, so nothing of it reaches the table.
        if (stored == QVariant(kRefused)) {
            QVERIFY2(!error.isEmpty(), "the value was taken");
            QVERIFY2(error.contains(column), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("není platná hodnota")), qPrintable(error));
            QVERIFY(!q.FieldByName(column).IsNull());
            q.Cancel();
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        q.Post();
        // A second query reads the row back from the database, so the check does not rely on what
        // the first one still holds in its buffer.
        TADOQuery r;
        r.setConnection(c);
        r.SQL().setText(QStringLiteral("select * from VALS where ID = %1").arg(id));
        r.Open();
        const TField& f = r.FieldByName(column);
        // NULL is tested first, because an empty QVariant has no type to choose by. The last
        // branch compares as 64-bit integers, so the signed maximum is checked without the
        // rounding that a double would bring.
        if (stored.isNull()) {
            QVERIFY(f.IsNull());
        } else if (stored.typeId() == QMetaType::Double) {
            QCOMPARE(f.AsFloat(), stored.toDouble());
        } else if (stored.typeId() == QMetaType::QDate) {
            QCOMPARE(f.Value().toDate(), stored.toDate());
        } else if (stored.typeId() == QMetaType::QDateTime) {
            QCOMPARE(f.Value().toDateTime(), stored.toDateTime());
        } else {
            QCOMPARE(f.Value().toLongLong(), stored.toLongLong());
        }
    }
};

// The test needs no windows, so it runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestMoneyFieldValues)

#include "tst_money_field_values.moc"
