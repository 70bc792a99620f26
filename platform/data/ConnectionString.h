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

QString QtDriverName(TDBEngine engine);
QString EngineName(TDBEngine engine);
