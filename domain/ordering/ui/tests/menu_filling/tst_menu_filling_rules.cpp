// The rules of filling a menu: one inserted item as a table, an overwrite
// as a table, and the overwrite question with its setting.

#include "domain/ordering/ui/tests/menu_filling/MenuFillingSupport.h"

namespace {

// Reads one item as a single line: type, number, three texts, two flags, the limit, prices A to E
// and both ends of the order window. A hyphen stands for NULL, which keeps it apart from 0;
// without IFNULL one empty column would turn the whole line into NULL. The flags have no space
// between them, so 10 means orders not allowed and no limit per person.
QString stored(Fixture& f, int id)
{
    return f.text(QStringLiteral(
        "SELECT TypDennihoJidla || ' ' || CisloNabidky || ' ' || IFNULL(PopisNabidky, '-') || '/' || "
        "IFNULL(popisNabidkyVTerminalu, '-') || '/' || IFNULL(popisNabidky_Jazyk2, '-') || ' ' || "
        "IFNULL(objednavkyNepovoleny, '-') "
        "|| IFNULL(omezit_MaxPocetObjOsoby, '-') || ' ' || IFNULL(maxPocetObjOsoby, '-') || ' ' || IFNULL(cenaJidla_A, "
        "'-') || ' ' "
        "|| IFNULL(cenaJidla_B, '-') || ' ' || IFNULL(cenaJidla_C, '-') || ' ' || IFNULL(cenaJidla_D, '-') || ' ' || "
        "IFNULL(cenaJidla_E, '-') || ' ' || IFNULL(prijemObjednavek_Od, '-') || ' ' || IFNULL(prijemObjednavek_Do, "
        "'-') FROM PolozkaJidelnicku WHERE ID = %1")
                      .arg(id));
}

} // namespace

// Tests the single steps behind a drop: the insert is called directly with chosen arguments, while
// overwriting and the question go through real drops. Expected rows are compared as whole lines,
// so an unexpected change in a column that a case does not mention also fails.
class TestMenuFillingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneInsertedItem()
    {
        Fixture f;
        // Sets the flag on type OB so that a flag taken from the type, 1, differs from an explicit
        // 0 in the cases below.
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            seedFilling(c);
            c.connection()->Execute(
                QStringLiteral("UPDATE TypDennihoJidla SET ObjednavkyNepovoleny = 1 WHERE Kod = 'OB'"));
        });
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        // Builds a one-row source with the five price columns that the insert is given. The
        // arguments are put in as SQL text, so the string NULL becomes a real NULL; prices C, D
        // and E are NULL in all cases.
        auto prices = [&](const QString& a, const QString& b) {
            return f.query(QStringLiteral("SELECT CAST(%1 AS FLOAT) AS cenaJidla_A, CAST(%2 AS FLOAT) AS cenaJidla_B, "
                                          "CAST(NULL AS FLOAT) AS cenaJidla_C, CAST(NULL AS FLOAT) AS cenaJidla_D, "
                                          "CAST(NULL AS FLOAT) AS cenaJidla_E")
                               .arg(a, b));
        };
        const QString window = QStringLiteral("2024-03-07 06:00:00 2024-03-15 14:00:00");
        // Counts the log rows of successful inserts, so each inserted item can be matched with one
        // log entry.
        const QString log = QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GSrcDescription = 'Vložení položky "
                                           "jídelníčku' AND GComment LIKE 'INSERT%'");
        // An unknown type.
        auto none = prices(QStringLiteral("NULL"), QStringLiteral("NULL"));
        QCOMPARE(failureOf([&] {
            e->VlozPolozkuJidelnicku(QStringLiteral("XX"), QStringLiteral("x"), 0, 0, 1, none.get(), {}, {});
        }),
            QStringLiteral("Chyba! Zadaný typ denního jídla nebyl nalezen!"));
        // The value -1 asks for a default: the type's own flag, or the next free number. Empty
        // texts fall back too: an empty terminal text takes the description, and an empty second
        // language is stored as NULL. A missing price A is taken from the type, 30.0 for PO, and
        // becomes 0.0 for OB, which has none.
        struct Case {
            const char* name;
            QString typ, popis;
            // The limit flag comes first here but second in the stored line: the second case
            // passes 1 and 0 and reads back as 01.
            int omezit, nepovoleny, cislo;
            QString priceA, priceB, terminal, jazyk2;
            QString expected;
        } cases[] = {
            { "60 characters cut to 50, the type's flag, price A kept", QStringLiteral("OB"), QStringLiteral("Oběd"), 0,
                -1, -1, QStringLiteral("24.6"), QStringLiteral("NULL"), QString(60, QLatin1Char('t')), QString(),
                QStringLiteral("OB 1 Oběd/%1/- 10 - 24.6 - - - - %2").arg(QString(50, QLatin1Char('t')), window) },
            { "next free number, no price: the type has none", QStringLiteral("OB"), QStringLiteral("Druhý"), 1, 0, -1,
                QStringLiteral("NULL"), QStringLiteral("3.5"), QString(), QStringLiteral("Second"),
                QStringLiteral("OB 2 Druhý/Druhý/Second 01 - 0.0 3.5 - - - %1").arg(window) },
            { "the type's price 30, zero bounds empty", QStringLiteral("PO"), QStringLiteral("Polévka"), 0, -1, 5,
                QStringLiteral("NULL"), QStringLiteral("NULL"), QString(), QString(),
                QStringLiteral("PO 5 Polévka/Polévka/- 00 - 30.0 - - - - - -") },
        };
        int inserted = 0;
        // The cases share one database and depend on their order: the second OB gets number 2
        // because the first case took 1.
        for (const Case& c : cases) {
            auto source = prices(c.priceA, c.priceB);
            const int id = e->VlozPolozkuJidelnicku(
                c.typ, c.popis, c.omezit, c.nepovoleny, c.cislo, source.get(), c.terminal, c.jazyk2);
            ++inserted;
            // The case name is put into the failure text, since all cases fail on the same line.
            QVERIFY2(stored(f, id) == c.expected,
                qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + stored(f, id)));
            QCOMPARE(f.text(log).toInt(), inserted);
        }
        // The same offer again: the database refuses it at once.
        const QString count = QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku");
        const QString before = f.text(count);
        QVERIFY(!failureOf([&] {
            e->VlozPolozkuJidelnicku(QStringLiteral("PO"), QStringLiteral("x"), 0, 0, 5, none.get(), {}, {});
        }).isEmpty());
        // The refused offer PO 5 leaves neither a second row nor another INSERT entry in the log.
        QCOMPARE(f.text(count), before);
        QCOMPARE(f.text(log).toInt(), inserted);
        // Tried once: at most the one error row beside the items' rows.
        QVERIFY(f.text(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GSrcDescription = 'Vložení položky "
                                      "jídelníčku'"))
                    .toInt()
            <= inserted + 1);
    }

    void anOverwrite()
    {
        Fixture f;
        int id = 0;
        // The seed runs inside the macro and passes the new row's ID out through the reference, so
        // id is declared before it.
        MENU_EDITOR_OPEN_OR_SKIP(f, [&id](TCanteenFixture& c) {
            seedFilling(c);
            id = c.item(QStringLiteral("J1"), day(18), QStringLiteral("OB"), 4, 50);
            c.connection()->Execute(
                QStringLiteral("UPDATE PolozkaJidelnicku SET cenaJidla_B = 7, cenaJidla_E = 9 WHERE "
                               "ID = %1")
                    .arg(id));
        });
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        f.module->settings->setInteger(8, 2);
        auto e = fillingEditor(f);
        QVERIFY(e);
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 3);
        // The rows build on each other, because the same item is overwritten five times. 24.6,
        // 24.5 and 0.4 replace the stored price; 0 and NULL do not count as a price, so the 0.4 of
        // the third round stays. The value 0.4 would be lost if the price were rounded to a whole
        // number before that decision.
        const struct {
            const char* meal;
            const char* stored;
        } cases[] = { { "24.6", "24.6" }, { "24.5", "24.5" }, { "0.4", "0.4" }, { "0", "0.4" }, { "NULL", "0.4" } };
        for (const auto& c : cases) {
            f.data().Execute(
                QStringLiteral("UPDATE Jidlo SET cenaJidla_A = %1 WHERE SERIAL = 3").arg(QLatin1String(c.meal)));
            // The meal was changed by direct SQL, so the open list has to be read again before the
            // meal is chosen and dropped.
            e->bw_CeleJidlo->mainDataSet()->Requery();
            choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 3);
            dropOn(*e, e->bw_CeleJidlo, 0);
            QCOMPARE(e->Q_Polozky->State(), dsEdit);
            e->A_Polozka_Ulozit->trigger();
            // Prices B and E keep their 7.0 and 9.0, the number stays 4 and the order window stays
            // empty: the overwrite touches the texts and price A only.
            QCOMPARE(stored(f, id),
                QStringLiteral("OB 4 Řízek/Řízek/- 0- - %1 7.0 - - 9.0 - -").arg(QLatin1String(c.stored)));
        }
        QVERIFY(f.dialogs->dialogs.isEmpty());
    }

    void theQuestionAndItsSetting()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            seedFilling(c);
            c.item(QStringLiteral("J1"), day(18), QStringLiteral("OB"), 1, 50);
        });
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        auto e = fillingEditor(f);
        QVERIFY(e);
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 1);
        const QString count
            = QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku WHERE Den = '2024-03-18 00:00:00'");
        // Setting 8 at 1: inserted unasked.
        f.module->settings->setInteger(8, 1);
        dropOn(*e, e->bw_CeleJidlo, 0);
        QCOMPARE(f.text(count), QStringLiteral("2"));
        QCOMPARE(current(*e), QStringLiteral("OB 2"));
        // At 2: overwritten unasked.
        f.module->settings->setInteger(8, 2);
        dropOn(*e, e->bw_CeleJidlo, 0);
        QCOMPARE(e->Q_Polozky->State(), dsEdit);
        // Takes back the overwrite, so the next part starts from a list in browse state with two
        // items.
        e->A_Polozka_Storno->trigger();
        QVERIFY(f.dialogs->dialogs.isEmpty());
        // At 0: the dialog preselects from the context; Storno inserts nothing.
        f.module->settings->setInteger(8, 0);
        TGConfigurationContainer* context = NeedChildContainer(e->ccf, QStringLiteral("DotazPrepsatPolozkuForm"));
        // Plants overwrite as the remembered answer. The dialog must then open with 2 preselected,
        // which shows that it reads this context and not setting 8, now 0.
        context->currentSetIntegerDefault(QStringLiteral("PrepsatPolozkuCeleJidlo"), 2, 1);
        int preselected = 0;
        answerQuestion(f, 0, false, &preselected);
        dropOn(*e, e->bw_CeleJidlo, 0);
        QCOMPARE(preselected, 2);
        QCOMPARE(f.text(count), QStringLiteral("2"));
        QCOMPARE(e->Q_Polozky->State(), dsBrowse);
        // OK with insert stores the answer in the context, not in setting 8.
        answerQuestion(f, 1, false, &preselected);
        dropOn(*e, e->bw_CeleJidlo, 0);
        QCOMPARE(f.text(count), QStringLiteral("3"));
        // The fallback 0 differs from the expected 1, so a missing entry could not pass for a
        // stored answer. Setting 8 stays 0 because the box against further questions was not
        // ticked.
        QCOMPARE(context->currentGetIntegerDefault(QStringLiteral("PrepsatPolozkuCeleJidlo"), 0), 1);
        QCOMPARE(setting8(f), 0);
        // An empty list under "Jen typ jídla": inserted unasked.
        const int asked = f.dialogs->dialogs.size();
        // The filter is set to a type that the day does not have, which makes the list empty
        // although three items are stored.
        e->DBLCB_TypJidla_Filter->setKeyValue(QStringLiteral("VE"));
        QTest::mouseClick(e->CB_JenTypJidla, Qt::LeftButton);
        QVERIFY(rows(e->Q_Polozky.get()).isEmpty());
        dropOn(*e, e->bw_CeleJidlo, -1);
        QCOMPARE(f.dialogs->dialogs.size(), asked);
        QCOMPARE(f.text(count), QStringLiteral("4"));
        // Shown with the type's filter as the new item's type is OB: the
        // list stays as it was filtered.
        QVERIFY(rows(e->Q_Polozky.get()).isEmpty());
    }
};

QTEST_MAIN(TestMenuFillingRules)
#include "tst_menu_filling_rules.moc"
