// The settlement of a period for one employment: the hand-written month, its
// invariants, the edge cases and mends, the error blocks, a failing read and
// two settlements of one employment at once (also on Firebird).

#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "domain/testing/CanteenFixture.h"
#include "domain/testing/GoldenMonth.h"
#include "foundation/Exceptions.h"
#include "foundation/GNumbers.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace refektatest;

using TMgr = TMgr_UctovaniStravy_PracovniPomer;

namespace {

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

bool same(double a, double b)
{
    return FltIsZero(a - b);
}

// Reads to the minute, the form used in the golden file. Text in another form gives an invalid
// QDateTime, not an error.
QDateTime moment(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDate date(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Amounts are compared as text with four decimals, so -60 and -60.0 both become -60.0000 and
// rounding noise below that disappears.
QString amount(double v)
{
    return QString::number(v, 'f', 4);
}

// The closing line of the error blocks on missing rules or periods. The blocks on failed
// statements open with 39 or 40 dashes instead, so this constant does not fit them.
const QString kDashes38 = QString(38, QLatin1Char('-'));

// One movement as the tests compare it.
struct TMovement {
    // Kept out of text(), because the database assigns the IDs and a hand-written expectation
    // cannot know them. The second run in goldenMonth adds the ID itself.
    int ID = 0;
    int kind = 0;
    QString amount, quantity, at, link, description;
    // The fields stand in the order that goldenMonth fills from its move lines, so expected and
    // stored movements give comparable strings.
    QString text() const
    {
        return QStringList { QString::number(kind), amount, quantity, at, link, description }.join(QLatin1Char('|'));
    }
};

} // namespace

// Helpers shared by the two test classes below. They work through c and m_f, which each subclass
// creates before its cases and releases after them, c being cleared before the fixture that
// supplied it goes.
class TSettlementTest : public QObject {
protected:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;

    // Returns the first column of the first row as a whole number. -1 stands for a failed query or
    // an empty result, so a misspelt statement cannot pass where 0 is expected. goldenMonth also
    // reads meal prices through it, which works for whole prices.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    int itemOf(const QDate& d, const QString& type, int offer)
    {
        return m_f->itemAt(d, type, offer);
    }
    // A pick-up without an order: a menu meal (item) or goods (no item).
    int pickUp(const TEmployment& e, const QDateTime& when, const QVariant& item, const QVariant& quantity,
        const QVariant& price, const QString& description, bool withoutOrder = true)
    {
        // The fixture writes the basic row and the update fills in the columns it does not take. A
        // pick-up without an item gets the goods code Z1; one with an item gets no goods code.
        const int id = m_f->pickUp(e, when, item, description);
        c->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = ?, Mnozstvi = ?, Cena = ?, KodZbozi = ? "
                                  "WHERE ID = ?"),
            { withoutOrder ? 1 : 0, quantity, price, item.isNull() ? QVariant(QStringLiteral("Z1")) : QVariant(), id });
        return id;
    }
    // Writes a movement as an earlier run could have left it, linked to an order or a pick-up if
    // one is given. The links are plain numbers, so a test may name a record that does not exist.
    int movement(const TEmployment& e, int kind, double value, const QVariant& quantity, const QDateTime& at,
        const QVariant& order = {}, const QVariant& pickUp = {}, const QString& description = {})
    {
        const int id = m_f->movement(e, kind, value, quantity, at);
        // Links that are not given are bound as invalid variants and stored as null. An empty
        // description becomes null as well, not an empty string.
        c->Execute(QStringLiteral("UPDATE PohybNaUctu SET IDObjednavky = ?, IDPuvodnihoOdberu = ?, PopisPohybu = ? "
                                  "WHERE ID = ?"),
            { order, pickUp, description.isEmpty() ? QVariant() : QVariant(description), id });
        return id;
    }
    // Fills in only the accounting method and the balance, which is what a later month carries
    // over. The other columns of the row are left out of the insert.
    void account(const TEmployment& e, const QDate& period, int method, double balance)
    {
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                { "obdobi", period }, { "zpusobUctovani", method }, { "castka_AktualniStav", balance } });
    }
    // Settles one month of one employment on c and returns the consumption, the same value as the
    // second field of the account row. Failed statements add their lines to errors; a failed read
    // raises an exception.
    double settle(const TEmployment& e, const QDate& period, QStringList& errors)
    {
        return TMgr::Vyuctovani_PracovniPomer_Obdobi(c, false, QStringLiteral("994"), e.RC, e.OsobniCislo, entryOf(e),
            EncodeDateTime(period), errors);
    }
    // The employment's movements of the month; links by the labels given.
    QList<TMovement> movements(const TEmployment& e, const QDate& month, const QMap<int, QString>& orders = {},
        const QMap<int, QString>& pickUps = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT ID, TypPohybu, Castka, Mnozstvi, DatumCasPohybu, IDObjednavky, "
                                 "IDPuvodnihoOdberu, PopisPohybu FROM PohybNaUctu WHERE RC = ? AND OsobniCislo = ? AND "
                                 "DatumCasPohybu >= ? AND DatumCasPohybu < ? ORDER BY ID"));
        q.addBindValue(e.RC);
        q.addBindValue(e.OsobniCislo);
        // The month runs from its first midnight up to, but not including, the first midnight of
        // the next, so a movement at 1 April 00:00 does not belong to March.
        q.addBindValue(c->bindValue(QDateTime(month, QTime(0, 0))));
        q.addBindValue(c->bindValue(QDateTime(month.addMonths(1), QTime(0, 0))));
        QList<TMovement> list;
        // A failed query gives an empty list, which the comparison with the expected movements
        // then reports.
        if (!q.exec())
            return list;
        while (q.next()) {
            TMovement m;
            m.ID = q.value(0).toInt();
            m.kind = q.value(1).toInt();
            m.amount = amount(q.value(2).toDouble());
            // A missing quantity stays an empty string and so differs from a stored 0, which reads
            // 0.0000.
            m.quantity = q.value(3).isNull() ? QString() : amount(q.value(3).toDouble());
            // Accepts a date with either T or a blank before the time and ignores what follows the
            // seconds. The result is cut to minutes, as in the golden file.
            m.at = QDateTime::fromString(q.value(4).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            // IDs are replaced by the labels of the golden file. One without a label shows as
            // order 12 or pick-up 12, so an unexpected link can be read in the failure. The order
            // wins if both links are set.
            if (!q.value(5).isNull())
                m.link = orders.value(q.value(5).toInt(), QStringLiteral("order %1").arg(q.value(5).toInt()));
            else if (!q.value(6).isNull())
                m.link = pickUps.value(q.value(6).toInt(), QStringLiteral("pick-up %1").arg(q.value(6).toInt()));
            m.description = q.value(7).toString();
            list << m;
        }
        return list;
    }
    // The account row as "method|celkem|...|stav".
    QString row(const TEmployment& e, const QDate& period) { return AccountRow(c, e, period); }
    // The same written by hand: "method|celkem|..." with plain numbers.
    static QString rowText(const QStringList& fields)
    {
        // Field 0 and fields 4 to 7 are whole numbers and stay as written; the others become
        // amounts, so 12.5 turns into 12.5000. Field 1 is the consumption and field 11 the
        // balance.
        QStringList values;
        for (int i = 0; i < fields.size(); ++i) {
            const bool isCount = i == 0 || (i >= 4 && i <= 7);
            values << (isCount ? fields[i] : amount(fields[i].toDouble()));
        }
        return values.join(QLatin1Char('|'));
    }
};

// The cases share one SQLite database, built once. Because SQLite also rolls back changes to
// tables and triggers, a case may rename a table or add a trigger without harm to the next.
class TestSettlement : public TSettlementTest {
    Q_OBJECT

    void categoryOfItsOwn(const TEmployment& e, const QString& code, int method, double step)
    {
        // Moves the employment into a new price category, so a case can change its accounting
        // without touching others in the same category. A negative method leaves the category
        // without properties, as categoryWithoutProperties needs.
        m_f->insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 10 }, { "Kod", code }, { "Popis", code },
                                                     { "DatumVytvoreni", QDate(2020, 1, 1) } });
        // The former membership of kind 10 goes first; otherwise the employment would belong to
        // two price categories at once.
        c->Execute(QStringLiteral("DELETE FROM RozdeleniOsob WHERE RC = ? AND OsobniCislo = ? AND KodTypuRozdeleni = 10"),
            { e.RC, e.OsobniCislo });
        m_f->membership(e, 10, code, QDate(2024, 1, 1));
        if (method < 0)
            return;
        // Valid from 2020, so it covers every month used here. Subsidy kind 22 grants no subsidy,
        // which leaves the plain consumption to check.
        m_f->insert(QStringLiteral("VlastnostCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", code }, { "PlatnostOd", QDate(2020, 1, 1) },
                { "ZpusobUctovani", method }, { "ZaokrouhleniVyuctovani", 0 }, { "CastkaZaokrouhleni", step },
                { "UctovatJenOdebrane", 0 }, { "PravidloDotace", 22 } });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
    }
    // Each case works in a transaction that is rolled back; the settlement
    // joins it through a savepoint.
    void init()
    {
        c->BeginTrans();
    }
    // Loops because a failed case can leave more than one level of transaction open. Leftovers
    // would leak into the next case.
    void cleanup()
    {
        while (c->InTransaction())
            c->RollbackTrans();
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    // Plays a month written by hand. The lines of the file first fill the tables and the
    // expectations, then the four employments are settled and compared, then some rules are
    // checked independently of the file, and at last a second run must change nothing.
    void goldenMonth()
    {
        QFile file(QStringLiteral(REFEKTA_SOURCE_DIR "/domain/accounting/tests/golden/settlement-march-2024.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        categoryOfItsOwn(kSecondNew, QStringLiteral("SRB"), 0, 0.5);
        const std::map<QString, const TEmployment*> employments
            = { { QStringLiteral("A"), &kPrepaid }, { QStringLiteral("B"), &kBilled },
                  { QStringLiteral("C"), &kSecondNew }, { QStringLiteral("D"), &kSecondOld } };
        // at() throws on a label that is not in the map, so a typing error in the file stops the
        // test instead of settling somebody else.
        auto who = [&](const QString& label) -> const TEmployment& { return *employments.at(label); };
        // Maps from ID to label, used to translate the links of stored movements. ordersByLabel
        // below goes the other way, for lines that refer to an order.
        QMap<int, QString> orders, pickUps;
        QMap<QString, int> ordersByLabel, oldMovements;
        QMap<QString, QStringList> expectedMovements, expectedRows;
        QStringList expectedBlocks, kept;
        struct TOrder {
            QString emp;
            int id;
            double price;
        };
        QList<TOrder> validOrders;
        QMap<QString, int> portionsWithoutOrder; // emp -> portions of menu pick-ups without an order
        // The lines are handled in file order and written to the database at once, so an order has
        // to stand before a line that names it.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // Empty fields are kept by the split, so positions stay fixed and an empty field can
            // mean null.
            const QStringList f = line.split(QLatin1Char('|'));
            const QString& what = f[0];
            if (what == QLatin1String("account")) {
                account(who(f[1]), date(f[2]), f[3].toInt(), f[4].toDouble());
            } else if (what == QLatin1String("claim")) {
                const TEmployment& e = who(f[1]);
                m_f->insert(QStringLiteral("MesicniDotace"),
                    { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                        { "obdobi", date(f[2]) }, { "Pocet", f[3].toInt() }, { "Pocet_Puvodni", f[3].toInt() },
                        { "PouzitUpravenyNarok", 0 } });
            } else if (what == QLatin1String("order")) {
                // Field 6 is a moment or empty. Only orders where it is empty enter validOrders,
                // and each of those must later have one charge of its full price.
                const int item = itemOf(date(f[3]), f[4], f[5].toInt());
                const int id = m_f->order(who(f[2]), item, f[6].isEmpty() ? QVariant() : QVariant(moment(f[6])));
                orders[id] = f[1];
                ordersByLabel[f[1]] = id;
                if (f[6].isEmpty())
                    validOrders.append({ f[2], id, double(count(QStringLiteral("SELECT cenaJidla_A FROM "
                                                                               "PolozkaJidelnicku WHERE ID = ?"),
                                                         { item })) });
            } else if (what == QLatin1String("meal")) {
                const int item = itemOf(date(f[4]), f[5], f[6].toInt());
                pickUps[pickUp(who(f[2]), moment(f[3]), item, f[7].isEmpty() ? QVariant() : QVariant(f[7].toDouble()),
                    QVariant(), f[8])]
                    = f[1];
                // Adds up portions, not pick-ups, since the settlement writes one movement per
                // portion. By the rounding seen in billingByPickUps, a quantity of 2.5 adds three.
                portionsWithoutOrder[f[2]] += PocetPorciOdberu(f[7].isEmpty() ? QVariant() : QVariant(f[7].toDouble()));
            } else if (what == QLatin1String("goods")) {
                // Goods have no menu item and bring their own price. They are not added to
                // portionsWithoutOrder, which covers menu meals.
                pickUps[pickUp(who(f[2]), moment(f[3]), QVariant(), f[5].isEmpty() ? QVariant() : QVariant(f[5].toDouble()),
                    f[4].toDouble(), f[6])]
                    = f[1];
            } else if (what == QLatin1String("cash")) {
                m_f->movement(who(f[1]), f[2].toInt(), f[3].toDouble(), QVariant(), moment(f[4]));
            } else if (what == QLatin1String("old")) {
                // A movement already present before the run. An order label not read so far would
                // give the link 0, so the order line has to come first.
                oldMovements[f[6]] = movement(who(f[1]), f[2].toInt(), f[3].toDouble(), f[4].toDouble(), moment(f[5]),
                    ordersByLabel.value(f[6]), QVariant(), f[7]);
            } else if (what == QLatin1String("move")) {
                TMovement m;
                m.kind = f[2].toInt();
                m.amount = amount(f[3].toDouble());
                m.quantity = f[4].isEmpty() ? QString() : amount(f[4].toDouble());
                m.at = f[5];
                m.link = f[6];
                m.description = f[7];
                // Collected per employment in the same text form as the stored movements; their
                // order does not matter because both sides are sorted before comparing.
                expectedMovements[f[1]] << m.text();
            } else if (what == QLatin1String("kept")) {
                // Labels of old movements that the settlement has to leave in place instead of
                // deleting and writing again.
                kept << f[1];
            } else if (what == QLatin1String("row")) {
                expectedRows[f[1]] = f.mid(2);
            } else if (what == QLatin1String("block")) {
                // One line of the expected error text. A block line with an empty field stands for
                // the blank line that opens an error block.
                expectedBlocks << f[1];
            }
        }
        // The four runs share one list of errors. The map is sorted by label, so the lines arrive
        // in the order A to D and can be compared as one sequence.
        QStringList errors;
        const QDate march(2024, 3, 1);
        std::map<QString, double> results;
        for (const auto& [label, e] : employments)
            results[label] = settle(*e, march, errors);
        QCOMPARE(errors, expectedBlocks);
        for (const auto& [label, e] : employments) {
            QStringList got;
            for (const TMovement& m : movements(*e, march, orders, pickUps))
                got << m.text();
            QStringList wanted = expectedMovements.value(label);
            // Sorted because the order in which movements are written is no part of the
            // expectation.
            got.sort();
            wanted.sort();
            QCOMPARE(got, wanted);
            QCOMPARE(row(*e, march), rowText(expectedRows.value(label)));
            // The returned value must agree with the consumption in the stored row, since callers
            // see only the former.
            QVERIFY(same(results[label], expectedRows.value(label).at(1).toDouble()));
        }
        // Looked up by ID together with the order, so a movement that was deleted and inserted
        // again with the same content would fail here.
        for (const QString& label : kept)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE ID = ? AND IDObjednavky = ?"),
                         { oldMovements.value(label), ordersByLabel.value(label) }),
                1);

        // Invariants.
        for (const TOrder& o : validOrders)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1 AND IDObjednavky = ? "
                                          "AND ABS(Castka + ?) < 0.00000001"),
                         { o.id, o.price }),
                1);
        // Kind 3 has one movement per portion taken without an order, so their number must match
        // the portions counted while reading the file.
        for (const auto& [label, e] : employments) {
            int portions = 0;
            double sum = 0;
            for (const TMovement& m : movements(*e, march, orders, pickUps)) {
                portions += m.kind == 3 ? 1 : 0;
                sum += m.amount.toDouble();
            }
            QCOMPARE(portions, portionsWithoutOrder.value(label));
            // For A the new balance must be the latest balance before March plus the sum of the
            // movements in March. The sum takes in consumption, subsidies and cash alike, each
            // with its own sign.
            if (label == QLatin1String("A")) {
                QSqlQuery q(c->Database());
                q.exec(QStringLiteral("SELECT castka_AktualniStav FROM UcetStravnikaZaObdobi WHERE rc = '%1' AND "
                                      "obdobi < '2024-03-01 00:00:00' ORDER BY obdobi DESC")
                           .arg(e->RC));
                QVERIFY(q.next());
                // Section 11 is the last field of the row, the balance.
                QVERIFY(same(row(*e, march).section(QLatin1Char('|'), 11).toDouble(), q.value(0).toDouble() + sum));
            }
        }

        // A second run changes nothing: the consumption movements keep their
        // IDs, the subsidies are written again alike.
        std::map<QString, QStringList> before;
        // The ID is part of the text here, so a consumption movement that is written anew shows
        // up. Subsidies get the word subsidy in its place, because their IDs may change.
        for (const auto& [label, e] : employments)
            for (const TMovement& m : movements(*e, march, orders, pickUps))
                before[label] << (m.kind == 11 ? QStringLiteral("subsidy") : QString::number(m.ID)) + QLatin1Char('|') + m.text();
        std::map<QString, QString> rowsBefore;
        for (const auto& [label, e] : employments)
            rowsBefore[label] = row(*e, march);
        // Cleared so that the second run can be compared with the same blocks: errors in the data
        // are reported again each time, not only once.
        errors.clear();
        for (const auto& [label, e] : employments)
            settle(*e, march, errors);
        QCOMPARE(errors, expectedBlocks);
        for (const auto& [label, e] : employments) {
            QStringList after;
            for (const TMovement& m : movements(*e, march, orders, pickUps))
                after << (m.kind == 11 ? QStringLiteral("subsidy") : QString::number(m.ID)) + QLatin1Char('|') + m.text();
            // Not sorted this time. movements() returns them by ID, so their sequence has to be
            // the same as well.
            QCOMPARE(after, before[label]);
            QCOMPARE(row(*e, march), rowsBefore[label]);
        }
    }

    // Switches one category from billing by orders to billing by pick-ups and back, and checks
    // that each run removes the movements which the other way of billing had left.
    void billingByPickUps()
    {
        // Billing by pick-ups: orders are not charged, every menu pick-up is,
        // once per portion; 0 (the dispensing screen) and 0.4 are one.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET UctovatJenOdebrane = 1 WHERE CenovaKategorie = "
                                  "'ZAL'"));
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, QStringLiteral("OB"), 1), po = itemOf(d, QStringLiteral("PO"), 1);
        const int order = m_f->order(kPrepaid, ob1);
        // A charge from an earlier run that billed by orders. It has to disappear once orders are
        // no longer charged.
        movement(kPrepaid, 1, -60, 1.0, QDateTime(d, QTime(0, 0)), order);
        // Marked as a pick-up with an order, so it is charged only while billing goes by pick-ups.
        const int served = pickUp(kPrepaid, QDateTime(d, QTime(11, 30)), ob1, 0.0, {}, QStringLiteral("výdej"), false);
        const int soup = pickUp(kPrepaid, QDateTime(d, QTime(11, 31)), po, 0.4, {}, QStringLiteral("polévka"));
        const int two = pickUp(kPrepaid, QDateTime(d, QTime(11, 32)), po, 2.5, {}, QStringLiteral("tři"));
        QStringList errors;
        settle(kPrepaid, QDate(2024, 3, 1), errors);
        QVERIFY(errors.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1")), 0);
        // The stored quantity is 0, yet the movement has quantity 1 and the full price of 60.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 3 AND IDPuvodnihoOdberu = ? "
                                      "AND Castka = -60 AND Mnozstvi = 1"),
                     { served }),
            1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 3 AND IDPuvodnihoOdberu = ?"),
                     { soup }),
            1);
        // 2.5 portions are rounded up, which gives three movements for this one pick-up.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 3 AND IDPuvodnihoOdberu = ?"),
                     { two }),
            3);
        // Switched off again: the order is charged, only pick-ups without
        // an order stay.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET UctovatJenOdebrane = 0"));
        settle(kPrepaid, QDate(2024, 3, 1), errors);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1 AND IDObjednavky = ?"),
                     { order }),
            1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 3 AND IDPuvodnihoOdberu = ?"),
                     { served }),
            0);
        // What stays is one movement for the soup and three for the pick-up of 2.5 portions; the
        // one for served is gone.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 3")), 4);
    }

    // The sum to pay is what remains of the month after subsidies and deposits: 300 - 100 - 50 =
    // 150. The balance also takes in February: 120 - 300 + 100 + 50 = -30.
    void accountRow_data()
    {
        QTest::addColumn<double>("consumption");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("toPay");
        QTest::addColumn<double>("balance");
        // February closed at 120; March: consumption, subsidies 100, a deposit of 50.
        QTest::newRow("-300 to the nearest unit") << -300.0 << 0 << 1.0 << 150.0 << -30.0;
        // 153 is rounded up to the next ten, 160. The balance stays at the exact -33, so rounding
        // affects the sum to pay and is not carried into the next month.
        QTest::newRow("-303 up to 10") << -303.0 << 1 << 10.0 << 160.0 << -33.0;
        // Direction 99 switches rounding off; the step of 10 then has no effect and 153 stays.
        QTest::newRow("-303 without rounding") << -303.0 << 99 << 10.0 << 153.0 << -33.0;
        QTest::newRow("-303 down to 10") << -303.0 << -1 << 10.0 << 150.0 << -33.0;
    }
    // Writes the account row directly from prepared movements, without the steps that read orders
    // and pick-ups, so the numbers depend on the movements alone.
    void accountRow()
    {
        QFETCH(double, consumption);
        QFETCH(int, direction);
        QFETCH(double, step);
        QFETCH(double, toPay);
        QFETCH(double, balance);
        // January is there to be ignored. Only the latest earlier row is carried over; 999 in the
        // balance would show that the wrong one was taken.
        account(kPrepaid, QDate(2024, 1, 1), 1, 999);
        account(kPrepaid, QDate(2024, 2, 1), 1, 120);
        const QDateTime at(QDate(2024, 3, 10), QTime(12, 0));
        movement(kPrepaid, 3, consumption, 1.0, at);
        movement(kPrepaid, 11, 100, 1.0, at);
        movement(kPrepaid, 21, 50, {}, at);
        movement(kPrepaid, 3, -1000, 1.0, QDateTime(QDate(2024, 4, 1), QTime(0, 0))); // April
        TMgr mgr(c, false, {}, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2024, 3, 1));
        auto properties = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 3, 1));
        // Set on the loaded object, so one stored category can serve each direction and step.
        properties->zpusobZaokrouhleni = direction;
        properties->castkaZaokrouhleni = step;
        QStringList errors;
        QVERIFY(same(mgr.ZapisUcetZaObdobi(properties.get(), errors), consumption));
        QVERIFY(errors.isEmpty());
        QCOMPARE(row(kPrepaid, QDate(2024, 3, 1)),
            rowText({ "1", QString::number(consumption), "100", QString::number(toPay), "5", "1", "1", "0", "50", "0",
                "50", QString::number(balance) }));
        // A billed-afterwards row carries no balance, and is not carried.
        properties->zpusobUctovani = 0;
        // The same month is written a second time, now with method 0. Nothing is carried into such
        // a row, and the balance reported is the sum to pay with its sign turned, for instance
        // -150.
        mgr.ZapisUcetZaObdobi(properties.get(), errors);
        QVERIFY(same(mgr.Get_Saldo_AktualniStav(), -toPay));
        TMgr april(c, false, {}, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2024, 4, 1));
        // April holds only the movement of -1000 and follows a row with method 0. The result of
        // exactly -1000 shows that neither March nor the 120 of February was added. The properties
        // may be null here.
        april.ZapisUcetZaObdobi(nullptr, errors);
        QVERIFY(same(april.Get_Saldo_AktualniStav(), -1000));
    }

    // A month without consumption still gets its row. The balance of 12.5 comes from January
    // although February has no row, so a gap between months does not lose it.
    void noCategoryNoConsumption()
    {
        account(kSecondOld, QDate(2024, 1, 1), 1, 12.5);
        QStringList errors;
        QCOMPARE(settle(kSecondOld, QDate(2024, 3, 1), errors), 0.0);
        QVERIFY(errors.isEmpty());
        QCOMPARE(row(kSecondOld, QDate(2024, 3, 1)), rowText({ "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "12.5" }));
    }

    // Missing properties are reported but do not stop the run. The order is charged its full 60
    // without a subsidy, and the row is written with method 1 and a balance of -60.
    void categoryWithoutProperties()
    {
        categoryOfItsOwn(kSecondOld, QStringLiteral("BEZ"), -1, 0);
        const QDate d(2024, 3, 6);
        m_f->order(kSecondOld, itemOf(d, QStringLiteral("OB"), 1));
        QStringList errors;
        QCOMPARE(settle(kSecondOld, QDate(2024, 3, 1), errors), -60.0);
        QCOMPARE(errors,
            QStringList({ QString(),
                QStringLiteral("Cenová kategorie BEZ nemá nastavena pravidla účtování pro období 01.03.2024."),
                kDashes38 }));
        QCOMPARE(row(kSecondOld, QDate(2024, 3, 1)), rowText({ "1", "-60", "0", "60", "0", "1", "0", "1", "0", "0", "0", "-60" }));
    }

    void missingPeriodRow()
    {
        // February's row is gone while it holds orders: one block, and March
        // and April are settled.
        c->Execute(QStringLiteral("DELETE FROM Obdobi WHERE pocatekObdobi = ?"), { QDate(2024, 2, 1) });
        // February needs a menu of its own, because the orders below must refer to an item dated
        // in that month.
        m_f->menu(QStringLiteral("J1"), QDate(2024, 2, 20), true);
        const int feb = m_f->item(QStringLiteral("J1"), QDate(2024, 2, 20), QStringLiteral("OB"), 1, 60);
        // Two orders of 60 and goods for 10 make the 130 expected once February can be settled.
        // While it cannot, the three records must still give only one error block.
        m_f->order(kPrepaid, feb);
        m_f->order(kPrepaid, feb);
        pickUp(kPrepaid, QDateTime(QDate(2024, 2, 21), QTime(9, 0)), {}, 1.0, 10.0, QStringLiteral("káva"));
        m_f->order(kPrepaid, itemOf(QDate(2024, 3, 6), QStringLiteral("OB"), 1));
        // Advance orders after the last period are no fault.
        m_f->menu(QStringLiteral("J1"), QDate(2024, 5, 6), true);
        m_f->order(kPrepaid, m_f->item(QStringLiteral("J1"), QDate(2024, 5, 6), QStringLiteral("OB"), 1, 60));
        QStringList errors;
        // Settles the open periods in one call, unlike settle(), which takes a single month. The
        // check for months without a period belongs to this call.
        TMgr::Vyuctovani_PracovniPomer(c, false, QStringLiteral("994"), kPrepaid.RC, kPrepaid.OsobniCislo,
            entryOf(kPrepaid), errors);
        QCOMPARE(errors,
            QStringList({ QString(),
                QStringLiteral("Pro měsíc od 01.02.2024 neexistuje účetní období, jeho objednávky, odběry a pohyby na "
                               "účtu nebyly vyúčtovány."),
                QStringLiteral("RČ: 7001011111. Os.č.: 101. Datum nástupu: 01.01.2020."), kDashes38 }));
        QCOMPARE(row(kPrepaid, QDate(2024, 3, 1)).section(QLatin1Char('|'), 1, 1), amount(-60));
        QVERIFY(row(kPrepaid, QDate(2024, 4, 1)) != QLatin1String("none"));
        QCOMPARE(row(kPrepaid, QDate(2024, 2, 1)), QStringLiteral("none"));
        // Rows for March and April. February got none, and neither did May, which has an order but
        // no period.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 2);
        // With February back, nothing is reported.
        m_f->period(QDate(2024, 2, 1), false);
        errors.clear();
        TMgr::Vyuctovani_PracovniPomer(c, false, QStringLiteral("994"), kPrepaid.RC, kPrepaid.OsobniCislo,
            entryOf(kPrepaid), errors);
        QVERIFY(errors.isEmpty());
        // 60 + 60 + 10 = 130: what was left out before is charged in full by the later run.
        QCOMPARE(row(kPrepaid, QDate(2024, 2, 1)).section(QLatin1Char('|'), 1, 1), amount(-130));
    }

    // Triggers make single statements fail. The settlement has to describe each failure in a block
    // of its own and go on, so the list of errors also shows the sequence of its steps.
    void failedStatements()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, QStringLiteral("OB"), 1);
        const int order = m_f->order(kPrepaid, ob1);
        // A delete trigger fires per row, so each statement that should fail needs a row to work
        // on: this charge, the goods movement, the account row and the subsidy below. They are
        // inserted before the triggers, which would refuse them.
        movement(kPrepaid, 1, -60, 1.0, QDateTime(d, QTime(0, 0)), order);
        movement(kPrepaid, 2, -5, 1.0, QDateTime(d, QTime(9, 0)), {}, 999); // its pick-up is gone
        account(kPrepaid, QDate(2024, 3, 1), 1, 0);
        movement(kPrepaid, 11, 3, 1.0, QDateTime(d, QTime(9, 0)));
        c->Execute(QStringLiteral("CREATE TRIGGER NoInsert BEFORE INSERT ON PohybNaUctu BEGIN SELECT RAISE(ABORT, "
                                  "'injected insert failure'); END"));
        c->Execute(QStringLiteral("CREATE TRIGGER NoDelete BEFORE DELETE ON PohybNaUctu BEGIN SELECT RAISE(ABORT, "
                                  "'injected delete failure'); END"));
        c->Execute(QStringLiteral("CREATE TRIGGER NoRowDelete BEFORE DELETE ON UcetStravnikaZaObdobi BEGIN SELECT "
                                  "RAISE(ABORT, 'injected row failure'); END"));
        c->Execute(QStringLiteral("CREATE TRIGGER NoRow BEFORE INSERT ON UcetStravnikaZaObdobi BEGIN SELECT "
                                  "RAISE(ABORT, 'injected row failure'); END"));
        // Billing by pick-ups makes the charge of the order superfluous, which leads the run to
        // the first delete that fails.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET UctovatJenOdebrane = 1"));
        // No subsidies: their inserts would fail too.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PravidloDotace = 22"));
        QStringList errors;
        settle(kPrepaid, QDate(2024, 3, 1), errors);
        // The engine's own text follows "Chyba: "; everything else by hand.
        auto line = [&](int i) { return i < errors.size() ? errors[i] : QString(); };
        // In the reported SQL the person stays as named parameters while the dates appear as
        // literals, so the expected text has to mix the two.
        const QString movementKey = QStringLiteral("(RC = :RC) and (OsobniCislo = :OsobniCislo) and (DatumNastupu = "
                                                   "'2020-01-01 00:00:00')");
        const QString march = QStringLiteral("(DatumCasPohybu >= '2024-03-01 00:00:00') and (DatumCasPohybu < "
                                             "'2024-04-01 00:00:00')");
        // The blocks stand in the order the run reaches the statements. An asterisk marks a line
        // where the wording of the database engine may vary; the other lines must match exactly.
        const QStringList wanted = {
            // kind 1 of the period, billing by pick-ups
            QString(), QString(39, QLatin1Char('-')),
            QStringLiteral("Chyba při mazání pohybů na účtu (zaúčtování objednávek)"),
            QStringLiteral("SQL text: DELETE FROM PohybNaUctu WHERE %1 AND (TypPohybu = 1) AND %2").arg(movementKey, march),
            QStringLiteral("Chyba: *injected delete failure*"),
            // the goods movement without its pick-up
            QString(), QString(40, QLatin1Char('-')), QStringLiteral("Chyba při mazání záznamu pohybu na účtu."),
            QStringLiteral("SQL text: DELETE FROM PohybNaUctu WHERE ID = ?"),
            QStringLiteral("Chyba: *injected delete failure*."),
            // the subsidies
            QString(), QString(39, QLatin1Char('-')), QStringLiteral("Chyba při mazání záznamů dotací v období"),
            QStringLiteral("SQL text: DELETE FROM PohybNaUctu WHERE %1 AND (TypPohybu = 11) AND %2").arg(movementKey, march),
            QStringLiteral("Chyba: *injected delete failure*."),
            // the account row
            QString(), QString(40, QLatin1Char('-')),
            QStringLiteral("Chyba při mazání záznamu měsíčních výsledků účtování."),
            QStringLiteral("RC: 7001011111. Os.č.: 101."),
            QStringLiteral("SQL text: DELETE FROM UcetStravnikaZaObdobi WHERE (rc = ?) AND (osobniCislo = ?) AND "
                           "(datumNastupu = ?) AND (obdobi = ?)"),
            QStringLiteral("Chyba: *injected row failure*."),
            QString(), QString(40, QLatin1Char('-')),
            QStringLiteral("Chyba při vkládání záznamu měsíčních výsledků účtování."),
            QStringLiteral("RC: 7001011111. Os.č.: 101."),
            QStringLiteral("SQL text: INSERT INTO UcetStravnikaZaObdobi (rc, osobniCislo, datumNastupu, obdobi, "
                           "zpusobUctovani, castka_Celkem, castka_Dotace, castka_Uhradit, pocet_NarokNaDotace, "
                           "pocet_Odebrano, pocet_Dotovano, pocet_Nedotovano, castka_VkladyHotove, castka_VyberyHotove, "
                           "castka_SumaOperaciHotove, castka_AktualniStav) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?)"),
            QStringLiteral("Chyba: *injected row failure*."),
        };
        // Checked before the loop, so that a missing or extra line is reported with the whole text
        // and not as a row of shifted differences.
        QVERIFY2(errors.size() == wanted.size(), qPrintable(errors.join(QLatin1Char('\n'))));
        for (int i = 0; i < wanted.size(); ++i) {
            // The pattern is not anchored and could match in the middle of a line, so the start is
            // checked separately.
            if (wanted[i].contains(QLatin1Char('*')))
                QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(wanted[i],
                             QRegularExpression::UnanchoredWildcardConversion))
                             .match(line(i))
                             .hasMatch()
                        && line(i).startsWith(QStringLiteral("Chyba: ")),
                    qPrintable(line(i)));
            else
                QCOMPARE(line(i), wanted[i]);
        }
        QCOMPARE(line(4), QStringLiteral("Chyba: Příkaz nad tabulkou PohybNaUctu se nezdařil.\ninjected delete failure")); // this block ends without a period

        // A failed insert of a movement.
        c->Execute(QStringLiteral("DROP TRIGGER NoDelete"));
        c->Execute(QStringLiteral("DROP TRIGGER NoRowDelete"));
        c->Execute(QStringLiteral("DROP TRIGGER NoRow"));
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET UctovatJenOdebrane = 0"));
        // The first order keeps its charge from the start of the test. This one needs a new
        // movement, which the remaining trigger refuses, so the consumption ends at -60 with the
        // first order alone.
        m_f->order(kPrepaid, itemOf(d, QStringLiteral("VE"), 1));
        errors.clear();
        settle(kPrepaid, QDate(2024, 3, 1), errors);
        // Five lines are one block, so exactly one statement failed. The deletes that were refused
        // before now succeed.
        QVERIFY2(errors.size() == 5, qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(errors.mid(0, 4),
            QStringList({ QString(), QString(39, QLatin1Char('-')),
                QStringLiteral("Chyba při vkládání záznamu pohybu na účtu"),
                QStringLiteral("SQL text: INSERT INTO PohybNaUctu (ID, DatumCasPohybu, TypPohybu, Castka, Mnozstvi, "
                               "RC, OsobniCislo, DatumNastupu, PopisPohybu, IDObjednavky, IDPuvodnihoOdberu) VALUES (?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") }));
        QVERIFY2(errors[4].startsWith(QStringLiteral("Chyba: ")) && errors[4].contains(QStringLiteral("injected insert "
                                                                                                       "failure"))
                && errors[4].endsWith(QLatin1Char('.')),
            qPrintable(errors[4]));
        // The run went on: the account row is written.
        QCOMPARE(row(kPrepaid, QDate(2024, 3, 1)).section(QLatin1Char('|'), 1, 1), amount(-60));
    }

    // A read that fails is treated differently from a failed write. The exception leaves the
    // settlement, no block is added, and whatever the run has changed so far is undone.
    void failingRead()
    {
        const QDate d(2024, 3, 6);
        m_f->order(kPrepaid, itemOf(d, QStringLiteral("OB"), 1));
        // Points to an order that does not exist, so a run that got through would remove it. That
        // it is still there afterwards proves the rollback.
        const int old = movement(kPrepaid, 1, -1, 1.0, QDateTime(d, QTime(0, 0)), 12345);
        account(kPrepaid, QDate(2024, 3, 1), 1, 7);
        // The pick-ups cannot be read once the orders are charged.
        c->Execute(QStringLiteral("ALTER TABLE PuvodniOdber RENAME TO PuvodniOdberJinde"));
        QStringList errors;
        bool raised = false;
        try {
            settle(kPrepaid, QDate(2024, 3, 1), errors);
        } catch (const Exception&) {
            raised = true;
        }
        QVERIFY(raised);
        QVERIFY(errors.isEmpty());
        c->Execute(QStringLiteral("ALTER TABLE PuvodniOdberJinde RENAME TO PuvodniOdber"));
        // Exactly one movement means that the charge for the new order was withdrawn. The old one
        // survives because only the work of the settlement is undone, not the transaction opened
        // in init().
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE ID = ? AND Castka = -1"), { old }), 1);
        // The balance of 7 is the one entered above, so the account row was not replaced either.
        QCOMPARE(row(kPrepaid, QDate(2024, 3, 1)).section(QLatin1Char('|'), 11), amount(7));
    }
};

// Two settlements of one employment on two connections: the first is held
// inside its transaction until the second reports that it waits for the
// employment's lock (or starts again after a conflict).
class TestSettlementTogether : public TSettlementTest {
    Q_OBJECT
public:
    // The engine is a parameter so that main() can run the same case on SQLite and on Firebird.
    explicit TestSettlementTogether(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;

private Q_SLOTS:
    // Builds a database per case and opens no transaction around it: the second connection has to
    // see the orders, and the settlements must commit for themselves.
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
    }
    void cleanup()
    {
        // The seam is static and outlives the case, while its function refers to local variables
        // of that case. It is removed before the connection goes.
        TMgr::SetSettlementSeam({});
        c = nullptr;
        m_f.reset();
    }
    void eachOrderChargedOnce()
    {
        // c stays null when the engine is not available and the fixture skips.
        if (!c)
            return;
        const QDate d(2024, 3, 6);
        const int o1 = m_f->order(kPrepaid, itemOf(d, QStringLiteral("OB"), 1));
        const int o2 = m_f->order(kPrepaid, itemOf(d, QStringLiteral("VE"), 1));
        // Another connection to the same database, used only by the second thread. Two settlements
        // on one connection would share a transaction and could not block each other.
        const auto second = m_f->database().openAnother();
        // Guards secondReported and secondPoints, which the second thread writes while the first
        // one waits.
        std::mutex mutex;
        std::condition_variable changed;
        bool secondReported = false;
        QStringList secondPoints;
        std::thread other;
        // The seam is called from both settlements, each on its own thread, and tells them apart
        // by their connection. On the first it starts the rival run and waits; on the second it
        // notes the points that are reached.
        TMgr::SetSettlementSeam([&](TMgr& s, const QString& point) {
            if (s.connection == c) {
                // Acts once, at the point where the first run holds the lock. joinable() turns
                // true when the thread has started, which stops a second start. After join() it is
                // false again, so the seam has to be removed before c is used for another
                // settlement.
                if (point != QLatin1String("locked") || other.joinable())
                    return;
                other = std::thread([&] {
                    QStringList errors;
                    TMgr::Vyuctovani_PracovniPomer_Obdobi(second.get(), false, QStringLiteral("994"), kPrepaid.RC,
                        kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2024, 3, 1), errors);
                });
                std::unique_lock lock(mutex);
                // The condition is tested before waiting, so a report that comes first is not
                // missed. The wait ends only when the second run reaches waiting or retry; until
                // then the first transaction stays open, which is what forces the overlap.
                changed.wait(lock, [&] { return secondReported; });
                return;
            }
            std::lock_guard lock(mutex);
            secondPoints << point;
            // Either point proves that the second run met the first: it waits for the lock or
            // starts again after a conflict.
            if (point == QLatin1String("waiting") || point == QLatin1String("retry")) {
                secondReported = true;
                changed.notify_all();
            }
        });
        QStringList errors;
        settle(kPrepaid, QDate(2024, 3, 1), errors);
        // After the join the second thread no longer writes, so secondPoints can be read without
        // the mutex.
        other.join();
        // The second run must get the lock in the end; otherwise the counts below would show the
        // work of the first run alone.
        QVERIFY(secondPoints.contains(QStringLiteral("locked")));
        // On Firebird a repeat is required, not just a wait: the transaction that met the conflict
        // has to start again to see what the first one committed.
        if (m_engine == Engine::Firebird)
            QVERIFY2(secondPoints.contains(QStringLiteral("retry")), qPrintable(secondPoints.join(QLatin1Char(' '))));
        // Had both runs read the orders before either wrote, each order would have two charges.
        // The run that comes second must find the charge and leave it.
        for (int order : { o1, o2 })
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1 AND IDObjednavky = ?"),
                         { order }),
                1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 1);
        // All open periods, February to April, with the months checked.
        TMgr::SetSettlementSeam({});
        QStringList all;
        TMgr::Vyuctovani_PracovniPomer(c, false, QStringLiteral("994"), kPrepaid.RC, kPrepaid.OsobniCislo,
            entryOf(kPrepaid), all);
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 3);
        // Still one charge for each of the two orders, although March has now been settled a third
        // time.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1")), 2);
    }
};

// Joined with a bitwise or, so the three runs take place even if one fails, and the exit code is 0
// only when each returns 0. The language does not fix their order, which does no harm as each has
// a database of its own.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestSettlement settlement;
    TestSettlementTogether onSQLite(Engine::SQLite);
    TestSettlementTogether onFirebird(Engine::Firebird);
    return QTest::qExec(&settlement, argc, argv) | QTest::qExec(&onSQLite, argc, argv)
        | QTest::qExec(&onFirebird, argc, argv);
}

#include "tst_settlement.moc"
