/*
 * Checks how TSecurity turns per-field restriction texts into SQL conditions, record checks and
 * rewritten queries, using a temporary SQLite database. Structure supplies the table metadata,
 * restrict() writes the rights into a TSecurity object, and each test then compares the resulting
 * condition, row list or error text with an expected literal. The connection and the statically
 * registered restriction builder are shared: initTestCase sets them up before the tests and
 * cleanupTestCase releases them. Slots ending in _data feed the slot of the same name, which QTest
 * runs once per row.
 */
#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

namespace {

// Tables of a small canteen: persons belong to cost centres.
class Structure : public ISecurityStructure, public ISecurityStructureFields {
public:
    // Keys are upper case because the lookups below convert the requested name with toUpper(); a
    // key in mixed case would never be found. HODNOTY is created in the database but not listed
    // here, so Structure reports no fields for it. The order of fields decides what
    // getFieldByIndex returns.
    std::map<QString, std::vector<std::pair<QString, TFieldType>>> tables {
        { QStringLiteral("OSOBY"),
            { { QStringLiteral("ID"), ftInteger }, { QStringLiteral("Jmeno"), ftString },
                { QStringLiteral("Stredisko"), ftInteger }, { QStringLiteral("Aktivni"), ftBoolean } } },
        { QStringLiteral("STREDISKA"), { { QStringLiteral("ID"), ftInteger }, { QStringLiteral("Nazev"), ftString } } },
    };

    QString applicationID() const override { return QStringLiteral("APP"); }
    bool isSystemTable(const QString& t) const override { return t.startsWith(QLatin1String("SYS_")); }
    // Resolves a field to its table and column. An explicit "TABLE.FIELD" in Origin wins;
    // otherwise the name of the owning TADOTable is used. A query field without such an Origin
    // yields false and leaves t and n untouched, which is why the query tests set Origin by hand.
    bool getTableAndFieldNameFromField(const TField& f, QString& t, QString& n) const override
    {
        if (f.Origin.contains(QLatin1Char('.'))) {
            // For "OSOBY.Jmeno" this gives t = "OSOBY" and n = "Jmeno"; anything after a second
            // dot would be dropped.
            t = f.Origin.section(QLatin1Char('.'), 0, 0);
            n = f.Origin.section(QLatin1Char('.'), 1, 1);
            return true;
        }
        // The cast gives null for a TADOQuery as well as for a field without a data set, so both
        // end in the false below.
        if (const auto* table = dynamic_cast<const TADOTable*>(f.DataSet())) {
            t = table->TableName();
            n = f.FieldName();
            return true;
        }
        return false;
    }
    // An unknown table counts as having 0 fields rather than raising an error, so a loop over its
    // fields simply does nothing.
    int getCountOfFields(const QString& t) const override
    {
        const auto it = tables.find(t.toUpper());
        return it == tables.end() ? 0 : int(it->second.size());
    }
    // Needs a known table and an index below getCountOfFields: both at() calls throw
    // std::out_of_range otherwise, and message() does not catch that type.
    QString getFieldByIndex(const QString& t, int i, TFieldType& type) const override
    {
        const auto& f = tables.at(t.toUpper()).at(size_t(i));
        type = f.second;
        return f.first;
    }
    // Matches table and field regardless of case. On false, type keeps its previous value, so
    // callers must test the result first.
    bool getFieldType(const QString& t, const QString& n, TFieldType& type) const override
    {
        const auto it = tables.find(t.toUpper());
        if (it == tables.end())
            return false;
        for (const auto& f : it->second)
            if (f.first.compare(n, Qt::CaseInsensitive) == 0) {
                type = f.second;
                return true;
            }
        return false;
    }
};

// "TABLE/FIELD=restriction" items separated by '|'; "TABLE/FIELD#2" sets __RT__ to 2.
void restrict(TSecurity& s, const QString& outline)
{
    for (const QString& item : outline.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // A '#' anywhere selects the __RT__ branch, even after a '='. "OSOBY/Jmeno=X#2" therefore
        // stores only __RT__ = 2, and the text X is not written.
        const bool rt = item.contains(QLatin1Char('#'));
        // Cuts at the first '=' or '#', whichever comes first: "OSOBY/Stredisko=5;7" gives the
        // path "OSOBY/Stredisko".
        const QString path = item.section(QRegularExpression(QStringLiteral("[=#]")), 0, 0);
        TGConfigurationContainer* node = s.DBRightsCCF.get();
        for (const QString& n : path.split(QLatin1Char('/'))) {
            // A level is created only when missing. Items that repeat a path thus land in the same
            // node, so "OSOBY/Jmeno=A..B" followed by "OSOBY/Jmeno#2" leaves both settings side by
            // side.
            if (!node->currentFindElement(n))
                node->currentAddItem(n, TGConfigurationContainer::Create());
            node = node->currentFindElement(n);
        }
        if (rt)
            node->currentSetInteger(QStringLiteral("__RT__"), item.section(QLatin1Char('#'), 1).toInt(), true);
        else
            node->currentSetString(QStringLiteral("__RESTRICTION__"), item.section(QLatin1Char('='), 1), true);
    }
}

// Runs f and returns the text of the Exception it throws, or a marker that no expected error
// equals, so a missing exception shows up as a failed comparison. Other exception types pass
// through and fail the test. The text says nothing of the exact class, hence the separate
// QVERIFY_THROWS_EXCEPTION checks.
QString message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

class TestRestrictions : public QObject {
    Q_OBJECT

private:
    // Declared before m_c, so the directory is destroyed after the connection whose database file
    // lies in it.
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_c;
    // TSecurity receives plain pointers to this object, to the connection and to the settings.
    // They are fixture members, so they outlive the TSecurity objects that the tests keep in local
    // variables.
    Structure m_structure;
    TGContainerPtr m_settings = TGConfigurationContainer::Create();

    // Builds a TSecurity with the given rights; without an argument it has no restrictions from
    // the outline. Tests that touch the database need initTestCase to have created m_c, otherwise
    // a null connection is passed.
    std::unique_ptr<TSecurity> security(const QString& outline = {})
    {
        auto s = std::make_unique<TSecurity>(m_c.get(), &m_structure, m_settings.get());
        restrict(*s, outline);
        return s;
    }

    // Opens the query, reads it to the end and closes it again. Columns are joined by ':', rows by
    // ',' and NULL becomes "-", so a person without a visible cost centre reads "Bea:-". No rows
    // give an empty string. Any rewriting of the SQL has to happen before this call. The text is
    // returned instead of compared here because a failing QCOMPARE leaves only the function it
    // stands in.
    QString rowsOf(TADOQuery& q)
    {
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (const TField* f : q.Fields())
                values.append(f->IsNull() ? QStringLiteral("-") : f->AsString());
            out.append(values.join(QLatin1Char(':')));
        }
        q.Close();
        return out.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The builder is static, so it applies to every TSecurity object made later. The SQLite
        // dialect given here matters for the expected literals, such as 1 for true and quoted text
        // for dates.
        TSecurity::setRestrictionBuilder(std::make_shared<TSecurityRestrictionBuilder>(cdtSQLite));
        m_c = std::make_unique<TADOConnection>();
        m_c->setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("r.db")));
        m_c->Open();
        m_c->Execute(QStringLiteral("CREATE TABLE STREDISKA (ID INTEGER NOT NULL PRIMARY KEY, Nazev VARCHAR(20))"));
        m_c->Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER NOT NULL PRIMARY KEY, Jmeno VARCHAR(20), "
                                    "Stredisko INTEGER, Aktivni BOOLEAN)"));
        m_c->Execute(QStringLiteral("CREATE TABLE HODNOTY (K INTEGER NOT NULL PRIMARY KEY, I INTEGER, T VARCHAR(10), "
                                    "B BOOLEAN, L BIGINT, R DOUBLE, D DATE, M TEXT)"));
        // The expected rows of the later tests rest on this data: cost centre 5 belongs to Ada, 6
        // to Bea, 7 to Cyril, and Dan has NULL, which neither equality nor an interval matches.
        m_c->Execute(QStringLiteral("insert into STREDISKA values (5, 'Kuchyne'), (6, 'Sklad'), (7, 'Jidelna')"));
        m_c->Execute(QStringLiteral("insert into OSOBY values (1, 'Ada', 5, 1), (2, 'Bea', 6, 0), (3, 'Cyril', 7, 1), "
                                    "(4, 'Dan', NULL, 0)"));
    }
    void cleanupTestCase()
    {
        // The connection goes first, since an open database file can keep QTemporaryDir from
        // deleting its directory on some systems. The static builder is then cleared so that it
        // does not outlive the fixture.
        m_c.reset();
        TSecurity::setRestrictionBuilder(nullptr);
    }

    void fieldRestrictionString()
    {
        // Jmeno has both a text and __RT__ = 2, Aktivni gets __RT__ = 1 here and its text from the
        // second call. The expected results show the difference: 2 suppresses the restriction
        // text, 1 leaves it in force.
        auto s = security(QStringLiteral("OSOBY/Stredisko=5|OSOBY/Jmeno=A..B|OSOBY/Jmeno#2|OSOBY/Aktivni#1"));
        restrict(*s, QStringLiteral("OSOBY/Aktivni=ano"));
        QCOMPARE(
            s->getFieldRestrictionString(QStringLiteral("OSOBY"), QStringLiteral("Stredisko")), QStringLiteral("5"));
        // Table and field names are looked up without regard to case, although the rights were
        // stored as "OSOBY/Stredisko".
        QCOMPARE(
            s->getFieldRestrictionString(QStringLiteral("osoby"), QStringLiteral("STREDISKO")), QStringLiteral("5"));
        QCOMPARE(s->getFieldRestrictionString(QStringLiteral("OSOBY"), QStringLiteral("Jmeno")), QString());
        QCOMPARE(
            s->getFieldRestrictionString(QStringLiteral("OSOBY"), QStringLiteral("Aktivni")), QStringLiteral("ano"));
        // A field without rights and a table that does not exist both give an empty text, not an
        // error. QCOMPARE treats a null and an empty QString as equal, so the two are not told
        // apart.
        QCOMPARE(s->getFieldRestrictionString(QStringLiteral("OSOBY"), QStringLiteral("ID")), QString());
        QCOMPARE(s->getFieldRestrictionString(QStringLiteral("NIC"), QStringLiteral("ID")), QString());
    }

    // Elements are separated by ';' and joined with "or", each in its own brackets, with one more
    // pair around the whole. That outer pair lets the result be combined with other conditions by
    // "and" without changing its meaning.
    void fieldFilter_data()
    {
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("condition");
        // One row for the three kinds of element: NULL becomes "is NULL", 5 an equality, and
        // 10..20 a pair of inclusive bounds joined by "and".
        QTest::newRow("null, value, interval")
            << "NULL;5;10..20" << int(ftInteger) << "((T.F is NULL) or (T.F = 5) or ((T.F >= 10) and (T.F <= 20)))";
        QTest::newRow("null any case") << "null" << int(ftSmallint) << "((T.F is NULL))";
        QTest::newRow("upper bound only") << "..20" << int(ftInteger) << "((T.F <= 20))";
        QTest::newRow("lower bound only") << "10.." << int(ftWord) << "((T.F >= 10))";
        // The number is converted and written anew rather than copied, so 007 appears in the SQL
        // as 7.
        QTest::newRow("leading zeros") << "007" << int(ftAutoInc) << "((T.F = 7))";
        // Empty elements produce no condition; otherwise a stray ';' would leave an "or" with
        // nothing on one side.
        QTest::newRow("empty elements skipped") << ";;5;" << int(ftInteger) << "((T.F = 5))";
        QTest::newRow("empty restriction") << "" << int(ftInteger) << "";
        // Accepted for ftLargeint only because the value exceeds 2147483647; the same text with
        // ftInteger is an error in fieldFilterErrors.
        QTest::newRow("64-bit") << "9000000000" << int(ftLargeint) << "((T.F = 9000000000))";
        // The apostrophe is doubled, so it stays part of the literal instead of ending it.
        QTest::newRow("text with apostrophe")
            << "O'Brien;ABC" << int(ftString) << "((T.F = 'O''Brien') or (T.F = 'ABC'))";
        QTest::newRow("text interval") << "A..C" << int(ftWideString) << "(((T.F >= 'A') and (T.F <= 'C')))";
        QTest::newRow("Boolean ano") << "ano" << int(ftBoolean) << "((T.F = 1))";
        QTest::newRow("Boolean NE") << "NE" << int(ftBoolean) << "((T.F = 0))";
        // Commas are decimal separators in the restriction but points in the SQL. The interval is
        // split at "..", so 1,5..2,25 gives the bounds 1.5 and 2.25.
        QTest::newRow("real with decimal comma") << "1,5..2,25" << int(ftFloat) << "(((T.F >= 1.5) and (T.F <= 2.25)))";
        // Dates are read as day.month.year: 1.2.2020 is the first of February. The literal
        // includes the time even for ftDate, because SQLite compares these values as text and both
        // sides need the same form.
        QTest::newRow("date") << "1.2.2020" << int(ftDate) << "((T.F = '2020-02-01 00:00:00'))";
        // The single dots within the date do not count as an interval; only the closing ".." does,
        // leaving an open upper end.
        QTest::newRow("date and time") << "1.2.2020 13:45:00.." << int(ftDateTime)
                                       << "((T.F >= '2020-02-01 13:45:00'))";
        // A memo field gives an empty condition for the whole restriction, with no error. Asking
        // for a single element of an unrestrictable type does raise one, as
        // elementOfUnrestrictableType shows.
        QTest::newRow("memo is not restricted") << "x" << int(ftMemo) << "";
    }
    void fieldFilter()
    {
        QFETCH(QString, restriction);
        QFETCH(int, type);
        QFETCH(QString, condition);
        auto s = security();
        QCOMPARE(s->getFilterFromFieldRestriction(QStringLiteral("T.F"), restriction, TFieldType(type)), condition);
    }

    void fieldFilterErrors_data()
    {
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("error");
        // The valid 5 in front does not help: one faulty element makes the whole restriction fail,
        // so no partial condition is returned.
        QTest::newRow("interval without bounds")
            << "5;.." << int(ftInteger)
            << "Omezení pole: \"T.F\" je zadáno chybně.\r\nInterval omezení: \"..\" musí mít danou alespoň jednu mez "
               "(dolní nebo horní)!";
        QTest::newRow("not a Boolean")
            << "x" << int(ftBoolean)
            << "Omezení pole: \"T.F\",\r\nkteré je typu: Logická hodnota, je zadáno chybně!\r\nPrvek omezení: \"x\" "
               "nelze převést na logickou hodnotu!";
        QTest::newRow("not an integer")
            << "1,5" << int(ftInteger)
            << "Omezení pole: \"T.F\",\r\nkteré je typu: celé číslo, je zadáno chybně!\r\nPrvek omezení: \"1,5\" "
               "nelze převést na celé číslo!";
        QTest::newRow("beyond 32 bits")
            << "9000000000" << int(ftInteger)
            << "Omezení pole: \"T.F\",\r\nkteré je typu: celé číslo, je zadáno chybně!\r\nPrvek omezení: "
               "\"9000000000\" nelze převést na celé číslo!";
        // Only the faulty bound is quoted: "..32.1.2020" is split first, then "32.1.2020" fails as
        // a date. The token check quotes the whole token instead.
        QTest::newRow("not a date")
            << "..32.1.2020" << int(ftDate)
            << "Omezení pole: \"T.F\",\r\nkteré je typu: datum, je zadáno chybně!\r\nPrvek omezení: \"32.1.2020\" "
               "nelze převést na datum!";
        QTest::newRow("not a real")
            << "x" << int(ftCurrency)
            << "Omezení pole: \"T.F\",\r\nkteré je typu: reálné číslo, je zadáno chybně!\r\nPrvek omezení: \"x\" "
               "nelze převést na reálné číslo!";
    }
    void fieldFilterErrors()
    {
        QFETCH(QString, restriction);
        QFETCH(int, type);
        QFETCH(QString, error);
        auto s = security();
        QCOMPARE(
            message([&] { s->getFilterFromFieldRestriction(QStringLiteral("T.F"), restriction, TFieldType(type)); }),
            error);
        // message() accepts any Exception, so a second call pins down the class.
        QVERIFY_THROWS_EXCEPTION(
            TSecurityException, s->getFilterFromFieldRestriction(QStringLiteral("T.F"), restriction, TFieldType(type)));
    }

    // Goes to the element level directly, where ftBlob is refused by an exception. An empty
    // element is no error and gives an empty condition, in line with the skipped elements in
    // fieldFilter.
    void elementOfUnrestrictableType()
    {
        auto s = security();
        QCOMPARE(message([&] {
            s->getFilterFromFieldRestrictionElement(QStringLiteral("T.F"), QStringLiteral("x"), ftBlob);
        }),
            QStringLiteral("Pole: \"T.F\" nemůže být omezeno!"));
        QCOMPARE(s->getFilterFromFieldRestrictionElement(QStringLiteral("T.F"), QString(), ftInteger), QString());
    }

    // The same restriction syntax as in fieldFilter, but judged against a field value in memory
    // instead of being turned into SQL. Both ends of an interval belong to it: 10 and 20 satisfy
    // 10..20, 9 and 21 do not.
    void checkToken_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("satisfied");
        QTest::newRow("10 in 10..20") << "I" << QVariant(10) << "10..20" << true;
        QTest::newRow("20 in 10..20") << "I" << QVariant(20) << "10..20" << true;
        QTest::newRow("9 in 10..20") << "I" << QVariant(9) << "10..20" << false;
        QTest::newRow("21 in 10..20") << "I" << QVariant(21) << "10..20" << false;
        QTest::newRow("-5 in ..20") << "I" << QVariant(-5) << "..20" << true;
        QTest::newRow("21 in ..20") << "I" << QVariant(21) << "..20" << false;
        // Here ".." merely fails to match, whereas building a filter from it raises an error.
        QTest::newRow("no bounds") << "I" << QVariant(5) << ".." << false;
        QTest::newRow("null is NULL") << "I" << QVariant() << "NULL" << true;
        QTest::newRow("5 is not null") << "I" << QVariant(5) << "null" << false;
        // A null value must not be read as the number 0, or an empty field would satisfy a
        // restriction to 0.
        QTest::newRow("null is not 0") << "I" << QVariant() << "0" << false;
        QTest::newRow("7 is 007") << "I" << QVariant(7) << "007" << true;
        // An empty token restricts nothing, so any value passes; compare the skipped empty
        // elements in fieldFilter.
        QTest::newRow("empty token") << "I" << QVariant(3) << "" << true;
        QTest::newRow("ABC is ABC") << "T" << QVariant("ABC") << "ABC" << true;
        QTest::newRow("abc is not ABC") << "T" << QVariant("abc") << "ABC" << false;
        // Blanks around the field value are ignored in the comparison, but case is not, as the row
        // before shows.
        QTest::newRow("blanks around") << "T" << QVariant(" ABC ") << "ABC" << true;
        QTest::newRow("b in A..C") << "T" << QVariant("B") << "A..C" << true;
        // Upper-case letters sort before lower-case ones, so "b" lies above "C" and falls outside
        // A..C, while "B" is inside.
        QTest::newRow("b not in A..C") << "T" << QVariant("b") << "A..C" << false;
        QTest::newRow("true is ano") << "B" << QVariant(true) << "ano" << true;
        QTest::newRow("false is not ano") << "B" << QVariant(false) << "ano" << false;
        QTest::newRow("Boolean interval") << "B" << QVariant(false) << "ano..n" << true;
        QTest::newRow("64-bit equal") << "L" << QVariant(qint64(5000000000)) << "5000000000" << true;
        // 5000000000 - 4294967296 = 705032704, which is what remains of the value when cut to 32
        // bits. A comparison in 32 bits would wrongly report a match here.
        QTest::newRow("64-bit not cut") << "L" << QVariant(qint64(5000000000)) << "705032704" << false;
        QTest::newRow("64-bit interval") << "L" << QVariant(qint64(5000000000)) << "4294967296.." << true;
        QTest::newRow("real interval") << "R" << QVariant(2.0) << "1,5..2,5" << true;
        QTest::newRow("real outside") << "R" << QVariant(2.75) << "1,5..2,5" << false;
        QTest::newRow("date interval") << "D" << QVariant(QDate(2020, 6, 1)) << "1.1.2020..31.12.2020" << true;
        QTest::newRow("date equal") << "D" << QVariant(QDate(2020, 6, 1)) << "1.6.2020" << true;
        QTest::newRow("date before") << "D" << QVariant(QDate(2019, 12, 31)) << "1.1.2020.." << false;
        // The value x differs from the token y and still passes, because memo fields are exempt
        // from the check.
        QTest::newRow("memo not restricted") << "M" << QVariant("x") << "y" << true;
    }
    void checkToken()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, token);
        QFETCH(bool, satisfied);
        // The value goes into an appended record that is never posted: the table stays empty, and
        // its NOT NULL key K needs no value. The method under test is static and gets column and
        // table name as arguments, so no TSecurity object is needed.
        TADOTable t;
        t.setConnection(m_c.get());
        t.setTableName(QStringLiteral("HODNOTY"));
        t.Open();
        t.Append();
        TField& f = t.FieldByName(column);
        // A QDate has to be converted to the date type of the field first; the other values,
        // including the invalid QVariant that stands for null, go through setValue.
        if (value.typeId() == QMetaType::QDate)
            f.setAsDateTime(EncodeDateTime(value.toDate()));
        else
            f.setValue(value);
        QCOMPARE(TSecurity::checkFieldValueAccordingToRestrictionToken(f, column, QStringLiteral("HODNOTY"), token),
            satisfied);
        t.Cancel();
    }

    void checkTokenErrors_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        // The value set by the test is 1, which meets the lower bound of "1..x", yet the faulty
        // upper bound still raises the error. The message quotes the whole token.
        QTest::newRow("integer") << "I"
                                 << "1..x"
                                 << "Omezení pole: \"HODNOTY.I\",\r\nkteré je typu: celé číslo, je zadáno chybně!\r\n"
                                    "Prvek omezení: \"1..x\" nelze převést na celé číslo, nebo interval čísel!";
        QTest::newRow("Boolean") << "B"
                                 << "x"
                                 << "Omezení pole: \"HODNOTY.B\",\r\nkteré je typu: Logická hodnota, je zadáno "
                                    "chybně!\r\nPrvek omezení: \"x\" nelze převést na logickou hodnotu!";
        QTest::newRow("date") << "D"
                              << "zítra"
                              << "Omezení pole: \"HODNOTY.D\",\r\nkteré je typu: datum, je zadáno chybně!\r\n"
                                 "Prvek omezení: \"zítra\" nelze převést na datum nebo interval datumů!";
        QTest::newRow("real") << "R"
                              << "..x"
                              << "Omezení pole: \"HODNOTY.R\",\r\nkteré je typu: reálné číslo, je zadáno chybně!\r\n"
                                 "Prvek omezení: \"..x\" nelze převést na reálné číslo nebo interval reálných čísel!";
    }
    void checkTokenErrors()
    {
        QFETCH(QString, column);
        QFETCH(QString, token);
        QFETCH(QString, error);
        TADOTable t;
        t.setConnection(m_c.get());
        t.setTableName(QStringLiteral("HODNOTY"));
        t.Open();
        t.Append();
        // Each column gets a non-null value it can hold, so the error compared below comes from
        // the token and not from the value.
        t.FieldByName(column).setAsString(
            column == QLatin1String("D") ? QStringLiteral("1.1.2020") : QStringLiteral("1"));
        QCOMPARE(message([&] {
            TSecurity::checkFieldValueAccordingToRestrictionToken(
                t.FieldByName(column), column, QStringLiteral("HODNOTY"), token);
        }),
            error);
        t.Cancel();
    }

    // Walks one unposted record through allowed and forbidden states. The bare calls expect no
    // exception, since one would fail the test. Values are changed one at a time, so each expected
    // message can only stem from the field just altered.
    void recordCheck()
    {
        auto s = security(QStringLiteral("OSOBY/Stredisko=NULL;5|OSOBY/Jmeno=ABC;Ada..Cyril"));
        TADOTable t;
        t.setConnection(m_c.get());
        t.setTableName(QStringLiteral("OSOBY"));
        t.Open();
        // The error message names the field by its display label, "Středisko" with the accent;
        // Jmeno gets no label here and appears under its field name.
        t.FieldByName(QStringLiteral("Stredisko")).setDisplayLabel(QStringLiteral("Středisko"));
        t.Append();
        t.FieldByName(QStringLiteral("ID")).setAsInteger(9);
        t.FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("ABC"));
        // Stredisko is still null at this point, which the NULL element of "NULL;5" permits.
        s->checkDataSetRecordValueAccordingToRestriction(t);
        t.FieldByName(QStringLiteral("Stredisko")).setAsInteger(5);
        s->checkDataSetRecordValueAccordingToRestriction(t);
        t.FieldByName(QStringLiteral("Stredisko")).setAsInteger(7);
        QCOMPARE(message([&] { s->checkDataSetRecordValueAccordingToRestriction(t); }),
            QStringLiteral("Hodnota pole \"Středisko\" může nabývat jen hodnot: NULL;5"));
        QVERIFY_THROWS_EXCEPTION(TSecurityException, s->checkDataSetRecordValueAccordingToRestriction(t));
        // Back to an allowed value first, otherwise the message for Stredisko would hide the one
        // expected for Jmeno.
        t.FieldByName(QStringLiteral("Stredisko")).setAsInteger(5);
        // "abc" equals no element, and as lower case it sorts above "Cyril", so the interval does
        // not admit it either.
        t.FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("abc"));
        QCOMPARE(message([&] { s->checkDataSetRecordValueAccordingToRestriction(t); }),
            QStringLiteral("Hodnota pole \"Jmeno\" může nabývat jen hodnot: ABC;Ada..Cyril"));
        // Not listed itself, but "Bea" lies between "Ada" and "Cyril".
        t.FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Bea"));
        s->checkDataSetRecordValueAccordingToRestriction(t);
        // With admin set, the same 7 that was refused above passes.
        s->admin = true;
        t.FieldByName(QStringLiteral("Stredisko")).setAsInteger(7);
        s->checkDataSetRecordValueAccordingToRestriction(t);
        t.Cancel();
    }

    // The selected row is Bea with cost centre 6, so Nazev is "Sklad" and breaks the restriction
    // to "Kuchyne". While the unique table names the persons, only their fields are checked and
    // the row passes; with no unique table the joined column is checked too.
    void recordCheckSkipsOtherTablesThanTheUpdatedOne()
    {
        auto s = security(QStringLiteral("STREDISKA/Nazev=Kuchyne"));
        TADOQuery q;
        q.setConnection(m_c.get());
        q.SQL().Add(QStringLiteral("select O.ID, O.Jmeno, S.Nazev from OSOBY O join STREDISKA S on S.ID = O.Stredisko "
                                   "where O.ID = 2"));
        q.Open();
        // Set after Open(), when the fields of the query exist. Without an Origin, Structure
        // cannot assign a field of a joined query to its table.
        q.FieldByName(QStringLiteral("ID")).Origin = QStringLiteral("OSOBY.ID");
        q.FieldByName(QStringLiteral("Jmeno")).Origin = QStringLiteral("OSOBY.Jmeno");
        q.FieldByName(QStringLiteral("Nazev")).Origin = QStringLiteral("STREDISKA.Nazev");
        // Lower case on purpose of the comparison: the name must match the table in Origin
        // regardless of case.
        q.setUniqueTable(QStringLiteral("osoby"));
        s->checkDataSetRecordValueAccordingToRestriction(q);
        q.setUniqueTable(QString());
        QCOMPARE(message([&] { s->checkDataSetRecordValueAccordingToRestriction(q); }),
            QStringLiteral("Hodnota pole \"Nazev\" může nabývat jen hodnot: Kuchyne"));
    }

    void dataSetAndTableFilters()
    {
        auto s = security(QStringLiteral("OSOBY/Stredisko=5;7|OSOBY/Aktivni=ano|OSOBY/Jmeno=X#2"));
        // Adds rights for a table that isSystemTable recognises by its SYS_ prefix; they must not
        // show up in a filter. Jmeno carries __RT__ = 2 and no stored text, so it adds no
        // condition either.
        restrict(*s, QStringLiteral("OSOBY/Jmeno#2|SYS_USR/UserName=x"));
        // Conditions of one field are joined with "or", those of different fields with "and", in
        // the order in which Structure lists the fields.
        QCOMPARE(s->getTableRestrictionFilter(QStringLiteral("OSOBY")),
            QStringLiteral("(((OSOBY.Stredisko = 5) or (OSOBY.Stredisko = 7)) and ((OSOBY.Aktivni = 1)))"));
        QCOMPARE(s->getTableRestrictionFilter(QStringLiteral("STREDISKA")), QString());
        QCOMPARE(s->getTableRestrictionFilter(QStringLiteral("SYS_USR")), QString());

        TADOQuery q;
        q.setConnection(m_c.get());
        q.SQL().Add(QStringLiteral("select O.ID, O.Stredisko, O.Aktivni, O.Jmeno from OSOBY O"));
        q.Open();
        // The filter is written with the names from Origin, so it says OSOBY.Stredisko although
        // the query calls the table O.
        q.FieldByName(QStringLiteral("Stredisko")).Origin = QStringLiteral("OSOBY.Stredisko");
        q.FieldByName(QStringLiteral("Aktivni")).Origin = QStringLiteral("OSOBY.Aktivni");
        q.FieldByName(QStringLiteral("Jmeno")).Origin = QStringLiteral("OSOBY.Jmeno");
        QCOMPARE(s->getDataSetRestrictionFilter(q),
            QStringLiteral("(((OSOBY.Stredisko = 5) or (OSOBY.Stredisko = 7)) and ((OSOBY.Aktivni = 1)))"));
        // Both filters are empty for an administrator, unlike getSQLRestrictionFiler, which keeps
        // them.
        s->admin = true;
        QCOMPARE(s->getDataSetRestrictionFilter(q), QString());
        QCOMPARE(s->getTableRestrictionFilter(QStringLiteral("OSOBY")), QString());
    }

    // Takes the table from the text of the query and qualifies the columns with its alias P,
    // because once an alias is given, SQL no longer accepts the original table name. Without an
    // alias the table name itself is used.
    void sqlFilterUsesTheAlias()
    {
        auto s = security(QStringLiteral("OSOBY/Stredisko=5;7|OSOBY/Aktivni=ano"));
        QCOMPARE(s->getSQLRestrictionFiler(QStringLiteral("select P.Jmeno from OSOBY as P where P.ID > 1")),
            QStringLiteral("((((P.Stredisko = 5) or (P.Stredisko = 7)) and ((P.Aktivni = 1))))"));
        QCOMPARE(s->getSQLRestrictionFiler(QStringLiteral("select Nazev from STREDISKA")), QString());
        // Administrators are not exempt here: the callers decide.
        s->admin = true;
        QCOMPARE(s->getSQLRestrictionFiler(QStringLiteral("select 1 from OSOBY")),
            QStringLiteral("((((OSOBY.Stredisko = 5) or (OSOBY.Stredisko = 7)) and ((OSOBY.Aktivni = 1))))"));
    }

    // Judges the rewritten queries by the rows they return, not by their text. Under
    // "OSOBY/Stredisko=5;7" only Ada and Cyril are visible; Bea has 6 and Dan has NULL.
    void userQueriesReturnOnlyAllowedRows_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rows");
        const QString persons = QStringLiteral("OSOBY/Stredisko=5;7");
        QTest::newRow("plain") << persons << "select Jmeno from OSOBY order by ID"
                               << "Ada,Cyril";
        QTest::newRow("column hidden in an expression")
            << persons << "select O.Jmeno || '-' || (O.Stredisko + 0) as X from OSOBY O order by O.ID"
            << "Ada-5,Cyril-7";
        // The restricted column need not be selected: the count is 2 of 4 persons, so the
        // condition acts before aggregation.
        QTest::newRow("column left out") << persons << "select count(*) as N from OSOBY"
                                         << "2";
        // The original condition has to be bracketed. As "and" binds tighter than "or", an
        // appended condition would otherwise apply to ID = 1 alone and the result would be
        // 1,2,3,4.
        QTest::newRow("existing where kept") << persons << "select ID from OSOBY where ID > 1 or ID = 1 order by ID"
                                             << "1,3";
        QTest::newRow("quoted names") << persons << "select \"O\".Jmeno from \"OSOBY\" \"O\" order by 1"
                                      << "Ada,Cyril";
        // The condition on the optional side must belong to the join. In WHERE it would drop Bea,
        // Cyril and Dan, whose S columns are NULL; here they stay and only the name of their cost
        // centre is hidden.
        QTest::newRow("left join keeps the other side")
            << "STREDISKA/ID=5"
            << "select O.Jmeno, S.Nazev from OSOBY O left outer join STREDISKA S on S.ID = O.Stredisko order by O.ID"
            << "Ada:Kuchyne,Bea:-,Cyril:-,Dan:-";
        // The two restrictions act differently: the one on OSOBY removes Cyril and Dan, the one on
        // STREDISKA merely blanks the name for Bea.
        QTest::newRow("left join, both restricted")
            << "STREDISKA/ID=5|OSOBY/Jmeno=Ada..Bea"
            << "select O.Jmeno, S.Nazev from OSOBY O left join STREDISKA S on S.ID = O.Stredisko order by O.ID"
            << "Ada:Kuchyne,Bea:-";
        QTest::newRow("inner join") << "STREDISKA/ID=5;6"
                                    << "select O.Jmeno from OSOBY O, STREDISKA S where S.ID = O.Stredisko order by 1"
                                    << "Ada,Bea";
        QTest::newRow("nested select in where")
            << persons << "select Nazev from STREDISKA where ID in (select Stredisko from OSOBY) order by 1"
            << "Jidelna,Kuchyne";
        // Among the persons with ID < 3 the unrestricted maximum would be Bea; the nested select
        // must be restricted as well to give Ada.
        QTest::newRow("nested select in the select list")
            << persons
            << "select Nazev, (select max(O.Jmeno) from OSOBY O where O.ID < 3) as M from STREDISKA where ID = 5"
            << "Kuchyne:Ada";
        QTest::newRow("derived table") << persons << "select X.Jmeno from (select Jmeno, ID from OSOBY) X order by X.ID"
                                       << "Ada,Cyril";
        // Each branch of a union is restricted on its own: Bea disappears from the first one, and
        // the second, on an unrestricted table, still returns Sklad.
        QTest::newRow("union") << persons
                               << "select Jmeno from OSOBY where ID = 2 union select Nazev from STREDISKA where ID = 6"
                               << "Sklad";
        QTest::newRow("nothing restricted") << "STREDISKA/ID#2"
                                            << "select Jmeno from OSOBY where ID < 3 order by ID"
                                            << "Ada,Bea";
    }
    void userQueriesReturnOnlyAllowedRows()
    {
        QFETCH(QString, rights);
        QFETCH(QString, sql);
        QFETCH(QString, rows);
        auto s = security(rights);
        TADOQuery q;
        q.setConnection(m_c.get());
        q.SQL().setText(sql);
        // Must precede rowsOf(), since the method refuses a query that is already open.
        s->setQuerySQLRestrictionFilter(q);
        QCOMPARE(rowsOf(q), rows);
    }

    // The rights concern STREDISKA while the query reads OSOBY, so the text must come back
    // character for character, with its double blanks and line break. No connection is set: the
    // decision needs only the text.
    void restrictedTextLeftUnchangedWithoutRestriction()
    {
        auto s = security(QStringLiteral("STREDISKA/Nazev=x"));
        TADOQuery q;
        q.SQL().setText(QStringLiteral("select  *\nfrom OSOBY   where ID=1"));
        s->setQuerySQLRestrictionFilter(q);
        QCOMPARE(q.SQL().Text(), QStringLiteral("select  *\nfrom OSOBY   where ID=1"));
    }

    // Covers query forms for which the restriction is refused with an error instead of running the
    // query unrestricted. Texts built with "from" end with the fragment that could not be parsed,
    // quoted exactly as written.
    void queriesThatCannotBeRestrictedAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        const QString from = QStringLiteral("Omezení záznamů nelze uplatnit na dotaz: jeho text se nepodařilo "
                                            "rozebrat u ");
        // Both sides of a full join keep their unmatched rows. A condition in ON would not remove
        // forbidden rows, and one in WHERE would also drop unmatched rows of the other table.
        QTest::newRow("full join")
            << "select * from STREDISKA S full join OSOBY O on S.ID = O.Stredisko"
            << "Omezení záznamů nelze uplatnit na tabulku \"OSOBY\" v úplném vnějším spojení (FULL JOIN)!";
        // A natural join has no ON part to which the condition on the optional side could be
        // added.
        QTest::newRow("natural left join")
            << "select * from STREDISKA S natural left join OSOBY O"
            << "Omezení záznamů nelze uplatnit na tabulku \"OSOBY\" ve vnějším spojení bez podmínky ON!";
        // The word "where" here belongs to the comment and not to a clause, and text appended
        // behind "--" would be swallowed by it.
        QTest::newRow("line comment") << "select * from OSOBY -- where\n"
                                      << "Omezení záznamů nelze uplatnit na dotaz, "
                                         "který obsahuje komentář!";
        QTest::newRow("block comment") << "select * from OSOBY /* x */"
                                       << "Omezení záznamů nelze uplatnit na dotaz, "
                                          "který obsahuje komentář!";
        QTest::newRow("table hint") << "select * from OSOBY O WITH (NOLOCK)" << from + "\"WITH (NOLOCK)\"!";
        QTest::newRow("bracketed join") << "select * from (OSOBY O join STREDISKA S on S.ID = O.Stredisko)"
                                        << from + "\"(OSOBY O join STREDISKA S on S.ID = O.Stredisko)\"!";
        // The fragment itself starts with a quote that is never closed, so the message shows two
        // in a row.
        QTest::newRow("unclosed quote") << "select * from \"OSOBY" << from + "\"\"OSOBY\"!";
        QTest::newRow("empty back-quoted name") << "select * from OSOBY, ``" << from + "\"``\"!";
        QTest::newRow("empty double-quoted name") << "select * from OSOBY, \"\"" << from + "\"\"\"\"!";
        QTest::newRow("empty bracketed name") << "select * from OSOBY, []" << from + "\"[]\"!";
        QTest::newRow("empty quoted alias") << "select * from OSOBY \"\"" << from + "\"\"\"\"!";
        QTest::newRow("not a select") << "update OSOBY set Jmeno = 'x'"
                                      << "Omezení záznamů lze uplatnit jen na dotaz SELECT!";
        // The bracket starts with "with" instead of "select", so the select on OSOBY inside it is
        // not analysed but reported.
        QTest::newRow("common table expression in a bracket")
            << "select * from STREDISKA where ID in (with x as (select 1) select Stredisko from OSOBY)"
            << from + "\"(with x as (select 1) select Stredisko from OSOBY)\"!";
        // The nested select is not the first word in its bracket; the message quotes the whole
        // bracket, including the inner "(0)".
        QTest::newRow("select after other words")
            << "select * from STREDISKA where ID in (1, 2 + (0), select Stredisko from OSOBY)"
            << from + "\"(1, 2 + (0), select Stredisko from OSOBY)\"!";
    }
    void queriesThatCannotBeRestrictedAreRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, error);
        auto s = security(QStringLiteral("OSOBY/Stredisko=5"));
        TADOQuery q;
        q.SQL().setText(sql);
        QCOMPARE(message([&] { s->setQuerySQLRestrictionFilter(q); }),
            QStringLiteral("Chyba v metodě TSecurity.setQuerySQLRestrictionFilter !\r\n") + error);
        // A refused query keeps its original text, so no half-rewritten statement is left behind.
        QCOMPARE(q.SQL().Text(), sql);
    }

    // getSQLRestrictionFiler returns one condition for the outer WHERE, where the table of the
    // nested select is out of reach. setQuerySQLRestrictionFilter handles the same kind of query
    // because it can rewrite the inner select itself.
    void whereConditionRefusesNestedRestrictions()
    {
        auto s = security(QStringLiteral("OSOBY/Stredisko=5"));
        QCOMPARE(message([&] {
            s->getSQLRestrictionFiler(QStringLiteral("select * from STREDISKA where ID in (select Stredisko "
                                                     "from OSOBY)"));
        }),
            QStringLiteral("Chyba v metodě TSecurity.getSQLRestrictionFiler !\r\nOmezení tabulky \"OSOBY\" ve "
                           "vnořeném dotazu nelze vyjádřit jedinou podmínkou části WHERE!"));
    }

    // Both methods change the SQL text and therefore demand a closed query. Each error begins with
    // the name of the method that raised it.
    void openQueryIsRefused()
    {
        auto s = security(QStringLiteral("OSOBY/Stredisko=5"));
        TADOQuery q;
        q.setConnection(m_c.get());
        q.SQL().setText(QStringLiteral("select * from OSOBY"));
        q.Open();
        QCOMPARE(message([&] { s->setQuerySQLRestrictionFilter(q); }),
            QStringLiteral("Chyba v metodě TSecurity.setQuerySQLRestrictionFilter !\r\nOperaci nelze vykonat nad "
                           "otevřenou datovou sadou"));
        QCOMPARE(message([&] { s->setQueryMainTableRestrictionFilter(q); }),
            QStringLiteral("Chyba v metodě TSecurity.setQueryMainTableRestrictionFilter !\r\nOperaci nelze "
                           "vykonat nad otevřenou datovou sadou"));
    }

    // In contrast to the unchanged text tested earlier, the statement is put together again with
    // each clause on its own line. The old condition and the restriction each get brackets, and
    // "order by" stays last.
    void mainTableFilter()
    {
        auto s = security(QStringLiteral("OSOBY/Stredisko=5;7"));
        TADOQuery q;
        q.setConnection(m_c.get());
        q.SQL().setText(QStringLiteral("select * from OSOBY where ID > 1 order by ID"));
        s->setQueryMainTableRestrictionFilter(q);
        QCOMPARE(q.SQL().Text(),
            QStringLiteral("select *\nfrom OSOBY\nwhere ( ID > 1 ) and ( (((OSOBY.Stredisko = 5) "
                           "or (OSOBY.Stredisko = 7))) )\norder by ID"));
        // The second text has no WHERE, so the clause has to be created. The rows are those of Ada
        // and Cyril, IDs 1 and 3.
        q.SQL().setText(QStringLiteral("select ID from OSOBY order by ID"));
        s->setQueryMainTableRestrictionFilter(q);
        QCOMPARE(rowsOf(q), QStringLiteral("1,3"));
    }
};

// Supplies main() and runs the private slots in order of declaration. As the class with Q_OBJECT
// is defined in a .cpp file, the moc file has to be included below it, or its meta-object code
// would be missing at link time.
QTEST_MAIN(TestRestrictions)
#include "tst_restrictions.moc"
