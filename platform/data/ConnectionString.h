#pragma once

#include <QList>
#include <QPair>
#include <QString>

enum class TDBEngine { SQLite, Firebird, MSSQL, Oracle, Sybase, ODBC };

// The "Key=Value;Key=Value" text of an ADO connection. Keys are compared
// without regard to case; a value may be quoted with ' or " (the quote doubled
// inside); values outside quotes are trimmed.
class TConnectionString {
public:
    TConnectionString() = default;
    explicit TConnectionString(const QString& text);

    QString value(const QString& key) const; // empty when missing
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    const QList<QPair<QString, QString>>& items() const { return m_items; }
    QString text() const; // quotes values that need it

    // The Provider decides the engine: Jet and ACE open SQLite files, the
    // Firebird providers QIBASE, every other provider goes through ODBC.
    TDBEngine engine() const;

private:
    QList<QPair<QString, QString>> m_items;
};

QString QtDriverName(TDBEngine engine);
QString EngineName(TDBEngine engine);
