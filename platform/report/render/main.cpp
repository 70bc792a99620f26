// report-render TEMPLATE --sqlite FILE --sql "SELECT ..." -o OUT.pdf
// Renders a report template over the rows of one query (the data set
// "MainDataSet") to PDF; the template's own queries run on the same file.
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportExpression.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>

#include <cstdio>

// The exit code is 2 for a bad command line, 1 for a caught Exception or a preparation that
// reports failure, and 0 otherwise.
int main(int argc, char** argv)
{
    // Rendering needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked in this constructor, so the variable above has to be set
    // before it. A value the user has already set is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Renders a report template to PDF."));
    cl.addHelpOption();
    cl.addPositionalArgument(QStringLiteral("TEMPLATE"), QStringLiteral("report template (XML)"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("SQLite database file"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("query giving MainDataSet"),
                                 QStringLiteral("SELECT"));
    const QCommandLineOption out(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("PDF file to write"), QStringLiteral("OUT"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("user password of the PDF"),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption var(QStringLiteral("var"), QStringLiteral("text variable NAME=VALUE (repeatable)"),
                                 QStringLiteral("NAME=VALUE"));
    cl.addOptions({sqlite, sql, out, password, var});
    cl.process(app);
    if (cl.positionalArguments().size() != 1 || !cl.isSet(out)) {
        std::fprintf(stderr, "usage: report-render TEMPLATE --sqlite FILE --sql \"SELECT ...\" -o OUT.pdf\n");
        return 2;
    }
    try {
        TfrxReport report;
        report.LoadFromFile(cl.positionalArguments().first());
        TfrxQueryDataSet main(QStringLiteral("MainDataSet"));
        if (cl.isSet(sqlite)) {
            // The connection stays registered under its name after this local handle goes out of
            // scope, and the report is given only that name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("report-render"));
            db.setDatabaseName(cl.value(sqlite));
            // Connect options count only when set before open(). Read-only mode also makes a
            // missing file an error instead of creating an empty database.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                throw ERepError(db.lastError().text());
            report.SetDefaultConnection(db.connectionName());
            if (cl.isSet(sql))
                main.Open(db, cl.value(sql));
        }
        // The data set is added even when no query was opened, so the name MainDataSet is present
        // either way.
        report.AddDataSet(&main);
        for (const QString& v : cl.values(var)) {
            const qsizetype eq = v.indexOf(QLatin1Char('='));
            // Rejects both a missing sign (-1) and an empty name (0). The split is at the first
            // sign, so A=B=C sets A to B=C.
            if (eq <= 0)
                throw ERepError(QStringLiteral("--var needs NAME=VALUE: %1").arg(v));
            // Variables hold expressions, so the plain text from the command line has to become a
            // quoted literal.
            report.SetVariable(v.left(eq), FrxQuoteString(v.mid(eq + 1)));
        }
        // A false result does not stop the export. The errors go to stderr, the PDF is still
        // written, and only the exit code tells.
        const bool ok = report.PrepareReport();
        for (const QString& e : report.Errors())
            std::fprintf(stderr, "%s\n", qPrintable(e));
        TfrxPDFExportOptions options;
        options.UserPassword = cl.value(password);
        FrxExportToPDFFile(report, cl.value(out), options);
        std::printf("%d pages\n", report.PreparedPageCount());
        return ok ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
}
