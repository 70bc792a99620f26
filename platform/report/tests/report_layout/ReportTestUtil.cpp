/*
 * Makes the SQLite fixture and turns exported PDF bytes into page texts that tests compare as
 * plain strings. RenderPages exports a report and passes the bytes to PdfPages, which runs
 * pdftotext over a temporary file and evens out what it prints. RenderPages does not prepare the
 * report, so its caller does that first.
 */
#include "ReportTestUtil.h"

#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>

namespace reporttest {

QSqlDatabase CreateDatabase(const QString& fileName, const QString& connectionName, int rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(fileName);
    if (!db.open())
        qFatal("cannot open %s", qPrintable(fileName));
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table osoba(id integer primary key, jmeno text, castka real, skupina text)"));
    // One transaction holds the inserts; without it SQLite would commit after each row.
    db.transaction();
    q.prepare(QStringLiteral("insert into osoba values(?, ?, ?, ?)"));
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        q.addBindValue(QStringLiteral("Osoba %1").arg(i));
        q.addBindValue(i * 1.5);
        // Integer division makes groups of ten: ids 1 to 10 give G0, id 11 gives G1.
        q.addBindValue(QStringLiteral("G%1").arg((i - 1) / 10));
        if (!q.exec())
            qFatal("insert failed: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
    return db;
}

QString TemplatePath(const QString& name) { return QStringLiteral(REFEKTA_TEST_DATA "/templates/") + name; }

QStringList PdfPages(const QByteArray& pdf, const QString& password, bool* ok)
{
    QTemporaryFile f;
    f.open();
    f.write(pdf);
    // pdftotext opens the file by its name, so the bytes must have left the write buffer.
    f.flush();
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (!password.isEmpty())
        args << QStringLiteral("-upw") << password;
    args << f.fileName() << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    // The text is returned either way; only ok tells the caller that pdftotext refused the file,
    // as with a wrong password.
    if (ok)
        *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    static const struct {
        const char16_t* from;
        const char* to;
    } ligatures[] = {{u"\uFB00", "ff"}, {u"\uFB01", "fi"}, {u"\uFB02", "fl"}, {u"\uFB03", "ffi"},
                     {u"\uFB04", "ffl"}, {u"\uFB05", "st"}, {u"\uFB06", "st"}};
    for (const auto& l : ligatures)
        text.replace(QString::fromUtf16(l.from), QString::fromLatin1(l.to));
    // pdftotext ends each page with a form feed, so one page splits into its text and an empty
    // rest, which is dropped.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (QString& page : pages) {
        QStringList lines;
        for (QString line : page.split(QLatin1Char('\n'))) {
            line = line.replace(blanks, QStringLiteral(" ")).trimmed();
            if (!line.isEmpty())
                lines << line;
        }
        page = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

QStringList RenderPages(TfrxReport& report) { return PdfPages(FrxExportToPDFData(report)); }

} // namespace reporttest
