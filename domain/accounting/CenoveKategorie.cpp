/*
 * Maintains the date-ranged rows of price categories in three tables: the properties, their
 * subsidy groups and their meal-type rules. To add a property row, read the latest start, check
 * the new start against it, and then close the earlier row the day before. Deletion works the
 * other way round: the subordinate rows go and the latest remaining property row gets an open end.
 * Copying and single-rule writes share two column arrays, whose order fixes both the SQL text and
 * the positions overwritten in each row. Steps that write call a replaceable hook first, held in
 * one process-wide function object.
 */
#include "domain/accounting/CenoveKategorie.h"

#include "database/DBUtils.h"
#include "domain/accounting/ReadQuery.h"
#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QStringList>

namespace {

// The function-local static is built on first use, so the hook is ready whatever the order in
// which other static objects are initialised.
std::function<void(const char*)>& Seam()
{
    static std::function<void(const char*)> seam;
    return seam;
}

// An empty hook makes this a no-op. An exception thrown by the hook leaves through the caller
// before the statement that follows is executed.
void announce(const char* step)
{
    if (Seam())
        Seam()(step);
}

// ZkopirujPodrizeneTabulky overwrites positions 0, 2 and 3 (ID, category, start), so a column
// inserted among the first four would shift the wrong values.
const char* const GroupColumns[] = { "ID", "KodTypuRozdeleni", "CenovaKategorie", "PlatnostOd", "kod",
    "omezit_maxPocetDotaci", "maxPocetDotaciDotacniSkup", "omezit_maxPocetInstanci", "maxPocetInstanciDotSkup" };

// The order is a contract with callers that pass bare value lists. Positions 0 to 3 are the key
// ZapisPravidloCenoveKategorie deletes by, and SloupcePravidlaSkupiny names 14, 18 and 19 as the
// group references; add new columns at the end or adjust those positions too.
const char* const RuleColumns[] = { "KodTypuRozdeleni", "CenovaKategorie", "PlatnostOd", "TypDennihoJidla",
    "PlatnostDo", "PravidloVypoctuDotace", "PevnaCenaJidla", "Dotace_Castka", "Dotace_Procentni", "Omezit_PocetObjDen",
    "MaxPocetObjNaDen", "Omezit_PocetDotDen", "MaxPocetDotNaDen", "Omezit_PocetDot_Skupina", "IDDotacniSkup_OmezeniDot",
    "TypZobrazeniCenObjednavek", "TypDennihoJidla_DotaceAno", "TypDennihoJidla_DotaceNe", "IDDotacniSkup_DotaceAno",
    "IDDotacniSkup_DotaceNe" };

template <size_t N> QString columnList(const char* const (&columns)[N])
{
    QStringList names;
    for (const char* c : columns)
        names << QString::fromLatin1(c);
    return names.join(QStringLiteral(", "));
}

// One placeholder is produced per column, so the bound list must have exactly N values in array
// order: three columns give "VALUES (?, ?, ?)".
template <size_t N> QString insertStatement(const char* table, const char* const (&columns)[N])
{
    QStringList marks;
    for (size_t i = 0; i < N; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromLatin1(table), columnList(columns), marks.join(QStringLiteral(", ")));
}

// The rows of one version, each as the values of the columns in order.
template <size_t N>
QList<QVariantList> versionRows(TADOConnection& connection, const char* table, const char* const (&columns)[N],
    const QString& kategorie, TDateTime platnostOd, const char* order)
{
    // Table, columns and sort order are pasted into the text and must come from constants in the
    // code; only the category, type and day are bound as parameters.
    auto q = OpenReadOnlyQuery(&connection,
        QStringLiteral("SELECT %1 FROM %2 WHERE KodTypuRozdeleni = :Typ AND CenovaKategorie = :Kategorie AND "
                       "PlatnostOd = :Od ORDER BY %3")
            .arg(columnList(columns), QString::fromLatin1(table), QString::fromLatin1(order)),
        { { "Typ", TypRozdeleniCenovaKategorie }, { "Kategorie", kategorie }, { "Od", DateOf(platnostOd) } });
    QList<QVariantList> rows;
    for (; !q->Eof(); q->Next()) {
        QVariantList row;
        for (const char* c : columns)
            row << q->FieldByName(QString::fromLatin1(c)).Value();
        rows << row;
    }
    return rows;
}

// A null reference means no group and has to stay null, since toInt would make it 0 and the offset
// would turn that into a reference to some real ID. With offset 28, 12 becomes 40.
QVariant shifted(const QVariant& id, int offset)
{
    return id.isNull() || !id.isValid() ? id : QVariant(id.toInt() + offset);
}

} // namespace

void SetPriceCategorySeamForTests(std::function<void(const char* step)> seam)
{
    Seam() = std::move(seam);
}

TDateTime MaxPlatnostOdCenoveKategorie(TADOConnection& connection, const QString& kategorie)
{
    auto q = OpenReadOnlyQuery(&connection,
        QStringLiteral("SELECT MAX(PlatnostOd) FROM VlastnostCenoveKategorie WHERE KodTypuRozdeleni = :Typ AND "
                       "CenovaKategorie = :Kategorie"),
        { { "Typ", TypRozdeleniCenovaKategorie }, { "Kategorie", kategorie } });
    // MAX without GROUP BY gives one row even when nothing matches, so a category with no rows
    // shows up as a null value and not as an empty result.
    return q->IsEmpty() || q->Fields()[0]->IsNull() ? 0 : q->Fields()[0]->AsDateTime();
}

void ZkontrolujNovouPlatnostOd(TDateTime maxPlatnostOd, TDateTime platnostOd)
{
    // Whole days are compared, so a later time on the same day is still refused. With the latest
    // start on 1 March, 1 March fails and 2 March passes; a maximum of 0 means no earlier row and
    // accepts any start.
    if (maxPlatnostOd != 0 && DateOf(platnostOd) <= DateOf(maxPlatnostOd))
        throw Exception(QStringLiteral("Platnost od akt. záznamu musí být až od následujícího dne \"platnosti od\", "
                                       "posledního záznamu !\rTzn. že hodnota platnosti musí být od data: ")
            + DateToStr(EncodeDateTime(DateOf(maxPlatnostOd).addDays(1))) + QStringLiteral("!"));
}

// A new start of 1 July gives the earlier row an end of 30 June, leaving neither gap nor overlap.
// Read maxPlatnostOd before storing the new row, otherwise the maximum would be the new row
// itself.
void UkonciPredchoziVlastnost(
    TADOConnection& connection, const QString& kategorie, TDateTime maxPlatnostOd, TDateTime platnostOd)
{
    announce("chain");
    connection.Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PlatnostDo = ? WHERE KodTypuRozdeleni = ? "
                                      "AND CenovaKategorie = ? AND PlatnostOd = ?"),
        { DateOf(platnostOd).addDays(-1), TypRozdeleniCenovaKategorie, kategorie, DateOf(maxPlatnostOd) });
}

// The property row itself must already be deleted, because the final update looks for the largest
// start still stored and would otherwise reopen the very version being removed.
void UklidPoSmazaniVlastnosti(TADOConnection& connection, const QString& kategorie, TDateTime platnostOd)
{
    const QVariantList version { TypRozdeleniCenovaKategorie, kategorie, DateOf(platnostOd) };
    announce("cleanup");
    // Rules first: they name the groups.
    connection.Execute(QStringLiteral("DELETE FROM PravidlaCenoveKategorie WHERE KodTypuRozdeleni = ? AND "
                                      "CenovaKategorie = ? AND PlatnostOd = ?"),
        version);
    connection.Execute(QStringLiteral("DELETE FROM DotacniSkupina WHERE KodTypuRozdeleni = ? AND CenovaKategorie = ? "
                                      "AND PlatnostOd = ?"),
        version);
    announce("reopen");
    const QVariantList category { TypRozdeleniCenovaKategorie, kategorie };
    // The key pair is bound twice, once for the outer condition and once for the subquery. When no
    // row is left, MAX is null, the comparison matches nothing and the update changes no row.
    connection.Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PlatnostDo = NULL WHERE KodTypuRozdeleni = ? "
                                      "AND CenovaKategorie = ? AND PlatnostOd = (SELECT MAX(PlatnostOd) FROM "
                                      "VlastnostCenoveKategorie WHERE KodTypuRozdeleni = ? AND CenovaKategorie = ?)"),
        category + category);
}

int ZkopirujPodrizeneTabulky(TADOConnection& connection, const QString& zdrojKategorie, TDateTime zdrojPlatnostOd,
    const QString& novaKategorie, TDateTime novaPlatnostOd)
{
    const QDate novaOd = DateOf(novaPlatnostOd);
    connection.BeginTrans();
    try {
        int offset = 0;
        const QList<QVariantList> groups
            = versionRows(connection, "DotacniSkupina", GroupColumns, zdrojKategorie, zdrojPlatnostOd, "ID");
        if (!groups.isEmpty()) {
            // The rows come sorted by ID, so the first is the smallest and lands exactly on the
            // new number. Groups 12 and 15 with next 40 give offset 28 and IDs 40 and 43; gaps are
            // kept.
            const int first = groups.first().at(0).toInt();
            const QString insert = insertStatement("DotacniSkupina", GroupColumns);
            // The callback may run again with another number, so the offset is set inside it and
            // each row is changed in a copy, leaving the source rows intact for the next attempt.
            InsertWithNextSerialNumber(connection, QStringLiteral("DotacniSkupina"), QStringLiteral("ID"), {},
                [&](int next) {
                    offset = next - first;
                    announce("groups");
                    for (QVariantList row : groups) {
                        row[0] = row.at(0).toInt() + offset;
                        row[2] = novaKategorie;
                        row[3] = novaOd;
                        connection.Execute(insert, row);
                    }
                });
        }
        // Rules follow the groups because only now is the offset final.
        const QList<QVariantList> rules = versionRows(
            connection, "PravidlaCenoveKategorie", RuleColumns, zdrojKategorie, zdrojPlatnostOd, "TypDennihoJidla");
        const QString insert = insertStatement("PravidlaCenoveKategorie", RuleColumns);
        for (QVariantList row : rules) {
            announce("rules");
            row[1] = novaKategorie;
            row[2] = novaOd;
            for (int i : SloupcePravidlaSkupiny)
                row[i] = shifted(row.at(i), offset);
            connection.Execute(insert, row);
        }
        connection.CommitTrans();
        return offset;
    } catch (...) {
        // A failing rollback is swallowed so that the rethrow below passes on the error that
        // caused it.
        try {
            connection.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

const QStringList& SloupcePravidlaCenoveKategorie()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const char* c : RuleColumns)
            names << QString::fromLatin1(c);
        return names;
    }();
    return columns;
}

// Expects one value per entry of SloupcePravidlaCenoveKategorie, in that order. It opens no
// transaction, so a caller that needs the delete and the insert to succeed together must hold one.
void ZapisPravidloCenoveKategorie(TADOConnection& connection, const QVariantList& values)
{
    announce("rule");
    connection.Execute(QStringLiteral("DELETE FROM PravidlaCenoveKategorie WHERE KodTypuRozdeleni = ? AND "
                                      "CenovaKategorie = ? AND PlatnostOd = ? AND TypDennihoJidla = ?"),
        values.mid(0, 4));
    connection.Execute(insertStatement("PravidlaCenoveKategorie", RuleColumns), values);
}
