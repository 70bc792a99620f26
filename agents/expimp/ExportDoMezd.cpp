/*
 * Selects the month's employments, has a subclass turn each into text lines, and puts the finished
 * file in place of the destination in one step. exportovat drives the run: it opens the query
 * Q_zam, steps through it and calls writeEmployee on each row, then writes the collected lines.
 * For those lines the class offers resolveVariable, which finds a variable's value in the current
 * row or among a few built-in names, and formatVariable, which turns that value into padded text.
 * Both read the same definition syntax through parseVariableDefinition. Settings are read from the
 * configuration when asked for, but the template lines are split once, in the constructor.
 */
#include "agents/expimp/ExportDoMezd.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/FormatFloat.h"
#include "foundation/GDatutil.h"
#include "foundation/GStrUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// One slot for the whole process, created at first use and empty until a test fills it; exportovat
// tests it before calling.
std::function<void(const QString&, int)>& exportSeam()
{
    static std::function<void(const QString&, int)> seam;
    return seam;
}

// Shared by failures to open, write and rename; the caller adds a carriage return and the system's
// reason.
const QString kOpenText = QStringLiteral("Chyba při vytvoření/otevření souboru: %s !");

// The hidden name of an unfinished export of the destination: a run that was
// killed leaves one, which the next export there removes.
QString partPattern(const QFileInfo& destination)
{
    return QLatin1Char('.') + destination.fileName() + QStringLiteral(".*.part");
}

} // namespace

void TManagerExportuDoMezd::SetExportSeam(std::function<void(const QString& point, int employment)> seam)
{
    exportSeam() = std::move(seam);
}

// The connection and the configuration are kept as bare pointers and not owned here, so both must
// outlive this object. The date loses its time of day, because it is used in comparisons of whole
// days and in file names.
TManagerExportuDoMezd::TManagerExportuDoMezd(TADOConnection* _connection, const QString& _kodyVybranychRozdeleni,
    TDateTime _firstDayOfCurrPeriod, const TGConfigurationContainer* _settingCCF, const QString& _exportName,
    const QString& _userName, const QString& _applicationID)
    : connection(_connection)
    , kodyVybranychRozdeleni(_kodyVybranychRozdeleni)
    , settingCCF(_settingCCF)
    , exportName(_exportName)
    , userName(_userName)
    , applicationID(_applicationID)
    , Q_zam(std::make_unique<TADOQuery>())
    , m_firstDayOfCurrPeriod(std::floor(_firstDayOfCurrPeriod))
{
    Q_zam->setConnection(connection);
    const QString f = format();
    if (!f.isEmpty()) {
        // CR LF stands first in the pattern so that it counts as one break: "a\r\nb\r\n" gives
        // "a", "b" and an empty piece, which is then removed. An empty template leaves the list
        // empty, and the export then runs no query.
        m_fmtList = f.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // A text ending with a line break has no further line.
        if (m_fmtList.size() > 1 && m_fmtList.back().isEmpty())
            m_fmtList.removeLast();
    }
}

// Defined here because the header only forward-declares TADOQuery, and unique_ptr needs the
// complete type to delete it.
TManagerExportuDoMezd::~TManagerExportuDoMezd() = default;

// Copies the text and replaces each part between two percent signs by the period's first day in
// that picture: "mzdy%yyyymm%.txt" for March 2024 gives "mzdy202403.txt". An empty pair gives
// nothing, so a percent sign cannot appear in the name through this key.
QString TManagerExportuDoMezd::destFile() const
{
    const QString value = settingCCF->currentGetStringDefault(QStringLiteral("DestFile"), QString());
    QString out;
    qsizetype i = 0;
    while (i < value.size()) {
        if (value[i] != QLatin1Char('%')) {
            out += value[i++];
            continue;
        }
        // A missing closing sign makes the picture run to the end of the text; i then lands one
        // past the size and the loop ends.
        qsizetype close = value.indexOf(QLatin1Char('%'), i + 1);
        if (close < 0)
            close = value.size();
        const QString picture = value.mid(i + 1, close - i - 1);
        if (!picture.isEmpty())
            out += FormatDateTime(picture, m_firstDayOfCurrPeriod);
        i = close + 1;
    }
    return out;
}

bool TManagerExportuDoMezd::appendToDestFile() const
{
    return settingCCF->currentGetBooleanDefault(QStringLiteral("AppendToDestFile"), false);
}
QString TManagerExportuDoMezd::format() const
{
    return settingCCF->currentGetStringDefault(QStringLiteral("Format"), QString());
}
bool TManagerExportuDoMezd::zamestnanciJineFirmy() const
{
    return settingCCF->currentGetBooleanDefault(QStringLiteral("ZamestnanciJineFirmy"), false);
}
bool TManagerExportuDoMezd::jenZvoleneRozdeleni() const
{
    return settingCCF->currentGetBooleanDefault(QStringLiteral("JenZvoleneRozdeleni"), false);
}
int TManagerExportuDoMezd::typRozdeleni() const
{
    return settingCCF->currentGetIntegerDefault(QStringLiteral("TypRozdeleni"), 7);
}
bool TManagerExportuDoMezd::VolbaRozdeleniPredExportem() const
{
    return settingCCF->currentGetBooleanDefault(QStringLiteral("VolbaRozdeleniPredExportem"), false);
}
// The codes come from one source only: with the choice before export on, the configured key is not
// consulted even if the passed list is empty. Empty pieces are dropped, so "10, 20;;30" gives 10,
// 20 and 30.
QStringList TManagerExportuDoMezd::kodyRozdeleni() const
{
    const QString codes = VolbaRozdeleniPredExportem()
        ? kodyVybranychRozdeleni
        : settingCCF->currentGetStringDefault(QStringLiteral("KodyRozdeleni"), QString());
    return codes.split(QRegularExpression(QStringLiteral("[ ,;]")), Qt::SkipEmptyParts);
}
// Read by openEmployeeQuery: 0 takes employments valid in the month, 1 those that ended before it,
// and another value sets no condition on validity.
int TManagerExportuDoMezd::platnostPP() const
{
    return settingCCF->currentGetIntegerDefault(QStringLiteral("PlatnostPP"), 0);
}

// Builds the SQL from the settings, binds the parameters that the chosen parts contain, and leaves
// Q_zam open for exportovat to walk through.
void TManagerExportuDoMezd::openEmployeeQuery()
{
    const TDateTime first = m_firstDayOfCurrPeriod;
    const TDateTime last = std::floor(LastDayOfMonth(first));
    QString sql = QStringLiteral(
        "select Osoba.RC, Osoba.titul, Osoba.Jmeno, Osoba.Prijmeni, Osoba.titulZa, Osoba.DatumNarozeni, "
        "PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu, PracovniPomer.DatumUkonceni, "
        "PracovniPomer.TypPracovnihoPomeru, PracovniPomer.PoradoveCisloPP from PracovniPomer join Osoba on "
        "PracovniPomer.RC = Osoba.RC where ");
    sql += zamestnanciJineFirmy() ? QStringLiteral("PracovniPomer.Zamestnanec in (1, 2)")
                                  : QStringLiteral("PracovniPomer.Zamestnanec = 1");
    // Validity 0 is an overlap test with open ends. For January 2024, an employment that ended on
    // 1 January is still in, one that ended on 31 December 2023 is out, and one starting on 31
    // January is in.
    const int validity = platnostPP();
    if (validity == 0)
        sql += QStringLiteral(" and PracovniPomer.DatumNastupu <= :posledni and (PracovniPomer.DatumUkonceni >= "
                              ":prvni or PracovniPomer.DatumUkonceni is null)");
    else if (validity == 1)
        sql += QStringLiteral(" and PracovniPomer.DatumUkonceni < :prvni and PracovniPomer.DatumUkonceni is not null");
    const QStringList codes = kodyRozdeleni();
    if (jenZvoleneRozdeleni()) {
        // Exists, not a join: an employment with several matching assignments in the month must
        // still come out once.
        sql += QStringLiteral(" and exists (select 1 from RozdeleniOsob m where m.RC = PracovniPomer.RC and "
                              "m.OsobniCislo = PracovniPomer.OsobniCislo and m.DatumNastupu = "
                              "PracovniPomer.DatumNastupu and m.KodTypuRozdeleni = :typ and m.PlatnostOd <= "
                              ":mposledni and (m.PlatnostDo >= :mprvni or m.PlatnostDo is null)");
        // With no codes listed, an assignment of the right type in the month is enough. Otherwise
        // the codes become parameters kod0, kod1 and so on, so the SQL text depends on their
        // number, not on their content.
        if (!codes.isEmpty()) {
            QStringList terms;
            for (int i = 0; i < codes.size(); ++i)
                terms << QStringLiteral("m.Rozdeleni = :kod%1").arg(i);
            sql += QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
        }
        sql += QLatin1Char(')');
    }
    // Keeps the employments of one person next to each other in the file.
    sql += QStringLiteral(" order by Osoba.rc");
    // The query must be closed before its SQL is replaced.
    Q_zam->Close();
    Q_zam->SQL().setText(sql);
    // Looks the parameter up first, because the optional parts decide which ones exist; with
    // validity 1, for example, there is no "posledni".
    auto date = [&](const QString& name, TDateTime value) {
        if (TParameter* p = Q_zam->Parameters().FindParam(name)) {
            p->DataType = ftDate;
            p->Value = DateOf(value);
        }
    };
    date(QStringLiteral("prvni"), first);
    date(QStringLiteral("posledni"), last);
    date(QStringLiteral("mprvni"), first);
    date(QStringLiteral("mposledni"), last);
    if (TParameter* p = Q_zam->Parameters().FindParam(QStringLiteral("typ")))
        p->Value = typRozdeleni();
    for (int i = 0; i < codes.size(); ++i)
        Q_zam->Parameters().ParamByName(QStringLiteral("kod%1").arg(i)).Value = codes[i];
    Q_zam->Open();
}

// Collects the output in memory, writes it to the temporary file and renames that. Leaving
// earlier, by abort or exception, keeps the existing destination as it was, and the temporary file
// is deleted by its own destructor.
void TManagerExportuDoMezd::exportovat(TAgentStatusNotificator& n)
{
    const QString path = destFile();
    n.setProgressMax(0);
    n.setProgressCurr(0);
    n.setProgressMessage(Format(QStringLiteral("Export souboru %s ..."), { path }));
    n.showStatus(3, true, QStringLiteral("Export dat do mezd"));
    // A destructor takes the status down on each way out: normal end, abort and exception.
    struct THide {
        TAgentStatusNotificator& n;
        ~THide() { n.hideStatus(); }
    } hide { n };

    // The lines go into a new file beside the destination, which takes the
    // destination's place only when the run ends without error or abort:
    // payroll never reads half an export, and a repeated run never doubles
    // lines appended before a failure.
    const QFileInfo destination(path);
    // The names begin with a dot, so the listing needs the Hidden filter to find them.
    for (const QString& stale : destination.dir().entryList({ partPattern(destination) }, QDir::Files | QDir::Hidden))
        QFile::remove(destination.dir().filePath(stale));
    // It must lie in the destination's own folder, since a rename cannot move a file across file
    // systems. The X's are replaced by random characters, which the pattern for stale files
    // matches with its asterisk.
    QTemporaryFile part(destination.dir().filePath(QLatin1Char('.') + destination.fileName()
        + QStringLiteral(".XXXXXX.part")));
    if (path.isEmpty() || !part.open())
        throw Exception(Format(kOpenText, { path }) + QLatin1Char('\r')
            + (path.isEmpty() ? QStringLiteral("No such file or directory") : part.errorString()));
    // Appending means copying the old content into the new file first, so the rename works the
    // same in both modes. If there is no destination yet, the setting changes nothing.
    const bool append = appendToDestFile() && destination.exists();
    if (append) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly) || part.write(old.readAll()) < 0)
            throw Exception(Format(kOpenText, { path }) + QLatin1Char('\r') + old.errorString());
    }
    QBuffer lines;
    lines.open(QIODevice::WriteOnly);
    bool aborted = false;
    // Without template lines, or without employments, the run still goes on to the rename: the
    // result is an empty file, or the old content when appending.
    if (!m_fmtList.isEmpty()) {
        openEmployeeQuery();
        if (!Q_zam->IsEmpty()) {
            n.setProgressMax(Q_zam->RecordCount());
            // Counts from 1 in each run, also when appending. writeEmployee gets it by reference
            // and moves it on, so the numbering continues across employments.
            int lineNumber = 1;
            int employment = 0;
            for (Q_zam->First(); !Q_zam->Eof(); Q_zam->Next()) {
                // A true result means the user's abort; it is asked for before each employment, so
                // none is broken off halfway.
                if (n.step(1)) {
                    aborted = true;
                    break;
                }
                writeEmployee(lines, lineNumber);
                if (exportSeam())
                    exportSeam()(QStringLiteral("employment"), ++employment);
            }
        }
        Q_zam->Close();
    }
    if (aborted)
        return;
    // The flush brings out write errors while the old destination is still in place.
    if (part.write(lines.data()) < 0 || !part.flush())
        throw Exception(Format(kOpenText, { path }) + QLatin1Char('\r') + part.errorString());
    // A temporary file is created for its owner only; without this, replacing the file would take
    // access away from others who could read the old one.
    if (destination.exists())
        part.setPermissions(QFile::permissions(path));
    part.close();
    // rename(2) replaces the destination in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw Exception(Format(kOpenText, { path }) + QLatin1Char('\r') + QString::fromLocal8Bit(std::strerror(errno)));
    // After the rename the temporary name no longer exists, so there is nothing left for the
    // destructor to delete.
    part.setAutoRemove(false);
}

// Cuts the definition at the first "&" and the first "@". "OsobniCislo&0@-8" has them at 11 and
// 13, which gives the name "OsobniCislo", the format "0" and the width -8. Missing parts come back
// as an empty format and width 0.
void TManagerExportuDoMezd::parseVariableDefinition(
    const QString& definition, QString& name, QString& format, int& width)
{
    qsizetype i = 0;
    while (i < definition.size() && definition[i] == QLatin1Char(' '))
        ++i;
    qsizetype e = i;
    // The name also ends at a blank; what stands between that blank and the next sign is ignored.
    while (e < definition.size() && definition[e] != QLatin1Char(' ') && definition[e] != QLatin1Char('&')
        && definition[e] != QLatin1Char('@'))
        ++e;
    name = definition.mid(i, e - i);
    const qsizetype amp = definition.indexOf(QLatin1Char('&'));
    const qsizetype at = definition.indexOf(QLatin1Char('@'));
    format.clear();
    // An "&" behind the "@" starts no format; it stays in the width text, which then is not a
    // number and raises the exception below.
    if (amp >= 0 && (at < 0 || amp < at))
        format = definition.mid(amp + 1, at < 0 ? -1 : at - amp - 1);
    width = 0;
    if (at >= 0) {
        const QString w = definition.mid(at + 1);
        if (!w.isEmpty() && !TryStrToInt(w, width))
            throw Exception(QStringLiteral("chybě zadaná šířka proměnné v definici proměnné: %") + definition
                + QStringLiteral("% !"));
    }
}

// Reduces the database types to the three kinds that formatVariable knows. A null number or date
// becomes 0 and is formatted like other values, not left blank; a null text becomes empty. Types
// not listed are taken as text.
void TManagerExportuDoMezd::readFieldValue(const TField& field, TVariableKind& kind, QVariant& value)
{
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftShortint:
    case ftByte:
    case ftLongWord:
    case ftExtended:
    case ftSingle:
        kind = vkNumber;
        value = field.IsNull() ? 0.0 : field.AsFloat();
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        kind = vkDate;
        value = field.IsNull() ? 0.0 : field.AsDateTime();
        break;
    default:
        kind = vkText;
        value = field.IsNull() ? QString() : field.AsString();
        break;
    }
}

// A column of the current row comes first, so a column named like a built-in variable hides it.
// For an unknown name the result is false and kind and value stay untouched. A malformed width
// already throws here, from the parsing.
bool TManagerExportuDoMezd::resolveVariable(
    int, int lineNumber, const QString& definition, TVariableKind& kind, QVariant& value)
{
    QString name, format;
    int width = 0;
    parseVariableDefinition(definition, name, format, width);
    if (Q_zam->Active())
        if (const TField* f = Q_zam->FindField(name)) {
            readFieldValue(*f, kind, value);
            return true;
        }
    if (name.compare(QLatin1String("cisloRadku"), Qt::CaseInsensitive) == 0) {
        kind = vkNumber;
        value = double(lineNumber);
    } else if (name.compare(QLatin1String("aktObdobi"), Qt::CaseInsensitive) == 0) {
        kind = vkDate;
        value = m_firstDayOfCurrPeriod;
    } else if (name.compare(QLatin1String("konecAktObdobi"), Qt::CaseInsensitive) == 0) {
        kind = vkDate;
        value = std::floor(LastDayOfMonth(m_firstDayOfCurrPeriod));
    } else if (name.compare(QLatin1String("aktDatumCas"), Qt::CaseInsensitive) == 0) {
        kind = vkDate;
        // Read anew at each call, so the lines of one export can carry different times.
        value = Now();
    } else {
        return false;
    }
    return true;
}

namespace {

// The decimal-marker form: what stands in brackets outside quotes replaces
// the decimal separator of the plain picture.
bool splitDecimalMarker(const QString& format, QString& plain, QString& separator)
{
    // Holds the open quote character; until the same one returns, brackets are ordinary text and
    // the other kind of quote closes nothing.
    QChar quote;
    bool found = false, inside = false;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            (inside ? separator : plain) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            (inside ? separator : plain) += c;
        } else if (c == QLatin1Char('[') && !inside) {
            inside = found = true;
            // The dot marks the decimal place for FormatFloat. "0[,]00" becomes the plain picture
            // "0.00" and the separator ",", so 12.5 gives "12,50"; with empty brackets the digits
            // join to "1250".
            plain += QLatin1Char('.');
        } else if (c == QLatin1Char(']') && inside) {
            inside = false;
        } else {
            (inside ? separator : plain) += c;
        }
    }
    return found;
}

// Chooses the padding character. A text has no other use for its format, so its first character is
// the fill: "&*@10" pads with asterisks.
QChar fillOf(TManagerExportuDoMezd::TVariableKind kind, const QString& format, bool right)
{
    switch (kind) {
    case TManagerExportuDoMezd::vkText:
        return format.isEmpty() ? QLatin1Char(' ') : format[0];
    case TManagerExportuDoMezd::vkDate:
        return QLatin1Char(' ');
    default: {
        if (format.isEmpty())
            return QLatin1Char('0');
        // A number is filled with the format's character on the padded side, except that blanks,
        // separators and picture letters would make no sensible fill and give "0" instead.
        const QChar c = right ? format.back() : format.front();
        return QStringLiteral(" #',.;HM[hm\"").contains(c) ? QLatin1Char('0') : c;
    }
    }
}

} // namespace

// Turns the value into text by its kind and then pads it to the width. lineIndex counts from 0,
// the line in the error messages from 1.
QString TManagerExportuDoMezd::formatVariable(
    int lineIndex, const QString& definition, TVariableKind kind, const QVariant& value) const
{
    QString name, format;
    int width = 0;
    parseVariableDefinition(definition, name, format, width);
    const int line = lineIndex + 1;
    QString text;
    if (kind == vkNumber) {
        const double v = value.toDouble();
        const QString f = format.trimmed();
        try {
            QString plain, separator;
            if (f.isEmpty())
                text = FloatToStr(v);
            else if (f.compare(QLatin1String("hh:mm"), Qt::CaseInsensitive) == 0)
                text = FloatToTimeString(v);
            else if (f.compare(QLatin1String("m"), Qt::CaseInsensitive) == 0)
                text = QString::number(qint64(std::nearbyint(v * 60)));
            else if (f.compare(QLatin1String("hh"), Qt::CaseInsensitive) == 0)
                text = QString::number(qint64(std::trunc(v)));
            else if (f.compare(QLatin1String("mm"), Qt::CaseInsensitive) == 0)
                text = QString::number(qint64(std::nearbyint((v - std::trunc(v)) * 60)));
            else if (splitDecimalMarker(format, plain, separator))
                text = FormatFloat(plain.trimmed(), v).replace(FormatSettings().DecimalSeparator, separator);
            else
                text = FormatFloat(f, v);
        } catch (const Exception& e) {
            // The formatting error is replaced by one that names the template line and the
            // definition, which is what the user can correct.
            throw Exception(QStringLiteral("Cybně zadaný formát číselné proměnné na řádku: ") + QString::number(line)
                + QStringLiteral(" !\rDefinice proměnné: %") + definition + QLatin1Char('%'));
        }
    } else if (kind == vkDate) {
        const double v = value.toDouble();
        try {
            if (!format.isEmpty())
                text = FormatDateTime(format, v);
            else if (std::fabs(v - std::floor(v)) < 1e-7)
                text = FormatDateTime(FormatSettings().ShortDateFormat, v);
            else
                text = FormatDateTime(FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().LongTimeFormat, v);
        } catch (const Exception&) {
            throw Exception(QStringLiteral("Cybně zadaný formát proměnné typu: Datum čas, na řádku: ")
                + QString::number(line) + QStringLiteral("!\rDefinice proměnné: %") + definition
                + QLatin1Char('%'));
        }
    } else {
        text = value.toString();
    }
    // The sign of the width is the side of the padding: positive fills on the right, negative on
    // the left, and 0 leaves the text as it is.
    if (width > 0)
        text = AddCharsRight(fillOf(kind, format, true), text, width);
    else if (width < 0)
        text = AddCharsLeft(fillOf(kind, format, false), text, -width);
    return text;
}
