// Payroll import files and data link files (they come from the payroll
// system and from other machines): the first byte picks the kind, 0 the
// employment file, 1 the person-group file, 2 the payroll item file, 3 a data
// link; the rest is the file's bytes. Every line is decoded, cut and read in
// the steps a row takes up to the record writers.
#include "agents/expimp/ImportZMezd.h"
#include "foundation/Exceptions.h"
#include "platform/data/ConnectionString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void employmentLine(const QString& line)
{
    if (line.trimmed().isEmpty())
        return;
    const TImportPersonFields p = TManagerImportuZMezd::readPersonFields(line);
    if (p.rc != TManagerImportuZMezd::extractField(line, 1) || p.uzivatelska.size() != 9)
        std::abort();
    const TImportEmploymentFields e = TManagerImportuZMezd::readEmploymentFields(line);
    if (e.typPracovnihoPomeru.isEmpty())
        std::abort();
    (void)TManagerImportuZMezd::readCentreFields(line, e.datumNastupu);
    const TImportMediumFields m = TManagerImportuZMezd::readMediumFields(line, e.datumNastupu);
    if (!m.kod.isEmpty() && m.oznaceni.isEmpty())
        std::abort();
    for (int first : { 32, 35, 42, 45 })
        (void)TManagerImportuZMezd::readMembershipFields(line, first, e.datumNastupu);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (kind == 3) {
        const QString text = DataLinkConnectionString(bytes);
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            std::abort();
        (void)TConnectionString(text).engine();
        return 0;
    }
    for (const QString& line : DecodeImportFileLines(bytes)) {
        // a line never holds a line break
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            std::abort();
        // the fields put back together are the line
        QStringList cut;
        for (int n = 1; n <= line.count(QLatin1Char(';')) + 1; ++n)
            cut << TManagerImportuZMezd::extractField(line, n);
        if (cut.join(QLatin1Char(';')) != line)
            std::abort();
        try {
            if (kind == 0)
                employmentLine(line);
            else if (kind == 1)
                (void)TManagerImportuZMezd::readGroupFields(line);
        } catch (const Exception&) {
        }
    }
    (void)IsPlainTableName(QString::fromUtf8(bytes));
    return 0;
}
