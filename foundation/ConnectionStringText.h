#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The "Key=Value;Key=Value" text of a database connection. One reader serves
// every place that takes such a text apart, so that a value the program quoted
// is read back whole and cannot add keys.
//
// Items are cut at ';' outside quotes. A key is the item's text before its
// first '=', compared as written (no trimming), ASCII letters without regard
// to case. A value that begins with '"' or '\'' and has its closing quote runs
// to that quote, a doubled quote standing for one; any other value is the rest
// of the item, unchanged, as older texts were written.
struct TConnectionStringItem {
    QString key;
    QString value;
    qsizetype start = 0;      // first character of the item
    qsizetype valueStart = 0; // first character after the '='
    qsizetype end = 0;        // the ';' after the item, or the text's length
    bool hasValue = false;    // an '=' was present
};

QList<TConnectionStringItem> ParseConnectionString(const QString& text);

// The value of the first item of that key; empty when there is none.
QString ConnectionStringValue(const QString& text, const QString& key);
bool ConnectionStringHasKey(const QString& text, const QString& key);

// A value as it must be written after "Key=": unchanged when it holds no ';',
// '=', quote nor leading or trailing blank; otherwise between quotes.
QString QuoteConnectionStringValue(const QString& value);
// "Key=Value;Key=Value" with every value quoted as needed.
QString ComposeConnectionString(const QList<QPair<QString, QString>>& items);

// The text with the values of its password keys (Password, PWD and every key
// naming a password, such as "Jet OLEDB:Database Password") left out; the
// rest stays as it was. For messages and logs. With a replacement, that text
// stands in place of each value.
QString MaskConnectionStringPasswords(const QString& text, const QString& replacement = {});
