/*
 * Checks text helpers: replacing, trimming, padding, searching, splitting into words, Czech number
 * words, tolerant reading of numbers, digests and the byte rotation of stored passwords. Most
 * slots run over a table that the slot of the same name with _data fills. Positions in a text
 * count from 1 with 0 for "not found", whereas an index in a list counts from 0 and WordIndex from
 * 1, both with -1 for "not found". The regional settings are shared by the whole process, and the
 * one slot that changes them puts them back.
 */
#include "foundation/Exceptions.h"
#include "foundation/GStrUtil.h"
#include "foundation/RegionalSettings.h"

#include <QtTest>

// The object has no fields; what slots could share are the process-wide format settings.
class TestGStrUtil : public QObject {
    Q_OBJECT
private slots:
    // Routines of one or two texts giving a text, one table for all of them.
    void textRoutines_data()
    {
        // Holds the name of the function to call, which textRoutines compares with its list. A
        // routine with fewer arguments leaves a or b empty, and a new routine needs a branch there
        // as well as rows here.
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        // Only the occurrence is replaced; the text around it keeps its case, hence the capital A
        // at the start.
        QTest::newRow("ReplaceStr ignores case") << "ReplaceStr" << "Abcabc" << "BC" << "x" << "Axax";
        // The first two letters become "a" and the search goes on at the third, which alone no
        // longer matches: "a" + "a".
        QTest::newRow("ReplaceStr goes on after the occurrence") << "ReplaceStr" << "aaa" << "aa" << "a" << "aa";
        QTest::newRow("ReplaceStr never searches the inserted text") << "ReplaceStr" << "aXa" << "x" << "yy" << "ayya";
        QTest::newRow("ReplaceStr empty search") << "ReplaceStr" << "abc" << "" << "z" << "abc";
        QTest::newRow("ReplaceStr Czech letters ignore case") << "ReplaceStr" << "ŘEŘicha" << "ř" << "r" << "rEricha";
        // Characters are mapped by position: a to x, b to y, d to z; those not listed stay.
        QTest::newRow("TranslateStr") << "TranslateStr" << "abcdef" << "abd" << "xyz" << "xyczef";
        QTest::newRow("TranslateStr first position counts") << "TranslateStr" << "aa" << "aa" << "xy" << "xx";
        // With lists of different length nothing is translated, not even the characters that have
        // a partner.
        QTest::newRow("TranslateStr lengths differ") << "TranslateStr" << "abcdef" << "abd" << "xy" << "abcdef";
        // Removing the inner "ab" joins the outer letters into a new "ab", which has to go too, so
        // one pass over the text would not be enough.
        QTest::newRow("FilterStr joined occurrence") << "FilterStr" << "aabb" << "ab" << "" << "";
        QTest::newRow("FilterStr case counts") << "FilterStr" << "aAbB" << "ab" << "" << "aAbB";
        QTest::newRow("FilterStr empty text") << "FilterStr" << "abc" << "" << "" << "abc";
        // Only the blank counts as a space here; the tab stays.
        QTest::newRow("DelAllSpaces") << "DelAllSpaces" << " a b\tc " << "" << "" << "ab\tc";
        QTest::newRow("DelStartSpaces") << "DelStartSpaces" << "  a b  " << "" << "" << "a b  ";
        QTest::newRow("DelEndSpaces") << "DelEndSpaces" << "  a b  " << "" << "" << "  a b";
        QTest::newRow("DelStartEndSpaces") << "DelStartEndSpaces" << "  a b  " << "" << "" << "a b";
        QTest::newRow("DelStartEndSpaces only blanks") << "DelStartEndSpaces" << "   " << "" << "" << "";
        QTest::newRow("DelDoubleSpaces") << "DelDoubleSpaces" << "a   b  c" << "" << "" << "a b c";
        // Runs at both ends shrink to one blank but are not trimmed away.
        QTest::newRow("DelDoubleSpaces ends") << "DelDoubleSpaces" << "  a  " << "" << "" << " a ";
        QTest::newRow("CopyToSpace") << "CopyToSpace" << "Jan Novák" << "" << "" << "Jan";
        QTest::newRow("CopyToSpace without blank") << "CopyToSpace" << "Jan" << "" << "" << "Jan";
        QTest::newRow("CopyToMyChar") << "CopyToMyChar" << "key=value=x" << "=" << "" << "key";
    }
    void textRoutines()
    {
        QFETCH(QString, routine);
        QFETCH(QString, s);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        QString got;
        // The last branch fails the row, so a misspelled name in the table cannot pass unnoticed.
        // CopyToMyChar gets a.at(0), so its rows need a nonempty a.
        if (routine == QLatin1String("ReplaceStr")) got = ReplaceStr(s, a, b);
        else if (routine == QLatin1String("TranslateStr")) got = TranslateStr(s, a, b);
        else if (routine == QLatin1String("FilterStr")) got = FilterStr(s, a);
        else if (routine == QLatin1String("DelAllSpaces")) got = DelAllSpaces(s);
        else if (routine == QLatin1String("DelStartSpaces")) got = DelStartSpaces(s);
        else if (routine == QLatin1String("DelEndSpaces")) got = DelEndSpaces(s);
        else if (routine == QLatin1String("DelStartEndSpaces")) got = DelStartEndSpaces(s);
        else if (routine == QLatin1String("DelDoubleSpaces")) got = DelDoubleSpaces(s);
        else if (routine == QLatin1String("CopyToSpace")) got = CopyToSpace(s);
        else if (routine == QLatin1String("CopyToMyChar")) got = CopyToMyChar(s, a.at(0));
        else QFAIL("unknown routine");
        QCOMPARE(got, expected);
    }

    // In the first case removing "ay" leaves "xbxb", and removing "xb" twice leaves nothing. In
    // the second, without "b" the text is "acac", and taking out "ca" leaves "ac".
    void filterList()
    {
        // Each text in order, its occurrences again and again; empty texts ignored.
        QCOMPARE(FilterStr(QStringLiteral("xaybxayb"), QStringList{QStringLiteral("ay"), QString(), QStringLiteral("xb")}),
                 QStringLiteral(""));
        QCOMPARE(FilterStr(QStringLiteral("abcabc"), QStringList{QStringLiteral("b"), QStringLiteral("ca")}),
                 QStringLiteral("ac"));
    }

    void filling_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("s");
        // The meaning depends on the routine: the wanted total length for the padding ones, the
        // number of copies for BuildStr, the blanks for each tab for TabToSpace, the most
        // characters to delete for DelStartCountOfChars.
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("AddCharsLeft pads") << "AddCharsLeft" << "12" << 5 << "00012";
        QTest::newRow("AddCharsLeft never shortens") << "AddCharsLeft" << "12345" << 3 << "12345";
        QTest::newRow("AddCharsRight pads") << "AddCharsRight" << "12" << 4 << "1200";
        QTest::newRow("AddCharsRight negative length") << "AddCharsRight" << "12" << -1 << "12";
        QTest::newRow("LeftStrRightSpaces") << "LeftStrRightSpaces" << "ab" << 4 << "ab  ";
        QTest::newRow("LeftStrRightSpaces uncut") << "LeftStrRightSpaces" << "abcdef" << 3 << "abcdef";
        QTest::newRow("RightStrLeftSpaces") << "RightStrLeftSpaces" << "ab" << 4 << "  ab";
        // The side of the odd blank is not fixed. The rows fit n / 2 - length / 2 blanks on the
        // left in integer division: 3 - 1 = 2 of 3 here, 3 - 1 = 2 of 5 and 2 - 1 = 1 of 3 in the
        // next two, where the right side gets more.
        QTest::newRow("CenterStr odd rest") << "CenterStr" << "abc" << 6 << "  abc ";
        QTest::newRow("CenterStr 2 in 7") << "CenterStr" << "ab" << 7 << "  ab   ";
        QTest::newRow("CenterStr 2 in 5") << "CenterStr" << "ab" << 5 << " ab  ";
        QTest::newRow("CenterStr not shorter") << "CenterStr" << "abc" << 3 << "abc";
        QTest::newRow("CenterStr empty") << "CenterStr" << "" << 3 << "   ";
        QTest::newRow("BuildStr") << "BuildStr" << "*" << 3 << "***";
        QTest::newRow("BuildStr 0") << "BuildStr" << "*" << 0 << "";
        QTest::newRow("BuildStr negative") << "BuildStr" << "*" << -4 << "";
        // Each tab becomes the same number of blanks wherever it stands. With tab stops at every
        // second column, the one after "a" would give a single blank.
        QTest::newRow("TabToSpace") << "TabToSpace" << "a\tb\t" << 2 << "a  b  ";
        QTest::newRow("TabToSpace 0 removes the tab") << "TabToSpace" << "a\tb" << 0 << "ab";
        // Three zeros lead the text but only two may go, so one remains.
        QTest::newRow("DelStartCountOfChars at most") << "DelStartCountOfChars" << "000120" << 2 << "0120";
        QTest::newRow("DelStartCountOfChars fewer present") << "DelStartCountOfChars" << "0120" << 5 << "120";
        QTest::newRow("DelStartCountOfChars 0") << "DelStartCountOfChars" << "0120" << 0 << "0120";
    }
    void filling()
    {
        QFETCH(QString, routine);
        QFETCH(QString, s);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QString got;
        // The padding and the deleted character are fixed to '0' here. BuildStr takes its
        // character from s.at(0), so its rows need a nonempty s.
        if (routine == QLatin1String("AddCharsLeft")) got = AddCharsLeft(QLatin1Char('0'), s, n);
        else if (routine == QLatin1String("AddCharsRight")) got = AddCharsRight(QLatin1Char('0'), s, n);
        else if (routine == QLatin1String("LeftStrRightSpaces")) got = LeftStrRightSpaces(s, n);
        else if (routine == QLatin1String("RightStrLeftSpaces")) got = RightStrLeftSpaces(s, n);
        else if (routine == QLatin1String("CenterStr")) got = CenterStr(s, n);
        else if (routine == QLatin1String("BuildStr")) got = BuildStr(s.at(0), n);
        else if (routine == QLatin1String("TabToSpace")) got = TabToSpace(s, n);
        else if (routine == QLatin1String("DelStartCountOfChars")) got = DelStartCountOfChars(n, QLatin1Char('0'), s);
        else QFAIL("unknown routine");
        QCOMPARE(got, expected);
    }

    void positions_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        // The letter a stands at positions 2, 4 and 6, counted from 1, so the second is at 4 and a
        // fourth does not exist.
        QTest::newRow("second a") << "banana" << 2 << 4;
        QTest::newRow("fourth a absent") << "banana" << 4 << 0;
        QTest::newRow("N 0") << "banana" << 0 << 0;
        QTest::newRow("empty") << "" << 1 << 0;
        // The position is not reduced to one byte.
        QTest::newRow("beyond 255") << QString(299, QLatin1Char('x')) + QStringLiteral("a") << 1 << 300;
        // The second a is character 70002, so the result would be wrong if it were kept in 16
        // bits.
        QTest::newRow("beyond 65535") << QString(70000, QLatin1Char('x')) + QStringLiteral("aa") << 2 << 70002;
    }
    void positions()
    {
        QFETCH(QString, s);
        QFETCH(int, n);
        QFETCH(int, expected);
        QCOMPARE(NPos(QLatin1Char('a'), s, n), expected);
    }

    void comparing_data()
    {
        QTest::addColumn<QString>("s1");
        QTest::addColumn<QString>("s2");
        QTest::addColumn<int>("expected");
        // The order is that of the code units: 'a' is 0x61 and 'B' 0x42. An order by language
        // rules would put a before B.
        QTest::newRow("code units, B smaller") << "a" << "B" << 1;
        QTest::newRow("equal") << "abc" << "abc" << 0;
        QTest::newRow("prefix smaller") << "ab" << "abc" << -1;
        // 'č' is U+010D, above 'd' at U+0064, although the Czech alphabet has č before d. The
        // result does not suit sorting for display.
        QTest::newRow("accent above ASCII") << "č" << "d" << 1;
    }
    void comparing()
    {
        QFETCH(QString, s1);
        QFETCH(QString, s2);
        QFETCH(int, expected);
        // The integers have to match exactly, so CompStr must return -1, 0 or 1 and not just a
        // value of the right sign.
        QCOMPARE(CompStr(s1, s2), expected);
        QCOMPARE(CompStr(s2, s1), -expected);
    }

    void finding()
    {
        // The arguments are the text sought, the text searched and whether case counts. The result
        // counts from 1: N is the fifth character.
        QCOMPARE(StringPos(QStringLiteral("NOV"), QStringLiteral("Jan Novák"), false), 5);
        QCOMPARE(StringPos(QStringLiteral("NOV"), QStringLiteral("Jan Novák"), true), 0);
        QCOMPARE(StringPos(QStringLiteral("Nov"), QStringLiteral("Jan Novák"), true), 5);
        QCOMPARE(StringPos(QStringLiteral("ÁK"), QStringLiteral("Jan Novák"), false), 8);
        // An empty text is never found, so the result is 0 and not the first position.
        QCOMPARE(StringPos(QString(), QStringLiteral("abc"), false), 0);
        const QStringList list{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b")};
        // "B" at index 1 is passed over, since case counts here, and the index counts from 0,
        // unlike the positions above.
        QCOMPARE(IndexOfStrInArray(list, QStringLiteral("b")), 2);
        QCOMPARE(IndexOfStrInArray(list, QStringLiteral("c")), -1);
        QCOMPARE(IndexOfStrInArray({}, QStringLiteral("a")), -1);
        QCOMPARE(LastChar(QStringLiteral("abč")), QChar(0x010D));
        // An empty text has no last character, so the null character stands for it.
        QCOMPARE(LastChar(QString()), QChar(0));
    }

    void namedValues_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII case ignored") << "Provider=X;Data Source=db" << "data source" << "db";
        QTest::newRow("first item") << "Provider=X;Data Source=db" << "PROVIDER" << "X";
        // The name before '=' is compared with its blank, so "Provider " does not match "provider"
        // and the result is empty.
        QTest::newRow("blank before =") << "Provider =X;Data Source=db" << "provider" << "";
        QTest::newRow("nothing trimmed") << "a= 1 ;b=2" << "a" << " 1 ";
        QTest::newRow("empty value") << "a=;b=2" << "a" << "";
        QTest::newRow("first match wins") << "a=1;A=2" << "a" << "1";
        // The item is split at its first '=', and later ones belong to the value.
        QTest::newRow("value keeps =") << "k=a=b" << "k" << "a=b";
        QTest::newRow("empty items") << ";;k=v;" << "k" << "v";
        QTest::newRow("prefix of a longer name") << "Password2=x;Password=y" << "password" << "y";
        // Only ASCII letters are folded, so the first item with the capital letter is no match and
        // the second one is taken.
        QTest::newRow("accents compared exactly") << "Č=1;č=2" << "č" << "2";
        // An absent name gives the same empty text as a present name with an empty value, so the
        // result does not tell these cases apart.
        QTest::newRow("absent") << "a=1" << "b" << "";
    }
    void namedValues()
    {
        QFETCH(QString, list);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(GetNamedValueFromList(list, name, TSysCharSet{';'}), expected);
    }

    void words_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("delims");
        QTest::addColumn<bool>("skipEmpty");
        QTest::addColumn<int>("count");
        // Position and text of every word 1..count, "pos:word" joined by '|'.
        QTest::addColumn<QString>("words");
        QTest::newRow("slashes") << "/a//b/" << "/" << true << 2 << "2:a|5:b";
        // The first slash ends an empty word at position 1, and between the two inner slashes lies
        // another at position 4. Nothing after the last slash counts as a word, so there are 4 and
        // not 5.
        QTest::newRow("slashes with empty words") << "/a//b/" << "/" << false << 4 << "1:|2:a|4:|5:b";
        QTest::newRow("a,,b") << "a,,b" << "," << false << 3 << "1:a|3:|4:b";
        QTest::newRow("a,,b skipping") << "a,,b" << "," << true << 2 << "1:a|4:b";
        QTest::newRow("a, has one word") << "a," << "," << false << 1 << "1:a";
        QTest::newRow("a,b, two words") << "a,b," << "," << false << 2 << "1:a|3:b";
        QTest::newRow("empty text") << "" << "," << false << 0 << "";
        QTest::newRow("empty text skipping") << "" << "," << true << 0 << "";
        QTest::newRow("only delimiters") << ",," << "," << true << 0 << "";
        // Each comma ends one empty word, at positions 1 and 2; the end of the text after the last
        // comma adds none.
        QTest::newRow("only delimiters, empty words") << ",," << "," << false << 2 << "1:|2:";
        QTest::newRow("two delimiters") << "a, b,c" << ", " << true << 3 << "1:a|4:b|6:c";
        QTest::newRow("no delimiters") << "abc" << "" << true << 1 << "1:abc";
        QTest::newRow("above U+00FF never a delimiter") << "aČb" << "" << true << 1 << "1:aČb";
    }
    void words()
    {
        QFETCH(QString, s);
        QFETCH(QString, delims);
        QFETCH(bool, skipEmpty);
        QFETCH(int, count);
        QFETCH(QString, words);
        const TSysCharSet set = TSysCharSet::fromLatin1(delims);
        QCOMPARE(WordCount(s, set, skipEmpty), count);
        const QStringList expected = words.isEmpty() ? QStringList() : words.split(QLatin1Char('|'));
        // Checks the row against itself first, so that a slip in the table is reported here and
        // expected.at below stays within the list.
        QCOMPARE(expected.size(), count);
        for (int n = 1; n <= count; ++n) {
            const QString& e = expected.at(n - 1);
            QCOMPARE(WordPosition(n, s, set, skipEmpty), e.section(QLatin1Char(':'), 0, 0).toInt());
            // section with a start and no end takes all after the first colon, so a word could
            // contain colons itself.
            QCOMPARE(ExtractWord(n, s, set, skipEmpty), e.section(QLatin1Char(':'), 1));
        }
        // Numbers past the last word, zero and negative numbers give position 0 and, for the one
        // past the end, an empty text. A null and an empty QString compare as equal, so either
        // would pass.
        QCOMPARE(WordPosition(count + 1, s, set, skipEmpty), 0);
        QCOMPARE(ExtractWord(count + 1, s, set, skipEmpty), QString());
        QCOMPARE(WordPosition(0, s, set, skipEmpty), 0);
        QCOMPARE(WordPosition(-1, s, set, skipEmpty), 0);
    }

    void scriptDelimiters()
    {
        // Delimiters given as text go through the 8-bit code page: 'š' is 0x9A
        // there, so U+009A separates and 'š' itself does not.
        const TSysCharSet set = TSysCharSet::fromText(QStringLiteral("š;"));
        QCOMPARE(WordCount(QStringLiteral("a;b"), set), 2);
        QCOMPARE(WordCount(QStringLiteral("ašb"), set), 1);
        QCOMPARE(WordCount(QStringLiteral("a") + QChar(0x9A) + QStringLiteral("b"), set), 2);
    }

    void extractAt_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("after");
        // The position moves past the delimiter that ended the word: "ab" ends before the ';' at
        // 3, so the next call starts at 4.
        QTest::newRow("first") << "ab;cd" << 1 << "ab" << 4;
        // The last word has no delimiter after it, and the position ends at length + 1 = 6.
        QTest::newRow("last") << "ab;cd" << 4 << "cd" << 6;
        // A start on a delimiter gives an empty word and moves just one character on, so empty
        // words between delimiters are returned, not skipped.
        QTest::newRow("at a delimiter") << "ab;;cd" << 3 << "" << 4;
        // Past the end the position stays where it was. A loop has to stop by comparing it with
        // the length, as it will not move further.
        QTest::newRow("past the end") << "ab" << 3 << "" << 3;
    }
    void extractAt()
    {
        QFETCH(QString, s);
        QFETCH(int, pos);
        QFETCH(QString, word);
        QFETCH(int, after);
        // The call changes pos, so the check of pos has to follow in a statement of its own.
        QCOMPARE(ExtractWordAt(s, pos, TSysCharSet{';'}), word);
        QCOMPARE(pos, after);
    }

    void deleteWord_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("delims");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // A word that is not the last takes the delimiters after it along, here the comma and the
        // blank.
        QTest::newRow("first") << "a, b, c" << ", " << 1 << "b, c";
        QTest::newRow("middle") << "a, b, c" << ", " << 2 << "a, c";
        // The last word has nothing after it, so the delimiters before it go instead and no
        // trailing comma is left.
        QTest::newRow("last") << "a, b, c" << ", " << 3 << "a, b";
        QTest::newRow("beyond") << "a, b, c" << ", " << 4 << "a, b, c";
        QTest::newRow("zero") << "a, b, c" << ", " << 0 << "a, b, c";
        QTest::newRow("only word") << " a " << " " << 1 << "";
        // Empty words are not counted, so "cd" is word 2, and both commas before it go with it.
        QTest::newRow("last after empty words") << "ab,,cd" << "," << 2 << "ab";
        // Delimiters in front of the first word go as well, so the result starts with the next
        // word.
        QTest::newRow("first with leading delimiters") << ",ab,cd" << "," << 1 << "cd";
    }
    void deleteWord()
    {
        QFETCH(QString, s);
        QFETCH(QString, delims);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(DeleteNthWord(n, s, TSysCharSet::fromLatin1(delims)), expected);
    }

    void wordIndex_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("expected");
        QTest::newRow("case counts") << "x y z" << "Y" << true << -1;
        QTest::newRow("case ignored") << "x y z" << "Y" << false << 2;
        QTest::newRow("exact") << "Jan Novak" << "Novak" << true << 2;
        QTest::newRow("not a prefix") << "Jan Novak" << "Nov" << false << -1;
        QTest::newRow("Czech case ignored") << "Jan Říha" << "ŘÍHA" << false << 2;
        // The leading blank makes no word of its own, so the first "a" is word 1. Of several equal
        // words the first one counts.
        QTest::newRow("first of two") << " a b a" << "a" << true << 1;
    }
    void wordIndex()
    {
        QFETCH(QString, s);
        QFETCH(QString, word);
        QFETCH(bool, caseSensitive);
        QFETCH(int, expected);
        QCOMPARE(WordIndex(s, word, TSysCharSet{' '}, caseSensitive), expected);
        // IsWordPresent takes the word first and the text second, the reverse of WordIndex. Both
        // are texts, so the compiler would not notice an exchange.
        QCOMPARE(IsWordPresent(word, s, TSysCharSet{' '}, caseSensitive), expected != -1);
    }

    void firstCharsUpper()
    {
        // Letters after the first of a word are lowered, and since the hyphen is in the set, the
        // second surname gets its capital too.
        QCOMPARE(FirstCharsUpper(QStringLiteral("jAN nOVÁK-ŘÍHA"), TSysCharSet{' ', '-'}),
                 QStringLiteral("Jan Novák-Říha"));
        // Delimiters are kept as they are, including those at both ends.
        QCOMPARE(FirstCharsUpper(QStringLiteral("  čeněk  "), TSysCharSet{' '}), QStringLiteral("  Čeněk  "));
    }

    void numberWords_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("words");
        // Zero has no word at all; a caller that prints amounts must add its own.
        QTest::newRow("0") << qint64(0) << "";
        QTest::newRow("7") << qint64(7) << "sedm";
        QTest::newRow("15") << qint64(15) << "patnáct";
        QTest::newRow("21") << qint64(21) << "dvacetjedna";
        QTest::newRow("115") << qint64(115) << "jednostopatnáct";
        QTest::newRow("200") << qint64(200) << "dvěstě";
        QTest::newRow("1500") << qint64(1500) << "jedentisícpětset";
        // Two thousands take the form "tisíce", while one thousand and the rows from five up take
        // "tisíc".
        QTest::newRow("2000") << qint64(2000) << "dvatisíce";
        QTest::newRow("5000") << qint64(5000) << "pěttisíc";
        QTest::newRow("11 000") << qint64(11000) << "jedenácttisíc";
        QTest::newRow("21 000") << qint64(21000) << "dvacetjednatisíc";
        QTest::newRow("99 999") << qint64(99999) << "devadesátdevěttisícdevětsetdevadesátdevět";
        QTest::newRow("100 000") << qint64(100000) << "jednostotisíc";
        // The thousands end in 4 but still take "tisíc", not "tisíce": the form follows the whole
        // group of 234 and not its last digit.
        QTest::newRow("234 567") << qint64(234567) << "dvěstětřicetčtyřitisícpětsetšedesátsedm";
        QTest::newRow("1 000 000") << qint64(1000000) << "jedenmilion";
        QTest::newRow("1 000 005") << qint64(1000005) << "jedenmilionpět";
        // The hundreds of the thousands group are 0 and add no word: one million, then fifty, then
        // thousand.
        QTest::newRow("1 050 000") << qint64(1050000) << "jedenmilionpadesáttisíc";
        QTest::newRow("2 000 003") << qint64(2000003) << "dvamilionytři";
        QTest::newRow("2 500 000") << qint64(2500000) << "dvamilionypětsettisíc";
        // The largest value accepted; 3 000 000 is refused in numberWordsOutOfRange.
        QTest::newRow("2 999 999") << qint64(2999999)
                                   << "dvamilionydevětsetdevadesátdevěttisícdevětsetdevadesátdevět";
    }
    void numberWords()
    {
        QFETCH(qint64, value);
        QFETCH(QString, words);
        QCOMPARE(NumberToText(value), words);
    }

    void numberWordsOutOfRange_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("-1") << qint64(-1);
        QTest::newRow("3 000 000") << qint64(3000000);
        // The low 32 bits of 2^40 are all zero, so if the value were narrowed before the range
        // check it would pass as 0 and give an empty text.
        QTest::newRow("huge") << (qint64(1) << 40);
    }
    void numberWordsOutOfRange()
    {
        QFETCH(qint64, value);
        try {
            NumberToText(value);
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // The message has to name the refused value, sign included.
            QVERIFY2(e.Message().contains(QString::number(value)), qPrintable(e.Message()));
        }
        // The group function has a limit of its own: it refuses 100000, although NumberToText
        // accepts that value. This check does not use the row and repeats with each one.
        QVERIFY_THROWS_EXCEPTION(EConvertError, NumberToTextGroup(100000));
    }

    void tolerantFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("blank and comma") << "1 234,5" << true << 1234.5;
        QTest::newRow("point") << "1234.5" << true << 1234.5;
        // The no-break space is skipped like a blank; programs often use it to group thousands.
        QTest::newRow("no-break space") << QStringLiteral("1\u00A0234") << true << 1234.0;
        QTest::newRow("negative") << " -0.25 " << true << -0.25;
        // A point is not taken as a thousands separator, so a point and a comma together are an
        // error rather than a guess.
        QTest::newRow("two decimal marks") << "1.234,5" << false << 0.0;
        // An empty text raises the error and is not read as 0.
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
    }
    void tolerantFloat()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // Rows that must fail carry 0.0 only to fill the column; it is not compared.
        if (ok) {
            QCOMPARE(StrToFloatTolerant(text), value);
            return;
        }
        try {
            StrToFloatTolerant(text);
            QFAIL("no error");
        } catch (const Exception& e) {
            // A catch by base reference also takes derived classes, so the class name is compared
            // to make sure that it is Exception itself.
            QCOMPARE(QString::fromLatin1(e.ClassName()), QStringLiteral("Exception"));
            QCOMPARE(e.Message(), QStringLiteral("Chyba - špatně zadaná číselná hodnota!"));
        }
    }

    void tolerantFloatFollowsSettings()
    {
        // Copied first, because SetFormatSettings replaces the settings for the whole process and
        // later slots depend on them.
        const TFormatSettings saved = FormatSettings();
        TFormatSettings fs = saved;
        fs.DecimalSeparator = QLatin1Char('.');
        SetFormatSettings(fs);
        const double v = StrToFloatTolerant(QStringLiteral("2,5"));
        // Restored before the comparison: a failing QCOMPARE returns from the slot at once and
        // would leave the point as separator for the slots that follow.
        SetFormatSettings(saved);
        QCOMPARE(v, 2.5);
    }

    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("sha1");
        QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E"
                               << "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
        QTest::newRow("abc") << "abc" << "900150983CD24FB0D6963F7D28E17F72"
                             << "A9993E364706816ABA3E25717850C26C9CD0D89D";
        QTest::newRow("message digest") << "message digest" << "F96B697D7CB7938D525A2F31AAF161D0"
                                        << "C12252CEDA8BE8994D5FA0290A47231C1D16AAE3";
        // 56 bytes plus the end mark and the 8-byte length make 65, more than one 64-byte block,
        // so this row takes both digests through a second block.
        QTest::newRow("448 bits") << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
                                  << "8215EF0796A20BCAAAE116D3876C664A"
                                  << "84983E441C3BD26EBAAE4AA1F95129E5E54670F1";
    }
    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, md5);
        QFETCH(QString, sha1);
        // The comparison heeds case, so the digests have to come as upper-case hexadecimal digits.
        QCOMPARE(GetMD5Hash(text), md5);
        QCOMPARE(GetSHA1Hash(text), sha1);
    }

    void digestsOfNonAscii()
    {
        QCOMPARE(GetMD5Hash(QStringLiteral("č")), GetMD5Hash(QStringLiteral("?")));
        // Windows-1252 has a code for each of these two characters, yet both count as '?', so that
        // code page cannot be the one used. Different texts may therefore share a digest.
        QCOMPARE(GetSHA1Hash(QStringLiteral("heslo€ž")), GetSHA1Hash(QStringLiteral("heslo??")));
        // One byte per code unit: a character outside the BMP is two '?'.
        QCOMPARE(GetMD5Hash(QStringLiteral("a\U0001F600")), GetMD5Hash(QStringLiteral("a??")));
        // An accented letter is not reduced to its base letter.
        QVERIFY(GetMD5Hash(QStringLiteral("é")) != GetMD5Hash(QStringLiteral("e")));
    }

    // Byte 'b' is 0x62, binary 01100010, and rotated left by 1 gives 11000100, 0xC4. Byte 'c',
    // 0x63, rotated by 2 gives 0x8D. Decoding undoes the rotation with the same amounts, so both
    // functions must count the index alike.
    void passwordRotation()
    {
        // 'a' stays, 'b' rotated left by 1, 'c' by 2.
        QCOMPARE(EncodePassword(QStringLiteral("abc")), QByteArray("\x61\xC4\x8D"));
        QCOMPARE(DecodePassword(QByteArray("\x61\xC4\x8D")), QStringLiteral("abc"));
        // The amount is (index mod 256) mod 7: index 255 rotates by 3, 256 by
        // 0 (not 256 mod 7 = 4), 257 by 1, 263 by 0.
        const QByteArray enc = EncodePassword(QString(264, QLatin1Char('A')));
        QCOMPARE(enc.size(), 264);
        QCOMPARE(quint8(enc.at(7)), quint8(0x41));
        // 0x41 is 01000001, and rotated left by 3 it is 00001010. This byte and the next show that
        // the amount starts again at index 256.
        QCOMPARE(quint8(enc.at(255)), quint8(0x0A));
        QCOMPARE(quint8(enc.at(256)), quint8(0x41));
        QCOMPARE(quint8(enc.at(257)), quint8(0x82));
        QCOMPARE(quint8(enc.at(263)), quint8(0x41));
    }

    void passwordRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("Czech") << QStringLiteral("Příliš žluťoučký kůň");
        QTest::newRow("connection text") << QStringLiteral("Provider=SQLite;Data Source=/var/lib/a b.db;Password=\";=\"");
        // U+0159 takes two bytes in UTF-8, so the text has 603 bytes and the index passes 256
        // twice. It also shows that the rotation goes by bytes, not by characters.
        QTest::newRow("beyond 256 bytes") << QString(300, QChar(0x0159)) + QStringLiteral("end");
        // A decoder that takes U+FEFF for a byte order mark would drop it and return only "x".
        QTest::newRow("BOM at the start") << QString(QChar(0xFEFF)) + QStringLiteral("x");
    }
    void passwordRoundTrip()
    {
        QFETCH(QString, text);
        const QByteArray bytes = EncodePassword(text);
        // Rotation changes bytes in place, so the length is that of the UTF-8 text, with no header
        // or terminator added.
        QCOMPARE(bytes.size(), text.toUtf8().size());
        QCOMPARE(DecodePassword(bytes), text);
        QString strict;
        // On undamaged bytes the strict decoder must agree with DecodePassword; they differ only
        // in how they meet damage, see damagedPassword.
        QVERIFY(TryDecodePassword(bytes, strict));
        QCOMPARE(strict, text);
    }

    void damagedPassword()
    {
        // 0xFF is no UTF-8 byte whatever the rotation.
        QString text = QStringLiteral("unchanged");
        QVERIFY(!TryDecodePassword(QByteArray("ab\xFF"), text));
        // On failure the output argument keeps its old value, so a caller can preset it.
        QCOMPARE(text, QStringLiteral("unchanged"));
        // The same bytes still give some text here, so DecodePassword does not signal damage by an
        // empty result.
        QVERIFY(!DecodePassword(QByteArray("ab\xFF")).isEmpty());
    }

    // Positions count from 1 here, so the first byte is already rotated, while EncodePassword
    // leaves it alone. For 'a', 01100001 rotated right by 1 is 10110000, 0xB0. The function only
    // rotates right; it turns bytes that were rotated left by the same amounts back into text, but
    // applied twice to a text it does not restore it.
    void ansiScramble()
    {
        // Position 1 rotated right by 1, 2 by 2, 3 by 3.
        QCOMPARE(ScrambleAnsiPassword(QByteArray("abc")), QByteArray("\xB0\x98\x6C"));
        // What earlier versions stored (rotated left) comes back as the text.
        QCOMPARE(ScrambleAnsiPassword(QByteArray("\xC2\x89")), QByteArray("ab"));
        QCOMPARE(ScrambleAnsiPassword(QByteArray()), QByteArray());
        // Longer than 256 bytes, so that the restart of the amounts at position 256 falls inside
        // the text.
        const QByteArray longText(300, 'A');
        const QByteArray s = ScrambleAnsiPassword(longText);
        QCOMPARE(s.size(), 300);
        QCOMPARE(quint8(s.at(255)), quint8(0x41)); // position 256: (256 mod 256) mod 7 = 0
        QCOMPARE(quint8(s.at(256)), quint8(0xA0)); // position 257: rotated right by 1
    }
};

// All slots run in one process, one after another, which is why a change of the format settings in
// one of them could reach the others.
QTEST_APPLESS_MAIN(TestGStrUtil)
#include "tst_gstrutil.moc"
