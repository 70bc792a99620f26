/*
 * Lists working relations, one joined query supplying the person, the card and the configured
 * divisions beside each relation. The day at which cards and divisions must be valid is written
 * into the joins, while status, person type and division restrictions go into the static filter. A
 * change of day therefore means new SQL, which activateCurrentFilter builds before it lets the
 * inherited filtering run. The division types keep one numbering from 1 across the SQL, the column
 * names and the grid labels. Records cannot be created here: the ways to a new record end in a
 * refusal.
 */
#include "domain/persons/B_PrehledPracovnichPomeru.h"

#include "client/mainDM.h"
#include "database/DBSQLUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QAction>

namespace {

const QString NewRecordRefusal = QStringLiteral("Pro přidání nového strávníka použijte menu Seznamy - Strávníci.");

} // namespace

TPrehledPracovnichPomeruBrowser::TPrehledPracovnichPomeruBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : THierarchieOsobRefektaBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    // The base constructor could only set its own caption, as its virtual call did not reach this
    // class.
    setWindowTitle(listCaption());
    // Owned by the virtual base that holds the queries, which is destroyed last; the plain pointer
    // beside it stays valid for the browser's bases during their destruction.
    m_prehled = std::make_unique<TADOQuery>(QStringLiteral("Q_PrehledPracovnichPomeru"));
    Q_PrehledPracovnichPomeru = m_prehled.get();
    Q_PrehledPracovnichPomeru->CursorType = ctStatic;
    if (TMainDataModule* dm = MainDM()) {
        Q_PrehledPracovnichPomeru->setConnection(dm->Connection.get());
        buildOverviewQuery();
    }
}

TPrehledPracovnichPomeruBrowser::~TPrehledPracovnichPomeruBrowser() = default;

QString TPrehledPracovnichPomeruBrowser::listCaption() const
{
    return QStringLiteral("Seznam pracovních poměrů");
}

TCustomADODataSet* TPrehledPracovnichPomeruBrowser::getBrowserDataSet()
{
    return Q_PrehledPracovnichPomeru;
}

// Reads codes separated by semicolons and drops words that are not whole numbers: "3; x;7" gives 3
// and 7. Order and duplicates are kept, and the position in the result becomes the number of the
// division's columns.
QList<int> TPrehledPracovnichPomeruBrowser::configuredDivisionTypes(const QString& setting)
{
    QList<int> types;
    for (const QString& word : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = word.trimmed().toInt(&ok);
        if (ok)
            types << code;
    }
    return types;
}

// Returns the query as separate lines. D and farFutureSQL are pasted in as they come, so they must
// already be SQL literals for the given database.
QStringList TPrehledPracovnichPomeruBrowser::overviewSQL(
    TConnectedDatabaseType dbType, const QList<int>& typeCodes, const QString& D, const QString& farFutureSQL)
{
    const QStringList userFields { QStringLiteral("Osoba.uzivatelska1, Osoba.uzivatelska2, Osoba.uzivatelska3,"),
        QStringLiteral("Osoba.uzivatelska4, Osoba.uzivatelska5, Osoba.uzivatelska6,"),
        QStringLiteral("Osoba.uzivatelska7, Osoba.uzivatelska8, Osoba.uzivatelska9, Osoba.eMail,") };
    const QString relationLine = QStringLiteral("PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu, "
                                                "PracovniPomer.ID, PracovniPomer.DatumUkonceni, "
                                                "PracovniPomer.PoradoveCisloPP,");
    QStringList sql;
    // Access gets a plain join without cards and divisions. The columns Rozdeleni1, KodKarty and
    // the like are then missing, so code that reads fields must allow for it.
    if (dbType == cdtAccess) {
        sql << QStringLiteral("SELECT") << QStringLiteral("Osoba.RC, Osoba.Titul, Osoba.Jmeno, Osoba.Prijmeni,")
            << QStringLiteral("Osoba.Prijmeni + ' ' + Osoba.Jmeno AS PrijmeniAJmeno,")
            << QStringLiteral("Osoba.DatumNarozeni,  Osoba.Poznamka,")
            << QStringLiteral("PracovniPomer.Zamestnanec, Osoba.TitulZa, ")
            << QStringLiteral("Osoba.PortalisLogin, Osoba.PortalisPassword, Osoba.VynutitZmenuHesla, "
                              "Osoba.PosledniZmenaHesla, ")
            << userFields << relationLine
            << QStringLiteral("Osoba.idFotografie, Osoba.SkupinaPT, Osoba.UzivatelAplikace, Osoba.UzivatelAD, "
                              "Osoba.UzivatelAD_Aktivni")
            << QStringLiteral("FROM") << QStringLiteral("Osoba, PracovniPomer")
            << QStringLiteral("WHERE PracovniPomer.RC = Osoba.RC");
        return sql;
    }
    const QString cat = SQL_StrConcatOperator(dbType);
    sql << QStringLiteral("SELECT") << QStringLiteral("Osoba.RC, Osoba.Titul, Osoba.Jmeno, Osoba.Prijmeni,")
        << QStringLiteral("Osoba.Prijmeni%1' '%1Osoba.Jmeno AS PrijmeniAJmeno,").arg(cat)
        << QStringLiteral("Osoba.DatumNarozeni,  Osoba.Poznamka,")
        << QStringLiteral("PracovniPomer.Zamestnanec, Osoba.TitulZa, ")
        << QStringLiteral("Osoba.PortalisLogin, Osoba.PortalisPassword, Osoba.VynutitZmenuHesla, "
                          "Osoba.PosledniZmenaHesla, ")
        << userFields << QStringLiteral("Osoba.UzivatelAplikace, Osoba.UzivatelAD, Osoba.UzivatelAD_Aktivni,")
        << relationLine;
    // With types 3 and 7, type 3 gives Rozdeleni1 and PopisRozdeleni1, type 7 gives Rozdeleni2 and
    // PopisRozdeleni2. The aliases RO and R carry the same numbers in the joins below.
    for (int i = 1; i <= typeCodes.size(); ++i)
        sql << QStringLiteral("RO%1.Rozdeleni AS Rozdeleni%1, R%1.Popis AS PopisRozdeleni%1,").arg(i);
    sql << QStringLiteral("Karta.kod as KodKarty ,Karta.OznaceniMedia, ")
        << QStringLiteral("Osoba.idFotografie, Osoba.SkupinaPT") << QStringLiteral("FROM");
    // Two brackets for each type, closed after its RO join and after its R join. Two types open
    // four here; the three opened next belong to the relation, card assignment and card joins.
    // Adding or removing a join means changing both ends.
    for (int i = 1; i <= typeCodes.size(); ++i)
        sql << QStringLiteral("( (");
    // Picks the card valid at D, both end days included: a primary one, or else the one with the
    // lowest kodKarty. Of non-primary cards 5 and 8 it takes 5; if 8 is primary, it takes 8. The
    // conditions stand in the ON part, so a relation without a card keeps its row with empty card
    // columns. Moved to WHERE, they would drop it.
    sql << QStringLiteral("( ( ( Osoba INNER JOIN PracovniPomer") << QStringLiteral("ON PracovniPomer.RC = Osoba.RC")
        << QStringLiteral(")") << QStringLiteral("LEFT OUTER JOIN PrirazeniKarty")
        << QStringLiteral("ON PrirazeniKarty.RC = Osoba.RC")
        << QStringLiteral("AND PrirazeniKarty.OsobniCislo = PracovniPomer.OsobniCislo")
        << QStringLiteral("AND PrirazeniKarty.DatumNastupu = PracovniPomer.DatumNastupu")
        << QStringLiteral("AND PrirazeniKarty.DatumPrideleni <= ") + D
        << QStringLiteral("AND (PrirazeniKarty.DatumVraceni >= ") + D
            + QStringLiteral(" OR PrirazeniKarty.DatumVraceni IS NULL)")
        << QStringLiteral("AND (PrirazeniKarty.primarni = 1") << QStringLiteral("OR NOT EXISTS")
        << QStringLiteral("(SELECT * FROM PrirazeniKarty P2") << QStringLiteral("WHERE P2.RC = PrirazeniKarty.RC")
        << QStringLiteral("AND P2.OsobniCislo = PrirazeniKarty.OsobniCislo")
        << QStringLiteral("AND P2.DatumNastupu = PrirazeniKarty.DatumNastupu")
        << QStringLiteral("AND P2.DatumPrideleni <= ") + D
        << QStringLiteral("AND (P2.DatumVraceni >= ") + D + QStringLiteral(" OR P2.DatumVraceni IS NULL)")
        << QStringLiteral("AND (P2.primarni = 1")
        << QStringLiteral("OR (P2.primarni = 0  AND  P2.kodKarty < PrirazeniKarty.kodKarty)") << QStringLiteral(")")
        << QStringLiteral(")") << QStringLiteral(")") << QStringLiteral(")") << QStringLiteral("LEFT OUTER JOIN Karta")
        << QStringLiteral("ON Karta.kod = PrirazeniKarty.kodKarty") << QStringLiteral(")");
    // As with the cards, the conditions belong to the outer joins, so a relation without a
    // division of this type stays in the list. The assignment is matched on person, personal
    // number and entry date, that is, on the relation and not just on the person.
    for (int i = 1; i <= typeCodes.size(); ++i) {
        const QString n = QString::number(i);
        const QString t = QString::number(typeCodes[i - 1]);
        sql << QStringLiteral("LEFT OUTER JOIN RozdeleniOsob RO") + n
            << QStringLiteral("ON RO%1.RC = PracovniPomer.RC").arg(n)
            << QStringLiteral("AND RO%1.osobniCislo = PracovniPomer.osobniCislo").arg(n)
            << QStringLiteral("AND RO%1.datumNastupu = PracovniPomer.datumNastupu").arg(n)
            << QStringLiteral("AND RO%1.KodTypuRozdeleni = %2").arg(n, t)
            << QStringLiteral("AND (RO%1.PlatnostOd <= %2)").arg(n, D);
        // Both forms accept an assignment without an end. The Oracle one replaces the missing end
        // by a far future day, which then passes the comparison with D.
        if (dbType == cdtOracle)
            sql << QStringLiteral("AND (COALESCE(RO%1.PlatnostDo,%2) >= %3)").arg(n, farFutureSQL, D);
        else
            sql << QStringLiteral("AND (RO%1.PlatnostDo >= %2 OR RO%1.PlatnostDo IS NULL)").arg(n, D);
        sql << QStringLiteral(")") << QStringLiteral("LEFT OUTER JOIN Rozdeleni R") + n
            << QStringLiteral("ON RO%1.Rozdeleni = R%1.Kod").arg(n)
            << QStringLiteral("AND R%1.KodTypuRozdeleni = %2").arg(n, t) << QStringLiteral(")");
    }
    return sql;
}

// The lower end of the tested range, and also the day written into the joins. For the period 1 to
// 31 May it is 1 May; with the filter on a single day, 15 May say, both this and overviewRangeEnd
// give 15 May.
TDateTime TPrehledPracovnichPomeruBrowser::overviewReferenceDay() const
{
    return keDni() ? referenceDay() : CutTime(periodFirstDay());
}

TDateTime TPrehledPracovnichPomeruBrowser::overviewRangeEnd() const
{
    return keDni() ? overviewReferenceDay() : CutTime(periodLastDay());
}

// Uses the data module without a test, so callers check MainDM first. m_builtDay records the day
// contained in the SQL, and m_types the numbering that setOverviewLabels relies on; both must
// change together with the text.
void TPrehledPracovnichPomeruBrowser::buildOverviewQuery()
{
    TMainDataModule* dm = MainDM();
    m_types = dm->settings ? configuredDivisionTypes(dm->settings->TypyRozdeleniProPracovniPomery()) : QList<int>();
    m_builtDay = overviewReferenceDay();
    const QStringList sql
        = overviewSQL(dm->getDatabaseType(), m_types, dateSQL(m_builtDay), dateSQL(EncodeDate(2999, 1, 1)));
    Q_PrehledPracovnichPomeru->SQL().setText(sql.join(QLatin1Char('\n')));
}

void TPrehledPracovnichPomeruBrowser::activateCurrentFilter()
{
    // The static filter cannot move the day inside the joins, so a changed reference day needs the
    // query rebuilt. While the day stays the same, or m_builtDay is negative, the SQL is left
    // alone.
    if (MainDM() && m_builtDay >= 0 && overviewReferenceDay() != m_builtDay) {
        const bool wasOpen = Q_PrehledPracovnichPomeru->Active();
        if (wasOpen)
            Q_PrehledPracovnichPomeru->Close();
        buildOverviewQuery();
        // The browser's stored copies of the SQL must follow the new text; otherwise they would
        // still describe the query of the previous day. This has to be done before the inherited
        // call at the end.
        originalSQL = Q_PrehledPracovnichPomeru->SQL().lines();
        originalSelectPart.clear();
        if (wasOpen)
            Q_PrehledPracovnichPomeru->Open();
    }
    THierarchieOsobRefektaBrowser::activateCurrentFilter();
}

void TPrehledPracovnichPomeruBrowser::CreateCustom()
{
    // The inherited part comes first, as the lines below change the actions and the grid it works
    // with.
    THierarchieOsobRefektaBrowser::CreateCustom();
    A_NewRecordFromCopy->setEnabled(false);
    A_NewRecord->setVisible(false);
    A_NewRecordFromCopy->setVisible(false);
    DBGrid->setReadOnly(true);
    setOverviewLabels();
}

// Runs from CreateCustom and again from initializeBrowser. Each field is looked up by name and
// passed over when missing, so it also suits the shorter Access query.
void TPrehledPracovnichPomeruBrowser::setOverviewLabels()
{
    TCustomADODataSet* q = Q_PrehledPracovnichPomeru;
    if (TField* f = q->FindField(QStringLiteral("PrijmeniAJmeno")))
        f->setDisplayLabel(QStringLiteral("Příjmení a jméno"));
    TMainDataModule* dm = MainDM();
    if (!dm)
        return;
    TADOQuery types;
    types.setConnection(dm->Connection.get());
    types.SQL().setText(QStringLiteral("select kod, popis from TypRozdeleni"));
    types.Open();
    for (int i = 1; i <= m_types.size(); ++i) {
        // A configured type that is no longer in TypRozdeleni keeps its plain column names. For a
        // found one described as "Oddělení", the code column becomes "Oddělení (kód)" and the
        // description column "Oddělení".
        if (!types.Locate(QStringLiteral("kod"), m_types[i - 1]))
            continue;
        const QString description = types.FieldByName(QStringLiteral("popis")).AsString();
        if (TField* f = q->FindField(QStringLiteral("Rozdeleni%1").arg(i)))
            f->setDisplayLabel(description + QStringLiteral(" (kód)"));
        if (TField* f = q->FindField(QStringLiteral("PopisRozdeleni%1").arg(i)))
            f->setDisplayLabel(description);
    }
    types.Close();
    if (dm->settings)
        for (int n = 1; n <= 9; ++n)
            if (TField* f = q->FindField(QStringLiteral("uzivatelska%1").arg(n)))
                f->setDisplayLabel(dm->settings->getTitulekUzivPoleOsoby(n));
}

void TPrehledPracovnichPomeruBrowser::initializeBrowser()
{
    // A field that did not exist during the first labelling gets its caption in this second pass.
    THierarchieOsobRefektaBrowser::initializeBrowser();
    setOverviewLabels();
}

QString TPrehledPracovnichPomeruBrowser::getStaticFilter()
{
    TMainDataModule* dm = MainDM();
    if (!dm)
        return {};
    const QString R = dateSQL(overviewReferenceDay());
    const QString E = dateSQL(overviewRangeEnd());
    QStringList parts;
    switch (radioGroupItemIndex()) {
    case 1:
        // Takes relations that overlap the range from R to E. For 1 to 31 May, one beginning on 20
        // May counts, and so does one ending on 1 May. Unlike in the inherited filter, the end day
        // still belongs to the relation.
        parts << QStringLiteral("(PracovniPomer.DatumNastupu <= ") + E
                + QStringLiteral(") and  ((PracovniPomer.DatumUkonceni is null) or (PracovniPomer.DatumUkonceni >= ")
                + R + QStringLiteral("))");
        break;
    case 2:
        parts << QStringLiteral("(not(PracovniPomer.DatumUkonceni is null)) and (PracovniPomer.DatumUkonceni <= ") + R
                + QStringLiteral(")");
        break;
    default:
        break;
    }
    // Tests the listed relation itself, so no subquery is needed as in the list of persons.
    if (jenTypOsoby())
        parts << QStringLiteral("(PracovniPomer.Zamestnanec = %1)").arg(typOsoby());
    parts << dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("PracovniPomer"), false);
    // A is the upper and B the lower bound for the validity of divisions. On a single day both are
    // that day, and the overlap test below becomes a test of validity on it.
    const QString A = keDni() ? R : periodLastSQL();
    const QString B = keDni() ? R : periodFirstSQL();
    const int type = typRozdeleni();
    // The assignment must match the relation's whole key. A person with two relations, only one of
    // them assigned to a division, is therefore listed here with the other one.
    if (nezarazeniSelected())
        parts << QStringLiteral("NOT EXISTS (SELECT * FROM RozdeleniOsob  WHERE RozdeleniOsob.RC = PracovniPomer.RC    "
                                "AND RozdeleniOsob.OsobniCislo = PracovniPomer.OsobniCislo    AND "
                                "RozdeleniOsob.DatumNastupu = PracovniPomer.DatumNastupu    AND "
                                "RozdeleniOsob.KodTypuRozdeleni = ")
                + QString::number(type) + QStringLiteral("   AND (RozdeleniOsob.PlatnostOd <= ") + A
                + QStringLiteral(")   AND ((RozdeleniOsob.PlatnostDo >= ") + B
                + QStringLiteral(") OR (RozdeleniOsob.PlatnostDo IS NULL)))");
    else if (const QString code = restrictingDivision(); !code.isEmpty())
        parts << dm->FiltrPodleRozdeleni(
            type, code, !keDni(), overviewReferenceDay(), vcetnePodrizenych(), QStringLiteral("PracovniPomer"), false);
    return ConcatenateWherePartsOfSQL(parts);
}

// The common end of newRecord and newRecordFromCopy. Hiding the actions in CreateCustom takes away
// only the menu entries; this refusal also stops calls made in code.
void TPrehledPracovnichPomeruBrowser::A_NewRecordExecute()
{
    throw Exception(NewRecordRefusal);
}

void TPrehledPracovnichPomeruBrowser::newRecord()
{
    A_NewRecordExecute();
}

void TPrehledPracovnichPomeruBrowser::newRecordFromCopy()
{
    A_NewRecordExecute();
}
