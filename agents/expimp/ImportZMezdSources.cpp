// The payroll import's sources: the three text files and the table or
// query of another database, read row by row into the record writers.
//
// Every line and every source record is one transaction, committed at the
// row's end also after a failed step: what the row wrote before its failure
// stays, as the import always kept it, while a killed run leaves nothing of
// the row it was in. A text file's progress (the hash of its bytes and the
// last line done) is a public context variable written in each line's
// transaction, so that a file a killed run left is taken up after its last
// line done instead of being applied a second time from line 1.

#include "agents/expimp/ImportZMezd.h"

#include "agents/framework/AbstractAgentApp.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "client/core/PayrollConnectionString.h"
#include "database/DBPublicVariables.h"
#include "database/SqlScanner.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace {

// Turns rows of text files or of another database into calls of the ensure, write and assign
// methods. import() picks the source by typ: textImport() sends each file through importFile(),
// which does the reading, resuming and error logging and hands each line to a callback, while
// dbImport() walks an opened query and hands its records to sourceRecord(). Either way a row is
// read in steps, person first, then employment, then assignments, and a code is ensured before it
// is assigned. TRemembered carries the last ensured codes from row to row to save repeated calls,
// so it has to be emptied whenever a row's transaction is rolled back.
std::function<void(const QString&, int)>& importSeam()
{
    static std::function<void(const QString&, int)> seam;
    return seam;
}

void heard(const QString& point, int row)
{
    // The seam is empty unless a test has set one, and calling an empty std::function would throw.
    if (importSeam())
        importSeam()(point, row);
}

// These texts are passed through _() only when withPrefix() joins them to a message, so the
// constants themselves stay untranslated.
const QString kPersonPrefix = QStringLiteral("Chyba při načítání údajů osoby.");
const QString kEmploymentPrefix = QStringLiteral("Chyba při načítání údajů pracovního poměru.");
const QString kValidityPrefix = QStringLiteral("Chyba při načítání platnosti kalendáře a středisek.");

// The step's prefix joined to the failure's message without a blank.
template <class F>
auto withPrefix(const QString& prefix, F read) -> decltype(read())
{
    // Only Exception is caught; anything else passes through unprefixed. The rethrown object is a
    // plain Exception, so a handler further out can no longer tell which derived type was raised
    // first.
    try {
        return read();
    } catch (const Exception& e) {
        throw Exception(_(prefix) + e.Message());
    }
}

TDateTime dateOrZero(const QString& text)
{
    return text.isEmpty() ? TDateTime(0) : std::floor(StrToDate(text));
}

// Scope guard that hides the status display on every way out, early returns and exceptions
// included. It keeps a reference, so the notificator must outlive the scope.
struct THideStatus {
    TAgentStatusNotificator& n;
    ~THideStatus() { n.hideStatus(); }
};

// Rolls back what a row left open when something other than the row's own
// failure leaves it (a kill's stand-in in tests, a lost connection).
void rollBackTo(TADOConnection& c, int level)
{
    // Undoes transactions down to the level noted before the rows began, so one the caller had
    // already opened stays open. With level 1 and a current level of 2, one rollback is done.
    // Errors are swallowed because this runs inside catch blocks, where a second exception would
    // replace the one being handled or rethrown.
    try {
        while (c.TransactionLevel() > level)
            c.RollbackTrans();
    } catch (...) {
    }
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Digits and '$' are accepted only after the first character of an unquoted name, so "t1$" passes
// and "1t" does not.
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

QStringList DecodeImportFileLines(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else
        text = FromCP1250(bytes);
    // An empty file, or one holding nothing but a mark, has no lines at all; split() would have
    // returned one empty line.
    if (text.isEmpty())
        return {};
    // "\r\n" must come first among the alternatives, otherwise a Windows line end would count as
    // two breaks and every second line would be empty.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // Only one empty tail is removed: "a\n" gives one line, while "a\n\n" gives "a" and an empty
    // line. Blank lines inside the file are kept as well, so line numbers in the log and in the
    // progress variable match the file.
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsPlainTableName(const QString& text)
{
    // Blanks around the name are accepted here, and openSource() trims the name again before using
    // it.
    const QString t = text.trimmed();
    qsizetype i = 0;
    while (true) {
        // Reached at the start of each part, so this rejects both an empty text and a name that
        // ends in a dot. In "a..b" the second dot is no valid start of a part and fails further
        // down.
        if (i >= t.size())
            return false;
        const QChar c = t[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            // A bracket closes with its counterpart, the two other quotes with themselves.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            bool closed = false;
            qsizetype length = 0;
            while (j < t.size()) {
                if (t[j] == close) {
                    // A doubled quote inside a quoted name is one character of the name, not its
                    // end: "a""b" has length 3. Brackets have no such rule here; the first ']'
                    // closes the part.
                    if (j + 1 < t.size() && t[j + 1] == close && close != QLatin1Char(']')) {
                        j += 2;
                        ++length;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
                ++length;
            }
            // An unterminated quote and an empty quoted name are both refused.
            if (!closed || length == 0)
                return false;
            i = j + 1;
        } else if (isNameStart(c)) {
            while (i < t.size() && isNamePart(t[i]))
                ++i;
        } else {
            return false;
        }
        // After a part comes either the end of the text or a dot with another part. For dbo.[My
        // Table] the loop runs twice: the first pass stops at the dot, the second ends at the
        // text's end. Anything else, such as a blank or a semicolon after the name, is refused.
        if (i == t.size())
            return true;
        if (t[i] != QLatin1Char('.'))
            return false;
        ++i;
    }
}

void TManagerImportuZMezd::SetImportSeam(std::function<void(const QString& point, int row)> seam)
{
    importSeam() = std::move(seam);
}

// Copies all settings out of the container's current node, so the node has to be selected before
// construction and the container is not needed afterwards. The connection is only pointed to and
// must outlive the object.
TManagerImportuZMezd::TManagerImportuZMezd(const TGConfigurationContainer* _impCCF, const QString& _userName,
    const QString& _applicationID, TADOConnection* _connection, const QString& connectionStringKey)
    : m_connection(_connection)
    , m_applicationID(_applicationID)
    , m_userName(_userName)
    , m_query(nullptr)
    , m_ownQuery(std::make_unique<TADOQuery>())
{
    m_ownQuery->setConnection(_connection);
    m_ownQuery->CursorLocation = clUseClient;
    // The methods reach the query through m_query; here it points to the query this object owns
    // itself.
    m_query = m_ownQuery.get();
    const TGConfigurationContainer& d = *_impCCF;
    auto integer = [&](const char* key, int def) { return d.currentGetIntegerDefault(QString::fromLatin1(key), def); };
    auto boolean = [&](const char* key) { return d.currentGetBooleanDefault(QString::fromLatin1(key), false); };
    // Each setting has a default, so a node without any of these keys gives a text import of
    // employments, groups and payroll items with all the optional assignments switched off.
    typ = integer("ImportType", 0);
    impTypRozdeleni1 = integer("Rozdeleni1", 1);
    impTypRozdeleni2 = integer("Rozdeleni2", 2);
    impExpDirectory = d.currentGetStringDefault(QStringLiteral("DestDir"), QString());
    ImpOnlyPPomer = boolean("ImpOnlyPPomer");
    try {
        impConnectionString = PayrollConnectionString::read(d, connectionStringKey);
    } catch (const Exception& e) {
        // Only the database source needs it; it fails as a source that
        // cannot be opened.
        m_connectionStringError = e.Message();
    }
    personTableName = d.currentGetStringDefault(QStringLiteral("TableName"), QString());
    ImpCalendars = boolean("ImpCalendars");
    ImpIDMediums = boolean("ImpIDMediums");
    // The keys of these two switches differ from the field names: "ImpCentres" governs the
    // division type in impTypRozdeleni1, "ImpPersonalCentres" the one in impTypRozdeleni2.
    ImpRozdeleni1 = boolean("ImpCentres");
    ImpRozdeleni2 = boolean("ImpPersonalCentres");
    ImpCategories = boolean("ImpCategories");
    ImpCategoriesTypeCode = integer("ImpCategoriesTypeCode", 3);
    ImpFunctions = boolean("ImpFunctions");
    ImpFunctionsTypeCode = integer("ImpFunctionsTypeCode", 4);
    ImpActivities = boolean("ImpActivities");
    ImpActivitiesTypeCode = integer("ImpActivitiesTypeCode", 5);
    ImpProcessor = boolean("ImpProcessor");
    ImpProcessorTypeCode = integer("ImpProcessorTypeCode", 6);
    m_passwordType.clear();
    m_passwordTypeRead = false;
}

// Defined here rather than in the header because the unique_ptr member needs the complete
// TADOQuery, which the header only declares.
TManagerImportuZMezd::~TManagerImportuZMezd() = default;

void TManagerImportuZMezd::import(TAgentStatusNotificator& n)
{
    // Only 1 selects the database; every other value, the default 0 included, means the text
    // files.
    if (typ == 1)
        dbImport(n);
    else
        textImport(n);
}

void TManagerImportuZMezd::textImport(TAgentStatusNotificator& n)
{
    // Employments come first because the group file refers to them by person, number and entry
    // date. A file that cannot be read is logged by importFile(), which then returns normally, so
    // the next file is still tried.
    importEmploymentFile(n);
    // The two other files are then neither read nor removed; they stay in the directory.
    if (ImpOnlyPPomer)
        return;
    importGroupFile(n);
    importPayrollItemFile(n);
}

void TManagerImportuZMezd::dbImport(TAgentStatusNotificator& n)
{
    importTable(n);
}

// ---- the text files

QString TManagerImportuZMezd::extractField(const QString& line, int n)
{
    // Skips n - 1 separators and takes the text up to the next one. For "a;b;c" and n = 2, start
    // moves to 2, the next separator is at 3, and "b" is returned; for n = 4 the third search
    // finds nothing and the result is empty. There is no quoting, so a value cannot contain ';',
    // and blanks around a value are kept.
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype sep = line.indexOf(QLatin1Char(';'), start);
        if (sep < 0)
            return {};
        start = sep + 1;
    }
    const qsizetype end = line.indexOf(QLatin1Char(';'), start);
    return line.mid(start, end < 0 ? -1 : end - start);
}

TImportPersonFields TManagerImportuZMezd::readPersonFields(const QString& line)
{
    // The person's values are spread over the line: fields 1 to 7, the nine user fields 23 to 31,
    // 38 to 41 and 48. The fields between them belong to the later steps, so a bad value there
    // does not keep the person from being written.
    return withPrefix(kPersonPrefix, [&] {
        TImportPersonFields p;
        p.rc = extractField(line, 1);
        p.prijmeni = extractField(line, 2);
        p.jmeno = extractField(line, 3);
        p.titul = extractField(line, 4);
        p.titulZa = extractField(line, 5);
        p.rodneJmeno = extractField(line, 6);
        p.datumNarozeni = dateOrZero(extractField(line, 7));
        // The list gets nine entries even when the line is shorter, since extractField() returns
        // empty text past the end.
        for (int i = 23; i <= 31; ++i)
            p.uzivatelska << extractField(line, i);
        p.portalisLogin = extractField(line, 38);
        p.portalisPassword = extractField(line, 39);
        p.eMail = extractField(line, 40);
        p.skupinaPT = extractField(line, 41);
        p.uzivatelAD = extractField(line, 48);
        return p;
    });
}

TImportEmploymentFields TManagerImportuZMezd::readEmploymentFields(const QString& line)
{
    return withPrefix(kEmploymentPrefix, [&] {
        TImportEmploymentFields e;
        const QString flag = extractField(line, 8);
        // An empty flag means 1, but a text that is no number raises and ends the row's processing
        // at the employment step. Field 19 below is treated more leniently: whatever does not
        // convert becomes 0.
        e.zamestnanec = flag.isEmpty() ? 1 : StrToInt(flag);
        e.osobniCislo = extractField(line, 9);
        // The entry date has no fallback for an empty field, unlike the leaving date below. It is
        // part of the key by which all the assignments find the employment.
        e.datumNastupu = std::floor(StrToDate(extractField(line, 10)));
        e.datumUkonceni = dateOrZero(extractField(line, 11));
        e.typPracovnihoPomeru = extractField(line, 12);
        if (e.typPracovnihoPomeru.isEmpty())
            e.typPracovnihoPomeru = QStringLiteral("HPP");
        e.typMzdy = StrToIntDef(extractField(line, 19), 0);
        return e;
    });
}

TImportCentreFields TManagerImportuZMezd::readCentreFields(const QString& line, TDateTime datumNastupu)
{
    TImportCentreFields c;
    c.kalendar = extractField(line, 13);
    c.stredisko = extractField(line, 14);
    c.strediskoPopis = extractField(line, 15);
    c.personalniStredisko = extractField(line, 16);
    c.personalniStrediskoPopis = extractField(line, 17);
    const QString from = extractField(line, 18);
    // One start date serves the calendar and both centres, with the entry date as its default. It
    // is the only value converted here, so the prefix is put around it alone.
    c.platnostOd = from.isEmpty() ? datumNastupu : withPrefix(kValidityPrefix, [&] { return std::floor(StrToDate(from)); });
    return c;
}

TImportMediumFields TManagerImportuZMezd::readMediumFields(const QString& line, TDateTime datumNastupu)
{
    TImportMediumFields m;
    m.kod = extractField(line, 20);
    m.oznaceni = extractField(line, 21);
    // A card without a label of its own is labelled with its code.
    if (m.oznaceni.isEmpty())
        m.oznaceni = m.kod;
    const QString from = extractField(line, 22);
    // A field holding only blanks counts as not given here, whereas the other optional dates are
    // tested for truly empty text.
    m.datumPrideleni = from.trimmed().isEmpty() ? datumNastupu : std::floor(StrToDate(from));
    return m;
}

TImportMembershipFields TManagerImportuZMezd::readMembershipFields(
    const QString& line, int firstField, TDateTime datumNastupu)
{
    // A membership takes three neighbouring fields: with firstField 32, the code is field 32, the
    // description 33 and the start date 34.
    TImportMembershipFields f;
    f.kod = extractField(line, firstField);
    f.popis = extractField(line, firstField + 1);
    const QString from = extractField(line, firstField + 2);
    f.platnostOd = from.isEmpty() ? datumNastupu : std::floor(StrToDate(from));
    return f;
}

TImportGroupFields TManagerImportuZMezd::readGroupFields(const QString& line)
{
    TImportGroupFields g;
    g.kod = extractField(line, 1);
    g.popis = extractField(line, 2);
    g.rc = extractField(line, 3);
    g.osobniCislo = extractField(line, 4);
    // The entry date and the start of validity must both convert; only the end of validity may be
    // empty, which gives 0.
    g.datumNastupu = std::floor(StrToDate(extractField(line, 5)));
    g.platnostOd = std::floor(StrToDate(extractField(line, 6)));
    g.platnostDo = dateOrZero(extractField(line, 7));
    return g;
}

QString TManagerImportuZMezd::progressVariableName(const QString& path)
{
    const QFileInfo info(path);
    // The hash covers the full path, so files of the same name in different directories keep
    // separate progress.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
    // The name is cut so that the result has at most 40 characters: 40 - 1 - 12 leaves 27 for the
    // file name, then come '#' and 12 hex digits. "ppomer.txt" gives 10 + 1 + 12 = 23. The hash
    // stands last and is never cut, so long names with the same beginning still differ.
    return info.fileName().left(40 - 1 - hash.size()) + QLatin1Char('#') + hash;
}

// The codes last ensured, for one file or one query.
struct TManagerImportuZMezd::TRemembered {
    // Each kind has its own slot holding just the latest code, so rows sorted by code save the
    // most calls; the sequence A, B, A ensures A twice. A slot starts empty and therefore matches
    // an empty code.
    QString portalGroup, employmentType, calendar, centre1, centre2, category, function, activity, processor,
        personGroup;
};

void TManagerImportuZMezd::ensureDivisionOnce(QString& remembered, int typ, const QString& kod, const QString& popis)
{
    // Only the code is compared. A following row with the same code but another description does
    // not reach ensureDivision().
    if (kod == remembered)
        return;
    ensureDivision(typ, kod, popis);
    // Set only after the call has returned, so a code whose ensuring failed is tried again by the
    // next row that has it.
    remembered = kod;
}

void TManagerImportuZMezd::importFile(TAgentStatusNotificator& n, const QString& fileName,
    const std::function<void(const QString& line, int number)>& processLine, const std::function<void()>& rowLost)
{
    const QString path = AddPathDelimiter(impExpDirectory) + fileName;
    n.setProgressMax(0);
    n.setProgressCurr(0);
    n.setProgressMessage(Format(_(QStringLiteral("Import souboru %s ...")), { fileName }));
    n.showStatus(3, false, _(QStringLiteral("Import dat")));
    THideStatus hide { n };

    const QString variable = progressVariableName(path);
    TADOConnection& c = *m_connection;
    QFile file(path);
    QByteArray bytes;
    // readAll() cannot report a failure through its result, so the file's error state is checked
    // as well; otherwise a half-read file would be taken for a complete one. Reading everything at
    // once also makes the hash and the lines come from the same bytes.
    const bool read = file.open(QIODevice::ReadOnly) && (bytes = file.readAll(), file.error() == QFileDevice::NoError);
    if (!read) {
        n.setAgentResult(1);
        n.addToLog(Format(_(QStringLiteral("Chyba při načtení souboru: \"%s\" !")), { path }));
        n.addToLog(file.errorString());
        n.addToLog(QString());
        // What a run killed between removing the file and its progress left.
        try {
            TDBPublicContextVariables::DBDeleteVariable(&c, m_applicationID, ProgressContext, variable);
        } catch (const Exception&) {
        }
        return;
    }
    // Closed before the lines are processed, since Windows normally refuses to remove a file that
    // is still open.
    file.close();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    int first = 1;
    const QString progress
        = TDBPublicContextVariables::DBGetValueDefault(&c, m_applicationID, ProgressContext, variable, QString());
    if (progress.section(QLatin1Char(' '), 0, 0) == hash)
        first = progress.section(QLatin1Char(' '), 1, 1).toInt() + 1;

    const QStringList lines = DecodeImportFileLines(bytes);
    n.setProgressMax(int(lines.size()));
    // A resumed file starts its progress display at the lines already done, 57 in the example
    // above.
    n.setProgressCurr(first - 1);
    // The caller may already have a transaction open; this level is where rollBackTo() has to
    // stop.
    const int level = c.TransactionLevel();
    // If the last line had been done before the run was killed, first is lines.size() + 1, the
    // loop does nothing, and only the clean-up below remains.
    for (int number = first; number <= lines.size(); ++number) {
        // A file is read to its end: an abort request is not looked at.
        n.step(1);
        const QString& line = lines[number - 1];
        // Marks the whole run as failed but does not stop it; the log gets the line's number and
        // content along with the message.
        auto report = [&](const QString& message) {
            n.setAgentResult(1);
            n.addToLog(Format(_(QStringLiteral("Chyba při zpracování řádku č.: %d souboru: \"%s\" !")),
                { number, path }));
            n.addToLog(Format(_(QStringLiteral("Obsah řádku: %s")), { line }));
            n.addToLog(message);
            n.addToLog(QString());
        };
        try {
            c.BeginTrans();
            // The inner try keeps a row's own failure away from the outer one, so the progress is
            // still stored and the transaction still committed. Without it, one bad value would
            // roll back the steps that had already succeeded.
            try {
                processLine(line, number);
            } catch (const Exception& e) {
                report(e.Message());
            }
            // Stored in the same transaction as the line's data, so the two are committed or lost
            // together and the number never runs ahead of the data.
            TDBPublicContextVariables::DBSetValue(&c, m_applicationID, ProgressContext, variable,
                hash + QLatin1Char(' ') + QString::number(number), QString());
            c.CommitTrans();
        } catch (const Exception& e) {
            // The line's own transaction failed: nothing of it stays, and
            // the next run takes it again.
            rollBackTo(c, level);
            // Codes ensured in the lost transaction are gone from the database, so the caller has
            // to forget them; otherwise later lines would assign codes that do not exist.
            rowLost();
            report(e.Message());
        } catch (...) {
            // Whatever is not an Exception ends the import. The file and its progress variable
            // stay, which lets the next run resume.
            rollBackTo(c, level);
            throw;
        }
    }
    QFile::remove(path);
    TDBPublicContextVariables::DBDeleteVariable(&c, m_applicationID, ProgressContext, variable);
}

void TManagerImportuZMezd::employmentLine(const QString& line, int number, TRemembered& r)
{
    // A blank line writes nothing, yet importFile() still counts it as done.
    if (line.trimmed().isEmpty())
        return;
    // Each reader is called just before its values are written. A bad entry date therefore raises
    // only after the person has been written, and the person stays.
    const TImportPersonFields p = readPersonFields(line);
    if (!p.skupinaPT.isEmpty() && p.skupinaPT != r.portalGroup) {
        ensurePortalGroup(p.skupinaPT);
        r.portalGroup = p.skupinaPT;
    }
    writePerson(p.rc, p.prijmeni, p.jmeno, p.titul, p.titulZa, p.rodneJmeno, QString(), p.datumNarozeni,
        p.uzivatelska, p.portalisLogin, p.portalisPassword, p.skupinaPT, p.eMail, p.uzivatelAD);
    heard(QStringLiteral("person"), number);

    const TImportEmploymentFields e = readEmploymentFields(line);
    if (e.typPracovnihoPomeru != r.employmentType) {
        ensureEmploymentType(e.typPracovnihoPomeru);
        r.employmentType = e.typPracovnihoPomeru;
    }
    // The file has no fields for the order number and the trial period, so the same -1 and 3 are
    // passed that sourceRecord() uses when its source lacks those columns.
    writeEmployment(p.rc, e.osobniCislo, e.datumNastupu, e.datumUkonceni, e.typPracovnihoPomeru, e.typMzdy, -1,
        e.zamestnanec, 3);
    const TImportEmploymentKey pp { p.rc, e.osobniCislo, e.datumNastupu };

    // Read whatever the switches say, so an invalid date in field 18 ends the line's processing
    // even when neither calendars nor centres are imported. The card and membership fields are
    // read only when their switch is on.
    const TImportCentreFields c = readCentreFields(line, e.datumNastupu);
    if (ImpCalendars && !c.kalendar.isEmpty()) {
        if (c.kalendar != r.calendar) {
            ensureCalendar(c.kalendar);
            r.calendar = c.kalendar;
        }
        assignCalendar(pp, c.kalendar, c.platnostOd);
    }
    if (ImpRozdeleni1 && !c.stredisko.isEmpty()) {
        ensureDivisionOnce(r.centre1, impTypRozdeleni1, c.stredisko, c.strediskoPopis);
        assignDivision(pp, impTypRozdeleni1, c.stredisko, c.platnostOd);
    }
    if (ImpRozdeleni2 && !c.personalniStredisko.isEmpty()) {
        ensureDivisionOnce(r.centre2, impTypRozdeleni2, c.personalniStredisko, c.personalniStrediskoPopis);
        assignDivision(pp, impTypRozdeleni2, c.personalniStredisko, c.platnostOd);
    }
    if (ImpIDMediums) {
        const TImportMediumFields m = readMediumFields(line, e.datumNastupu);
        if (!m.kod.isEmpty()) {
            ensureCard(m.kod, m.oznaceni, m.datumPrideleni);
            assignCard(pp, m.kod, m.datumPrideleni);
        }
    }
    // The reference ties each kind to its slot in r, so ensureDivisionOnce() updates the state
    // that the next line sees.
    struct TKind {
        bool on;
        int typ;
        int firstField;
        QString& remembered;
    };
    // Every kind takes three fields: 32 to 34, 35 to 37, 42 to 44 and 45 to 47. The gap from 38 to
    // 41 holds the person's login, password, e-mail and group.
    for (const TKind& k : { TKind { ImpCategories, ImpCategoriesTypeCode, 32, r.category },
             TKind { ImpFunctions, ImpFunctionsTypeCode, 35, r.function },
             TKind { ImpActivities, ImpActivitiesTypeCode, 42, r.activity },
             TKind { ImpProcessor, ImpProcessorTypeCode, 45, r.processor } }) {
        if (!k.on)
            continue;
        const TImportMembershipFields f = readMembershipFields(line, k.firstField, e.datumNastupu);
        if (f.kod.isEmpty())
            continue;
        ensureDivisionOnce(k.remembered, k.typ, f.kod, f.popis);
        assignDivision(pp, k.typ, f.kod, f.platnostOd);
    }
}

void TManagerImportuZMezd::importEmploymentFile(TAgentStatusNotificator& n)
{
    // Lives as long as the file, is shared by all its lines, and is replaced by an empty one when
    // importFile() reports a rolled-back line.
    TRemembered r;
    importFile(
        n, QStringLiteral("ppomer.txt"), [&](const QString& line, int number) { employmentLine(line, number, r); },
        [&] { r = TRemembered(); });
}

void TManagerImportuZMezd::importGroupFile(TAgentStatusNotificator& n)
{
    TRemembered r;
    importFile(
        n, QStringLiteral("skuposob.txt"),
        [&](const QString& line, int) {
            const TImportGroupFields g = readGroupFields(line);
            // Only a change of code ensures the group again, so a file sorted by group ensures
            // each group once. The assignment is made for every line.
            if (g.kod != r.personGroup) {
                ensurePersonGroup(g.kod, g.popis);
                r.personGroup = g.kod;
            }
            assignPersonGroup({ g.rc, g.osobniCislo, g.datumNastupu }, g.kod, g.platnostOd, g.platnostDo);
        },
        [&] { r = TRemembered(); });
}

void TManagerImportuZMezd::importPayrollItemFile(TAgentStatusNotificator& n)
{
    // Nothing is remembered between these lines, so there is nothing to forget when one is lost.
    importFile(
        n, QStringLiteral("TypMzdPol.txt"),
        [&](const QString& line, int) { ensurePayrollItemType(extractField(line, 1), extractField(line, 2), 1, 0, 0); },
        [] {});
}

// ---- the database source

std::unique_ptr<TADOConnection> TManagerImportuZMezd::openSource(TADOQuery& source)
{
    // The constructor only kept this error, so that a text import can run without a usable
    // connection string; here it finally stops the import.
    if (!m_connectionStringError.isEmpty())
        throw Exception(m_connectionStringError);
    // The source's SQL comes from the shared settings: only one SELECT or a
    // table name reaches the other database.
    QString sql;
    // The setting holds either a query or a table name, told apart by its first six characters in
    // any letter case. Both forms are checked before a connection is opened.
    if (personTableName.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0) {
        if (!IsSingleSelectStatement(personTableName))
            throw Exception(Format(_(QStringLiteral("Dotaz zdroje dat není jediný příkaz SELECT: %s")),
                { personTableName }));
        sql = personTableName;
    } else {
        if (!IsPlainTableName(personTableName))
            throw Exception(Format(_(QStringLiteral("Název tabulky zdroje dat není platný: %s")), { personTableName }));
        sql = QStringLiteral("select * from ") + personTableName.trimmed();
    }
    // The check gets the resolved text, the same one the connection is opened with.
    const QString text = ResolveDataLink(impConnectionString);
    CheckAgentDatabaseFile(text);
    auto connection = std::make_unique<TADOConnection>();
    connection->setConnectionString(text);
    connection->LoginPrompt = false;
    connection->KeepConnection = true;
    connection->Open();
    if (connection->Engine() == TDBEngine::SQLite)
        connection->Execute(QStringLiteral("PRAGMA query_only = ON"));
    // The query only points to the connection, so the caller must keep the returned connection for
    // as long as it uses the query.
    source.setConnection(connection.get());
    source.CursorLocation = clUseClient;
    source.LockType = ltReadOnly;
    // Keeps a ':' in the configured SQL from being taken for a parameter.
    source.setParamCheck(false);
    source.SQL().setText(sql);
    source.Open();
    return connection;
}

void TManagerImportuZMezd::sourceRecord(const TADOQuery& s, int number, TRemembered& r)
{
    // For optional columns: a missing column and a NULL both give empty text.
    auto text = [&](const char* column) {
        const TField* f = s.FindField(QString::fromLatin1(column));
        return f && !f->IsNull() ? f->AsString() : QString();
    };
    // For columns the source must have: FieldByName() raises when the column is missing, but a
    // NULL is still accepted as empty text.
    auto requiredText = [&](const char* column) {
        const TField& f = s.FieldByName(QString::fromLatin1(column));
        return f.IsNull() ? QString() : f.AsString();
    };
    // The default applies only when the column is missing; a NULL in an existing column gives
    // empty text.
    auto textOr = [&](const char* column, const QString& missing) {
        return s.FindField(QString::fromLatin1(column)) ? text(column) : missing;
    };
    // A missing column and a NULL differ here: without the column "zamestnanec" the value is 1,
    // with a NULL in it 0.
    auto integer = [&](const char* column, int missing) {
        const TField* f = s.FindField(QString::fromLatin1(column));
        return !f ? missing : f->IsNull() ? 0 : f->AsInteger();
    };
    // Unlike with integers, a NULL date is treated like a missing column and takes the default.
    auto date = [&](const char* column, TDateTime missing) {
        const TField* f = s.FindField(QString::fromLatin1(column));
        return !f || f->IsNull() ? missing : std::floor(f->AsDateTime());
    };

    TImportPersonFields p = withPrefix(kPersonPrefix, [&] {
        TImportPersonFields v;
        v.rc = requiredText("rc");
        v.prijmeni = requiredText("prijmeni");
        v.jmeno = requiredText("jmeno");
        v.titul = text("titul");
        v.titulZa = text("titulZa");
        v.rodneJmeno = text("rodneJmeno");
        v.datumNarozeni = date("datumNarozeni", 0);
        v.portalisLogin = text("PortalisLogin");
        v.portalisPassword = text("PortalisPassword");
        v.skupinaPT = text("PortalisGroup");
        v.eMail = text("EMail");
        v.uzivatelAD = text("ADLogin");
        // The columns are numbered 1 to 9 and fill the list in the same order as fields 23 to 31
        // of a text line.
        for (int i = 1; i <= 9; ++i)
            v.uzivatelska << text(QStringLiteral("uzivatelska%1").arg(i).toLatin1().constData());
        return v;
    });
    if (!p.skupinaPT.isEmpty() && p.skupinaPT != r.portalGroup) {
        ensurePortalGroup(p.skupinaPT);
        r.portalGroup = p.skupinaPT;
    }
    writePerson(p.rc, p.prijmeni, p.jmeno, p.titul, p.titulZa, p.rodneJmeno, text("poznamka"), p.datumNarozeni,
        p.uzivatelska, p.portalisLogin, p.portalisPassword, p.skupinaPT, p.eMail, p.uzivatelAD);
    heard(QStringLiteral("person"), number);

    struct TEmploymentColumns {
        QString osobniCislo, typ;
        TDateTime nastup = 0, vystup = 0;
        int zamestnanec = 1, zkusebniDoba = 3, typMzdy = 0, poradoveCislo = -1;
    };
    const TEmploymentColumns e = withPrefix(kEmploymentPrefix, [&] {
        TEmploymentColumns v;
        v.osobniCislo = requiredText("osobniCislo");
        // Read directly rather than through date(), because the entry date has no default: a
        // missing column or a NULL ends the record here, after the person was written.
        const TField& entry = s.FieldByName(QStringLiteral("datumNastupu"));
        if (entry.IsNull())
            throw Exception(_(QStringLiteral("Datum nástupu není zadáno.")));
        v.nastup = std::floor(entry.AsDateTime());
        v.zamestnanec = integer("zamestnanec", 1);
        v.zkusebniDoba = integer("ZkusebniDoba", 3);
        v.vystup = date("datumVystupu", 0);
        v.typ = textOr("TypPracovnihoPomeru", QStringLiteral("HPP"));
        v.typMzdy = integer("typMzdy", 0);
        v.poradoveCislo = integer("poradoveCisloPP", -1);
        return v;
    });
    if (e.typ != r.employmentType) {
        ensureEmploymentType(e.typ);
        r.employmentType = e.typ;
    }
    writeEmployment(p.rc, e.osobniCislo, e.nastup, e.vystup, e.typ, e.typMzdy, e.poradoveCislo, e.zamestnanec,
        e.zkusebniDoba);
    const TImportEmploymentKey pp { p.rc, e.osobniCislo, e.nastup };

    const QString calendar = text("kalendar");
    if (ImpCalendars && !calendar.isEmpty()) {
        if (calendar != r.calendar) {
            ensureCalendar(calendar);
            r.calendar = calendar;
        }
        // Calendar, centres, memberships and card each have a start column of their own here, all
        // falling back to the entry date; in a text line the calendar and the centres share one.
        assignCalendar(pp, calendar, date("kalendarPlatnostOd", e.nastup));
    }
    struct TKind {
        bool on;
        int typ;
        const char *code, *description, *from;
        QString& remembered;
    };
    // The table pairs each switch and division type with its three column names and its remembered
    // slot, so a further kind needs only one more row and a slot.
    for (const TKind& k : {
             TKind { ImpRozdeleni1, impTypRozdeleni1, "stredisko", "strediskoPopis", "strediskoPlatnostOd", r.centre1 },
             TKind { ImpRozdeleni2, impTypRozdeleni2, "personalniStredisko", "personalniStrediskoPopis",
                 "personalniStrediskoPlatnostOd", r.centre2 },
             TKind { ImpCategories, ImpCategoriesTypeCode, "kategorie", "kategoriePopis", "kategoriePlatnostOd",
                 r.category },
             TKind { ImpFunctions, ImpFunctionsTypeCode, "funkce", "funkcePopis", "funkcePlatnostOd", r.function },
             TKind { ImpActivities, ImpActivitiesTypeCode, "Cinnost", "CinnostPopis", "CinnostPlatnostOd", r.activity },
             TKind { ImpProcessor, ImpProcessorTypeCode, "Zpracovatel", "ZpracovatelPopis", "ZpracovatelPlatnostOd",
                 r.processor } }) {
        // Can be read before the switch is tested, since an optional column that is missing gives
        // empty text and does not raise.
        const QString code = text(k.code);
        if (!k.on || code.isEmpty())
            continue;
        ensureDivisionOnce(k.remembered, k.typ, code, text(k.description));
        assignDivision(pp, k.typ, code, date(k.from, e.nastup));
    }
    const QString card = text("kodKarty");
    if (ImpIDMediums && !card.isEmpty()) {
        QString label = text("oznaceniKarty");
        if (label.isEmpty())
            label = card;
        // One date serves both as the card's acquisition date and as the start of its assignment.
        const TDateTime from = date("datumPrideleniKarty", e.nastup);
        ensureCard(card, label, from);
        assignCard(pp, card, from);
    }
}

void TManagerImportuZMezd::importTable(TAgentStatusNotificator& n)
{
    n.setProgressMax(0);
    n.setProgressCurr(0);
    n.setProgressMessage(_(QStringLiteral("Import dat ...")));
    n.showStatus(3, true, _(QStringLiteral("Import dat")));
    THideStatus hide { n };
    TRemembered r;
    // Declared before the query so that it is destroyed after it; the query points to this
    // connection.
    std::unique_ptr<TADOConnection> sourceConnection;
    TADOQuery source;
    try {
        sourceConnection = openSource(source);
    } catch (const Exception& e) {
        n.setAgentResult(1);
        n.addToLog(_(QStringLiteral("Chyby při importu dat!")));
        n.addToLog(e.Message());
        n.addToLog(QString());
        return;
    }
    // The count is known at this point because the client-side cursor has fetched the whole
    // result.
    n.setProgressMax(source.RecordCount());
    TADOConnection& c = *m_connection;
    const int level = c.TransactionLevel();
    int number = 0;
    for (source.First(); !source.Eof(); source.Next()) {
        // An abort request stops the import between records.
        if (n.step(1))
            break;
        ++number;
        auto report = [&](const QString& message) {
            // Gives empty text for a missing column, so the report can also be written when that
            // column's absence is the very failure being reported.
            auto value = [&](const char* column) {
                const TField* f = source.FindField(QString::fromLatin1(column));
                return f && !f->IsNull() ? f->AsString() : QString();
            };
            n.setAgentResult(1);
            n.addToLog(_(QStringLiteral("Chyba při importu záznamu!")));
            n.addToLog(QStringLiteral("RČ: ") + value("rc") + QStringLiteral("  Jméno: ") + value("jmeno")
                + QLatin1Char(' ') + value("prijmeni"));
            n.addToLog(message);
            n.addToLog(QString());
        };
        try {
            c.BeginTrans();
            // As with the text files, a failed step is reported and the record's earlier steps are
            // still committed.
            try {
                sourceRecord(source, number, r);
            } catch (const Exception& e) {
                report(e.Message());
            }
            c.CommitTrans();
        } catch (const Exception& e) {
            rollBackTo(c, level);
            // The rolled-back transaction may have held newly ensured codes, so all the slots are
            // emptied and later records ensure their codes again.
            r = TRemembered();
            report(e.Message());
        } catch (...) {
            rollBackTo(c, level);
            throw;
        }
    }
    // The query is closed and detached before its connection is closed, so it keeps no pointer to
    // a connection that is about to go.
    source.Close();
    source.setConnection(nullptr);
    sourceConnection->Close();
}
