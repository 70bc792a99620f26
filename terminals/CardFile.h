#pragma once

// The card file: identification media as text, one medium a line, eight
// fields apart by ';' (code, second code, label, acquisition day, retirement
// day, blocked, way of retirement, deposit). Days are yyyymmdd, numbers
// carry '.' as their decimal point, and an empty field or "null" is no
// value. Written in code page 1250 with CR LF; read in the encoding its
// byte-order mark names, else in code page 1250.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

struct TCardFileRecord {
    QString Kod;
    QString Kod2;
    QString OznaceniMedia;
    QDate DatumPorizeni; // invalid: none
    QDate DatumVyrazeni;
    std::optional<int> Blokovana;
    std::optional<int> ZpusobVyrazeni;
    std::optional<double> ZalohaNaKartu;
};

// The file's lines, each without its surrounding blanks; blank lines left out.
QStringList CardFileLines(const QByteArray& bytes);
// The medium of one line. Raises on a day that is not eight digits naming
// a real day, or on a number that does not read.
TCardFileRecord ParseCardFileLine(const QString& line);
// The medium's line with its CR LF, in code page 1250. The format has no
// quoting: the caller refuses a text field holding ';', CR or LF first.
QByteArray CardFileLine(const TCardFileRecord& record);
// Whether the text can stand in a field of the file.
bool CardFileFieldWritable(const QString& text);
