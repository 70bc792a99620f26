// Filling a week of menus in the editor as a user would: whole meals, meal
// types, a template and other days dropped onto the edited day.

#include "domain/ordering/ui/tests/menu_filling/MenuFillingSupport.h"

// Drives the menu editor through one working week on a seeded database and compares what lands in
// the tables. A single long case walks day by day, so later days build on rows written earlier:
// Thursday copies Monday, Friday copies Tuesday, and the confirmation at the end reads all five
// days back through the menu model. Answers to dialogs are queued before the action that opens
// them, because the dialog runs inside that action. Checks go to the database as well as to the
// grid, so a row that is shown but not stored would be noticed.
class TestMenuFilling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWeekFilledAsAUserWould()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, seedFilling);
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        auto e = fillingEditor(f);
        QVERIFY(e);
        QCOMPARE(e->refekta(), QStringLiteral("J1"));
        QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelJidelnicek);
        QVERIFY(rows(e->Q_Polozky.get()).isEmpty());

        // ---- Monday: whole meals
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 1);
        // The list is still empty, so row 0 holds no item to overwrite and no question comes up.
        dropOn(*e, e->bw_CeleJidlo, 0);
        QVERIFY(f.dialogs->dialogs.isEmpty());
        QCOMPARE(current(*e), QStringLiteral("OB 1"));
        // In SQL a NULL operand makes the whole || chain NULL, so this also proves that the
        // columns are filled. The order window runs from the seventh weekday before the menu day
        // to the last weekday before it: for Monday the 18th that is Thursday the 7th at 6:00 and
        // Friday the 15th at 14:00. The closing 00 is two flags side by side.
        QCOMPARE(
            f.text(QStringLiteral("SELECT PopisNabidky || '/' || popisNabidkyVTerminalu || '/' || "
                                  "popisNabidky_Jazyk2 || ' ' || cenaJidla_A || ' ' || prijemObjednavek_Od || ' - ' "
                                  "|| prijemObjednavek_Do || ' ' || objednavkyNepovoleny || omezit_MaxPocetObjOsoby "
                                  "FROM PolozkaJidelnicku WHERE Den = '2024-03-18 00:00:00'")),
            QStringLiteral("Svíčková na smetaně/Svíčková/Sirloin 89.5 2024-03-07 06:00:00 - 2024-03-15 14:00:00 00"));
        // A meal without a type: Storno, then a choice.
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 2);
        // Storno in the type choice must surface as an error message, not as an item with an empty
        // type.
        f.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        dropOn(*e, e->bw_CeleJidlo, -1);
        QCOMPARE(f.dialogs->dialogs.last(), QStringLiteral("Jídelníček: Vyberte typ denního jídla."));
        QCOMPARE(f.messageTexts().last(),
            QStringLiteral("Během vkládání položky jídelníčku došlo k chybě.\nTyp denního jídla musí být zadán!"));
        QCOMPARE(rows(e->Q_Polozky.get()).size(), 1);
        f.dialogs->answerDialog([](QDialog* d) {
            auto* box = d->findChild<TDBLookupComboBox*>(QStringLiteral("LookupCombo"));
            if (!box)
                return int(mrCancel);
            // Rows count from 0, so 2 takes the third type and the new item becomes VE 1.
            box->SelectRow(2); // PO, OB, VE
            return int(mrOk);
        });
        dropOn(*e, e->bw_CeleJidlo, -1);
        QCOMPARE(current(*e), QStringLiteral("VE 1"));
        // Palačinky gets 0.0 as its price and a hyphen where no second-language text is stored.
        // The order of this text is not the grid's: in the drops below, row 0 is OB 1 and row 1 is
        // VE 1.
        QCOMPARE(dayItems(f, 18),
            QStringLiteral("VE 1 Palačinky/Palačinky/- 0.0 | OB 1 Svíčková na smetaně/Svíčková/Sirloin 89.5"));
        // Dropped on the first row: asked; overwritten, left in edit.
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 3);
        int preselected = 0;
        // The number is the answer given to the question: 0 is Storno, 1 inserts and 2 overwrites.
        // The flag ticks the box that stops further questions. The choice the dialog had
        // preselected is written through the pointer while the dialog is open, so it can be read
        // only after the drop.
        answerQuestion(f, 2, false, &preselected);
        dropOn(*e, e->bw_CeleJidlo, 0);
        QCOMPARE(preselected, 1);
        QCOMPARE(f.dialogs->dialogs.last(), QStringLiteral("Položka jídelníčku"));
        QCOMPARE(e->Q_Polozky->State(), dsEdit);
        QCOMPARE(current(*e), QStringLiteral("OB 1"));
        QTest::mouseClick(e->B_Ulozit, Qt::LeftButton);
        // The overwrite takes the texts of the new meal and clears the old Sirloin, while type,
        // number and the price 89.5 stay.
        QCOMPARE(dayItems(f, 18), QStringLiteral("VE 1 Palačinky/Palačinky/- 0.0 | OB 1 Řízek/Řízek/- 89.5"));
        // "Příště se již neptat": setting 8 becomes 2.
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 1);
        answerQuestion(f, 2, true, &preselected);
        dropOn(*e, e->bw_CeleJidlo, 0);
        // The overwrite answered last time is now the preselected choice; the first time it was 1,
        // insert.
        QCOMPARE(preselected, 2);
        QCOMPARE(setting8(f), 2);
        e->A_Polozka_Ulozit->trigger();
        QCOMPARE(dayItems(f, 18),
            QStringLiteral("VE 1 Palačinky/Palačinky/- 0.0 | OB 1 Svíčková na smetaně/Svíčková/Sirloin 89.5"));
        // The next drop on a row overwrites unasked.
        const int asked = f.dialogs->dialogs.size();
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 3);
        dropOn(*e, e->bw_CeleJidlo, 1);
        QCOMPARE(f.dialogs->dialogs.size(), asked);
        QCOMPARE(current(*e), QStringLiteral("VE 1"));
        QCOMPARE(e->Q_Polozky->FieldByName(QStringLiteral("PopisNabidky")).AsString(), QStringLiteral("Řízek"));
        // Storno drops the overwrite, so VE 1 keeps Palačinky, as the confirmed Monday shows at
        // the end.
        e->A_Polozka_Storno->trigger();
        // Below the last row, and the button, insert.
        choose(e->bw_CeleJidlo, QStringLiteral("SERIAL"), 1);
        // Setting 8 is still 2, yet a drop below the rows has no item to overwrite and inserts.
        // The new item takes the next number of its type: OB 1 exists, so this gives OB 2 and the
        // button after it OB 3.
        dropOn(*e, e->bw_CeleJidlo, -1);
        QCOMPARE(current(*e), QStringLiteral("OB 2"));
        QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("B_CeleJidlo_Pridat")), Qt::LeftButton);
        QCOMPARE(current(*e), QStringLiteral("OB 3"));
        QCOMPARE(f.dialogs->dialogs.size(), asked);
        QCOMPARE(e->A_CeleJidlo_Pridat->text(), QStringLiteral("Přidat jídlo do jídelníčku"));

        // ---- Tuesday: a meal type by its usual offers
        e->A_DatumUp_Short->trigger();
        QCOMPARE(DateOf(e->datum()), day(19));
        choose(e->bw_ChodJidla, QStringLiteral("kod"), QStringLiteral("PO"));
        int preset = 0;
        auto answerCount = [&](int result) {
            // The handler runs later, inside the drop, so the result is captured by value, while
            // preset is captured by reference to bring the shown number out. A different dialog
            // would be cancelled and leave preset as it was.
            f.dialogs->answerDialog([&preset, result](QDialog* d) {
                auto* form = qobject_cast<TForm_SelectIntNumber*>(d);
                if (!form)
                    return int(mrCancel);
                preset = form->SE_Number->value();
                return result;
            });
        };
        answerCount(mrCancel);
        dropOn(*e, e->bw_ChodJidla, -1);
        QCOMPARE(preset, 3);
        QCOMPARE(f.dialogs->dialogs.last(),
            QStringLiteral("Výběr počtu položek: Vyberte počet nově vložených položek do jídelníčku"));
        // A day without items reads as <null>, so cancelling the count stored nothing.
        QCOMPARE(dayItems(f, 19), QStringLiteral("<null>"));
        answerCount(mrOk);
        dropOn(*e, e->bw_ChodJidla, -1);
        // The count of 3 gives three consecutive offers beginning at 10, with the number also put
        // into the name.
        QCOMPARE(dayItems(f, 19),
            QStringLiteral("PO 10 Polévka 10/Polévka 10/- 30.0 | PO 11 Polévka 11/Polévka 11/- 30.0 | PO 12 Polévka "
                           "12/Polévka 12/- 30.0"));
        QCOMPARE(rows(e->Q_Polozky.get()).size(), 3);
        const int messages = f.dialogs->messages.size();
        answerCount(mrOk);
        // The same drop again is refused. One message is expected for the whole drop, not one per
        // item, and the day keeps its three rows.
        dropOn(*e, e->bw_ChodJidla, -1);
        QCOMPARE(f.dialogs->messages.size(), messages + 1);
        QVERIFY(
            f.messageTexts().last().startsWith(QStringLiteral("Během vkládání položky jídelníčku došlo k chybě.\n")));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku WHERE Den = '2024-03-19 00:00:00'")),
            QStringLiteral("3"));

        // ---- Wednesday: a template
        e->A_DatumUp_Short->trigger();
        choose(e->bw_Jidelnicek_Sablony, QStringLiteral("serial"), 1);
        dropOn(*e, e->bw_Jidelnicek_Sablony, -1);
        QCOMPARE(dayItems(f, 20), QStringLiteral("PO 1 Vývar/-/- 40.0 | OB 1 Guláš/-/- 40.0"));
        QCOMPARE(rows(e->Q_Polozky.get()).size(), 2);
        QStringList viewer;
        f.dialogs->answerDialog([&viewer](QDialog* d) {
            if (auto* v = qobject_cast<TStringListViewerForm*>(d))
                viewer = v->Memo->toPlainText().split(QLatin1Char('\n'));
            return int(mrCancel);
        });
        // Both template items are already on this day, so inserting them again fails twice. The
        // errors are gathered and shown in one viewer instead of one message each, which is why
        // the error line is counted to 2.
        dropOn(*e, e->bw_Jidelnicek_Sablony, 0);
        QCOMPARE(f.dialogs->dialogs.last(), QStringLiteral("Chyby během předplnění jídelníčku."));
        QVERIFY(!viewer.isEmpty());
        QCOMPARE(viewer.first(),
            QStringLiteral("Při předplnění došlo k chybám. Pravděpodobně již některá z položek jídelníčku existuje."));
        QCOMPARE(viewer.count(QStringLiteral("Během vkládání položky jídelníčku došlo k chybě.")), 2);

        // ---- Thursday: Monday's items
        f.data().Execute(QStringLiteral(
            "UPDATE PolozkaJidelnicku SET objednavkyNepovoleny = 1, omezit_MaxPocetObjOsoby = 1, maxPocetObjOsoby = 2, "
            "cenaJidla_B = 12.5, maxPocetPorci_A = 40, RozsirujiciPopis = 'dlouhý popis', kodSerialFoto = 7, "
            "SkladovaPolozka = 'Z1', SkladoveMnozstvi = 1 WHERE Den = '2024-03-18 00:00:00' AND TypDennihoJidla = 'OB' "
            "AND CisloNabidky = 1"));
        e->A_DatumUp_Short->trigger();
        QCOMPARE(DateOf(e->datum()), day(21));
        auto* copies = qobject_cast<TCSBI_JidelnicekProKopii_Jidelnicek*>(e->bw_Jidelnicek_DenniKopie);
        QVERIFY(copies);
        copies->DTP_Datum->setDate(day(18));
        QCOMPARE(copies->Refekta(), QStringLiteral("J1"));
        // Monday holds both OB 1 and VE 1, so the number alone would not pick out one item.
        choose(copies, QStringLiteral("cisloNabidky;typDennihoJidla"), QVariantList { 1, QStringLiteral("OB") });
        dropOn(*e, copies, -1);
        QCOMPARE(current(*e), QStringLiteral("OB 1"));
        // The order window is worked out anew for the target day: Monday's 7 to 15 March becomes
        // 12 to 20 March for Thursday the 21st.
        QCOMPARE(
            f.text(QStringLiteral(
                "SELECT TypDennihoJidla || ' ' || CisloNabidky || ' ' || PopisNabidky || '/' || "
                "popisNabidkyVTerminalu || '/' || popisNabidky_Jazyk2 || ' ' || objednavkyNepovoleny || "
                "omezit_MaxPocetObjOsoby || ' ' || IFNULL(maxPocetObjOsoby, '-') || ' ' || cenaJidla_A || ' ' || "
                "IFNULL(cenaJidla_B, '-') || ' ' || IFNULL(cenaJidla_C, '-') || ' ' || prijemObjednavek_Od || ' - ' "
                "|| prijemObjednavek_Do || ' ' || IFNULL(maxPocetPorci_A, '-') || IFNULL(RozsirujiciPopis, '-') || "
                "IFNULL(kodSerialFoto, '-') || IFNULL(SkladovaPolozka, '-') || IFNULL(SkladoveMnozstvi, '-') FROM "
                "PolozkaJidelnicku WHERE Den = '2024-03-21 00:00:00'")),
            QStringLiteral("OB 1 Svíčková na smetaně/Svíčková/Sirloin 11 2 89.5 12.5 - 2024-03-12 06:00:00 - "
                           "2024-03-20 14:00:00 -----"));
        const int before = f.dialogs->messages.size();
        // The whole of Monday is added while OB 1 is already there. That item is refused with one
        // message, and the run still adds OB 2, OB 3 and VE 1.
        QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("B_KopieJinehoDne_PridatCelyDen")), Qt::LeftButton);
        QCOMPARE(f.dialogs->messages.size(), before + 1);
        QVERIFY(
            f.messageTexts().last().startsWith(QStringLiteral("Během vkládání položky jídelníčku došlo k chybě.\n")));
        QCOMPARE(f.text(QStringLiteral("SELECT GROUP_CONCAT(x, ' ') FROM (SELECT TypDennihoJidla || CisloNabidky AS x "
                                       "FROM PolozkaJidelnicku WHERE Den = '2024-03-21 00:00:00' ORDER BY 1)")),
            QStringLiteral("OB1 OB2 OB3 VE1"));
        QCOMPARE(rows(e->Q_Polozky.get()).size(), 4);

        // ---- Friday: Tuesday's day whole, then a new template of it
        e->A_DatumUp_Short->trigger();
        copies->DTP_Datum->setDate(day(19));
        e->A_KopieJinehoDne_PridatCelyDen->trigger();
        QCOMPARE(dayItems(f, 22),
            QStringLiteral("PO 10 Polévka 10/Polévka 10/- 30.0 | PO 11 Polévka 11/Polévka 11/- 30.0 | PO 12 Polévka "
                           "12/Polévka 12/- 30.0"));
        // Template 1 is chosen first so that the last check of this day can show the list still
        // standing on it after the new template was added.
        choose(e->bw_Jidelnicek_Sablony, QStringLiteral("serial"), 1);
        f.dialogs->answerText(QStringLiteral("Páteční polévky"));
        QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("B_VytvoreniSablony")), Qt::LeftButton);
        QCOMPARE(
            f.dialogs->dialogs.last(), QStringLiteral("Šablona jídelníčku: Zadejte popis nové šablony jídelníčku"));
        // The seven digits are the weekday flags from Monday to Sunday. A template made from
        // Friday's items applies to the whole week, hence 1111111.
        QCOMPARE(
            f.text(QStringLiteral("SELECT GROUP_CONCAT(x, ' | ') FROM (SELECT i.typDennihoJidla || ' ' || "
                                  "i.cisloNabidky || ' ' || i.popisNabidky || ' ' || denTydne_Po || denTydne_Ut || "
                                  "denTydne_St || denTydne_Ct || denTydne_Pa || denTydne_So || denTydne_Ne AS x FROM "
                                  "PolozkaSablonyJidelnicku i JOIN SablonaJidelnicku s ON s.serial = "
                                  "i.serialSablony WHERE s.popis = 'Páteční polévky' ORDER BY i.cisloNabidky)")),
            QStringLiteral("PO 10 Polévka 10 1111111 | PO 11 Polévka 11 1111111 | PO 12 Polévka 12 1111111"));
        // Lookup gives an invalid value when nothing matches, so this proves that the open list
        // already holds the new template.
        QVERIFY(e->bw_Jidelnicek_Sablony->mainDataSet()
                    ->Lookup(QStringLiteral("popis"), QStringLiteral("Páteční polévky"), QStringLiteral("serial"))
                    .isValid());
        QCOMPARE(e->bw_Jidelnicek_Sablony->mainDataSet()->FieldByName(QStringLiteral("serial")).AsInteger(), 1);

        // ---- confirmed: the menu model
        answerRange(f, day(18), day(22));
        f.dialogs->answerMessage(mrYes);
        e->A_PotvrzeniJidelnicku->trigger();
        QCOMPARE(f.messageTexts().last(), QStringLiteral("Jídelníček potvrzen."));
        // The list stands in parentheses because the macro would otherwise split it at its commas.
        // An item without an order window ends in -/-.
        QCOMPARE(modelOf(f, day(18)),
            (QStringList { "OB 1 Svíčková na smetaně 89.5 7.3. 6:00/15.3. 14:00",
                "OB 2 Svíčková na smetaně 89.5 7.3. 6:00/15.3. 14:00",
                "OB 3 Svíčková na smetaně 89.5 7.3. 6:00/15.3. 14:00", "VE 1 Palačinky 0 -/-" }));
        QCOMPARE(modelOf(f, day(19)),
            (QStringList { "PO 10 Polévka 10 30 -/-", "PO 11 Polévka 11 30 -/-", "PO 12 Polévka 12 30 -/-" }));
        QCOMPARE(modelOf(f, day(20)), (QStringList { "PO 1 Vývar 40 -/-", "OB 1 Guláš 40 11.3. 6:00/19.3. 14:00" }));
        QCOMPARE(modelOf(f, day(21)),
            (QStringList { "OB 1 Svíčková na smetaně 89.5 12.3. 6:00/20.3. 14:00",
                "OB 2 Svíčková na smetaně 89.5 12.3. 6:00/20.3. 14:00",
                "OB 3 Svíčková na smetaně 89.5 12.3. 6:00/20.3. 14:00", "VE 1 Palačinky 0 -/-" }));
        QCOMPARE(modelOf(f, day(22)),
            (QStringList { "PO 10 Polévka 10 30 -/-", "PO 11 Polévka 11 30 -/-", "PO 12 Polévka 12 30 -/-" }));
    }
};

// The macro supplies main() and runs the private slots. The moc output is included after it
// because the class is declared in this source file and not in a header.
QTEST_MAIN(TestMenuFilling)
#include "tst_menu_filling.moc"
