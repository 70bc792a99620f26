/*
 * Carries a change of a working relation's end date over to the rows that hang on it, and offers a
 * duplicate check for personal numbers and two display helpers. The cascade entry points share
 * cascadeSteps, which calls runStep once per enabled table; runStep first looks for later rows
 * that would collide and then sends one UPDATE. An end date of 0 means that the relation is open.
 * The entry points differ in who owns the transaction and when the information box appears:
 * PostEmploymentWithCascade handles both itself, the others leave the transaction to the caller.
 */
#include "domain/persons/RefektaGuiUtils.h"

#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QStringList>

namespace {

// A lone carriage return separates the lines of the message boxes.
const QString kCr = QStringLiteral("\r");

// One step's columns: the table, its validity columns and the condition that
// picks its rows of the working relation.
struct TStep {
    // "extra" is appended to the key condition as it stands, so it must be empty or begin with "
    // and ". "prefix" goes in front of the error text when the step fails.
    QString table, from, to, extra, prefix;
};

QString keyCondition(TADOConnection& c, const QString& alias, TDateTime DatumNastupu)
{
    // Alias "B" gives "(B.RC = :RC)", an empty one "(RC = :RC)". The entry date is written in as a
    // literal, which leaves two parameters, RC before OsobniCislo; runStep passes its values in
    // that order.
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1RC = :RC) and (%1OsobniCislo = :OsobniCislo) and (%1DatumNastupu = %2)")
        .arg(a, DB_DateToSQLConst(c, false, DatumNastupu));
}

QString sqlDate(TADOConnection& c, TDateTime d)
{
    return DB_DateToSQLConst(c, true, d);
}

// The types whose memberships must not follow, or the whole relation's
// blocking for media and calendars. The test is made before the UPDATE so
// that rows the statement itself changes cannot block one another.
QStringList blockedTypes(
    TADOConnection& c, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime O, TDateTime N)
{
    const QString o = sqlDate(c, O), n = sqlDate(c, N);
    const QString duplicates
        = QStringLiteral("exists (select T.Kod from TypRozdeleni T where (T.Kod = B.KodTypuRozdeleni) and "
                         "(T.ZakazatDuplicitu = 1))");
    QString block;
    // Clearing the end date leaves the membership open, so it would run into any later one. With
    // an old end of 30 June, a membership of the same type ending 31 December, or still open,
    // blocks the type if the type forbids duplicates.
    if (N == 0) {
        block = QStringLiteral("(%1) and ((B.PlatnostDo > %2) or (B.PlatnostDo is null))").arg(duplicates, o);
    } else {
        QStringList any;
        // Moving the end from 30 June to 31 August would overlap a membership that starts on 1
        // August: it lies after the old end and before the new one, so its type is blocked if it
        // forbids duplicates.
        any << QStringLiteral("((B.PlatnostOd > %1) and (B.PlatnostOd < %2) and %3)").arg(o, n, duplicates);
        if (N < O)
            any << QStringLiteral("((B.PlatnostOd > %1) and exists (select T.Kod from TypRozdeleni T where "
                                  "(T.Kod = B.KodTypuRozdeleni) and (T.ZakazatMezery = 1)))")
                       .arg(o);
        // Applies to types of every setting. When the end moves back from 30 June to 31 May, a
        // membership that runs from 15 June to 30 June would otherwise end before it starts.
        any << QStringLiteral("(B.PlatnostOd > %1)").arg(n);
        block = any.join(QStringLiteral(" or "));
    }
    TADOQuery q;
    q.setConnection(&c);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    // Type -1 is left out here just as the membership step leaves it out of its UPDATE, so both
    // look at the same rows.
    q.SQL().setText(QStringLiteral("select distinct B.KodTypuRozdeleni from RozdeleniOsob B where %1 and "
                                   "(B.KodTypuRozdeleni <> -1) and (%2)")
                        .arg(keyCondition(c, QStringLiteral("B"), DatumNastupu), block));
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
    q.Open();
    // The codes are read as integers and turned back into text, so the caller can join them
    // straight into an SQL list.
    QStringList types;
    for (; !q.Eof(); q.Next())
        types << QString::number(q.Fields().Fields(0)->AsInteger());
    return types;
}

// One colliding row holds back the whole step for this working relation, unlike memberships, where
// the block works type by type.
bool assignmentsBlocked(TADOConnection& c, const TStep& s, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime O, TDateTime N)
{
    const QString o = sqlDate(c, O), n = sqlDate(c, N);
    // With a cleared end, a row that is open or ends after the old end blocks. Otherwise a row
    // that starts after the old end does: always when the end moves back, else just when it starts
    // before the new end. Moving 30 June to 31 August, a card issued on 15 July blocks and one
    // issued on 1 September does not. The choice is written as a comparison of constants so that
    // it fits into the condition.
    const QString block = N == 0 ? QStringLiteral("(%1 > %2) or (%1 is null)").arg(s.to, o)
                                 : QStringLiteral("(%1 > %2) and ((%1 < %3) or (%4))")
                                       .arg(s.from, o, n, N < O ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0"));
    TADOQuery q;
    q.setConnection(&c);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.SQL().setText(QStringLiteral("select count(*) from %1 where %2 and (%3)")
                        .arg(s.table, keyCondition(c, QString(), DatumNastupu), block));
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
    q.Open();
    return q.Fields().Fields(0)->AsInteger() > 0;
}

void runStep(TADOConnection& c, const TStep& s, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
    TDateTime O, TDateTime N)
{
    try {
        const QString key = keyCondition(c, QString(), DatumNastupu) + s.extra;
        QString sql;
        // The relation had no end, so its open rows are closed at the new one. A row that starts
        // after the new end is left alone, as it would otherwise end before it begins.
        if (O == 0) {
            sql = QStringLiteral("update %1 set %2 = %3 where %4 and (%2 is null) and (%5 <= %3)")
                      .arg(s.table, s.to, sqlDate(c, N), key, s.from);
        } else {
            // Just the rows that ended together with the relation follow it. With 30 June moved to
            // 31 August, a row ending 30 June is moved, while one that ended on 15 March keeps its
            // date. Blocked types such as 3 and 7 add " and (KodTypuRozdeleni not in (3,7))".
            QString exempt;
            if (s.table == QLatin1String("RozdeleniOsob")) {
                const QStringList types = blockedTypes(c, RC, OsobniCislo, DatumNastupu, O, N);
                if (!types.isEmpty())
                    exempt = QStringLiteral(" and (KodTypuRozdeleni not in (%1))").arg(types.join(QLatin1Char(',')));
            } else if (assignmentsBlocked(c, s, RC, OsobniCislo, DatumNastupu, O, N)) {
                // Leaves without an error and without a change; cascadeSteps still counts the step
                // as run.
                return;
            }
            sql = QStringLiteral("update %1 set %2 = %3 where %4 and (%2 = %5)%6")
                      .arg(s.table, s.to, sqlDate(c, N), key, sqlDate(c, O), exempt);
        }
        // The values carry no names, so their order must match the order of the parameters in
        // keyCondition.
        c.Execute(sql, { RC, OsobniCislo });
    } catch (const Exception& e) {
        // Rethrown with the step's prefix so that the user learns which table failed. The
        // exception leaves cascadeSteps too, which keeps the later steps from running.
        throw Exception(s.prefix + e.Message());
    } catch (const std::exception& e) {
        throw Exception(s.prefix + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

bool CheckPersonalNumberUnique(
    TADOConnection& connection, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.CursorLocation = clUseClient;
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    // The relation being saved has the same RC and the same entry date, so the second condition
    // keeps its own row from counting as a duplicate. Another relation of the same person does
    // count.
    q.SQL().setText(QStringLiteral("select OsobniCislo from PracovniPomer where (OsobniCislo = :OsobniCislo) and "
                                   "((RC <> :RC) or (DatumNastupu <> %1))")
                        .arg(DB_DateToSQLConst(connection, false, DatumNastupu)));
    q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    q.Open();
    return !q.Eof();
}

bool ConfirmDuplicatePersonalNumber()
{
    TMessageRequest r;
    r.caption = ApplicationTitle();
    r.text = QStringLiteral("Toto osobní číslo je již použito.") + kCr
        + QStringLiteral("Povolit uložení duplicitního osobního čísla?");
    r.type = TMsgDlgType::mtConfirmation;
    r.buttons = mbYes | mbNo;
    r.defaultResult = mrNo;
    // Anything but an explicit Yes refuses, including a box that is closed without an answer.
    return DialogService().messageBox(r) == mrYes;
}

namespace {

// Whether a step ran.
bool cascadeSteps(TADOConnection& connection, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
    TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media)
{
    // An unchanged date must not touch any rows, nor bring up the information box.
    if (oldEnd == newEnd)
        return false;
    // Means that a step was started, not that rows changed: it is also set when the UPDATE matched
    // nothing or a collision held it back.
    bool ran = false;
    if (memberships) {
        runStep(connection,
            { QStringLiteral("RozdeleniOsob"), QStringLiteral("PlatnostOd"), QStringLiteral("PlatnostDo"),
                QStringLiteral(" and (KodTypuRozdeleni <> -1)"),
                QStringLiteral("Chyba při změně datumů rozdělení. Chyba :") },
            RC, OsobniCislo, DatumNastupu, oldEnd, newEnd);
        ran = true;
    }
    if (media) {
        runStep(connection,
            { QStringLiteral("PrirazeniKarty"), QStringLiteral("datumPrideleni"), QStringLiteral("datumVraceni"),
                QString(), QStringLiteral("Chyba při změně datumu přiřazeného ID média. Chyba :") },
            RC, OsobniCislo, DatumNastupu, oldEnd, newEnd);
        ran = true;
    }
    // The applications are looked up in the database just when the caller wants calendars at all.
    // Without either of them the step is skipped and does not count as run.
    if (calendars
        && (ApplicationExistsInDatabase(connection, QStringLiteral("KORVA"))
            || ApplicationExistsInDatabase(connection, QStringLiteral("HOLVA")))) {
        runStep(connection,
            { QStringLiteral("PrirazeniKalendare"), QStringLiteral("PlatnostOd"), QStringLiteral("PlatnostDo"),
                QString(), QStringLiteral("Chyba při změně datumu přiřazeného kalendáře. Chyba :") },
            RC, OsobniCislo, DatumNastupu, oldEnd, newEnd);
        ran = true;
    }
    return ran;
}

void showCascadeDone()
{
    TMessageRequest r;
    r.caption = ApplicationTitle();
    r.text = QStringList { QStringLiteral("Byla provedena změna datumu ukončení."),
        QStringLiteral("Byly upraveny datumy platností rozdělení,"), QStringLiteral("přiřazeného kalendáře, ID média,"),
        QStringLiteral("a přiřazeného pracovního místa,"), QStringLiteral("které je však potřeba zkontrolovat.") }
                 .join(kCr);
    r.type = TMsgDlgType::mtInformation;
    DialogService().messageBox(r);
}

} // namespace

void CascadeEmploymentEndDate(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media)
{
    // The box opens before this returns, so a transaction of the caller would stay open while the
    // user reads it. Such a caller takes RunEmploymentEndDateSteps and shows the box after its
    // commit.
    if (cascadeSteps(connection, RC, OsobniCislo, DatumNastupu, oldEnd, newEnd, memberships, calendars, media))
        showCascadeDone();
}

bool RunEmploymentEndDateSteps(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media)
{
    return cascadeSteps(connection, RC, OsobniCislo, DatumNastupu, oldEnd, newEnd, memberships, calendars, media);
}

void ShowEmploymentEndDateChanged()
{
    showCascadeDone();
}

void PostEmploymentWithCascade(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media,
    const std::function<void()>& post)
{
    // Stands before the try block: if no transaction could be started, there is nothing to roll
    // back.
    connection.BeginTrans();
    bool ran = false;
    try {
        // The dependent rows are changed before the relation itself is posted. If post throws, the
        // rollback below takes their changes back as well.
        ran = cascadeSteps(connection, RC, OsobniCislo, DatumNastupu, oldEnd, newEnd, memberships, calendars, media);
        post();
    } catch (...) {
        connection.RollbackTrans();
        throw;
    }
    connection.CommitTrans();
    // After the commit: a box waiting for the user must not hold the
    // database's write lock against terminals and agents.
    if (ran)
        showCascadeDone();
}

void PriceRuleDescription(int kind, QLabel* caption, QLabel* valueLabel, TDBEdit* edit, QLabel* explanation)
{
    struct TKind {
        const char* label;
        const char* field;
        const char* text;
    };
    // Ordered by rule kind, starting with kind 1. The field names are columns of the dataset
    // behind the edit control.
    static const TKind kinds[] = {
        { "účtovaná cena =", "PevnaCenaJidla", "[Kč] ---> je účtována pevná cena bez ohledu na cenu v jídelníčku)" },
        { "výše dotace =", "Dotace_Castka", "[Kč] ---> účtovaná cena = ( cena jídla - peněžní dotace )" },
        { "výše dotace =", "Dotace_Procentni", "[%] ---> účtovaná cena = ( cena jídla - % z ceny jídla )" },
    };
    // Checked before any control is touched, and it also guards the index into the table below.
    // The controls may be null, and a null one is skipped.
    if (kind < 0 || kind > 3)
        return;
    const bool shown = kind != 0;
    if (caption)
        caption->setVisible(shown);
    if (valueLabel)
        valueLabel->setVisible(shown);
    if (edit)
        edit->setVisible(shown);
    // Kind 0 has no row in the table: the value controls are hidden and an old explanation is
    // cleared.
    if (!shown) {
        if (explanation)
            explanation->setText(QString());
        return;
    }
    // Kind 2 takes kinds[1], which binds the edit to Dotace_Castka. One edit control serves all
    // three columns by changing its data field.
    const TKind& k = kinds[kind - 1];
    if (valueLabel)
        valueLabel->setText(QString::fromUtf8(k.label));
    if (edit)
        edit->setDataField(QString::fromUtf8(k.field));
    if (explanation)
        explanation->setText(QString::fromUtf8(k.text));
}

void SetAccountAmountFormats(TCustomADODataSet& dataSet)
{
    static const char* const columns[] = { "castka_Celkem", "castka_Dotace", "castka_Uhradit", "castka_VkladyHotove",
        "castka_VyberyHotove", "castka_SumaOperaciHotove", "castka_AktualniStav" };
    // FieldByName returns a reference, so the dataset must already have its fields, with all these
    // columns among them. The format adds thousands separators and two decimals, so 0.5 shows a
    // leading zero.
    for (const char* name : columns)
        dataSet.FieldByName(QString::fromLatin1(name)).DisplayFormat = QStringLiteral(",#0.00");
}
