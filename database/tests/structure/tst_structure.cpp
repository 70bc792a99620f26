/*
 * Checks with Qt Test how database structure definitions are parsed, stored in structure files and
 * completed with the system tables. The tests exchange data as named containers: a text is turned
 * into a container with ReadContainerText, passed to the code under test, and the result is looked
 * up by path or compared as a whole. Slots ending in _data fill a table from which the slot of the
 * same name fetches one row per run. Expected failures are compared as text through failureOf, for
 * which "none" means that nothing was raised. Two tests read the shipped structure source from the
 * source folder, and one of them also needs the environment variable REFEKTA_SDF.
 */
#include "database/ContainerText.h"
#include "database/CzechNotation.h"
#include "database/DBStructure.h"
#include "database/DBStructureFile.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/RegionalSettings.h"

#include "database/tests/TestFailures.h"
#include <QtTest>

#include <functional>

// Makes the enumeration storable in a QVariant, which addColumn and QFETCH need for their
// TFieldType columns. It has to stand at global scope, ahead of the first use in a test table.
Q_DECLARE_METATYPE(TFieldType)

namespace {

using testdb::failureOf;

// A file that cannot be opened gives an empty string, so a wrong path shows up in the caller's
// checks and not here. The file is opened without the text flag, so line ends stay as they are
// stored.
QString readText(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Lists names by index and so shows the container's own order, which the tests on unsorted
// containers rely on. A null container gives an empty list, so the result of a failed search can
// be passed straight in and fails the comparison instead of crashing.
QStringList childNames(const TGConfigurationContainer* c)
{
    QStringList names;
    for (qint32 i = 0; c && i < c->currentCount(); ++i)
        names << c->currentNames(i);
    return names;
}

// Builds a new container on each call, so a test may change its copy without affecting another
// test.
TGContainerPtr systemStructure()
{
    TGContainerPtr s = TGConfigurationContainer::Create();
    TDatabaseCreator::addSystemTablesDefinitions(s.get());
    return s;
}

// Follows the path one name at a time and gives null when a step is missing or when the path leads
// through a plain value. The last element may itself be a value: "JIDLO/Number" yields the number
// element, while "JIDLO/Number/x" yields null.
const TGConfigurationContainer* at(const TGConfigurationContainer* root, const QString& path)
{
    const TGConfigurationContainer* c = root;
    for (const QString& name : ContextPathNames(path)) {
        // Tested before each step, this catches a null root as well as the null left by the
        // previous search. A miss on the last name is returned by the final line.
        if (!c || !c->isContainer())
            return nullptr;
        c = c->currentFindElement(name);
    }
    return c;
}

// Both folders are string macros that the build has to define; without them the file does not
// compile.
const QString sourceDir = QStringLiteral(REFEKTA_SOURCE_DIR);
const QString testData = QStringLiteral(REFEKTA_TEST_DATA);

} // namespace

// Qt Test runs the private slots in the order of their declaration, calling a _data slot just
// before its partner. No state is kept in members, so each test builds what it needs and can be
// run alone.
class TestStructure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row with an error text expects a failure, and its type and size are then placeholders. A
    // row with an empty error expects success with exactly that type and size.
    void analyseFieldType_data();
    // Runs one definition through the analysis and compares either the complete failure message or
    // both output values.
    void analyseFieldType();
    // The definitions are written in the container text form, because the analysis takes a column
    // container and not a string.
    void analyseFieldDefinition_data();
    void analyseFieldDefinition();

    // Czech number and date forms must be read and written alike whatever the settings of the
    // process are, so the test switches the process to American settings first.
    void czechNotationUnderEnglishSettings();

    // Writes a container as text, reads it back and expects an equal container, with values chosen
    // to be hard to carry through text.
    void containerTextRoundTrip();
    void containerTextErrors_data();
    // Compares just the start of the message, so a row can fix the source name and line number and
    // leave the rest open.
    void containerTextErrors();

    // Takes a small structure from text to a saved file and back, then checks the parts that
    // TDBStructureFile hands out.
    void smallStructureFileReadBack();
    void structureFileAbsentAndWrongElements();
    // Loading a damaged file must fail without disturbing what is loaded, whereas asking for the
    // stamp of such a file gives zero.
    void unreadableStructureFile();
    void fileNamedAfterExecutable_data();
    void fileNamedAfterExecutable();

    void systemTablesInOrder();
    void systemTableColumns();
    void systemColumnDetails_data();
    void systemColumnDetails();
    void systemForeignKeys_data();
    void systemForeignKeys();
    void systemTablesTwiceAddNothing();
    // The system definitions win over existing ones of the same name, and additions that do not
    // collide with them are kept.
    void systemTablesOverExistingDefinition();
    // A merge that fails has to leave the container exactly as it was, with no table added and
    // nothing pruned.
    void systemTablesConflictLeavesContainer();
    void systemDefaultRecords();

    void builtStructureFileEqualsSource();
    // Compares the shipped structure with the last recorded stamp and checksum, so an edit of the
    // structure without a new stamp is noticed.
    void structureChangeNeedsNewStamp();
    // Shows what the stamp check depends on: a new stamp alone leaves the checksum as it is, while
    // a change of structure or description alters it.
    void checksumFollowsStructureNotStamp();
};

// ---------------------------------------------------------------- field types

void TestStructure::analyseFieldType_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("error");

    // The messages are compared in full, so the names T and F here have to match the ones passed
    // in analyseFieldType.
    const QString unknown = QStringLiteral("U tabulky \"T\" v definici pole \"F\" nelze rozeznat typ!");
    // The type appears in the message in upper case even if the definition used lower case:
    // "char(x)" is reported as "CHAR".
    auto sizeError = [](const char* type) {
        return QStringLiteral("U tabulky \"T\" v definici pole \"F\" je chybně zadaná velikost u typu \"%1\" !")
            .arg(QLatin1String(type));
    };
    const QString blobKind = QStringLiteral("U tabulky \"T\" v definici pole \"F\". Nelze rozeznat druh typu BLOB");

    // Type names are matched without regard to case, and the number in brackets becomes the size,
    // here 40.
    QTest::newRow("varchar(40)") << "varchar(40)" << ftWideString << 40 << "";
    QTest::newRow("INTEGER") << "INTEGER" << ftInteger << 0 << "";
    QTest::newRow("INT") << "int" << ftInteger << 0 << "";
    QTest::newRow("SMALLINT") << "SMALLINT" << ftSmallint << 0 << "";
    QTest::newRow("BIGINT") << "BIGINT" << ftLargeint << 0 << "";
    // Only the first number is returned as size, here 15. DECIMAL and NUMERIC look alike but give
    // different types, ftBCD and ftFloat.
    QTest::newRow("DECIMAL(15,2)") << "DECIMAL(15,2)" << ftBCD << 15 << "";
    QTest::newRow("NUMERIC(10,3)") << "NUMERIC(10,3)" << ftFloat << 10 << "";
    QTest::newRow("FLOAT") << "FLOAT" << ftFloat << 0 << "";
    QTest::newRow("CHAR(25)") << "CHAR(25)" << ftWideString << 25 << "";
    QTest::newRow("CHARACTER(5)") << "Character(5)" << ftWideString << 5 << "";
    QTest::newRow("VARCHAR2(10)") << "VARCHAR2(10)" << ftWideString << 10 << "";
    QTest::newRow("NVARCHAR(12)") << "NVARCHAR(12)" << ftWideString << 12 << "";
    QTest::newRow("NVARCHAR2(100)") << "NVARCHAR2(100)" << ftWideString << 100 << "";
    QTest::newRow("DATE") << "Date" << ftDate << 0 << "";
    QTest::newRow("BOOLEAN") << "BOOLEAN" << ftBoolean << 0 << "";
    QTest::newRow("TIME") << "TIME" << ftTime << 0 << "";
    QTest::newRow("TIMESTAMP") << "TIMESTAMP" << ftDateTime << 0 << "";
    QTest::newRow("DATETIME") << "DATETIME" << ftDateTime << 0 << "";
    QTest::newRow("MONEY") << "MONEY" << ftCurrency << 0 << "";
    QTest::newRow("AUTOINC") << "AUTOINC" << ftAutoInc << 0 << "";
    QTest::newRow("BYTES(16)") << "BYTES(16)" << ftBytes << 16 << "";
    // A memo without a size gets size 1, neither 0 nor an error, and "MEMO(200)" keeps its 200.
    QTest::newRow("MEMO") << "MEMO" << ftMemo << 1 << "";
    QTest::newRow("MEMO(200)") << "MEMO(200)" << ftMemo << 200 << "";
    // For DECIMAL an unreadable size becomes 0 and the type still holds. The character types treat
    // the same input as an error, as the row "char(x)" shows.
    QTest::newRow("DECIMAL(x,2)") << "DECIMAL(x,2)" << ftBCD << 0 << "";

    // In a BLOB the second number selects the field type and the first is the size. With no
    // numbers at all the result is a plain ftBlob of size 0.
    QTest::newRow("BLOB") << "BLOB" << ftBlob << 0 << "";
    QTest::newRow("BLOB(0,0)") << "BLOB(0,0)" << ftBlob << 0 << "";
    // Kind 1 is a memo, and its size of 0 is raised to 1, the same result as a bare MEMO.
    QTest::newRow("BLOB(0,1)") << "BLOB(0,1)" << ftMemo << 1 << "";
    QTest::newRow("BLOB(0,2)") << "BLOB(0,2)" << ftBlob << 0 << "";
    QTest::newRow("BLOB(0,3)") << "BLOB(0,3)" << ftFmtMemo << 0 << "";
    // Kind 4 needs a size other than 0: "BLOB(8,4)" is accepted with 8, while "BLOB(0,4)" below
    // ends in the size error.
    QTest::newRow("BLOB(8,4)") << "BLOB(8,4)" << ftParadoxOle << 8 << "";
    QTest::newRow("BLOB(0,5)") << "BLOB(0,5)" << ftGraphic << 0 << "";
    // A kind that is not a number falls back to a plain blob, but a number outside the known
    // kinds, such as 6 below, is an error.
    QTest::newRow("BLOB(0,x)") << "BLOB(0,x)" << ftBlob << 0 << "";
    QTest::newRow("BLOB(0,4)") << "BLOB(0,4)" << ftUnknown << 0 << sizeError("BLOB");
    QTest::newRow("BLOB(0,6)") << "BLOB(0,6)" << ftUnknown << 0 << blobKind;

    // For types that must have a size, a missing, unreadable or zero size leads to one and the
    // same message.
    QTest::newRow("CHAR") << "CHAR" << ftUnknown << 0 << sizeError("CHAR");
    QTest::newRow("char(x)") << "char(x)" << ftUnknown << 0 << sizeError("CHAR");
    QTest::newRow("CHAR(0)") << "CHAR(0)" << ftUnknown << 0 << sizeError("CHAR");
    QTest::newRow("BYTES") << "BYTES" << ftUnknown << 0 << sizeError("BYTES");
    // A size that no 16-bit quantity holds is not read, rather than wrapped
    // round to a different size.
    QTest::newRow("VARCHAR(65536)") << "VARCHAR(65536)" << ftUnknown << 0 << sizeError("VARCHAR");
    // A minus sign is refused as well. The next row, 65535, is the largest size that fits the
    // quint16 output, so it marks the last accepted value.
    QTest::newRow("VARCHAR(-5)") << "VARCHAR(-5)" << ftUnknown << 0 << sizeError("VARCHAR");
    QTest::newRow("VARCHAR(65535)") << "VARCHAR(65535)" << ftWideString << 65535 << "";

    // A name the analysis does not know fails even if its size is well formed, and an empty
    // definition is reported in the same way.
    QTest::newRow("NUMBER(9)") << "NUMBER(9)" << ftUnknown << 0 << unknown;
    QTest::newRow("CLOB") << "CLOB" << ftUnknown << 0 << unknown;
    QTest::newRow("empty") << "" << ftUnknown << 0 << unknown;
}

void TestStructure::analyseFieldType()
{
    QFETCH(QString, definition);
    QFETCH(TFieldType, type);
    QFETCH(int, size);
    QFETCH(QString, error);

    TFieldType gotType = ftUnknown;
    // No row expects 7, so an analysis that returns without setting the size is noticed, also in
    // the rows that expect 0.
    quint16 gotSize = 7;
    const QString failure = failureOf([&] {
        TDBStructure::analyseFieldType(QStringLiteral("T"), QStringLiteral("F"), definition, gotType, gotSize);
    });
    // After an expected failure the output values are not looked at, so nothing is laid down about
    // their content.
    if (!error.isEmpty()) {
        QCOMPARE(failure, error);
        return;
    }
    QCOMPARE(failure, QStringLiteral("none"));
    QCOMPARE(gotType, type);
    // QCOMPARE wants both sides to have the same type, hence the cast of the quint16 to the int of
    // the column.
    QCOMPARE(int(gotSize), size);
}

void TestStructure::analyseFieldDefinition_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QString>("error");

    // A column without a Type and one with an empty Type get the same message.
    const QString noType = QStringLiteral("U tabulky \"T\" v definici pole \"F\" není zadán typ!");
    QTest::newRow("key") << "Type = \"CHAR(15)\" Primary = true Required = true" << true << true << ftWideString << "";
    // Flags that are left out count as false, so a column is optional and outside the primary key
    // unless its definition says otherwise.
    QTest::newRow("flags absent") << "Type = \"INTEGER\"" << false << false << ftInteger << "";
    QTest::newRow("required only") << "Type = \"DATE\" Required = true" << true << false << ftDate << "";
    QTest::newRow("no type") << "Title = \"X\"" << false << false << ftUnknown << noType;
    QTest::newRow("empty type") << "Type = \"\"" << false << false << ftUnknown << noType;
}

void TestStructure::analyseFieldDefinition()
{
    QFETCH(QString, definition);
    QFETCH(bool, required);
    QFETCH(bool, primary);
    QFETCH(TFieldType, type);
    QFETCH(QString, error);

    // The text is parsed outside failureOf, so a mistake in the row's own syntax is not taken for
    // the failure the row expects. The pointer also keeps the column alive during the call, which
    // gets only a raw pointer.
    const TGContainerPtr column = ReadContainerText(definition, QStringLiteral("column"));
    TFieldType gotType = ftUnknown;
    quint16 size = 0;
    // Both flags start with the opposite of the expected value, so the comparison succeeds only if
    // the analysis really writes them.
    bool gotRequired = !required;
    bool gotPrimary = !primary;
    const QString failure = failureOf([&] {
        TDBStructure::analyseFieldDefinition(QStringLiteral("T"), QStringLiteral("F"), column.get(), gotType, size,
            gotRequired, gotPrimary);
    });
    if (!error.isEmpty()) {
        QCOMPARE(failure, error);
        return;
    }
    QCOMPARE(failure, QStringLiteral("none"));
    QCOMPARE(gotType, type);
    QCOMPARE(gotRequired, required);
    QCOMPARE(gotPrimary, primary);
}

// ---------------------------------------------------------------- notation

void TestStructure::czechNotationUnderEnglishSettings()
{
    const TFormatSettings saved = FormatSettings();
    // A default constructed QLocale is the default locale of that moment, so this has to run
    // before setDefault below.
    const QLocale savedLocale;
    TFormatSettings english = saved;
    // The separators are deliberately at odds with the Czech ones: a function that ignored its
    // notation argument would take the comma of "1,5" for a thousand separator.
    english.DecimalSeparator = QLatin1Char('.');
    english.ThousandSeparator = QLatin1Char(',');
    english.DateSeparator = QLatin1Char('/');
    english.ShortDateFormat = QStringLiteral("M/d/yyyy");
    english.LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    SetFormatSettings(english);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A failed QCOMPARE returns from the function at once. The guard restores settings and locale
    // on that way out too, so later tests do not run under the American ones.
    auto restore = qScopeGuard([&] {
        SetFormatSettings(saved);
        QLocale::setDefault(savedLocale);
    });

    QCOMPARE(StrToFloat(QStringLiteral("1,5"), CzechNotation()), 1.5);
    // The day comes first in the Czech form, so "5.3.2024" is 5 March and not 3 May.
    QCOMPARE(StrToDate(QStringLiteral("5.3.2024"), CzechNotation()), EncodeDate(2024, 3, 5));
    QCOMPARE(StrToDateTime(QStringLiteral("5.3.2024 14:30:15"), CzechNotation()),
        EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
    QCOMPARE(FloatToStr(1.5, CzechNotation()), QStringLiteral("1,5"));
    QCOMPARE(DateTimeToStr(EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)), CzechNotation()),
        QStringLiteral("5.3.2024 14:30:15"));
    // The hour has no leading zero while minutes and seconds take two digits, giving "9:05:07".
    // The date part of the value is left out.
    QCOMPARE(TimeToStr(EncodeDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)), CzechNotation()), QStringLiteral("9:05:07"));

    // The notation never leaks into the settings of the process.
    QCOMPARE(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    QCOMPARE(FloatToStr(1.5), QStringLiteral("1.5"));
    // With the month first, the process settings read "3/5/2024" as the same 5 March that the
    // Czech form wrote as "5.3.2024".
    QCOMPARE(StrToDate(QStringLiteral("3/5/2024")), EncodeDate(2024, 3, 5));
}

// ---------------------------------------------------------------- text form

void TestStructure::containerTextRoundTrip()
{
    TGContainerPtr root = TGConfigurationContainer::Create();
    // Combines quotes, a backslash, a line break, a tab and a letter outside ASCII, which could
    // each end or damage a quoted text if written carelessly.
    root->currentSetString(QStringLiteral("Text"), QStringLiteral("a \"b\" \\ c\r\nd\tč"), true);
    root->currentSetBoolean(QStringLiteral("Flag"), true, true);
    // The lowest 32-bit integer. It is written as a subtraction because the literal 2147483648
    // does not fit an int before the minus is applied.
    root->currentSetInteger(QStringLiteral("Count"), -2147483647 - 1, true);
    // 0.1 has no exact binary form, so reading back the same number depends on enough digits being
    // written.
    root->currentSetFloat(QStringLiteral("Ratio"), 0.1, true);
    root->currentSetDateTime(QStringLiteral("Stamp"), EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 15, 250)), true);
    // The fraction of the day is about 10666666.57 milliseconds, so a date text with whole
    // milliseconds cannot carry this value exactly. The entry above, with its 250 milliseconds,
    // can be written that way.
    root->currentSetDateTime(QStringLiteral("Odd"), 45356.123456789, true);
    // The length has to be given because the first byte is zero; without it the array would end
    // there and be empty.
    root->currentSetBinaryObject(QStringLiteral("Bytes"), QByteArray("\x00\xff\x10", 3), true);
    // Covers a name that contains blanks and a value that is an empty text.
    root->currentSetString(QStringLiteral("name with blanks"), QString(), true);
    TGConfigurationContainer* list = root->setUnSortedContext(QStringLiteral("List"), true);
    // The names are added out of alphabetical order, so a reader that sorted them would give alfa,
    // beta, zeta and fail the last check. The third item is an empty container among plain values.
    list->currentAddItem(QStringLiteral("zeta"), TGConfigurationContainer::CreateInteger(1));
    list->currentAddItem(QStringLiteral("alfa"), TGConfigurationContainer::CreateInteger(2));
    list->currentAddItem(QStringLiteral("beta"), TGConfigurationContainer::Create());
    // An empty container has to survive the round trip too, as an element without content.
    root->setContext(QStringLiteral("Empty"), true);

    const QString text = WriteContainerText(*root);
    const TGContainerPtr back = ReadContainerText(text, QStringLiteral("round"));
    // On failure the written text is printed, which shows whether the writer or the reader lost
    // the value.
    QVERIFY2(back->currentIsEqual(root.get()), qPrintable(text));
    QVERIFY(back->currentFindElement(QStringLiteral("List"))->isUnSortedContainer());
    // The order is compared by itself, so the property the text has to carry for unsorted lists is
    // stated outright and not left to the equality check.
    QCOMPARE(childNames(back->currentFindElement(QStringLiteral("List"))),
        (QStringList { QStringLiteral("zeta"), QStringLiteral("alfa"), QStringLiteral("beta") }));
}

void TestStructure::containerTextErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("duplicate in sorted") << "A { x = 1\n X = 2 }" << "t:2:";
    QTest::newRow("open quote") << "A = 1\nB = \"abc" << "t:2: the quoted text does not end";
    QTest::newRow("no value") << "A =\n" << "t:2: a value was expected";
    QTest::newRow("bad word") << "A = yes" << "t:1: \"yes\" is no value";
    QTest::newRow("unclosed") << "A {\n B = 1\n" << "t:3: missing closing bracket";
    // Outside a container a closing bracket stands where the next name should begin, hence the
    // message about a name. The row "mismatched" gets the same answer for a square bracket that
    // closes a curly one.
    QTest::newRow("stray close") << "A = 1 }" << "t:1: a name was expected";
    // The text has the form of a date, but there is no month 13, so the range is checked as well
    // as the form.
    QTest::newRow("bad date") << "A = datetime \"2024-13-01 00:00:00\"" << "t:1: \"2024-13-01 00:00:00\" is no date";
    // Two hexadecimal digits make one byte, so three digits leave half a byte over.
    QTest::newRow("odd hex") << "A = binary \"abc\"" << "t:1: the binary value is no even run";
    QTest::newRow("mismatched") << "A { B = 1 ]" << "t:1: a name was expected";
}

void TestStructure::containerTextErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const QString failure = failureOf([&] { ReadContainerText(text, QStringLiteral("t")); });
    QVERIFY2(failure.startsWith(error), qPrintable(failure));
}

// ---------------------------------------------------------------- structure file

void TestStructure::smallStructureFileReadBack()
{
    // The folder and its content are removed when dir goes out of scope, also if a check fails
    // halfway.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("TESTAPP.sdf"));
    // The container is saved and then loaded by name, so the test covers the written file as well
    // as the access methods.
    ReadContainerText(readText(testData + QStringLiteral("/small.sdf.txt")), QStringLiteral("small"))
        ->saveToFile(fileName);

    TDBStructureFile file;
    file.loadFromFile(fileName);
    QCOMPARE(file.applicationID().value_or(QString()), QStringLiteral("TESTAPP"));
    QCOMPARE(file.applicationTitle(), QStringLiteral("Zkušební aplikace"));
    // A missing stamp becomes 0 and fails the comparison, so no separate check for its presence is
    // needed.
    QCOMPARE(file.versionTimeStamp().value_or(0), EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    // The free function gets the stamp from a file name alone and has to agree with the loaded
    // object.
    QCOMPARE(VersionTimeStampOfFile(fileName), EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30)));

    const TGConfigurationContainer* tables = file.databaseStructure();
    // Stops the test here if the part is missing, since the pointer is used without further checks
    // below.
    QVERIFY(tables);
    // Tables are sorted by name; columns keep their order.
    QCOMPARE(childNames(tables), (QStringList { QStringLiteral("DRUH"), QStringLiteral("JIDLO") }));
    // The table is stored as JIDLO and found by the lower case name, so the search ignores case.
    const TGConfigurationContainer* jidlo = tables->currentFindElement(QStringLiteral("jidlo"));
    QVERIFY(jidlo);
    QCOMPARE(jidlo->currentGetInteger(QStringLiteral("Number")), 2);
    QCOMPARE(jidlo->currentGetString(QStringLiteral("Title")), QStringLiteral("Jídla"));
    // The absent flag takes the default given in the call. DRUH in the next line has the same
    // default of false, so its true must come from the file.
    QVERIFY(!jidlo->currentGetBooleanDefault(QStringLiteral("OnlySQL"), false));
    QVERIFY(tables->currentFindElement(QStringLiteral("DRUH"))->currentGetBooleanDefault(QStringLiteral("OnlySQL"), false));
    const TGConfigurationContainer* fields = jidlo->currentFindElement(QStringLiteral("Fields"));
    QVERIFY(fields->isUnSortedContainer());
    // Unlike the tables above, the columns come in the order of the definition. Sorted by name,
    // Cena would stand first.
    QCOMPARE(childNames(fields),
        (QStringList { QStringLiteral("Kod"), QStringLiteral("Nazev"), QStringLiteral("Cena"),
            QStringLiteral("PlatnostOd"), QStringLiteral("Druh"), QStringLiteral("Foto") }));

    // One column with the result expected from analysing its definition. The name is plain ASCII,
    // which QLatin1String relies on in the loop below.
    struct Expected {
        const char* name;
        TFieldType type;
        int size;
        bool required;
        bool primary;
    };
    const Expected expected[] = {
        { "Kod", ftInteger, 0, true, true },
        { "Nazev", ftWideString, 40, true, false },
        { "Cena", ftBCD, 15, false, false },
        { "PlatnostOd", ftDate, 0, false, false },
        { "Druh", ftSmallint, 0, false, false },
        { "Foto", ftGraphic, 0, false, false },
    };
    for (const Expected& e : expected) {
        // The outputs are declared inside the loop, so no value from the previous column can make
        // the next one pass.
        TFieldType type = ftUnknown;
        quint16 size = 0;
        bool required = false;
        bool primary = false;
        TDBStructure::analyseFieldDefinition(QStringLiteral("JIDLO"), QLatin1String(e.name),
            fields->currentFindElement(QLatin1String(e.name)), type, size, required, primary);
        QCOMPARE(type, e.type);
        QCOMPARE(int(size), e.size);
        QCOMPARE(required, e.required);
        QCOMPARE(primary, e.primary);
    }
    // Defaults are in the Czech notation.
    QCOMPARE(StrToFloat(at(fields, QStringLiteral("Cena/DefaultValue"))->asString(), CzechNotation()), 1.5);
    QCOMPARE(StrToDate(at(fields, QStringLiteral("PlatnostOd/DefaultValue"))->asString(), CzechNotation()),
        EncodeDate(2024, 3, 5));

    QCOMPARE(at(jidlo, QStringLiteral("Indexes/Nazev/indexFields"))->asString(), QStringLiteral("Nazev"));
    QVERIFY(at(jidlo, QStringLiteral("Indexes/Nazev/Unique"))->asBoolean());
    const TGConfigurationContainer* key = at(jidlo, QStringLiteral("ForeignKeys/PatriDruhu"));
    QCOMPARE(key->currentGetString(QStringLiteral("MasterTableName")), QStringLiteral("DRUH"));
    QCOMPARE(key->currentGetString(QStringLiteral("MasterTableFields")), QStringLiteral("Kod"));
    QCOMPARE(key->currentGetString(QStringLiteral("DetailTableFields")), QStringLiteral("Druh"));
    // The rules are stored as plain integers, and the different values 0 and 2 make sure that one
    // is not read in place of the other.
    QCOMPARE(key->currentGetInteger(QStringLiteral("UpdateRule")), 0);
    QCOMPARE(key->currentGetInteger(QStringLiteral("DeleteRule")), 2);

    const TGConfigurationContainer* view = at(file.dbObjectList(), QStringLiteral("V_JIDLA"));
    QCOMPARE(view->currentGetInteger(QStringLiteral("create_order")), 1);
    // The command contains a carriage return and a line feed, and both must come through the text
    // form and the saved file unchanged.
    QCOMPARE(view->currentGetString(QStringLiteral("create_command")),
        QStringLiteral("CREATE VIEW V_JIDLA AS SELECT Kod, Nazev\r\nFROM JIDLO"));
    QCOMPARE(view->currentGetString(QStringLiteral("destroy_command")), QStringLiteral("DROP VIEW V_JIDLA"));

    // The records of a table are grouped under its name, and each has a six-digit name of its own,
    // starting with 000000.
    const TGConfigurationContainer* record = at(file.defaultRecords(), QStringLiteral("DRUH/000000"));
    // The value is read as a string, since the records keep their values as text.
    QCOMPARE(record->currentGetString(QStringLiteral("Kod")), QStringLiteral("1"));
    QVERIFY(record->currentGetBoolean(QStringLiteral("__NotInsertIfUpgrade__")));

    // The description of a table lies directly below the table name and that of a column one level
    // deeper, next to it.
    QCOMPARE(at(file.dbObjectsDescriptions(), QStringLiteral("JIDLO/UserDescription"))->asString(),
        QStringLiteral("Nabízená jídla"));
    QCOMPARE(at(file.dbObjectsDescriptions(), QStringLiteral("JIDLO/Nazev/UserDescription"))->asString(),
        QStringLiteral("Název na jídelníčku"));

    // Not a file of reports and scripts.
    QVERIFY(!file.reportManagerStructure());
    QVERIFY(!file.formReports());
    QVERIFY(!file.scripts());
}

void TestStructure::structureFileAbsentAndWrongElements()
{
    TDBStructureFile file;
    // ApplicationID is a number, the stamp a text and DatabaseStructure a plain value, so each has
    // the wrong kind. The last three elements are of the right kind but empty.
    file.assign(ReadContainerText(QStringLiteral("ApplicationID = 5\nVersionTimeStamp = \"5.3.2024\"\n"
                                                 "DatabaseStructure = \"x\"\nReportManagerStructure { }\n"
                                                 "FormReports { }\nScripts { }"),
        QStringLiteral("wrong")));
    // An element of the wrong kind is treated like one that is absent and raises no error.
    QVERIFY(!file.applicationID());
    // The title has no way to report absence and comes back as an empty string, unlike the ID and
    // the stamp, which are optional values.
    QCOMPARE(file.applicationTitle(), QString());
    QVERIFY(!file.versionTimeStamp());
    QVERIFY(!file.databaseStructure());
    QVERIFY(!file.dbObjectList());
    QVERIFY(!file.defaultRecords());
    QVERIFY(!file.dbObjectsDescriptions());
    // An empty container still counts as present, so these three are not null although there is
    // nothing in them.
    QVERIFY(file.reportManagerStructure());
    QVERIFY(file.formReports());
    QVERIFY(file.scripts());
}

void TestStructure::unreadableStructureFile()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.sdf"));
    const QString bad = dir.filePath(QStringLiteral("bad.sdf"));
    TGContainerPtr root = ReadContainerText(
        QStringLiteral("ApplicationID = \"A\"\nVersionTimeStamp = datetime \"2024-03-05 00:00:00\"\nDatabaseStructure { }"),
        QStringLiteral("good"));
    root->saveToFile(good);
    // The same container as bytes, so that the damaged file differs from sound content just by the
    // missing end.
    QByteArray bytes = root->saveToBytes();
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Cuts off the last five bytes, which leaves a file that begins correctly and breaks off.
    f.write(bytes.left(bytes.size() - 5));
    // Closing writes out what is still buffered, so the file is complete on disk before it is
    // opened again by name.
    f.close();

    TDBStructureFile file;
    // The good file is loaded first so that the object has content that the failed load could
    // destroy.
    file.loadFromFile(good);
    QVERIFY(failureOf([&] { file.loadFromFile(bad); }) != QStringLiteral("none"));
    // A failed load keeps what was loaded before.
    QCOMPARE(file.applicationID().value_or(QString()), QStringLiteral("A"));

    // A damaged file and a missing one both give 0, not a failure. Zero lies before any stamp in
    // use here, so such a file counts as older.
    QCOMPARE(VersionTimeStampOfFile(bad), 0.0);
    QCOMPARE(VersionTimeStampOfFile(dir.filePath(QStringLiteral("missing.sdf"))), 0.0);
    QCOMPARE(VersionTimeStampOfFile(good), EncodeDate(2024, 3, 5));
}

void TestStructure::fileNamedAfterExecutable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");
    // The cases cover the ways a dot can appear in the path: with no extension the new one is
    // appended, otherwise it takes the place of the old one.
    QTest::newRow("no extension") << "/opt/refekta/REFEKTA" << "/opt/refekta/REFEKTA.sdf";
    QTest::newRow("extension") << "/opt/refekta/REFEKTA.exe" << "/opt/refekta/REFEKTA.sdf";
    // A dot in a folder name does not start an extension; cutting at the last dot of the whole
    // path would give "/opt/refekta.sdf".
    QTest::newRow("dotted folder") << "/opt/refekta.1/REFEKTA" << "/opt/refekta.1/REFEKTA.sdf";
    // Just the part after the last dot of the file name is replaced, so "a.b.exe" keeps its "a.b".
    QTest::newRow("two dots") << "/opt/a.b.exe" << "/opt/a.b.sdf";
}

void TestStructure::fileNamedAfterExecutable()
{
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(FileNamedAfterExecutable(QStringLiteral(".sdf"), executable), expected);
}

// ---------------------------------------------------------------- system tables

void TestStructure::systemTablesInOrder()
{
    // What is expected of one system table. The title is UTF-16 because it has letters outside
    // ASCII, while the name stays a plain literal that QVERIFY2 can print.
    struct Table {
        const char* name;
        int number;
        const char16_t* title;
    };
    // The rows follow the order of systemTableNames, which is not the order of the numbers:
    // SYS_VAR_GLOBAL with 1021 stands between 1005 and 1006. A new table has to be entered at its
    // place in that list.
    const Table expected[] = {
        { "SYS_DDEF", 1000, u"Definice struktury databáze" },
        { "SYS_USR", 1001, u"Uživatelé" },
        { "SYS_GRP", 1002, u"Skupiny uživatelů" },
        { "SYS_GRPM", 1003, u"Členství uživatelů ve skupinách" },
        { "SYS_VAR", 1004, u"Veřejné proměnné" },
        { "SYS_VAR_CONTEXT", 1005, u"Veřejné proměnné" },
        { "SYS_VAR_GLOBAL", 1021, u"Veřejné globální proměnné" },
        { "SYS_BVAR", 1006, u"Veřejné BLOB proměnné" },
        { "SYS_BVAR_CONTEXT", 1007, u"Veřejné BLOB proměnné" },
        { "SYS_BVAR_GLOBAL", 1023, u"Veřejné globální BLOB proměnné" },
        { "SYS_FLT", 1008, u"Filtry uživatelů" },
        { "SYS_RPT", 1009, u"Tiskové sestavy uživatelů" },
        { "SYS_SCR", 1010, u"Skripty" },
        { "SYS_EXPT", 1011, u"Exporty uživatelů" },
        { "SYS_RMRC", 1012, u"Kategorie tiskových sestav v manažeru sestav" },
        { "SYS_RMRE", 1013, u"Tiskové sestavy uživatelů v manažeru sestav" },
        { "SYS_RMCC", 1014, u"Nastavení manažeru sestav" },
        { "SYS_RMCS", 1015, u"Nastavení kategorií sestav" },
        { "SYS_RMCF", 1016, u"Filtry kategorií sestav" },
        { "SYS_RMRF", 1022, u"Filtry sestav" },
        { "SYS_RMFL", 1017, u"Seznam oblíbených sestav" },
        { "SYS_RMFR", 1018, u"Nastavení oblíbené sestavy" },
        { "SYS_LOG", 1019, u"LOG tabulka" },
        { "SYS_DB_LOG", 1020, u"DB LOG tabulka" },
    };
    QStringList order;
    for (const Table& t : expected)
        order << QLatin1String(t.name);
    QCOMPARE(TDatabaseCreator::systemTableNames(), order);

    // The container is searched by name below, so the order of the tables is fixed by the name
    // list alone.
    const TGContainerPtr s = systemStructure();
    QCOMPARE(s->currentCount(), 24);
    QSet<int> numbers;
    for (const Table& t : expected) {
        const TGConfigurationContainer* table = s->currentFindElement(QLatin1String(t.name));
        QVERIFY2(table, t.name);
        QCOMPARE(table->currentGetInteger(QStringLiteral("Number")), t.number);
        QCOMPARE(table->currentGetString(QStringLiteral("Title")), QString::fromUtf16(t.title));
        QVERIFY(table->currentGetBoolean(QStringLiteral("System")));
        QVERIFY(table->currentFindElement(QStringLiteral("Fields"))->isUnSortedContainer());
        // System tables have no Indexes element at all, not even an empty one.
        QVERIFY2(!table->currentFindElement(QStringLiteral("Indexes")), t.name);
        numbers.insert(t.number);
    }
    // With 24 different numbers, a minimum of 1000 and a maximum of 1023, the range is filled
    // without gaps, since 1023 - 1000 + 1 = 24. The test of the shipped file relies on these
    // limits.
    QCOMPARE(numbers.size(), 24);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1000);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 1023);
}

void TestStructure::systemTableColumns()
{
    const QString key = QStringLiteral("applicationID");
    // The columns of each table are written as one text with single blanks, in the order of the
    // definition. The map sorts its keys, which does no harm because each table is looked up by
    // name.
    const QMap<QString, QString> columns {
        { "SYS_DDEF",
            "applicationID VersionTimeStamp RestructTimeStamp DatabaseStructureCCF DatabaseObjectsCCF "
            "ReportsVersionTimeStamp" },
        { "SYS_USR",
            "applicationID UserName GActive Passwd PasswdChangeTimeStamp GAdmin ADAuthentication UserSettingCCF "
            "CustomRightsCCF MenuRightsCCF DBRightsCCF RMRightsCCF FirstName Surname GComment" },
        { "SYS_GRP", "applicationID GroupName CustomRightsCCF MenuRightsCCF DBRightsCCF RMRightsCCF GComment" },
        { "SYS_GRPM", "applicationID GroupName UserName" },
        { "SYS_VAR", "applicationID Name Val GComment" },
        { "SYS_VAR_CONTEXT", "applicationID GContext Name Val GComment" },
        { "SYS_VAR_GLOBAL", "Name Val GComment" },
        { "SYS_BVAR", "applicationID Name Val GComment" },
        { "SYS_BVAR_CONTEXT", "applicationID GContext Name Val GComment" },
        { "SYS_BVAR_GLOBAL", "Name Val GComment" },
        { "SYS_FLT", "applicationID UserName TypeNumber BrowserClassName FilterName FilterCCF GPublic" },
        { "SYS_RPT",
            "applicationID UserName BrowserClassName ReportName TypeCode ReportCCF GSystem GPublic GModified" },
        { "SYS_SCR",
            "applicationID ScriptCategoryName ScriptName ScriptCCF UserVarValuesCCF GSystem GModified GComment" },
        { "SYS_EXPT", "applicationID UserName BrowserClassName ReportName ReportCCF GPublic" },
        { "SYS_RMRC",
            "applicationID ManagerNumber CategoryName CategoryTitle CategoryCCF OwnerName GSystem GPublic GFixed "
            "GModified" },
        { "SYS_RMRE",
            "applicationID ManagerNumber CategoryName ReportName ReportTitle ContentsCCF ReportCCF OwnerName GSystem "
            "GPublic GFixed GModified" },
        { "SYS_RMCC", "applicationID UserName ManagerNumber SettingsCCF" },
        { "SYS_RMCS", "applicationID UserName ManagerNumber CategoryName SettingsCCF" },
        { "SYS_RMCF", "applicationID UserName TypeNumber BrowserClassName FilterName FilterCCF GPublic" },
        { "SYS_RMRF",
            "applicationID UserName TypeNumber BrowserClassName ExtendedBrowserClassName FilterName FilterCCF GPublic" },
        { "SYS_RMFL", "applicationID UserName ManagerNumber ListName GPublic" },
        { "SYS_RMFR",
            "applicationID UserName ManagerNumber ListName FavouriteReportName CategoryName ReportName" },
        { "SYS_LOG",
            "applicationID GTimeStamp GTimeStampAddValue UserName GComputerName GNetUser GCategory GDecription "
            "GComment" },
        { "SYS_DB_LOG",
            "applicationID GTimeStamp GTimeStampAddValue UserName GComputerName GNetUser GTableName GEventType "
            "GSrcDescription GComment" },
    };
    // A table entered twice or left out of the map would otherwise go unnoticed, since the loop
    // visits just what the map holds.
    QCOMPARE(columns.size(), 24);
    const TGContainerPtr s = systemStructure();
    int perApplication = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const TGConfigurationContainer* fields = at(s.get(), it.key() + QStringLiteral("/Fields"));
        QVERIFY2(fields, qPrintable(it.key()));
        // Comparing the joined names checks content, number and order of the columns at once, and
        // a failure shows both lists.
        QCOMPARE(childNames(fields).join(QLatin1Char(' ')), it.value());
        for (qint32 i = 0; i < fields->currentCount(); ++i) {
            TFieldType type = ftUnknown;
            quint16 size = 0;
            bool required = false;
            bool primary = false;
            // Each definition is also analysed, so a type the analysis cannot read fails here,
            // long before a database is created from it.
            TDBStructure::analyseFieldDefinition(
                it.key(), fields->currentNames(i), fields->currentItems(i), type, size, required, primary);
            // A column of the primary key must also be required; one marked as primary alone fails
            // with its table and column name.
            QVERIFY2(!primary || required, qPrintable(it.key() + QLatin1Char('.') + fields->currentNames(i)));
            QVERIFY(fields->currentItems(i)->currentFindElement(QStringLiteral("Title")));
        }
        if (fields->currentNames(0) == key) {
            // Counts the tables whose first column is the application key. In those, the column
            // has to look the same everywhere, with the same type and title and as part of the
            // primary key.
            ++perApplication;
            QCOMPARE(at(fields, QStringLiteral("applicationID/Type"))->asString(), QStringLiteral("CHAR(15)"));
            QCOMPARE(at(fields, QStringLiteral("applicationID/Title"))->asString(),
                QStringLiteral("Identifikátor aplikace"));
            QVERIFY(at(fields, QStringLiteral("applicationID/Primary"))->asBoolean());
        }
    }
    // The two tables left of the 24 are SYS_VAR_GLOBAL and SYS_BVAR_GLOBAL, which begin with Name
    // and belong to no single application.
    QCOMPARE(perApplication, 22);
}

void TestStructure::systemColumnDetails_data()
{
    // The column is given as table and field separated by a slash. An empty defaultValue stands
    // for a column without a default.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("title");

    QTest::newRow("SYS_DDEF.DatabaseStructureCCF")
        << "SYS_DDEF/DatabaseStructureCCF" << "BLOB(0,0)" << false << false << "" << "Struktura databáze";
    QTest::newRow("SYS_USR.UserName")
        << "SYS_USR/UserName" << "CHAR(25)" << true << true << "" << "Přihlašovací jméno";
    // A required column with the default "1", in contrast to GAdmin in the next row, which is
    // optional and has none. The defaults are texts even for number columns.
    QTest::newRow("SYS_USR.GActive") << "SYS_USR/GActive" << "SMALLINT" << false << true << "1" << "Aktivní";
    QTest::newRow("SYS_USR.GAdmin") << "SYS_USR/GAdmin" << "SMALLINT" << false << false << "" << "Správce";
    QTest::newRow("SYS_USR.ADAuthentication")
        << "SYS_USR/ADAuthentication" << "SMALLINT" << false << true << "0" << "AD Autentizace";
    QTest::newRow("SYS_USR.GComment") << "SYS_USR/GComment" << "BLOB(0,1)" << false << false << "" << "Poznámka";
    QTest::newRow("SYS_VAR.Val") << "SYS_VAR/Val" << "CHAR(100)" << false << true << "" << "Hodnota";
    QTest::newRow("SYS_VAR_CONTEXT.Name") << "SYS_VAR_CONTEXT/Name" << "CHAR(40)" << true << true << "" << "Název";
    QTest::newRow("SYS_BVAR.Val") << "SYS_BVAR/Val" << "BLOB(0,0)" << false << false << "" << "Hodnota";
    QTest::newRow("SYS_FLT.BrowserClassName") << "SYS_FLT/BrowserClassName" << "CHAR(40)" << true << true << ""
                                              << "Třída browseru (identifikátor kontextu)";
    QTest::newRow("SYS_FLT.GPublic") << "SYS_FLT/GPublic" << "SMALLINT" << false << true << "0" << "Veřejný";
    QTest::newRow("SYS_RPT.TypeCode") << "SYS_RPT/TypeCode" << "CHAR(10)" << false << false << ""
                                      << "Kód typu sestavy";
    QTest::newRow("SYS_SCR.GModified") << "SYS_SCR/GModified" << "SMALLINT" << false << true << "0" << "Modifikován";
    QTest::newRow("SYS_RMRE.ContentsCCF") << "SYS_RMRE/ContentsCCF" << "BLOB(0,0)" << false << false << ""
                                          << "Hlavička sestavy";
    QTest::newRow("SYS_RMCF.BrowserClassName") << "SYS_RMCF/BrowserClassName" << "CHAR(40)" << true << true << ""
                                               << "Třída browseru (Nadřazená kategorie)";
    QTest::newRow("SYS_RMRF.GPublic") << "SYS_RMRF/GPublic" << "SMALLINT" << false << false << "" << "Veřejný";
    QTest::newRow("SYS_RMFR.CategoryName") << "SYS_RMFR/CategoryName" << "CHAR(40)" << false << true << ""
                                           << "Název kategorie";
    QTest::newRow("SYS_LOG.GTimeStampAddValue") << "SYS_LOG/GTimeStampAddValue" << "SMALLINT" << true << true << ""
                                                << "Číslo události";
    QTest::newRow("SYS_LOG.GDecription") << "SYS_LOG/GDecription" << "CHAR(120)" << false << false << ""
                                         << "Popis události";
    QTest::newRow("SYS_DB_LOG.UserName") << "SYS_DB_LOG/UserName" << "CHAR(25)" << true << true << "" << "Uživatel";
    QTest::newRow("SYS_DB_LOG.GSrcDescription") << "SYS_DB_LOG/GSrcDescription" << "CHAR(120)" << false << false
                                                << "" << "Zdroj události";
}

void TestStructure::systemColumnDetails()
{
    QFETCH(QString, column);
    QFETCH(QString, type);
    QFETCH(bool, primary);
    QFETCH(bool, required);
    QFETCH(QString, defaultValue);
    QFETCH(QString, title);

    const TGContainerPtr s = systemStructure();
    const QString table = column.section(QLatin1Char('/'), 0, 0);
    // Splits at the first slash: "SYS_USR/GActive" gives SYS_USR and GActive, from which the path
    // SYS_USR/Fields/GActive is built.
    const QString name = column.section(QLatin1Char('/'), 1);
    const TGConfigurationContainer* c = at(s.get(), table + QStringLiteral("/Fields/") + name);
    QVERIFY(c);
    QCOMPARE(c->currentGetString(QStringLiteral("Type")), type);
    QCOMPARE(c->currentGetString(QStringLiteral("Title")), title);
    // Flags and defaults may be left out of a definition, so they are read with a fallback that
    // equals the value the rows use for absence. Type and Title have no fallback because each
    // column must have them.
    QCOMPARE(c->currentGetBooleanDefault(QStringLiteral("Primary"), false), primary);
    QCOMPARE(c->currentGetBooleanDefault(QStringLiteral("Required"), false), required);
    QCOMPARE(c->currentGetStringDefault(QStringLiteral("DefaultValue"), QString()), defaultValue);
}

void TestStructure::systemForeignKeys_data()
{
    QTest::addColumn<QString>("table");
    // "key:master:master fields:detail fields:update:delete:trigger" per key, "|" between keys
    QTest::addColumn<QString>("keys");

    // Both texts end in a colon so that a row can add the two rules and the trigger flag. For
    // SYS_USR this gives "PatriAplikaci:SYS_DDEF:applicationID:applicationID:1:1:0".
    const QString app = QStringLiteral("PatriAplikaci:SYS_DDEF:applicationID:applicationID:");
    const QString user = QStringLiteral("PatriUzivateli:SYS_USR:applicationID, UserName:applicationID, UserName:");
    QTest::newRow("SYS_DDEF") << "SYS_DDEF" << "";
    QTest::newRow("SYS_USR") << "SYS_USR" << app + "1:1:0";
    QTest::newRow("SYS_GRP") << "SYS_GRP" << app + "0:0:0";
    QTest::newRow("SYS_GRPM") << "SYS_GRPM"
                              << "JeClenemSupiny:SYS_USR:applicationID, UserName:applicationID, UserName:0:0:0|"
                                 "MaCleny:SYS_GRP:applicationID, GroupName:applicationID, GroupName:0:0:0";
    QTest::newRow("SYS_VAR") << "SYS_VAR" << app + "0:0:0";
    QTest::newRow("SYS_VAR_CONTEXT") << "SYS_VAR_CONTEXT" << app + "0:0:0";
    QTest::newRow("SYS_VAR_GLOBAL") << "SYS_VAR_GLOBAL" << "";
    QTest::newRow("SYS_BVAR") << "SYS_BVAR" << app + "0:0:0";
    QTest::newRow("SYS_BVAR_CONTEXT") << "SYS_BVAR_CONTEXT" << app + "0:0:0";
    QTest::newRow("SYS_BVAR_GLOBAL") << "SYS_BVAR_GLOBAL" << "";
    QTest::newRow("SYS_FLT") << "SYS_FLT" << user + "0:1:0";
    QTest::newRow("SYS_RPT") << "SYS_RPT" << user + "0:1:0";
    QTest::newRow("SYS_SCR") << "SYS_SCR" << app + "1:1:0";
    QTest::newRow("SYS_EXPT") << "SYS_EXPT" << user + "0:1:0";
    // The key to the user is written out here because its detail column is OwnerName, not UserName
    // as in the shared text, and because it sets the trigger flag.
    QTest::newRow("SYS_RMRC") << "SYS_RMRC"
                              << app + "0:0:0|PatriUzivateli:SYS_USR:applicationID, UserName:applicationID, OwnerName:0:1:1";
    QTest::newRow("SYS_RMRE") << "SYS_RMRE"
                              << "PatriKategorii:SYS_RMRC:applicationID, ManagerNumber, CategoryName:"
                                 "applicationID, ManagerNumber, CategoryName:0:1:0|"
                                 "PatriUzivateli:SYS_USR:applicationID, UserName:applicationID, OwnerName:0:1:1";
    QTest::newRow("SYS_RMCC") << "SYS_RMCC" << user + "0:0:0";
    QTest::newRow("SYS_RMCS") << "SYS_RMCS"
                              << "JeProKategorii:SYS_RMRC:applicationID, ManagerNumber, CategoryName:"
                                 "applicationID, ManagerNumber, CategoryName:0:0:0|"
                                 + user + "0:0:0";
    // Master and detail columns belong together by position, not by name: ManagerNumber is matched
    // by TypeNumber and CategoryName by BrowserClassName. SYS_RMRF does the same with one more
    // column.
    QTest::newRow("SYS_RMCF") << "SYS_RMCF"
                              << "JeProKategorii:SYS_RMRC:applicationID, ManagerNumber, CategoryName:"
                                 "applicationID, TypeNumber, BrowserClassName:0:0:0|"
                                 + user + "0:1:0";
    QTest::newRow("SYS_RMRF") << "SYS_RMRF"
                              << "JeProSestavu:SYS_RMRE:applicationID, ManagerNumber, CategoryName, ReportName:"
                                 "applicationID, TypeNumber, BrowserClassName, ExtendedBrowserClassName:0:0:0|"
                                 + user + "0:1:0";
    QTest::newRow("SYS_RMFL") << "SYS_RMFL" << user + "0:0:0";
    QTest::newRow("SYS_RMFR") << "SYS_RMFR"
                              << "PatriSestave:SYS_RMRE:applicationID, ManagerNumber, CategoryName, ReportName:"
                                 "applicationID, ManagerNumber, CategoryName, ReportName:0:0:0|"
                                 "PatriSeznamu:SYS_RMFL:applicationID, UserName, ManagerNumber, ListName:"
                                 "applicationID, UserName, ManagerNumber, ListName:0:0:0";
    QTest::newRow("SYS_LOG") << "SYS_LOG" << "";
    QTest::newRow("SYS_DB_LOG") << "SYS_DB_LOG" << "";
}

void TestStructure::systemForeignKeys()
{
    QFETCH(QString, table);
    QFETCH(QString, keys);

    const TGContainerPtr s = systemStructure();
    const TGConfigurationContainer* container = at(s.get(), table + QStringLiteral("/ForeignKeys"));
    // An empty row stands for a table without foreign keys.
    if (keys.isEmpty()) {
        // Pruned as an empty container.
        QVERIFY(!container);
        return;
    }
    QVERIFY(container);
    QStringList got;
    for (qint32 i = 0; i < container->currentCount(); ++i) {
        const TGConfigurationContainer* k = container->currentItems(i);
        // A key has five elements, the master table, two column lists and two rules, and a sixth
        // if the trigger flag is present. The count reveals an element that the text below would
        // not show.
        QCOMPARE(k->currentCount(), k->currentFindElement(QStringLiteral("GenerateTriggerForUpdate")) ? 6 : 5);
        // Rebuilds the format of the rows from the container, so that both sides can be compared
        // as text. A missing trigger flag is written as 0 and a set one as 1.
        got << QStringList { container->currentNames(i), k->currentGetString(QStringLiteral("MasterTableName")),
                   k->currentGetString(QStringLiteral("MasterTableFields")),
                   k->currentGetString(QStringLiteral("DetailTableFields")),
                   QString::number(k->currentGetInteger(QStringLiteral("UpdateRule"))),
                   QString::number(k->currentGetInteger(QStringLiteral("DeleteRule"))),
                   QString::number(
                       int(k->currentGetBooleanDefault(QStringLiteral("GenerateTriggerForUpdate"), false))) }
                   .join(QLatin1Char(':'));
    }
    // The order of the keys within the table is part of the comparison, so a row has to list them
    // as the container does.
    QCOMPARE(got.join(QLatin1Char('|')), keys);
}

void TestStructure::systemTablesTwiceAddNothing()
{
    TGContainerPtr s = systemStructure();
    // The copy has to be taken before the second call, as the state that call must not change.
    const TGContainerPtr once = s->clone();
    TDatabaseCreator::addSystemTablesDefinitions(s.get());
    QVERIFY(s->currentIsEqual(once.get()));
    QCOMPARE(s->currentCount(), 24);

    TGContainerPtr records = TGConfigurationContainer::Create();
    TDatabaseCreator::addSystemTablesRecordsDefinitions(QStringLiteral("REFEKTA"), records.get());
    const TGContainerPtr recordsOnce = records->clone();
    // The records have to be recognised as present on the second call too, and not added again
    // under new numbers.
    TDatabaseCreator::addSystemTablesRecordsDefinitions(QStringLiteral("REFEKTA"), records.get());
    QVERIFY(records->currentIsEqual(recordsOnce.get()));
}

void TestStructure::systemTablesOverExistingDefinition()
{
    // SYS_USR brings its own column and key, a differing UserName and an element the system does
    // not know. Both tables also contain an empty Indexes, to show what is pruned.
    TGContainerPtr s = ReadContainerText(QStringLiteral(R"x(
        SYS_USR {
          Number = 5
          Title = "Moji uživatelé"
          Extra = "kept"
          Fields [
            Oddeleni { Type = "CHAR(10)" Title = "Oddělení" }
            UserName { Type = "CHAR(40)" Title = "Jiný titulek" Primary = false Comment = "kept" }
          ]
          ForeignKeys { MaOddeleni { MasterTableName = "ODD" MasterTableFields = "Kod" DetailTableFields = "Oddeleni"
                                     UpdateRule = 0 DeleteRule = 1 } }
          Indexes { }
        }
        JIDLO { Number = 1 Fields [ Kod { Type = "INTEGER" } ] Indexes { } }
    )x"),
        QStringLiteral("existing"));
    TDatabaseCreator::addSystemTablesDefinitions(s.get());

    // 24 system tables and JIDLO make 25, because the existing SYS_USR is completed and not added
    // a second time.
    QCOMPARE(s->currentCount(), 25);
    const TGConfigurationContainer* usr = s->currentFindElement(QStringLiteral("SYS_USR"));
    QCOMPARE(usr->currentGetInteger(QStringLiteral("Number")), 1001);
    QCOMPARE(usr->currentGetString(QStringLiteral("Title")), QStringLiteral("Uživatelé"));
    QCOMPARE(usr->currentGetString(QStringLiteral("Extra")), QStringLiteral("kept"));
    // The own column stays first; the system columns are set over their
    // namesakes and the missing ones follow.
    const QStringList fields = childNames(usr->currentFindElement(QStringLiteral("Fields")));
    // SYS_USR has 15 system columns and Oddeleni makes 16. UserName was there already, so it keeps
    // its second place and applicationID follows as the first of the missing ones.
    QCOMPARE(fields.size(), 16);
    QCOMPARE(fields.mid(0, 3),
        (QStringList { QStringLiteral("Oddeleni"), QStringLiteral("UserName"), QStringLiteral("applicationID") }));
    const TGConfigurationContainer* userName = at(usr, QStringLiteral("Fields/UserName"));
    // Type, Title and Primary are overwritten with the system values, so the width of 40 goes back
    // to 25, while the Comment, unknown to the system, stays.
    QCOMPARE(userName->currentGetString(QStringLiteral("Type")), QStringLiteral("CHAR(25)"));
    QCOMPARE(userName->currentGetString(QStringLiteral("Title")), QStringLiteral("Přihlašovací jméno"));
    QVERIFY(userName->currentGetBoolean(QStringLiteral("Primary")));
    QCOMPARE(userName->currentGetString(QStringLiteral("Comment")), QStringLiteral("kept"));
    QCOMPARE(childNames(usr->currentFindElement(QStringLiteral("ForeignKeys"))),
        (QStringList { QStringLiteral("MaOddeleni"), QStringLiteral("PatriAplikaci") }));
    // The whole container is pruned, the application's own tables included.
    QVERIFY(!usr->currentFindElement(QStringLiteral("Indexes")));
    QVERIFY(!at(s.get(), QStringLiteral("JIDLO/Indexes")));
    // Pruning takes away empty containers only, so a column with a definition is still there.
    QVERIFY(at(s.get(), QStringLiteral("JIDLO/Fields/Kod")));
}

void TestStructure::systemTablesConflictLeavesContainer()
{
    // Number of SYS_USR is a text where the system has an integer, which makes the merge fail.
    // JIDLO has an empty Indexes, so pruning done ahead of the failure would show in the
    // comparison as well.
    TGContainerPtr s = ReadContainerText(
        QStringLiteral("JIDLO { Number = 1 Indexes { } }\nSYS_USR { Number = \"1001\" }"), QStringLiteral("conflict"));
    const TGContainerPtr before = s->clone();
    QVERIFY(failureOf([&] { TDatabaseCreator::addSystemTablesDefinitions(s.get()); }) != QStringLiteral("none"));
    QVERIFY(s->currentIsEqual(before.get()));

    // The same for the records: SYS_GRP is a plain number where a container of records is needed.
    TGContainerPtr records = ReadContainerText(QStringLiteral("SYS_GRP = 1"), QStringLiteral("conflict"));
    const TGContainerPtr recordsBefore = records->clone();
    QVERIFY(failureOf([&] {
        TDatabaseCreator::addSystemTablesRecordsDefinitions(QStringLiteral("REFEKTA"), records.get());
    }) != QStringLiteral("none"));
    QVERIFY(records->currentIsEqual(recordsBefore.get()));
}

void TestStructure::systemDefaultRecords()
{
    // Starts with a record of the application's own, to show that adding the system records leaves
    // it alone.
    TGContainerPtr records = ReadContainerText(
        QStringLiteral("JIDLO { 000000 { Kod = \"1\" } }"), QStringLiteral("records"));
    TDatabaseCreator::addSystemTablesRecordsDefinitions(QStringLiteral("REFEKTA"), records.get());

    // Two users and one group are added, numbered from 000000 within their table. The flag
    // __NotInsertIfUpgrade__ is set on the first user and on the group, but not on the second
    // user.
    const TGContainerPtr expected = ReadContainerText(QStringLiteral(R"x(
        JIDLO { 000000 { Kod = "1" } }
        SYS_USR {
          000000 { applicationID = "REFEKTA" UserName = "SPRÁVCE" GAdmin = "1" __NotInsertIfUpgrade__ = true }
          000001 { applicationID = "REFEKTA" UserName = "¤" GAdmin = "0" }
        }
        SYS_GRP {
          000000 { applicationID = "REFEKTA" GroupName = "VŠICHNI" __NotInsertIfUpgrade__ = true }
        }
    )x"),
        QStringLiteral("expected"));
    QVERIFY2(records->currentIsEqual(expected.get()), qPrintable(WriteContainerText(*records)));
}

// ---------------------------------------------------------------- the shipped file

void TestStructure::builtStructureFileEqualsSource()
{
    // If the variable is not set, the name is empty and isFile is false, so the test fails here
    // instead of being passed over.
    const QString built = qEnvironmentVariable("REFEKTA_SDF");
    QVERIFY2(QFileInfo(built).isFile(), qPrintable(built));
    TDBStructureFile file;
    file.loadFromFile(built);
    const QString sourceName = sourceDir + QStringLiteral("/database/sdf/REFEKTA.sdf.txt");
    // The name of the source goes in as second argument because the reader puts it at the start of
    // its error messages.
    const TGContainerPtr source = ReadContainerText(readText(sourceName), sourceName);
    // Compares the entire content, so a built file that was not renewed after a change of the
    // source fails here.
    QVERIFY(file.root().currentIsEqual(source.get()));
    QCOMPARE(file.applicationID().value_or(QString()), QStringLiteral("REFEKTA"));
    QVERIFY(file.versionTimeStamp().value_or(0) > EncodeDate(2026, 1, 1));
    QVERIFY(file.databaseStructure());
    QVERIFY(file.dbObjectList());
    QVERIFY(file.defaultRecords());
    QVERIFY(file.dbObjectsDescriptions());
    // Its own tables never use the numbers of the system tables.
    for (qint32 i = 0; i < file.databaseStructure()->currentCount(); ++i) {
        const qint32 number = file.databaseStructure()->currentItems(i)->currentGetInteger(QStringLiteral("Number"));
        // Both limits belong to the system tables: 999 and 1024 are allowed, 1000 and 1023 are
        // not.
        QVERIFY(number < 1000 || number > 1023);
    }
}

void TestStructure::structureChangeNeedsNewStamp()
{
    const QString sourceName = sourceDir + QStringLiteral("/database/sdf/REFEKTA.sdf.txt");
    const QString stampsName = sourceDir + QStringLiteral("/database/sdf/REFEKTA.sdf.stamps");
    TDBStructureFile source;
    source.assign(ReadContainerText(readText(sourceName), sourceName));
    const TDateTime stamp = source.versionTimeStamp().value_or(0);
    const QByteArray checksum = StructureChecksum(source.root());

    // The two lists are filled together, so the same index gives the stamp and the checksum of one
    // line.
    QList<TDateTime> stamps;
    QList<QByteArray> checksums;
    // Splitting at the line feed leaves a carriage return at the end of a line if the file has
    // one, and trimmed takes it off. Empty lines and those that start with # are skipped.
    for (const QString& raw : readText(stampsName).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A line consists of date, time and checksum separated by blanks. The count has to be
        // checked before the parts are used by index.
        QCOMPARE(parts.size(), 3);
        const QDateTime when = QDateTime::fromString(parts[0] + QLatin1Char(' ') + parts[1],
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A date in another form, or one that does not exist, gives an invalid QDateTime, and the
        // message shows the whole line.
        QVERIFY2(when.isValid(), qPrintable(line));
        stamps << DateTimeFromQDateTime(when);
        checksums << parts[2].toLatin1();
    }
    // Protects the calls of last() below, which need a list with content. It also catches a stamps
    // file that could not be read, for which readText gives an empty text.
    QVERIFY(!stamps.isEmpty());
    // Equal stamps are refused as well as falling ones, so each line has to be newer than the one
    // before it.
    for (qsizetype i = 1; i < stamps.size(); ++i)
        QVERIFY2(stamps[i] > stamps[i - 1], "the stamps must ascend");

    // Put together beforehand because QVERIFY2 takes a plain C string. The variable keeps the
    // bytes alive while the check uses them, and the text includes the checksum that has to be
    // entered.
    const QByteArray message = "REFEKTA.sdf.txt changed, but its VersionTimeStamp did not: programs would not "
                               "restructure. Raise VersionTimeStamp and add the line of \"sdfgen --checksum\" to "
                               "REFEKTA.sdf.stamps (now "
        + checksum + ")";
    // The order decides which hint appears. A raised stamp without a new line in the stamps file
    // stops here; a changed structure with the old stamp passes and fails at the checksum below.
    QVERIFY2(stamp == stamps.last(), "VersionTimeStamp of REFEKTA.sdf.txt must be the last line of REFEKTA.sdf.stamps");
    QVERIFY2(checksum == checksums.last(), message.constData());
}

void TestStructure::checksumFollowsStructureNotStamp()
{
    TDBStructureFile file;
    file.assign(ReadContainerText(readText(testData + QStringLiteral("/small.sdf.txt")), QStringLiteral("small")));
    const QByteArray original = StructureChecksum(file.root());
    QCOMPARE(original.size(), 64);

    // Each change is made on a fresh copy, so each checksum differs from the original by a single
    // edit.
    TGContainerPtr restamped = file.root().clone();
    restamped->currentSetDateTime(QStringLiteral("VersionTimeStamp"), EncodeDate(2030, 1, 1), true);
    QCOMPARE(StructureChecksum(*restamped), original);

    // Widens the column Nazev from 40 to 60 characters, the kind of change for which a database
    // has to be restructured.
    TGContainerPtr widened = file.root().clone();
    widened->setContext(QStringLiteral("DatabaseStructure/JIDLO/Fields/Nazev"), false)
        ->currentSetString(QStringLiteral("Type"), QStringLiteral("varchar(60)"), true);
    QVERIFY(StructureChecksum(*widened) != original);

    // Changes nothing but a descriptive text, and the checksum still has to differ, so
    // descriptions need a new stamp too.
    TGContainerPtr described = file.root().clone();
    described->setContext(QStringLiteral("DBObjectsDescriptions/JIDLO"), false)
        ->currentSetString(QStringLiteral("UserDescription"), QStringLiteral("Jiný popis"), true);
    QVERIFY(StructureChecksum(*described) != original);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStructure)
#include "tst_structure.moc"
