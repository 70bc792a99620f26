// Filling a menu: a copied per-person limit as the ordering manager reads
// it, and drops that come from elsewhere.

#include "domain/ordering/ui/tests/menu_filling/MenuFillingSupport.h"

#include "domain/ordering/Mgr_Objednavani.h"

namespace {

// A manager that answers nothing; the case reads its rules only.
class TSilentMgr : public TMgr_Objednavani {
public:
    using TMgr_Objednavani::TMgr_Objednavani;
    // Refusing at once keeps a rule check from waiting for a user.
    bool Question(const QString&, bool) override { return false; }
    int ShowMessage(const QString&, const QString&, const QString&, const QString&) override { return 0; }
};

} // namespace

// Checks two ends of filling: a limit that must still work in the ordering manager after the copy,
// and editor calls that must leave the table untouched because their source browser does not exist
// or belongs elsewhere.
class TestMenuFillingCopies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCopiedLimitLetsOneOrderThrough()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            seedFilling(c);
            // The fixture returns the ID of the new row, so the limit of one order per person is
            // set on exactly this item.
            const int id = c.item(QStringLiteral("J1"), day(18), QStringLiteral("OB"), 1, 50);
            c.connection()->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET omezit_MaxPocetObjOsoby = 1, "
                                                   "maxPocetObjOsoby = 1 WHERE ID = %1")
                                        .arg(id));
        });
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        auto e = fillingEditor(f);
        QVERIFY(e);
        e->NastavDatum(EncodeDate(2024, 3, 21));
        e->ZobrazJidelnicek();
        auto* copies = qobject_cast<TCSBI_JidelnicekProKopii_Jidelnicek*>(e->bw_Jidelnicek_DenniKopie);
        QVERIFY(copies);
        copies->DTP_Datum->setDate(day(18));
        // The number alone is enough as the key here, since Monday holds just this one item.
        choose(copies, QStringLiteral("cisloNabidky"), 1);
        e->A_KopieJinehoDne_Pridat->trigger();
        QCOMPARE(current(*e), QStringLiteral("OB 1"));
        const int copy = e->Q_Polozky->FieldByName(QStringLiteral("ID")).AsInteger();
        QCOMPARE(f.text(QStringLiteral("SELECT omezit_MaxPocetObjOsoby || '/' || maxPocetObjOsoby FROM "
                                       "PolozkaJidelnicku WHERE ID = %1")
                            .arg(copy)),
            QStringLiteral("1/1"));
        // Confirms the menus straight in the table, before a manager loads them.
        f.data().Execute(QStringLiteral("UPDATE Jidelnicek SET Potvrzeno = 1"));
        auto limitReached = [&] {
            // A new manager is built for each reading, so the second cannot reuse what the first
            // one loaded. Canteen, day and person are set before the refresh, and the item is
            // looked up after it. The result -1 means that the item was not found, which keeps
            // that case apart from 0, limit still open, and 1, limit reached.
            TSilentMgr m(&f.data(), true, true, QStringLiteral("Objednávání"), QStringLiteral("REFEKTA"),
                QStringLiteral("novak"));
            m.setRefekta(QStringLiteral("J1"));
            m.setAktualniDen(EncodeDate(2024, 3, 21));
            m.VyberOsobu(kPrepaid.RC, kPrepaid.OsobniCislo, EncodeDateTime(kPrepaid.DatumNastupu));
            m.NactiTypyJidel();
            m.RefreshData(true);
            const TInfoJidelnicku* item = m.VratPolozkuJidelnicku(copy);
            return item ? int(m.LimitPoctuObjednavekOsobyDosazen(item)) : -1;
        };
        QCOMPARE(limitReached(), 0);
        // The copied limit is 1, so this single order moves the result from 0 to 1.
        f.canteen->order(kPrepaid, copy);
        QCOMPARE(limitReached(), 1);
    }

    void dropsFromElsewhere()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, seedFilling);
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        // Counts the whole table without a day filter, so an item inserted on a wrong day would
        // show too.
        const QString count = QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku");
        const QString before = f.text(count);
        // The pages never shown have no browser: their buttons and drops do nothing.
        QVERIFY(e->bw_CeleJidlo && !e->bw_ChodJidla && !e->bw_Jidelnicek_Sablony && !e->bw_Jidelnicek_DenniKopie);
        QVERIFY(!e->DragDrop_ChodyJidelPredplneni_DBGridPolozky(e->DBGridPolozky, nullptr));
        e->A_TypJidla_Pridat->trigger();
        e->A_KopieSablony->trigger();
        e->A_KopieJinehoDne_Pridat->trigger();
        e->A_KopieJinehoDne_PridatCelyDen->trigger();
        // A grid of another window.
        TDBGrid other;
        e->DBGridPolozkyDragDrop(&other, QPoint(10, 10));
        // A foreign grid is accepted while it is dragged over and a check box is not. The row
        // count below shows that dropping an accepted grid still inserts nothing.
        QVERIFY(e->DBGridPolozkyDragOver(&other));
        QVERIFY(!e->DBGridPolozkyDragOver(e->CB_JenTypJidla));
        QCOMPARE(f.text(count), before);
        QVERIFY(f.dialogs->dialogs.isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
    }
};

QTEST_MAIN(TestMenuFillingCopies)
#include "tst_menu_filling_copies.moc"
