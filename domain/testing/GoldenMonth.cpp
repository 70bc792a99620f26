/*
 * Turns a pipe-separated text of one month into database rows and expected results, and reads a
 * settled month back in the same text form, so that a test can compare the two as plain strings.
 * LoadGoldenMonth inserts the input lines and keeps the expected ones in the TGoldenMonth that it
 * returns. The database gives the rows their own IDs, so the loader also records which ID belongs
 * to which label, and MonthMovements takes those maps to write links as labels. Both sides format
 * amounts with the same helper and sort their movements, so neither number notation nor row order
 * decides a comparison.
 */
#include "domain/testing/GoldenMonth.h"

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace refektatest {

namespace {

// A text that does not fit the pattern gives an invalid date-time, not an exception; seconds are
// not accepted.
QDateTime moment(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDate date(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Four fixed decimals make equal amounts equal as text: 12.5 and 12.50 both become "12.5000".
QString amount(double v)
{
    return QString::number(v, 'f', 4);
}

// Brings an expected account row to the form of AccountRow. Field 0 and fields 4 to 7 are whole
// numbers and stay as written, the others get four decimals: "1|50" becomes "1|50.0000". The
// positions must agree with the column order of the SELECT in AccountRow.
QString rowText(const QStringList& fields)
{
    QStringList values;
    for (int i = 0; i < fields.size(); ++i) {
        const bool isCount = i == 0 || (i >= 4 && i <= 7);
        values << (isCount ? fields[i] : amount(fields[i].toDouble()));
    }
    return values.join(QLatin1Char('|'));
}

// The fixture's builder makes the row and the update then fills the columns it has no parameters
// for. A null item means goods: the row then gets the goods code Z1, while a meal gets a null
// code.
int pickUp(TCanteenFixture& f, const TEmployment& e, const QDateTime& when, const QVariant& item,
    const QVariant& quantity, const QVariant& price, const QString& description)
{
    const int id = f.pickUp(e, when, item, description);
    f.connection()->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, Mnozstvi = ?, Cena = ?, "
                                           "KodZbozi = ? WHERE ID = ?"),
        { quantity, price, item.isNull() ? QVariant(QStringLiteral("Z1")) : QVariant(), id });
    return id;
}

} // namespace

// Lines are applied in file order in a single pass. An order must therefore stand before the "old"
// movement that names it, because the label is looked up at once and an unknown one gives ID 0.
TGoldenMonth LoadGoldenMonth(TCanteenFixture& f)
{
    TADOConnection* c = f.connection();
    QFile file(QStringLiteral(REFEKTA_SOURCE_DIR "/domain/accounting/tests/golden/settlement-march-2024.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The golden month cannot be read: ") + file.fileName());
    // C settles in a category of its own, billed afterwards to a half.
    f.insert(QStringLiteral("Rozdeleni"),
        { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("SRB") }, { "Popis", QStringLiteral("SRB") },
            { "DatumVytvoreni", QDate(2020, 1, 1) } });
    // A membership of type 10 that the employment already has is removed first, so that SRB is its
    // only one of that type.
    c->Execute(QStringLiteral("DELETE FROM RozdeleniOsob WHERE RC = ? AND OsobniCislo = ? AND KodTypuRozdeleni = 10"),
        { kSecondNew.RC, kSecondNew.OsobniCislo });
    f.membership(kSecondNew, 10, QStringLiteral("SRB"), QDate(2024, 1, 1));
    f.insert(QStringLiteral("VlastnostCenoveKategorie"),
        { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("SRB") }, { "PlatnostOd", QDate(2020, 1, 1) },
            { "ZpusobUctovani", 0 }, { "ZaokrouhleniVyuctovani", 0 }, { "CastkaZaokrouhleni", 0.5 },
            { "UctovatJenOdebrane", 0 }, { "PravidloDotace", 22 } });

    TGoldenMonth g;
    g.month = QDate(2024, 3, 1);
    // The pointers refer to the fixture's namespace-level constants, so they outlive the returned
    // structure.
    g.employments = { { QStringLiteral("A"), &kPrepaid }, { QStringLiteral("B"), &kBilled },
        { QStringLiteral("C"), &kSecondNew }, { QStringLiteral("D"), &kSecondOld } };
    // An unknown label throws std::out_of_range here, so a mistyped employment stops the load.
    auto who = [&](const QString& label) -> const TEmployment& { return *g.employments.at(label); };
    QMap<QString, int> ordersByLabel;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList x = line.split(QLatin1Char('|'));
        // The first field chooses the meaning of the others; a line of an unlisted kind passes
        // through the chain without effect.
        const QString& what = x[0];
        if (what == QLatin1String("account")) {
            const TEmployment& e = who(x[1]);
            f.insert(QStringLiteral("UcetStravnikaZaObdobi"),
                { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                    { "obdobi", date(x[2]) }, { "zpusobUctovani", x[3].toInt() },
                    { "castka_AktualniStav", x[4].toDouble() } });
        } else if (what == QLatin1String("claim")) {
            const TEmployment& e = who(x[1]);
            f.insert(QStringLiteral("MesicniDotace"),
                { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                    { "obdobi", date(x[2]) }, { "Pocet", x[3].toInt() }, { "Pocet_Puvodni", x[3].toInt() },
                    { "PouzitUpravenyNarok", 0 } });
        } else if (what == QLatin1String("order")) {
            const int item = f.itemAt(date(x[3]), x[4], x[5].toInt());
            // An empty cancellation time is stored as null, not as an invalid date.
            const int id = f.order(who(x[2]), item, x[6].isEmpty() ? QVariant() : QVariant(moment(x[6])));
            g.orders[id] = x[1];
            ordersByLabel[x[1]] = id;
        } else if (what == QLatin1String("meal")) {
            const int item = f.itemAt(date(x[4]), x[5], x[6].toInt());
            // A meal carries its item and leaves the price null; the goods branch below does the
            // reverse.
            g.pickUps[pickUp(f, who(x[2]), moment(x[3]), item, x[7].isEmpty() ? QVariant() : QVariant(x[7].toDouble()),
                QVariant(), x[8])]
                = x[1];
        } else if (what == QLatin1String("goods")) {
            g.pickUps[pickUp(f, who(x[2]), moment(x[3]), QVariant(),
                x[5].isEmpty() ? QVariant() : QVariant(x[5].toDouble()), x[4].toDouble(), x[6])]
                = x[1];
        } else if (what == QLatin1String("cash")) {
            f.movement(who(x[1]), x[2].toInt(), x[3].toDouble(), QVariant(), moment(x[4]));
        } else if (what == QLatin1String("old")) {
            const int id = f.movement(who(x[1]), x[2].toInt(), x[3].toDouble(), x[4].toDouble(), moment(x[5]));
            // The builder for movements takes no order and no description, so both are set
            // afterwards by the new ID.
            c->Execute(QStringLiteral("UPDATE PohybNaUctu SET IDObjednavky = ?, PopisPohybu = ? WHERE ID = ?"),
                { ordersByLabel.value(x[6]), x[7], id });
        } else if (what == QLatin1String("move")) {
            // The same six parts in the same order as in MonthMovements. A line
            // "move|A|1|50|2|2024-03-04 11:30|o1|x" becomes "1|50.0000|2.0000|2024-03-04
            // 11:30|o1|x". The time is copied unchanged, so the text must already hold it to the
            // minute.
            g.movements[x[1]] << QStringList { x[2], amount(x[3].toDouble()),
                x[4].isEmpty() ? QString() : amount(x[4].toDouble()), x[5], x[6], x[7] }
                                     .join(QLatin1Char('|'));
        } else if (what == QLatin1String("row")) {
            // Dropping the kind and the label leaves the account fields at the positions rowText
            // counts from.
            g.rows[x[1]] = rowText(x.mid(2));
        } else if (what == QLatin1String("block")) {
            g.blocks << x[1];
        }
    }
    for (QStringList& list : g.movements)
        list.sort();
    return g;
}

// The range is half open: for March it runs from 1 March 00:00 up to, but not including, 1 April
// 00:00. A failed query returns one "failed: " entry, so that a comparison shows the database's
// message and not an empty list.
QStringList MonthMovements(TADOConnection* c, const TEmployment& e, const QDate& month,
    const QMap<int, QString>& orders, const QMap<int, QString>& pickUps)
{
    QSqlQuery q(c->Database());
    q.prepare(
        QStringLiteral("SELECT TypPohybu, Castka, Mnozstvi, DatumCasPohybu, IDObjednavky, IDPuvodnihoOdberu, "
                       "PopisPohybu FROM PohybNaUctu WHERE RC = ? AND OsobniCislo = ? AND DatumCasPohybu >= ? AND "
                       "DatumCasPohybu < ?"));
    q.addBindValue(e.RC);
    q.addBindValue(e.OsobniCislo);
    q.addBindValue(c->bindValue(QDateTime(month, QTime(0, 0))));
    q.addBindValue(c->bindValue(QDateTime(month.addMonths(1), QTime(0, 0))));
    QStringList list;
    if (!q.exec())
        return { QStringLiteral("failed: ") + q.lastError().text() };
    while (q.next()) {
        // The order takes precedence over the pick-up. An ID without a label appears as, for
        // example, "order 17", which makes an unexpected link visible; a movement with neither has
        // an empty link.
        QString link;
        if (!q.value(4).isNull())
            link = orders.value(q.value(4).toInt(), QStringLiteral("order %1").arg(q.value(4).toInt()));
        else if (!q.value(5).isNull())
            link = pickUps.value(q.value(5).toInt(), QStringLiteral("pick-up %1").arg(q.value(5).toInt()));
        // The time may arrive with a "T" or a space and with fractions. The first 19 characters
        // reach to the seconds, so "2024-03-04T11:30:15.000" ends as "2024-03-04 11:30".
        const QString at
            = QDateTime::fromString(q.value(3).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        list << QStringList { QString::number(q.value(0).toInt()), amount(q.value(1).toDouble()),
            q.value(2).isNull() ? QString() : amount(q.value(2).toDouble()), at, link, q.value(6).toString() }
                    .join(QLatin1Char('|'));
    }
    list.sort();
    return list;
}

// A failed query gives "none" just as a missing row does. Only the first row found is read.
QString AccountRow(TADOConnection* c, const TEmployment& e, const QDate& period)
{
    QSqlQuery q(c->Database());
    q.prepare(QStringLiteral("SELECT zpusobUctovani, castka_Celkem, castka_Dotace, castka_Uhradit, "
                             "pocet_NarokNaDotace, pocet_Odebrano, pocet_Dotovano, pocet_Nedotovano, "
                             "castka_VkladyHotove, castka_VyberyHotove, castka_SumaOperaciHotove, castka_AktualniStav "
                             "FROM UcetStravnikaZaObdobi WHERE rc = ? AND osobniCislo = ? AND obdobi = ?"));
    q.addBindValue(e.RC);
    q.addBindValue(e.OsobniCislo);
    q.addBindValue(c->bindValue(period));
    if (!q.exec() || !q.next())
        return QStringLiteral("none");
    QStringList values;
    for (int i = 0; i < 12; ++i) {
        // The same positions as in rowText: the method and the four counts. A null amount reads as
        // 0 and appears as "0.0000".
        const bool isCount = i == 0 || (i >= 4 && i <= 7);
        values << (isCount ? QString::number(q.value(i).toInt()) : amount(q.value(i).toDouble()));
    }
    return values.join(QLatin1Char('|'));
}

} // namespace refektatest
