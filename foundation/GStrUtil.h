#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <bitset>
#include <initializer_list>

// A set of 8-bit characters (U+0000 to U+00FF) separating words; a character
// above U+00FF is never in it.
class TSysCharSet {
public:
    TSysCharSet() = default;
    TSysCharSet(std::initializer_list<char> chars);
    // The characters of a text, each converted to the system's 8-bit code page,
    // as the script functions receive their delimiters.
    static TSysCharSet fromText(const QString& chars);
    // The characters of a text taken as Latin-1 code points.
    static TSysCharSet fromLatin1(const QString& chars);

    void insert(unsigned char c) { m_bits.set(c); }
    bool contains(QChar c) const { return c.unicode() <= 0xFF && m_bits.test(c.unicode()); }
    bool isEmpty() const { return m_bits.none(); }

private:
    std::bitset<256> m_bits;
};

// Replacing, removing and filling. Positions are 1-based, 0 means not found.
QString ReplaceStr(const QString& S, const QString& srch, const QString& replace);
QString TranslateStr(const QString& S, const QString& fromStr, const QString& toStr);
QString FilterStr(const QString& str, const QStringList& texts);
QString FilterStr(const QString& str, const QString& text);
QString DelAllSpaces(const QString& S);
QString DelChars(const QString& S, QChar Chr);
QString DelStartSpaces(const QString& S);
QString DelStartCountOfChars(int CountOfChars, QChar Chr, const QString& S);
QString DelEndSpaces(const QString& S);
QString DelStartEndSpaces(const QString& S);
QString DelDoubleSpaces(const QString& S);
QString TabToSpace(const QString& S, int Numb);
QString BuildStr(QChar C, int N);
int NPos(QChar C, const QString& S, int N);
QString AddCharsLeft(QChar C, const QString& S, int N);
QString AddCharsRight(QChar C, const QString& S, int N);
QString LeftStrRightSpaces(const QString& S, int N);
QString RightStrLeftSpaces(const QString& S, int N);
QString CenterStr(const QString& S, int Len);
int CompStr(const QString& S1, const QString& S2);
QString CopyToMyChar(const QString& S, QChar MyChar);
QString CopyToSpace(const QString& S);
// U+0000 for the empty text.
QChar LastChar(const QString& S);
int StringPos(const QString& SubStr, const QString& S, bool CaseSensitive);
int IndexOfStrInArray(const QStringList& list, const QString& S);
QString GetNamedValueFromList(const QString& List, const QString& Name, const TSysCharSet& delimiters);

// Words separated by a set of delimiters.
int WordCount(const QString& S, const TSysCharSet& WordDelims, bool SkipEmptyWords = true);
int WordPosition(int N, const QString& S, const TSysCharSet& WordDelims, bool SkipEmptyWords = true);
QString ExtractWord(int N, const QString& S, const TSysCharSet& WordDelims, bool SkipEmptyWords = true);
QString ExtractWordAt(const QString& S, int& Pos, const TSysCharSet& WordDelims);
QString DeleteNthWord(int N, const QString& S, const TSysCharSet& WordDelims);
int WordIndex(const QString& S, const QString& _word, const TSysCharSet& WordDelims, bool CaseSensitive = true);
bool IsWordPresent(const QString& W, const QString& S, const TSysCharSet& WordDelims, bool CaseSensitive = true);
QString FirstCharsUpper(const QString& S, const TSysCharSet& WordDelims);

// Czech words of a number, written together; outside 0 to 2 999 999 it
// raises EConvertError naming the value.
QString NumberToText(qint64 value);
// The words of one group, 0 to 99 999.
QString NumberToTextGroup(qint64 n);
// Accepts blanks, no-break spaces and either decimal mark.
double StrToFloatTolerant(const QString& S);
// Digests of the text taken one byte per code unit, '?' for every non-ASCII one.
QString GetMD5Hash(const QString& S);
QString GetSHA1Hash(const QString& S);

// The reversible rotation of stored passwords and connection strings.
QByteArray EncodePassword(const QString& text);
// Invalid UTF-8 becomes replacement characters; never raises.
QString DecodePassword(const QByteArray& bytes);
// The same, but false for bytes that are not valid UTF-8 after the rotation.
bool TryDecodePassword(const QByteArray& bytes, QString& text);
QByteArray ScrambleAnsiPassword(const QByteArray& text);
