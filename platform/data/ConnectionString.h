#pragma once

#include <QString>

enum class TDBEngine { SQLite, Firebird, MSSQL, Oracle, Sybase, ODBC };

// An ADO connection text, read by the foundation's one reader of such texts.
class TConnectionString {
public:
    TConnectionString() = default;
    explicit TConnectionString(const QString& text) : m_text(text) {}

    QString value(const QString& key) const; // empty when missing
    bool contains(const QString& key) const;
    const QString& text() const { return m_text; }

    // The Provider decides the engine: Jet and ACE open SQLite files, the
    // Firebird providers QIBASE, every other provider goes through ODBC.
    TDBEngine engine() const;

private:
    QString m_text;
};

// Data link files: a connection text may instead name a file holding it,
// "FILE NAME=" followed by the file's path, as the connection dialog
// writes. The file is UTF-16 behind its byte-order mark, or code page 1250;
// its connection text is the first line that is neither the "[oledb]"
// heading nor a ";" comment.
bool IsDataLinkReference(const QString& text);
QString DataLinkConnectionString(const QByteArray& fileBytes);
// The text itself, or the connection text of the file it names; raises
// EDatabaseError when that file cannot be read or holds none.
QString ResolveDataLink(const QString& text);

QString QtDriverName(TDBEngine engine);
QString EngineName(TDBEngine engine);
