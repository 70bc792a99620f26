/*
 * Runs the text import against a real database file in a temporary directory and checks it at
 * three levels: one line assigned to a dataset, a whole file, and the dialog. Most tests write a
 * small file, import it, then compare the stored rows, read back through a separate query, with
 * the expected text. One connection and one scripted dialog service serve the whole run, while the
 * rows and recorded messages are emptied before each test, so serial numbers start again at 1.
 * Messages are read from the scripted service, so nothing waits for a user.
 */
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "frame/ImportTextFrm.h"
#include "platform/data/DataSet.h"
#include "platform/os/CodePage1250.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Borrowed from the test object, which owns the connection. It is a global because the form's
// constructor takes no connection; it must be set before a form opens its dataset and cleared
// before the connection is destroyed.
TADOConnection* g_connection = nullptr;

// The form over the test's connection instead of the program's data module.
class TestImportForm : public TImportTextForm {
public:
    using TImportTextForm::TImportTextForm;
    // The condition 0=1 matches no row, so the dataset opens empty but still knows the table's
    // fields, which is all an import needs for appending. The query is closed first because its
    // text and connection are replaced.
    void OpenImportDataSet() override
    {
        Q_Import->Close();
        Q_Import->SQL().Clear();
        Q_Import->SQL().Add(QStringLiteral("select * from ") + tablename);
        Q_Import->SQL().Add(QStringLiteral("where 0=1"));
        Q_Import->setConnection(g_connection);
        Q_Import->Open();
    }
};

} // namespace

class TestTextImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed before the directory that holds its database file,
    // even if cleanupTestCase has not run.
    std::unique_ptr<TADOConnection> m_connection;
    // Shared with the global dialog service. The test keeps its own pointer to script answers and
    // to read the recorded messages.
    std::shared_ptr<TScriptedDialogService> m_dialogs;

    void exec(const QString& sql) { m_connection->Execute(sql); }

    // The rows of the table, "id|kod|nazev|pocet", in key order.
    QStringList rows()
    {
        // A query of its own sees what reached the table, not what an importing dataset holds in
        // memory. A null field reads as empty text, so a row with only id 1 and kod B gives
        // "1|B||"; null and an empty string look the same here.
        TADOQuery q;
        q.setConnection(m_connection.get());
        q.SQL().Add(QStringLiteral("select id, kod, nazev, pocet from ZBOZI order by id"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields()[i]->AsString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    // Truncation lets tests reuse a name without leftovers of a longer earlier file. The QFile is
    // closed when it goes out of scope, so the bytes are on disk before the caller opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
        return path;
    }

    // The import of a file's lines into a fresh dataset of the table, as the
    // form runs it; the failure's text, or empty.
    QString import(const QString& columns, const QString& lines, bool showOKInfo = true)
    {
        const QString path = writeFile(QStringLiteral("in.csv"), ToCP1250(lines));
        // Turning the exception into text lets a test compare success with an empty string and
        // shows the import's own message when the comparison fails. An empty columns argument
        // makes the import take the column list from the file's first line.
        try {
            TImportTextForm::ImportDataFromTextFile(*m_connection, QStringLiteral("ZBOZI"), path, columns, showOKInfo);
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

    QString lastMessage() const { return m_dialogs->messages.isEmpty() ? QString() : m_dialogs->messages.last().text; }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the directory must exist before the database file is opened in it,
        // and the connection must be open before g_connection is handed out and the table is
        // created.
        QVERIFY(m_dir.isValid());
        m_dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_dialogs);
        m_connection = std::make_unique<TADOConnection>();
        m_connection->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                                              .arg(m_dir.filePath(QStringLiteral("t.db"))));
        m_connection->Open();
        g_connection = m_connection.get();
        exec(QStringLiteral("CREATE TABLE ZBOZI (id INTEGER NOT NULL PRIMARY KEY, kod VARCHAR(10), nazev VARCHAR(30), "
                            "pocet INTEGER, cena DECIMAL(10,2), datum DATE)"));
    }
    void cleanupTestCase()
    {
        // The global references go first, so neither the dialog service nor g_connection outlives
        // what the test object owns.
        SetDialogService(nullptr);
        g_connection = nullptr;
        m_connection.reset();
    }
    void init()
    {
        // An empty table makes "#id" count from 1 again. The cap is set back to 0 because
        // copyCapSeam leaves it at 2, which would cut the three copies expected in columnList.
        exec(QStringLiteral("DELETE FROM ZBOZI"));
        m_dialogs->messages.clear();
        TImportTextForm::SetCopyCountCapSeam(0);
    }

    // ---- the column-list language

    void columnList_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("expected");
        // Counts the imported lines, not the rows: "B;3" makes three rows but is reported as 1.
        QTest::addColumn<int>("reported");
        // The empty third item still takes its value: "pryč" is dropped and "Alfa" lands in nazev.
        // Without that the later values would shift by one column.
        QTest::newRow("an empty item skips a value") << "id;kod;;nazev"
                                                     << "7;A;pryč;Alfa\n8;B;pryč;Beta\n"
                                                     << QStringList { "7|A|Alfa|", "8|B|Beta|" } << 2;
        // The serial advances for each copy, so the three rows get the keys 1, 2 and 3 instead of
        // colliding.
        QTest::newRow("serial and three copies") << "#id;kod;$CNT"
                                                 << "B;3\n"
                                                 << QStringList { "1|B||", "2|B||", "3|B||" } << 1;
        QTest::newRow("copies in any case") << "#id;kod;$cnt"
                                            << "C;2\nD;1\n"
                                            << QStringList { "1|C||", "2|C||", "3|D||" } << 2;
        // Neither "2,5" nor "tři" is a whole number. Both fall back to a single row without an
        // error, and 2,5 is not rounded to 2.
        QTest::newRow("a count that is not whole") << "#id;kod;$CNT"
                                                   << "C;2,5\nD;tři\n"
                                                   << QStringList { "1|C||", "2|D||" } << 2;
        QTest::newRow("a count of zero or less imports once") << "#id;kod;$CNT"
                                                              << "E;0\nF;-2\n"
                                                              << QStringList { "1|E||", "2|F||" } << 2;
        // The part after the slash is used when the value is empty: ";Prázdný" gives kod Q, while
        // "R;Plný" keeps R.
        QTest::newRow("a default only for an empty value") << "#id;kod/Q;nazev"
                                                           << ";Prázdný\nR;Plný\n"
                                                           << QStringList { "1|Q|Prázdný|", "2|R|Plný|" } << 2;
        QTest::newRow("copy of the other field") << "#id;kod;nazev<kod"
                                                 << "S\n"
                                                 << QStringList { "1|S|S|" } << 1;
        // Items are worked through from left to right. At the time of the copy kod is still empty,
        // so nazev stays empty; the copy takes no value from the line, which leaves "S" for kod.
        QTest::newRow("copy before the source is set") << "#id;nazev<kod;kod"
                                                       << "S\n"
                                                       << QStringList { "1|S||" } << 1;
        // A constant takes no value from the line either, so the only value, "Jméno", goes to
        // nazev.
        QTest::newRow("a constant") << "#id;kod=K;nazev"
                                    << "Jméno\n"
                                    << QStringList { "1|K|Jméno|" } << 1;
        // The item is divided at each equals sign and the spaces around the words are dropped:
        // kod, K, L. The second word is the constant and the rest is ignored.
        QTest::newRow("a constant is the second word") << "#id;kod = K = L;nazev"
                                                       << "Jméno\n"
                                                       << QStringList { "1|K|Jméno|" } << 1;
        QTest::newRow("values left over are ignored") << "#id;kod"
                                                      << "T;navíc;další\n"
                                                      << QStringList { "1|T||" } << 1;
        // A short line is no error. With only "U" given, nazev is left empty, and pocet counts as
        // empty too, so its default 9 applies.
        QTest::newRow("items beyond the last value read empty values") << "#id;kod;nazev;pocet/9"
                                                                       << "U\n"
                                                                       << QStringList { "1|U||9" } << 1;
        // A line of spaces counts as blank as well, so only "V" is imported and reported.
        QTest::newRow("blank lines skipped") << "#id;kod"
                                             << "\n   \nV\n\n"
                                             << QStringList { "1|V||" } << 1;
        QTest::newRow("lines ending in CR LF") << "#id;kod;nazev"
                                               << "W;Wé\r\nX;Xé\r\n"
                                               << QStringList { "1|W|Wé|", "2|X|Xé|" } << 2;
    }
    void columnList()
    {
        QFETCH(QString, columns);
        QFETCH(QString, lines);
        QFETCH(QStringList, expected);
        QFETCH(int, reported);
        QCOMPARE(import(columns, lines), QString());
        QCOMPARE(rows(), expected);
        QCOMPARE(
            lastMessage(), QStringLiteral("Import souboru proběhl v pořádku. Bylo načteno %1 záznamů.").arg(reported));
    }

    void serialAfterTheLargestValue()
    {
        // The serial continues from the largest key in the table: after 41 the two copies get 42
        // and 43.
        exec(QStringLiteral("INSERT INTO ZBOZI (id, kod) VALUES (41, 'P')"));
        QCOMPARE(import(QStringLiteral("#id;kod;$CNT"), QStringLiteral("N;2\n")), QString());
        QCOMPARE(rows(), (QStringList { "41|P||", "42|N||", "43|N||" }));
    }

    void assignedCount_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        // Here 0 stands for no usable count, whether the item is absent, its value is missing or
        // it is not a number. The file import still makes one row in such cases, as columnList
        // shows.
        QTest::addColumn<int>("count");
        QTest::newRow("no count item") << "id;kod"
                                       << "1;A" << 0;
        QTest::newRow("a count") << "id;$CNT;kod"
                                 << "1;4;A" << 4;
        QTest::newRow("not whole") << "id;$CNT"
                                   << "1;x" << 0;
        QTest::newRow("missing value") << "id;kod;$CNT"
                                       << "1;A" << 0;
        // Each character of the separator argument divides values, so "1,A" and a tab before 5
        // give three values. The column list itself keeps its semicolons.
        QTest::newRow("other separators") << "id;kod;$CNT"
                                          << "1,A\t5" << 5;
    }
    void assignedCount()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        QFETCH(int, count);
        TADOQuery q;
        q.setConnection(m_connection.get());
        q.SQL().Add(QStringLiteral("select * from ZBOZI where 0=1"));
        q.Open();
        QCOMPARE(
            TImportTextForm::AssignValuesToFields(q, QStringLiteral("ZBOZI"), columns, values, QStringLiteral(";,\t")),
            count);
        // The call puts the dataset into insert state and fills the fields but does not post.
        // Posting or cancelling is left to the caller, so after Cancel the table must still be
        // empty.
        QCOMPARE(int(q.State()), int(dsInsert));
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 1);
        q.Cancel();
        QVERIFY(rows().isEmpty());
    }

    void regionalValues()
    {
        // The comma is the decimal separator and the date is day before month: "1,5" becomes 1.5
        // and "7.3.2024" is 7 March, not 3 July. It also shows that the file import does not split
        // values at a comma.
        QCOMPARE(import(QStringLiteral("#id;cena;datum"), QStringLiteral("1,5;7.3.2024\n")), QString());
        TADOQuery q;
        q.setConnection(m_connection.get());
        q.SQL().Add(QStringLiteral("select cena, datum from ZBOZI"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("cena")).AsFloat(), 1.5);
        QCOMPARE(DateOf(q.FieldByName(QStringLiteral("datum")).AsDateTime()), QDate(2024, 3, 7));
    }

    // ---- files

    void onlyTheColumnList()
    {
        // With no column list passed, the first line is used up as the list. Nothing remains to
        // import, which is a success with 0 records.
        QCOMPARE(import(QString(), QStringLiteral("#id;kod\n")), QString());
        QVERIFY(rows().isEmpty());
        QCOMPARE(lastMessage(), QStringLiteral("Import souboru proběhl v pořádku. Bylo načteno 0 záznamů."));
    }
    void withoutOKInfo()
    {
        QCOMPARE(import(QString(), QStringLiteral("#id;kod\nA\n"), false), QString());
        QCOMPARE(rows(), QStringList { "1|A||" });
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void errorNamesItsLine()
    {
        // Line 1 is the first line after the column list; the blank line counts.
        const QString error = import(QString(), QStringLiteral("#id;kod;pocet\nA;1\n   \nB;x\nC;3\n"));
        QVERIFY2(error.startsWith(QStringLiteral("Při importu došlo k chybě na řádku 3: \r\n")), qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("\r\nBylo načteno 1 záznamů.")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("'x'")));
        QCOMPARE(rows(), QStringList { "1|A||1" });
        // A failure is reported by the exception alone; the success message must not appear
        // although showOKInfo is on.
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void missingFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("není.csv"));
        try {
            TImportTextForm::ImportDataFromTextFile(*m_connection, QStringLiteral("ZBOZI"), path, QString(), true);
            QFAIL("imported a missing file");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Nelze otevřít soubor %1!").arg(path));
        }
    }

    void codePages_data()
    {
        // Both encodings carry the same text, so they must give the same row. The byte-order mark
        // marks the file as UTF-8; without it the bytes are read as code page 1250. The trailing
        // "x" has no item and is ignored.
        const QString text = QStringLiteral("#id;nazev\nŽluťoučký kůň;x\n");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("code page 1250") << ToCP1250(text);
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    void codePages()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(QStringLiteral("cp.csv"), bytes);
        TImportTextForm::ImportDataFromTextFile(*m_connection, QStringLiteral("ZBOZI"), path, QString(), false);
        QCOMPARE(rows(), QStringList { QStringLiteral("1||Žluťoučký kůň|") });
    }

    // ---- names from the file and failing copies

    void unknownFieldRefused_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("name");
        QTest::newRow("serial of an unknown field") << "#unknown;kod"
                                                    << "unknown";
        // Valid SQL inside max(), but not a field.
        QTest::newRow("serial of an expression") << "kod;#1"
                                                 << "1";
        // The list is divided at semicolons before names are looked up, so this item's name is
        // "id) from ZBOZI". The import has to refuse it as a field name before it can become part
        // of a query.
        QTest::newRow("serial of a statement") << "#id) from ZBOZI; --;kod"
                                               << "id) from ZBOZI";
        QTest::newRow("value") << "kod;cislo"
                               << "cislo";
        QTest::newRow("constant") << "kod;nic=1"
                                  << "nic";
        // Both sides of a copy are names from the list, so the source and the target each need
        // their own row here.
        QTest::newRow("copy source") << "kod;nazev<nic"
                                     << "nic";
        QTest::newRow("copy target") << "kod;nic<kod"
                                     << "nic";
        QTest::newRow("default") << "nic/1;kod"
                                 << "nic";
    }
    void unknownFieldRefused()
    {
        QFETCH(QString, columns);
        QFETCH(QString, name);
        const QString path = writeFile(QStringLiteral("u.csv"), ToCP1250(QStringLiteral("A;B\n")));
        TADOQuery q;
        q.setConnection(m_connection.get());
        q.SQL().Add(QStringLiteral("select * from ZBOZI"));
        q.Open();
        try {
            // This overload works on a dataset the caller has already opened. The refusal must
            // therefore leave that dataset usable: back in browse state, with no half-filled
            // record.
            TImportTextForm::ImportDataFromTextFile(q, path, QStringLiteral("ZBOZI"), columns, true);
            QFAIL("an unknown field was accepted");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("Pole '%1' nebylo nalezeno").arg(name)), qPrintable(e.Message()));
        }
        QCOMPARE(int(q.State()), int(dsBrowse));
        QCOMPARE(q.RecordCount(), 0);
        QVERIFY(rows().isEmpty());
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void failingCopyLeavesNone()
    {
        exec(QStringLiteral("INSERT INTO ZBOZI (id, kod) VALUES (2, 'S')"));
        // The caller's open dataset with a row of its own.
        TADOQuery q;
        q.setConnection(m_connection.get());
        q.SQL().Add(QStringLiteral("select * from ZBOZI"));
        q.Open();
        const QString path
            = writeFile(QStringLiteral("k.csv"), ToCP1250(QStringLiteral("id;kod;$CNT\n5;E;1\n1;A;3\n6;F;1\n")));
        try {
            TImportTextForm::ImportDataFromTextFile(q, path, QStringLiteral("ZBOZI"), QString(), true);
            QFAIL("the second copy of a key was accepted");
        } catch (const Exception& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Při importu došlo k chybě na řádku 2: \r\n")),
                qPrintable(e.Message()));
            QVERIFY(e.Message().endsWith(QStringLiteral("\r\nBylo načteno 1 záznamů.")));
        }
        QCOMPARE(rows(), (QStringList { "2|S||", "5|E||" }));
        // The transaction that undid the failing line must be closed again, or later statements on
        // the connection would silently run inside it.
        QVERIFY(!m_connection->InTransaction());
        QCOMPARE(int(q.State()), int(dsBrowse));
        // rows() has checked the table; this checks the caller's dataset, which could still hold
        // the undone row 1. The query has no order, hence the sort before comparing.
        QStringList held;
        for (q.First(); !q.Eof(); q.Next())
            held << q.FieldByName(QStringLiteral("id")).AsString();
        held.sort();
        QCOMPARE(held, (QStringList { "2", "5" }));
    }

    // When the caller already has a transaction open, a failing line may undo only its own rows.
    // Here "3;B;2" fails on its second copy of key 3, and the transaction must neither be ended
    // nor lose row 1.
    void lineJoinsTheCallersTransaction()
    {
        m_connection->BeginTrans();
        QVERIFY(!import(QStringLiteral("id;kod;$CNT"), QStringLiteral("1;A;1\n3;B;2\n"), false).isEmpty());
        QVERIFY(m_connection->InTransaction());
        // The first line stays in the caller's transaction, the failing one is gone.
        QCOMPARE(rows(), QStringList { "1|A||" });
        // Rolling back removes row 1 as well, which proves that the import did not commit it on
        // its own.
        m_connection->RollbackTrans();
        QVERIFY(rows().isEmpty());
    }

    void copyCapSeam()
    {
        // A count above the cap is cut down to it without an error: 1000000 copies become 2, so
        // the limit can be tested without writing a huge number of rows.
        TImportTextForm::SetCopyCountCapSeam(2);
        QCOMPARE(import(QStringLiteral("#id;$CNT"), QStringLiteral("1000000\n")), QString());
        QCOMPARE(rows(), (QStringList { "1|||", "2|||" }));
    }

    // ---- the form

    void importEnabledOnlyWithAFile()
    {
        // The container is empty, so no remembered file name can enable the import from the start.
        TGConfigurationContainer ccf;
        TestImportForm form(nullptr, QStringLiteral("ZBOZI"), QStringLiteral("#id;kod"), &ccf);
        form.show();
        QVERIFY(!form.A_Import->isEnabled());
        QVERIFY(!form.B_Import->isEnabled());
        form.E_FileName->setText(QStringLiteral("a.csv"));
        QVERIFY(form.A_Import->isEnabled());
        QVERIFY(form.B_Import->isEnabled());
        // The state has to follow the text in both directions, not just switch on once.
        form.E_FileName->clear();
        QVERIFY(!form.A_Import->isEnabled());
    }

    void checkBoxAndColumnList_data()
    {
        // In the unchecked case with "#id;nazev;kod", the first line "#id;kod" is data: nazev gets
        // "#id" and kod gets "kod". The second line then gives nazev A and kod B.
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("expected");
        // The file's first line is "#id;kod", its line "A;B".
        QTest::newRow("checked: the edit is ignored") << true << "#id;nazev;kod" << QStringList { "1|A||" };
        // The first line is then a line of values.
        QTest::newRow("unchecked: the edit's list")
            << false << "#id;nazev;kod" << QStringList { "1|kod|#id|", "2|B|A|" };
        // An empty edit passes an empty column list, which falls back to the first line, so the
        // result equals the checked case.
        QTest::newRow("unchecked and empty: the first line") << false << "" << QStringList { "1|A||" };
    }
    void checkBoxAndColumnList()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, edit);
        QFETCH(QStringList, expected);
        const QString path = writeFile(QStringLiteral("f.csv"), ToCP1250(QStringLiteral("#id;kod\nA;B\n")));
        TGConfigurationContainer ccf;
        TestImportForm form(nullptr, QStringLiteral("ZBOZI"), QString(), &ccf);
        form.show();
        // With nothing stored, the form starts with the list taken from the file and the edit
        // disabled.
        QVERIFY(form.CB_LoadSettingFromFirstLine->isChecked());
        QVERIFY(!form.E_FieldNames->isEnabled());
        if (!fromFile)
            form.CB_LoadSettingFromFirstLine->click();
        QCOMPARE(form.E_FieldNames->isEnabled(), !fromFile);
        // setText works on a disabled edit too, so the checked case really has a differing list
        // that must be ignored.
        form.E_FieldNames->setText(edit);
        form.E_FileName->setText(path);
        // A disabled action ignores trigger(), so the file name has to be set first. The import
        // runs within this call, and its result can be checked right after.
        form.A_Import->trigger();
        QCOMPARE(form.result(), int(mrOk));
        QCOMPARE(rows(), expected);
    }

    // Three forms in turn share one container. The first leaves the defaults, the second changes
    // them and fails to import, the third must start with what the second stored. The first two
    // are destroyed before the container is read.
    void settingsStored()
    {
        const QString path = writeFile(QStringLiteral("s.csv"), ToCP1250(QStringLiteral("#id;kod\nA\n")));
        TGConfigurationContainer ccf;
        {
            TestImportForm form(nullptr, QStringLiteral("ZBOZI"), QStringLiteral("#id;kod"), &ccf);
            form.show();
            QCOMPARE(form.E_FieldNames->text(), QStringLiteral("#id;kod"));
            QVERIFY(!form.P_Settings->isVisibleTo(&form));
            form.E_FileName->setText(path);
            form.A_Import->trigger();
            QCOMPARE(form.result(), int(mrOk));
        }
        QCOMPARE(ccf.getString(QStringLiteral("VstupniSoubor")), path);
        // Defaults are stored as absent keys.
        QCOMPARE(ccf.indexOf(QStringLiteral("NastaveniSloupcu")), -1);
        QCOMPARE(ccf.indexOf(QStringLiteral("NacistSloupceZeSouboru")), -1);
        QCOMPARE(ccf.indexOf(QStringLiteral("ZobrazitNastaveni")), -1);

        {
            TestImportForm form(nullptr, QStringLiteral("ZBOZI"), QStringLiteral("#id;kod"), &ccf);
            form.show();
            QCOMPARE(form.E_FileName->text(), path);
            form.A_Settings->trigger();
            QVERIFY(form.P_Settings->isVisibleTo(&form));
            form.CB_LoadSettingFromFirstLine->click();
            form.E_FieldNames->setText(QStringLiteral("#id;nazev"));
            // Removing the file makes the import fail after the settings were changed, to check
            // that they are kept without a successful import.
            QFile::remove(path);
            form.A_Import->trigger();
            // The failure is shown, the form stays open, the settings are kept.
            QCOMPARE(form.result(), 0);
            QCOMPARE(lastMessage(), QStringLiteral("Nelze otevřít soubor %1!").arg(path));
        }
        QCOMPARE(ccf.getString(QStringLiteral("NastaveniSloupcu")), QStringLiteral("#id;nazev"));
        QCOMPARE(ccf.getBoolean(QStringLiteral("NacistSloupceZeSouboru")), false);
        QCOMPARE(ccf.getBoolean(QStringLiteral("ZobrazitNastaveni")), true);

        TestImportForm form(nullptr, QStringLiteral("ZBOZI"), QStringLiteral("#id;kod"), &ccf);
        form.show();
        QVERIFY(form.P_Settings->isVisibleTo(&form));
        QVERIFY(!form.CB_LoadSettingFromFirstLine->isChecked());
        QVERIFY(form.E_FieldNames->isEnabled());
        QCOMPARE(form.E_FieldNames->text(), QStringLiteral("#id;nazev"));
        // The default is the list given to the constructor, and it replaces the stored one in the
        // edit.
        form.A_DefaultSettings->trigger();
        QCOMPARE(form.E_FieldNames->text(), QStringLiteral("#id;kod"));
    }

    void execute()
    {
        const QString path = writeFile(QStringLiteral("e.csv"), ToCP1250(QStringLiteral("#id;kod\nA\n")));
        TGConfigurationContainer ccf;
        // No answer is scripted yet, so the dialog ends without an import and Execute returns
        // false.
        QVERIFY(!TImportTextForm::Execute<TestImportForm>(nullptr, QStringLiteral("ZBOZI"), QString(), &ccf));
        // The function runs while Execute has the form open and plays the user; the value it
        // returns is the dialog's result. The cast holds because Execute is instantiated with
        // TestImportForm and creates that type.
        m_dialogs->answerDialog([&](QDialog* dialog) {
            auto* form = static_cast<TestImportForm*>(dialog);
            form->show();
            form->E_FileName->setText(path);
            form->A_Import->trigger();
            return form->result();
        });
        QVERIFY(TImportTextForm::Execute<TestImportForm>(nullptr, QStringLiteral("ZBOZI"), QString(), &ccf));
        QCOMPARE(rows(), QStringList { "1|A||" });
        QCOMPARE(m_dialogs->dialogs.last(), QStringLiteral("Import seznamu z textového souboru"));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestTextImport)
#include "tst_textimport.moc"
