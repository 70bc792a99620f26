#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TfrxReport;

namespace reporttest {

// A SQLite file with the table osoba(id, jmeno, castka, skupina): rows 1..rows,
// jmeno "Osoba <id>", castka id * 1.5, skupina "G" + (id - 1) / 10.
QSqlDatabase CreateDatabase(const QString& fileName, const QString& connectionName, int rows);

QString TemplatePath(const QString& name);

// Text of each page by pdftotext -layout: ligatures spelled out, runs of
// blanks made one, empty lines dropped, lines joined by "\n".
QStringList PdfPages(const QByteArray& pdf, const QString& password = {}, bool* ok = nullptr);

QStringList RenderPages(TfrxReport& report);

} // namespace reporttest
