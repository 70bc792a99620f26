#pragma once

// Prepared reports in a file of their own: what the preview shows (the
// report's name, every prepared page with its paper and objects as painted,
// the outline), with no template and no data. The format is described in
// PreparedReportFormat.md beside this header.

#include "platform/report/Report.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// A file that cannot be read as a prepared report: damaged, cut short, of a
// later format version or beyond the reader's bounds. Its message is the
// user's.
REFEKTA_DECLARE_EXCEPTION(EFrxPreparedFileError, ERepError)

struct TfrxPreparedReport {
    QString Name;
    std::vector<TfrxPreparedPage> Pages;
    QList<TfrxOutlineItem> Outline;
};

// The version this program writes, and the highest it reads.
constexpr int FrxPreparedFileVersion = 1;
// The extension and the file dialogs' filter text.
QString FrxPreparedFileExtension();
QString FrxPreparedFileFilter();

// What the report shows now.
TfrxPreparedReport FrxPreparedReportOf(const TfrxReport& report);

QByteArray FrxWritePreparedReport(const TfrxPreparedReport& prepared);
// Raises EFrxPreparedFileError; nothing is kept of a file that fails.
TfrxPreparedReport FrxReadPreparedReport(const QByteArray& bytes);

// The whole file or none: an existing file stays as it was on a failure
// (EFrxPreparedFileError naming the file).
void FrxSavePreparedReport(const TfrxPreparedReport& prepared, const QString& fileName);
TfrxPreparedReport FrxLoadPreparedReport(const QString& fileName);
