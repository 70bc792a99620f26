/*
 * Writes people, employments, code lists and dated assignments into the payroll tables. The write
 * methods pass their work as a lambda to run(), which wraps it in a transaction, so a failure
 * undoes that transaction and leaves earlier ones committed. They share one query object, m_query,
 * and openQuery() closes whatever it held, so a lookup such as the password type has to be
 * finished before a row is opened for writing. Day 0 stands for a missing date, and day() and
 * setDay() translate it from and to null.
 */
#include "agents/expimp/ImportZMezd.h"

#include "client/core/PortalPassword.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

const QString kInsertText = QStringLiteral("Chyba při vložení záznamu do tabulky: %s !");
const QString kWriteText = QStringLiteral("Chyba při zápisu záznamu do tabulky: %s !");
const QString kCR = QStringLiteral("\r");

std::function<void(const QString&)>& writerSeam()
{
    static std::function<void(const QString&)> seam;
    return seam;
}

struct TParam {
    QString name;
    QVariant value;
    bool date = false;
};

TParam dateParam(const QString& name, TDateTime value)
{
    return { name, DateOf(value), true };
}

void openQuery(TADOQuery& q, const QString& sql, const std::vector<TParam>& params)
{
    q.Close();
    q.SQL().setText(sql);
    for (const TParam& p : params) {
        TParameter& param = q.Parameters().ParamByName(p.name);
        if (p.date)
            param.DataType = ftDate;
        param.Value = p.value;
    }
    q.Open();
}

// A TDateTime counts days, with the time as the fraction, so rounding down drops the time:
// 45000.75 becomes 45000. Null comes back as 0, which the callers read as no date.
TDateTime day(const TField& f)
{
    return f.IsNull() ? TDateTime(0) : std::floor(f.AsDateTime());
}

// The counterpart of day(): 0 is stored as null, so a caller that wants to keep the stored date
// must not call it with 0.
void setDay(TField& f, TDateTime value)
{
    if (value == 0)
        f.Clear();
    else
        f.setAsDateTime(std::floor(value));
}

// One number of a key column taken for a new row, in the caller's
// transaction, and the row posted with it.
void postWithNextNumber(TADOConnection& connection, TADOQuery& q, const QString& table, const QString& column)
{
    // The caller has already put the query into insert state and filled the other columns. The
    // post happens in here, so the caller must not post again.
    InsertWithNextSerialNumber(connection, table, column, QString(), [&](int number) {
        if (writerSeam())
            writerSeam()(QStringLiteral("number"));
        q.FieldByName(column).setAsInteger(number);
        q.Post();
    });
}

} // namespace

void TManagerImportuZMezd::SetWriterSeam(std::function<void(const QString& point)> seam)
{
    writerSeam() = std::move(seam);
}

// The query comes from the caller and is reused by the methods here, so a result the caller has
// open on it is lost. Transactions are begun on the connection while rows go through the query, so
// the query has to work over that same connection.
TManagerImportuZMezd::TManagerImportuZMezd(
    TADOConnection* connection, const QString& applicationID, const QString& userName, TADOQuery* tempQuery)
    : m_connection(connection)
    , m_applicationID(applicationID)
    , m_userName(userName)
    , m_query(tempQuery)
{
}

// A body that returns early, because the row already exists, still ends in a commit. BeginTrans()
// stands outside the try: when it fails there is nothing to roll back, and its error passes on
// without the table text. The body must not call another method that uses run(), which would close
// the shared query under it.
void TManagerImportuZMezd::run(
    const QString& text, const QString& label, const QString& separator, const std::function<void()>& body)
{
    TADOQuery& q = *m_query;
    m_connection->BeginTrans();
    try {
        body();
        q.Close();
        m_connection->CommitTrans();
    } catch (const Exception& e) {
        // The pending row is dropped first, then the result, then the transaction. An error of
        // this clean-up is swallowed so that the caller gets the one that caused it.
        try {
            q.Cancel();
            q.Close();
            m_connection->RollbackTrans();
        } catch (...) {
        }
        throw Exception(Format(_(text), { label }) + separator + e.Message());
    }
}

// Finds the person by RC and updates the row, or inserts one when there is none. Empty arguments
// leave the stored columns alone, so an import with fewer columns does not wipe data, but it
// cannot clear a column that way either. The surname is the exception and is written even when
// empty.
void TManagerImportuZMezd::writePerson(const QString& rc, const QString& prijmeni, const QString& jmeno,
    const QString& titul, const QString& titulZa, const QString& rodneJmeno, const QString& poznamka,
    TDateTime datumNarozeni, const QStringList& uzivatelska, const QString& portalisLogin,
    const QString& portalisPassword, const QString& skupinaPT, const QString& eMail, const QString& uzivatelAD)
{
    // Read before the query is taken for the person.
    const QString password = portalisPassword.isEmpty() ? QString() : encodePortalPassword(portalisPassword);
    run(kWriteText, QStringLiteral("OSOBA"), kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q, QStringLiteral("select * from Osoba where RC = :RC"), { { QStringLiteral("RC"), rc } });
        if (q.IsEmpty()) {
            q.Insert();
            q.FieldByName(QStringLiteral("RC")).setAsString(rc);
        } else {
            q.Edit();
        }
        auto setIfGiven = [&](const char* column, const QString& value) {
            if (!value.isEmpty())
                q.FieldByName(QString::fromLatin1(column)).setAsString(value);
        };
        q.FieldByName(QStringLiteral("Prijmeni")).setAsString(prijmeni);
        setIfGiven("Jmeno", jmeno);
        setIfGiven("Titul", titul);
        setIfGiven("TitulZa", titulZa);
        setIfGiven("RodneJmeno", rodneJmeno);
        setIfGiven("Poznamka", poznamka);
        if (datumNarozeni != 0)
            setDay(q.FieldByName(QStringLiteral("DatumNarozeni")), datumNarozeni);
        // The list is positional: entry 0 goes to uzivatelska1 and entry 19 to uzivatelska20.
        // Further entries are ignored, and an empty entry holds the place of a column that is to
        // stay as it is.
        for (int i = 0; i < uzivatelska.size() && i < 20; ++i)
            if (!uzivatelska[i].isEmpty())
                q.FieldByName(QStringLiteral("uzivatelska%1").arg(i + 1)).setAsString(uzivatelska[i]);
        setIfGiven("PortalisLogin", portalisLogin);
        setIfGiven("PortalisPassword", password);
        setIfGiven("SkupinaPT", skupinaPT);
        setIfGiven("eMail", eMail);
        setIfGiven("UzivatelAD", uzivatelAD);
        q.Post();
    });
}

// An employment is identified by rc, osobniCislo and datumNastupu together, so a changed start
// date yields a new row rather than moving the old one.
void TManagerImportuZMezd::writeEmployment(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime datumUkonceni, const QString& typPracovnihoPomeru, int typMzdy, int poradoveCisloPP, int zamestnanec,
    int zkusebniDoba)
{
    run(kWriteText, QStringLiteral("PracovniPomer"), kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q,
            QStringLiteral("select * from PracovniPomer where rc = :rc and osobniCislo = :osobniCislo and "
                           "datumNastupu = :datumNastupu"),
            { { QStringLiteral("rc"), rc }, { QStringLiteral("osobniCislo"), osobniCislo },
                dateParam(QStringLiteral("datumNastupu"), datumNastupu) });
        const bool insert = q.IsEmpty();
        if (insert) {
            q.Insert();
            q.FieldByName(QStringLiteral("rc")).setAsString(rc);
            q.FieldByName(QStringLiteral("osobniCislo")).setAsString(osobniCislo);
            setDay(q.FieldByName(QStringLiteral("datumNastupu")), datumNastupu);
            // The wage type and the flags below are starting values: a later import of the same
            // employment leaves them as they are, and a different typMzdy then has no effect.
            q.FieldByName(QStringLiteral("typMzdy")).setAsInteger(typMzdy);
            q.FieldByName(QStringLiteral("MaOchrannouLhutu")).setAsInteger(1);
            for (const char* flag : { "PrihlasenNaOSSZ", "PrihlasenNaZP", "OdhlasenNaOSSZ", "OdhlasenNaZP",
                     "StatutarniZastupce", "ZmenaZamestnaniNastup", "ZmenaZamestnaniVystup", "ZamestnaniMR" })
                q.FieldByName(QString::fromLatin1(flag)).setAsInteger(0);
        } else {
            q.Edit();
        }
        // Unlike the birth date of a person, 0 is written here as null, so an import without an
        // end date reopens an employment that had one.
        setDay(q.FieldByName(QStringLiteral("DatumUkonceni")), datumUkonceni);
        q.FieldByName(QStringLiteral("TypPracovnihoPomeru")).setAsString(typPracovnihoPomeru);
        // -1 means no number was given; 0 is a value and is written.
        if (poradoveCisloPP != -1)
            q.FieldByName(QStringLiteral("PoradoveCisloPP")).setAsInteger(poradoveCisloPP);
        q.FieldByName(QStringLiteral("Zamestnanec")).setAsInteger(zamestnanec);
        q.FieldByName(QStringLiteral("ZkusebniDoba")).setAsInteger(zkusebniDoba);
        if (insert)
            postWithNextNumber(*m_connection, q, QStringLiteral("PracovniPomer"), QStringLiteral("ID"));
        else
            q.Post();
    });
}

// Adds the code when it is missing and leaves an existing row untouched. The code doubles as the
// description, since no other text is passed in.
void TManagerImportuZMezd::ensureEmploymentType(const QString& kod)
{
    run(kInsertText, QStringLiteral("TypPracovnihoPomeru"), kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q, QStringLiteral("select * from TypPracovnihoPomeru where kod = :kod"),
            { { QStringLiteral("kod"), kod } });
        if (!q.IsEmpty())
            return;
        q.Insert();
        q.FieldByName(QStringLiteral("kod")).setAsString(kod);
        q.FieldByName(QStringLiteral("popis")).setAsString(kod);
        q.FieldByName(QStringLiteral("ZahrnoutDoISPV")).setAsInteger(1);
        q.FieldByName(QStringLiteral("ZahrnoutDoISP")).setAsInteger(1);
        q.Post();
    });
}

// Follows the pattern of ensureEmploymentType(). The settings columns get explicit values, so a
// new calendar does not start with nulls in them.
void TManagerImportuZMezd::ensureCalendar(const QString& kod)
{
    run(kInsertText, QStringLiteral("Kalendar"), kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q, QStringLiteral("select * from Kalendar where kod = :kod"), { { QStringLiteral("kod"), kod } });
        if (!q.IsEmpty())
            return;
        q.Insert();
        q.FieldByName(QStringLiteral("kod")).setAsString(kod);
        q.FieldByName(QStringLiteral("popis")).setAsString(kod);
        for (const char* flag : { "Aktivni", "PouzitUpravuCasuOperace", "PouzitZaokrouhleniOperace" })
            q.FieldByName(QString::fromLatin1(flag)).setAsInteger(1);
        for (const char* flag : { "ZaokrouhlovaniPrichodu", "ZaokrouhlovaniOdchodu", "ZpusobVypoctuPrescasu",
                 "DopocitavaniPrescasu", "FormaPracovniDoby", "RozvrzeniPracovniDoby", "PouzitOmezeniDelkyOperace",
                 "AutoVkladDochazkuVeSvatek", "NadfondDleNastaveniVKal", "DelkaObdobiProNadfond",
                 "VysledekZapocitatJako", "NadlimitDopPrescPrevadet", "MaxDopPrescUrcujeSchvalPr",
                 "SnizSkutNormONormVeSvat", "KracenyUvazekZakonem" })
            q.FieldByName(QString::fromLatin1(flag)).setAsInteger(0);
        q.Post();
    });
}

void TManagerImportuZMezd::ensurePortalGroup(const QString& kod)
{
    run(kInsertText, QStringLiteral("SkupinaUzivateluPT"), QStringLiteral("\r\n"), [&] {
        TADOQuery& q = *m_query;
        openQuery(q, QStringLiteral("select * from SkupinaUzivateluPT where kod = :kod"),
            { { QStringLiteral("kod"), kod } });
        if (!q.IsEmpty())
            return;
        q.Insert();
        q.FieldByName(QStringLiteral("kod")).setAsString(kod);
        q.FieldByName(QStringLiteral("popis")).setAsString(kod);
        q.Post();
    });
}

// Works in up to two transactions. The first inserts a missing division and otherwise just sets
// exists; the second refreshes the description of a division that was found. An error is thus
// reported as a failed insert or a failed write depending on the step.
void TManagerImportuZMezd::ensureDivision(int typ, const QString& kod, const QString& popis)
{
    const QString label = QStringLiteral("Rozdeleni (typ: %1)").arg(typ);
    bool exists = false;
    run(kInsertText, label, kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q,
            QStringLiteral("select * from Rozdeleni where KodTypuRozdeleni = :typ and kod = :kod"),
            { { QStringLiteral("typ"), typ }, { QStringLiteral("kod"), kod } });
        exists = !q.IsEmpty();
        if (exists)
            return;
        q.Insert();
        q.FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(typ);
        q.FieldByName(QStringLiteral("kod")).setAsString(kod);
        q.FieldByName(QStringLiteral("popis")).setAsString(popis);
        setDay(q.FieldByName(QStringLiteral("DatumVytvoreni")), Date());
        q.Post();
    });
    // A new row already has its description, and an empty popis must not overwrite a stored one.
    if (!exists || popis.isEmpty())
        return;
    run(kWriteText, label, kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q,
            QStringLiteral("select * from Rozdeleni where KodTypuRozdeleni = :typ and kod = :kod"),
            { { QStringLiteral("typ"), typ }, { QStringLiteral("kod"), kod } });
        q.Edit();
        q.FieldByName(QStringLiteral("popis")).setAsString(popis);
        q.Post();
    });
}

// Like ensureDivision(), but the description of an existing type is replaced even by an empty
// text. Section, system flag and kind are written on insert alone, so changed arguments do not
// alter an existing row.
void TManagerImportuZMezd::ensurePayrollItemType(
    const QString& kod, const QString& popis, int mzdovaSekce, int systemovaPolozka, int druhMzdovePolozky)
{
    bool exists = false;
    auto open = [&] {
        openQuery(*m_query, QStringLiteral("select * from TypMzdovePolozky where kod = :kod"),
            { { QStringLiteral("kod"), kod } });
    };
    run(kInsertText, QStringLiteral("TypMzdovePolozky"), kCR, [&] {
        TADOQuery& q = *m_query;
        open();
        exists = !q.IsEmpty();
        if (exists)
            return;
        q.Insert();
        q.FieldByName(QStringLiteral("kod")).setAsString(kod);
        q.FieldByName(QStringLiteral("popis")).setAsString(popis);
        q.FieldByName(QStringLiteral("DruhMzdovePolozky")).setAsInteger(druhMzdovePolozky);
        q.FieldByName(QStringLiteral("SystemovaPolozka")).setAsInteger(systemovaPolozka);
        q.FieldByName(QStringLiteral("MzdovaSekce")).setAsInteger(mzdovaSekce);
        q.FieldByName(QStringLiteral("ZobrazitHodnotuVSekci")).setAsInteger(0);
        q.FieldByName(QStringLiteral("PouzitProZamestnance")).setAsInteger(1);
        q.FieldByName(QStringLiteral("PouzitProRozdeleni")).setAsInteger(0);
        q.Post();
    });
    if (!exists)
        return;
    run(kWriteText, QStringLiteral("TypMzdovePolozky"), kCR, [&] {
        TADOQuery& q = *m_query;
        open();
        q.Edit();
        q.FieldByName(QStringLiteral("popis")).setAsString(popis);
        q.Post();
    });
}

// An existing card is left alone, even when oznaceniMedia or datumPorizeni differ. A new one
// carries its code in both Kod and Kod2, and a date of 0 is stored as null.
void TManagerImportuZMezd::ensureCard(const QString& kod, const QString& oznaceniMedia, TDateTime datumPorizeni)
{
    run(kInsertText, QStringLiteral("Karta"), kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q, QStringLiteral("select * from Karta where Kod = :kod"), { { QStringLiteral("kod"), kod } });
        if (!q.IsEmpty())
            return;
        q.Insert();
        q.FieldByName(QStringLiteral("Kod")).setAsString(kod);
        q.FieldByName(QStringLiteral("Kod2")).setAsString(kod);
        q.FieldByName(QStringLiteral("OznaceniMedia")).setAsString(oznaceniMedia);
        setDay(q.FieldByName(QStringLiteral("DatumPorizeni")), datumPorizeni);
        q.FieldByName(QStringLiteral("Blokovana")).setAsInteger(0);
        postWithNextNumber(*m_connection, q, QStringLiteral("Karta"), QStringLiteral("ID"));
    });
}

// Describes a table of dated assignments to assign(): value, start and end hold column names, not
// data. The strings are filled by position, so a swapped pair would still compile.
struct TManagerImportuZMezd::TAssignment {
    QString table, label, value, start, end;
    int divisionType = -1; // memberships: the type they are restricted to
    bool card = false;
};

// Gives the employment this value from start on, adapting the rows already there. latest is the
// last start on or before s, next the nearest start after it. Example: A runs from 1 January to 31
// May and C starts on 1 June. Assigning B from 10 March finds latest 1 January and next 1 June; A
// is ended on 9 March and B inserted from 10 March to 31 May. C is not touched.
void TManagerImportuZMezd::assign(
    const TAssignment& a, const TImportEmploymentKey& pp, const QString& value, TDateTime start)
{
    const TDateTime s = std::floor(start);
    run(kWriteText, a.label, kCR, [&] {
        TADOQuery& q = *m_query;
        QString sql = QStringLiteral("select * from %1 where rc = :rc and osobniCislo = :osobniCislo and "
                                     "datumNastupu = :datumNastupu")
                          .arg(a.table);
        std::vector<TParam> params { { QStringLiteral("rc"), pp.rc }, { QStringLiteral("osobniCislo"), pp.osobniCislo },
            dateParam(QStringLiteral("datumNastupu"), pp.datumNastupu) };
        // Memberships of other types may run side by side with this one, so they stay out of the
        // search for neighbours.
        if (a.divisionType >= 0) {
            sql += QStringLiteral(" and KodTypuRozdeleni = :typ");
            params.push_back({ QStringLiteral("typ"), a.divisionType });
        }
        openQuery(q, sql + QStringLiteral(" order by ") + a.start, params);
        // 0 means none found. A row with a null start reads as 0 and so becomes neither latest nor
        // next.
        TDateTime latest = 0, next = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            const TDateTime from = day(q.FieldByName(a.start));
            if (from <= s && from > latest)
                latest = from;
            if (from > s && (next == 0 || from < next))
                next = from;
        }
        // Two rows of one employment never overlap: a row that a later one
        // follows ends the day before it.
        const TDateTime endBeforeNext = next == 0 ? TDateTime(0) : next - 1;
        auto insertRow = [&] {
            q.Insert();
            q.FieldByName(QStringLiteral("rc")).setAsString(pp.rc);
            q.FieldByName(QStringLiteral("osobniCislo")).setAsString(pp.osobniCislo);
            setDay(q.FieldByName(QStringLiteral("datumNastupu")), pp.datumNastupu);
            if (a.divisionType >= 0)
                q.FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(a.divisionType);
            if (a.card)
                q.FieldByName(QStringLiteral("primarni")).setAsInteger(0);
            q.FieldByName(a.value).setAsString(value);
            setDay(q.FieldByName(a.start), s);
            setDay(q.FieldByName(a.end), endBeforeNext);
            q.Post();
        };
        if (latest == 0) {
            insertRow();
            return;
        }
        for (q.First(); !q.Eof() && day(q.FieldByName(a.start)) != latest; q.Next()) {
        }
        TField& end = q.FieldByName(a.end);
        if (q.FieldByName(a.value).AsString() == value) {
            // The same value needs no new row. If the row was closed, its end moves to the day
            // before the next row, or is cleared when none follows; the days between the old end
            // and s then belong to it too.
            if (!end.IsNull() && day(end) != endBeforeNext) {
                q.Edit();
                setDay(q.FieldByName(a.end), endBeforeNext);
                q.Post();
            }
        } else if (latest == s) {
            // A row starting on the same day is overwritten, as ending it on s - 1 would put its
            // end before its start.
            q.Edit();
            q.FieldByName(a.value).setAsString(value);
            setDay(q.FieldByName(a.end), endBeforeNext);
            q.Post();
        } else {
            // The old row is shortened, never lengthened: if it ended before s, that end stays and
            // the gap remains.
            if (end.IsNull() || day(end) >= s) {
                q.Edit();
                setDay(q.FieldByName(a.end), s - 1);
                q.Post();
            }
            insertRow();
        }
    });
}

void TManagerImportuZMezd::assignCalendar(const TImportEmploymentKey& pp, const QString& kalendar, TDateTime platnostOd)
{
    assign({ QStringLiteral("PrirazeniKalendare"), QStringLiteral("PrirazeniKalendare"), QStringLiteral("Kalendar"),
               QStringLiteral("PlatnostOd"), QStringLiteral("PlatnostDo") },
        pp, kalendar, platnostOd);
}

// typ must not be negative: assign() takes a negative type as no restriction and would then
// neither filter by it nor store it.
void TManagerImportuZMezd::assignDivision(
    const TImportEmploymentKey& pp, int typ, const QString& rozdeleni, TDateTime platnostOd)
{
    TAssignment a { QStringLiteral("RozdeleniOsob"), QStringLiteral("RozdeleniOsob"), QStringLiteral("Rozdeleni"),
        QStringLiteral("PlatnostOd"), QStringLiteral("PlatnostDo") };
    a.divisionType = typ;
    assign(a, pp, rozdeleni, platnostOd);
}

// The card is assigned in one transaction and taken from other employments in a second one, so a
// failure of the second leaves the assignment in place.
void TManagerImportuZMezd::assignCard(const TImportEmploymentKey& pp, const QString& kodKarty, TDateTime datumPrideleni)
{
    TAssignment a { QStringLiteral("PrirazeniKarty"), QStringLiteral("PrirazeniKarty"), QStringLiteral("kodKarty"),
        QStringLiteral("DatumPrideleni"), QStringLiteral("DatumVraceni") };
    a.card = true;
    assign(a, pp, kodKarty, datumPrideleni);
    const TDateTime s = std::floor(datumPrideleni);
    run(kWriteText, a.label, kCR, [&] {
        // Rows of this card still open at other employments end the day before: with a start of 10
        // March they get 9 March. The three <> tests joined by or match an employment that differs
        // in at least one key part. Values bind by position, in the order of the question marks.
        m_connection->Execute(
            QStringLiteral("update PrirazeniKarty set DatumVraceni = ? where kodKarty = ? and DatumVraceni is null "
                           "and (rc <> ? or osobniCislo <> ? or datumNastupu <> ?)"),
            { m_connection->bindValue(QDateTimeFromDateTime(s - 1)), kodKarty, pp.rc, pp.osobniCislo,
                m_connection->bindValue(DateOf(pp.datumNastupu)) });
    });
}

// Unlike assign(), this lets an employment be in several groups at once: the select is narrowed to
// the one group, so rows of other groups are not ended. With a row from 1 January to 31 March, a
// call for 1 May to 30 June moves its end to 30 June and leaves its start.
void TManagerImportuZMezd::assignPersonGroup(
    const TImportEmploymentKey& pp, const QString& skupina, TDateTime platnostOd, TDateTime platnostDo)
{
    const TDateTime s = std::floor(platnostOd);
    run(kWriteText, QStringLiteral("RozdeleniOsob"), kCR, [&] {
        TADOQuery& q = *m_query;
        openQuery(q,
            QStringLiteral("select * from RozdeleniOsob where rc = :rc and osobniCislo = :osobniCislo and "
                           "datumNastupu = :datumNastupu and KodTypuRozdeleni = 7 and Rozdeleni = :skupina "
                           "order by PlatnostOd"),
            { { QStringLiteral("rc"), pp.rc }, { QStringLiteral("osobniCislo"), pp.osobniCislo },
                dateParam(QStringLiteral("datumNastupu"), pp.datumNastupu),
                { QStringLiteral("skupina"), skupina } });
        TDateTime latest = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            const TDateTime from = day(q.FieldByName(QStringLiteral("PlatnostOd")));
            if (from <= s && from > latest)
                latest = from;
        }
        if (latest != 0) {
            for (q.First(); !q.Eof() && day(q.FieldByName(QStringLiteral("PlatnostOd"))) != latest; q.Next()) {
            }
            // A row without an end is left as it is. A closed one takes the new end, and a
            // platnostDo of 0 clears it, which makes the membership open.
            if (!q.FieldByName(QStringLiteral("PlatnostDo")).IsNull()) {
                q.Edit();
                setDay(q.FieldByName(QStringLiteral("PlatnostDo")), platnostDo);
                q.Post();
            }
            return;
        }
        q.Insert();
        // Has to be the same type as in the select above, or later calls would not find the row.
        q.FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(7);
        q.FieldByName(QStringLiteral("Rozdeleni")).setAsString(skupina);
        q.FieldByName(QStringLiteral("rc")).setAsString(pp.rc);
        q.FieldByName(QStringLiteral("osobniCislo")).setAsString(pp.osobniCislo);
        setDay(q.FieldByName(QStringLiteral("datumNastupu")), pp.datumNastupu);
        setDay(q.FieldByName(QStringLiteral("PlatnostOd")), s);
        if (platnostDo != 0)
            setDay(q.FieldByName(QStringLiteral("PlatnostDo")), platnostDo);
        q.Post();
    });
}

// Read once per manager and kept, so a later change of the setting is not seen by this object. It
// uses the shared query and closes it, so it must not be called while a row is being edited.
QString TManagerImportuZMezd::getPortalPasswordType()
{
    if (!m_passwordTypeRead) {
        TADOQuery& q = *m_query;
        openQuery(q, QStringLiteral("select Val from SYS_VAR where Name = :Name"),
            { { QStringLiteral("Name"), QStringLiteral("PasswordType") } });
        m_passwordType = q.IsEmpty() ? QStringLiteral("Vel") : q.FieldByName(QStringLiteral("Val")).AsString();
        q.Close();
        // Set last, so that a failed read is tried again by the next call.
        m_passwordTypeRead = true;
    }
    return m_passwordType;
}

// Type names compare without regard to case, so md5 and MD5 act alike. For types other than the
// two digests the password is encoded as Vel, whatever name was read.
QString TManagerImportuZMezd::encodePortalPassword(const QString& password)
{
    const QString type = getPortalPasswordType();
    // Digests are what the source already holds.
    if (type.compare(QLatin1String("MD5"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("SHA1"), Qt::CaseInsensitive) == 0)
        return password;
    return EncodePortalPassword(password, QStringLiteral("Vel"));
}
