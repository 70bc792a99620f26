/*
 * Tests the card file in both directions: parsing its lines into records, and exporting and
 * importing it through the media list. The parsing tests call ParseCardFileLine and CardFileLines
 * directly and compare records as joined text. The list tests open a database through Media, queue
 * the dialog answers, trigger an action and then check the file bytes, the stored rows and the
 * messages shown. One set of three media exists as file bytes, as expected text and as database
 * rows, so these three forms have to change together.
 */
#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "foundation/RegionalSettings.h"
#include "foundation/ui/GProgress.h"
#include "terminals/CardFile.h"
#include "terminals/ui/B_Karta.h"

#include <QAction>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace personformtest;

namespace {

// Three media as the list exports them: every field set; every optional
// field empty; a label with Czech letters and a deposit with a fraction.
// Code page 1250: Č C8, í ED, ž 9E.
const QByteArray kGolden = QByteArray("K1;K1B;0001;20240301;20240630;1;2;100\r\n"
                                      "K2;;X;;;;;\r\n"
                                      "K3;K3;\xC8\xED\x9E"
                                      "ek;20240115;;0;;150.5\r\n");

// Flattens a record to eight parts joined by '|', so that one string compare covers all of it. A
// date that is not set gives an empty part and an optional number that is not set gives "-", which
// keeps a missing flag apart from a stored 0.
QString describe(const TCardFileRecord& r)
{
    // Works for the integer and the floating fields alike; QString::number drops a zero fraction,
    // so a deposit of 100.0 reads "100" and 150.5 reads "150.5".
    auto opt = [](const auto& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return QStringList { r.Kod, r.Kod2, r.OznaceniMedia, r.DatumPorizeni.toString(Qt::ISODate),
        r.DatumVyrazeni.toString(Qt::ISODate), opt(r.Blokovana), opt(r.ZpusobVyrazeni), opt(r.ZalohaNaKartu) }
        .join(QLatin1Char('|'));
}

QStringList describeAll(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        out << describe(ParseCardFileLine(line));
    return out;
}

// The describe() form of kGolden, line by line. K2 shows the empty case: "K2||X|||-|-|-" has no
// second code, no dates and three unset numbers.
const QStringList kGoldenMedia { "K1|K1B|0001|2024-03-01|2024-06-30|1|2|100", "K2||X|||-|-|-",
    QStringLiteral("K3|K3|Čížek|2024-01-15||0|-|150.5") };

// A program with a database plus helpers to fill and read the Karta table and to handle files in a
// temporary directory.
struct Media : Program {
    // Inserts one row straight into the table, with the next free ID. An empty QVariant stands for
    // a field without a value, which stored() later shows as an empty part or "-".
    void medium(const QString& kod, const QVariant& kod2, const QString& label, const QVariant& bought,
        const QVariant& retired, const QVariant& blocked, const QVariant& way, const QVariant& deposit)
    {
        canteen->insert(QStringLiteral("Karta"),
            { { "Kod", kod }, { "Kod2", kod2 },
                { "ID", canteen->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) }, { "OznaceniMedia", label },
                { "DatumPorizeni", bought }, { "DatumVyrazeni", retired }, { "Blokovana", blocked },
                { "ZpusobVyrazeni", way }, { "ZalohaNaKartu", deposit } });
    }
    // Inserts the rows that must export as exactly kGolden. K3 has blocked = 0, not an empty
    // value, so its line carries "0" where K2 has nothing.
    void goldenMedia()
    {
        medium(QStringLiteral("K1"), QStringLiteral("K1B"), QStringLiteral("0001"), QDate(2024, 3, 1),
            QDate(2024, 6, 30), 1, 2, 100.0);
        medium(QStringLiteral("K2"), {}, QStringLiteral("X"), {}, {}, {}, {}, {});
        medium(
            QStringLiteral("K3"), QStringLiteral("K3"), QStringLiteral("Čížek"), QDate(2024, 1, 15), {}, 0, {}, 150.5);
    }
    std::unique_ptr<TCSB_Karta> list()
    {
        std::unique_ptr<TCSB_Karta> l(TAbstractBrowser::Create<TCSB_Karta>(nullptr, ccf.get(), QString(), nullptr));
        l->show();
        // Delivers the events posted so far, so the tests can use the list at once without running
        // an event loop.
        QCoreApplication::sendPostedEvents();
        return l;
    }
    // "code|second|label|bought|retired|blocked|way|deposit" of the stored media, by code.
    QStringList stored()
    {
        // Queries the table itself rather than the list's data set, so the result shows what was
        // really saved even if the list was not read again.
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral("select * from Karta order by Kod"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            TCardFileRecord r;
            r.Kod = q.FieldByName(QStringLiteral("Kod")).AsString();
            r.Kod2 = q.FieldByName(QStringLiteral("Kod2")).AsString();
            r.OznaceniMedia = q.FieldByName(QStringLiteral("OznaceniMedia")).AsString();
            // Null columns are skipped and the record keeps its unset value; a null converted to a
            // day or a number could not be told from real data.
            for (auto [name, day] :
                { std::pair { "DatumPorizeni", &r.DatumPorizeni }, { "DatumVyrazeni", &r.DatumVyrazeni } })
                if (const TField& f = q.FieldByName(QString::fromLatin1(name)); !f.IsNull())
                    *day = DateOf(f.AsDateTime());
            for (auto [name, value] :
                { std::pair { "Blokovana", &r.Blokovana }, { "ZpusobVyrazeni", &r.ZpusobVyrazeni } })
                if (const TField& f = q.FieldByName(QString::fromLatin1(name)); !f.IsNull())
                    *value = f.AsInteger();
            if (const TField& f = q.FieldByName(QStringLiteral("ZalohaNaKartu")); !f.IsNull())
                r.ZalohaNaKartu = f.AsFloat();
            out << describe(r);
        }
        return out;
    }
    // IDs in order of Kod, not of insertion, so they can be matched with the rows of stored().
    QStringList ids()
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral("select ID from Karta order by Kod"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString();
        return out;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // The QFile closes when the function returns, so the bytes are written out before the
        // caller uses the path.
        return path;
    }
    QByteArray read(const QString& path)
    {
        // A file that cannot be opened reads as empty, the same as a file with no content.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Deleted together with its contents when the Media object goes; a file that must outlive it
    // needs a directory of its own.
    QTemporaryDir files;
};

} // namespace

class TestCardFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, so registered frame classes
    // do not carry over to the next one.
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the file

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("medium");
        // The blanks at the end follow the last semicolon, so untrimmed they would land in the
        // deposit field; the expected "-" shows they are gone.
        QTest::newRow("blanks around the line") << "  K1;K2;L;20240301;;1;;  "
                                                << "K1|K2|L|2024-03-01||1|-|-";
        // Lower-case "null" counts as empty in a text, a date, a flag and the deposit alike.
        QTest::newRow("null and empty fields") << "K1;null;;null;;null;;null"
                                               << "K1|||||-|-|-";
        QTest::newRow("upper-case NULL is text") << "NULL;K2;L"
                                                 << "NULL|K2|L|||-|-|-";
        QTest::newRow("missing trailing fields") << "K1;K2"
                                                 << "K1|K2||||-|-|-";
        // Ten fields: the ninth and tenth are dropped without an error.
        QTest::newRow("text after the eighth field") << "K1;K2;L;20240301;20240302;0;1;2.5;x;y"
                                                     << "K1|K2|L|2024-03-01|2024-03-02|0|1|2.5";
        QTest::newRow("a code, no second code, no retirement, no deposit")
            << "K9;;Štítek;20240301;;0;;" << QStringLiteral("K9||Štítek|2024-03-01||0|-|-");
        QTest::newRow("a whole deposit") << "K1;;L;;;0;;150"
                                         << "K1||L|||0|-|150";
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, medium);
        QCOMPARE(describe(ParseCardFileLine(line)), medium);
    }

    void badFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("30 February") << "K1;;L;20240230;;0;;";
        QTest::newRow("seven digits") << "K1;;L;2024031;;0;;";
        QTest::newRow("a letter in the blocked flag") << "K1;;L;20240301;;a;;";
        // Dates with dashes are refused; the file format is eight digits, as in 20240301.
        QTest::newRow("a bad retirement day") << "K1;;L;;2024-03-01;0;;";
        QTest::newRow("a comma in the deposit") << "K1;;L;;;0;;1,5";
    }
    void badFields()
    {
        QFETCH(QString, line);
        // Only checks that parsing fails, not the wording of the failure.
        QVERIFY(failureOf([&] { ParseCardFileLine(line); }) != QStringLiteral("none"));
    }

    void blankLinesAndEncodings()
    {
        // Mixes CR LF, bare LF and a closing CR: blank lines disappear and the others lose the
        // blanks and tabs around them.
        QCOMPARE(CardFileLines("a\r\n\r\n  b  \n\n\tc\r"), (QStringList { "a", "b", "c" }));
        // kGolden has no byte order mark, so its bytes are read as code page 1250; the variants
        // below each begin with a mark that selects their encoding.
        QCOMPARE(describeAll(CardFileLines(kGolden)), kGoldenMedia);
        const QString text = QStringLiteral("K1;K1B;0001;20240301;20240630;1;2;100\r\nK2;;X;;;;;\r\n"
                                            "K3;K3;Čížek;20240115;;0;;150.5\r\n");
        QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        const QByteArray utf16le = le(text);
        const QByteArray utf16be = be(text);
        QVERIFY(utf16le.startsWith("\xFF\xFE"));
        QVERIFY(utf16be.startsWith("\xFE\xFF"));
        for (const QByteArray& bytes : { utf8, utf16le, utf16be })
            QCOMPARE(describeAll(CardFileLines(bytes)), kGoldenMedia);
    }

    // -------------------------------------------------------------- the list

    void exportThenImportIntoAnotherDatabase()
    {
        // Declared outside the block below because the exported file must survive the first Media,
        // whose own directory is deleted with it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("karty.txt"));
        {
            Media p;
            if (!p.open())
                return;
            p.goldenMedia();
            std::unique_ptr<TCSB_Karta> l = p.list();
            p.dialogs->answerFile(path);
            l->A_ExportDoSouboru->trigger();
            QCOMPARE(p.dialogs->files.size(), 1);
            QCOMPARE(p.dialogs->files.at(0).filter, QStringLiteral("Exportní soubor (*.txt)|*.txt"));
            QCOMPARE(p.dialogs->files.at(0).defaultExtension, QStringLiteral("txt"));
            // Compared byte for byte, which covers the code page, the CR LF line ends and the
            // decimal point in 150.5.
            QCOMPARE(p.read(path), kGolden);
            QVERIFY(p.messageTexts().isEmpty());
        }
        Media fresh;
        if (!fresh.open())
            return;
        // A0 sorts before the K codes and takes ID 1, so the imported rows are expected to get 2,
        // 3 and 4 in file order.
        fresh.medium(QStringLiteral("A0"), {}, QStringLiteral("stará"), {}, {}, 0, {}, {});
        std::unique_ptr<TCSB_Karta> l = fresh.list();
        QCOMPARE(l->mainDataSet()->RecordCount(), 1);
        fresh.dialogs->answerFile(path);
        l->A_ImportZeSouboru->trigger();
        QVERIFY2(fresh.messageTexts().isEmpty(), qPrintable(fresh.messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(fresh.dialogs->files.at(0).caption, QStringLiteral("Výběr importního souboru nových karet"));
        QCOMPARE(fresh.dialogs->files.at(0).filter, QStringLiteral("Importní soubor (*.txt)|*.txt"));
        QStringList expected = kGoldenMedia;
        expected.prepend(QStringLiteral("A0||stará|||0|-|-"));
        QCOMPARE(fresh.stored(), expected);
        QCOMPARE(fresh.ids(), (QStringList { "1", "2", "3", "4" }));
        // The list was read again.
        QCOMPARE(l->mainDataSet()->RecordCount(), 4);
        // The description is compared exactly, so the spelling here must stay the same as the text
        // the import logs.
        QCOMPARE(fresh
                     .scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = 'Import/Export' and "
                                            "GDecription = :p0"),
                         { QStringLiteral("Imort ID médií ze souboru: ") + path })
                     .toInt(),
            1);
        // No data-change log rows for the import.
        QCOMPARE(fresh.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GTableName = 'Karta'")).toInt(), 0);
    }

    void importIsWholeOrStoppedByTheOperator()
    {
        Media p;
        if (!p.open())
            return;
        p.medium(QStringLiteral("D3"), {}, QStringLiteral("stará"), {}, {}, 0, {}, {});
        std::unique_ptr<TCSB_Karta> l = p.list();
        // No file chosen: nothing.
        p.dialogs->answerFile(QString());
        l->A_ImportZeSouboru->trigger();
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = 'Import/Export'")).toInt(), 0);

        // D3 is already stored, so the import fails on the third line. D1 and D2 must not remain
        // either: the table still holds one row.
        const QString five = p.write(
            QStringLiteral("pet.txt"), "D1;;1;;;0;;\r\nD2;;2;;;0;;\r\nD3;;3;;;0;;\r\nD4;;4;;;0;;\r\nD5;;5;;;0;;\r\n");
        p.dialogs->answerFile(five);
        l->A_ImportZeSouboru->trigger();
        // Messages add up over the whole test: one for the duplicate, a second for the bad day,
        // and still two after Storno, which shows none.
        QCOMPARE(p.messageTexts().size(), 1);
        QVERIFY2(p.messageTexts().at(0).contains(QStringLiteral("D3")), qPrintable(p.messageTexts().at(0)));
        QCOMPARE(p.ids().size(), 1);

        // A bad day on line 2 takes line 1 back as well.
        const QString badDay = p.write(QStringLiteral("den.txt"), "E1;;1;;;0;;\r\nE2;;2;20240230;;0;;\r\n");
        p.dialogs->answerFile(badDay);
        l->A_ImportZeSouboru->trigger();
        QCOMPARE(p.messageTexts().size(), 2);
        QCOMPARE(p.ids().size(), 1);

        // Storno after line 2 keeps two lines and reads the list again.
        const QString four
            = p.write(QStringLiteral("ctyri.txt"), "F1;;1;;;0;;\r\nF2;;2;;;0;;\r\nF3;;3;;;0;;\r\nF4;;4;;;0;;\r\n");
        QChar separator;
        // Called during the file run with the number of lines done. Setting ClickedStorno at 2
        // imitates the operator's click, and the separator is noted to see the regional settings
        // in mid-run.
        l->fileStepSeam = [&](TProgressObject& progress, int done) {
            separator = FormatSettings().DecimalSeparator;
            if (done == 2)
                progress.ClickedStorno = true;
        };
        p.dialogs->answerFile(four);
        l->A_ImportZeSouboru->trigger();
        QCOMPARE(p.messageTexts().size(), 2);
        // D3 from the start plus F1 and F2.
        QCOMPARE(p.stored().size(), 3);
        QVERIFY(p.scalar(QStringLiteral("select count(*) from Karta where Kod in ('F1', 'F2')")).toInt() == 2);
        QCOMPARE(l->mainDataSet()->RecordCount(), 3);
        // The decimal separator is a comma both during the import and after it, although the file
        // itself uses a point.
        QCOMPARE(separator, QLatin1Char(','));
        QCOMPARE(FormatSettings().DecimalSeparator, QLatin1Char(','));
    }

    void exportStopsOrRefuses()
    {
        Media p;
        if (!p.open())
            return;
        p.goldenMedia();
        std::unique_ptr<TCSB_Karta> l = p.list();
        const QString path = p.write(QStringLiteral("export.txt"), "stary obsah\r\n");
        QChar separator;
        l->fileStepSeam = [&](TProgressObject& progress, int done) {
            separator = FormatSettings().DecimalSeparator;
            if (done == 2)
                progress.ClickedStorno = true;
        };
        // The file exists: the overwrite question first.
        p.dialogs->answerFile(path);
        p.dialogs->answerMessage(mrYes);
        // Moves to the last row first: the file must still begin with K1, so the export may not
        // start from the current row.
        QVERIFY(l->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("K3")));
        l->A_ExportDoSouboru->trigger();
        // The old content is gone and the two lines finished before Storno stay in the file.
        QCOMPARE(p.read(path), QByteArray("K1;K1B;0001;20240301;20240630;1;2;100\r\nK2;;X;;;;;\r\n"));
        QCOMPARE(l->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("K1"));
        QCOMPARE(separator, QLatin1Char(','));
        // Without the seam, Storno no longer cuts the following exports short.
        l->fileStepSeam = nullptr;

        // A label with ';', and a second code with a line break, are refused
        // and the file keeps its bytes.
        const QByteArray before = p.read(path);
        for (const char* change : { "update Karta set OznaceniMedia = 'a;b' where Kod = 'K2'",
                 "update Karta set OznaceniMedia = 'X', Kod2 = 'x' || char(10) || 'y' where Kod = 'K3'" }) {
            p.db->Execute(QString::fromLatin1(change));
            // The update went past the list, so its data set has to be read again before the
            // export.
            l->refreshDataSet(false);
            // Emptied in each round, so that the count of two means the overwrite question at
            // index 0 and the refusal at index 1.
            p.dialogs->messages.clear();
            p.dialogs->answerFile(path);
            p.dialogs->answerMessage(mrYes);
            l->A_ExportDoSouboru->trigger();
            // The file stays as it was even though overwriting had been confirmed.
            QCOMPARE(p.read(path), before);
            QCOMPARE(p.messageTexts().size(), 2);
            QVERIFY2(p.messageTexts().at(1).contains(QLatin1Char('K')), qPrintable(p.messageTexts().at(1)));
            QCOMPARE(l->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("K1"));
        }
    }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestCardFile)
#include "tst_cardfile.moc"
