// The menu editor's modes: the type filter, portion norms, unsaved edits,
// the bulk dialogs and the creation mode.

#include "domain/ordering/ui/tests/menu_editor/MenuEditorSupport.h"

// Checks how the editor switches between its states: filtered or full item list, one or five
// portion columns, browsing, editing or inserting, and the creation pages shown or hidden. Each
// test, and each data row of the portion norms, opens its own fixture with the clocks on 4 March
// 2024 and then the editor. Unsaved text is compared with what a query reads from the database,
// which tells a dropped edit from a posted one. The creation mode test opens two editors in turn
// on one fixture, because the second must find the settings the first one left.
class TestMenuEditorModes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the type filter

    void typeFilter()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        QCOMPARE(rows(e->Q_Polozky.get()).size(), 4);
        // Clears the type, so the box is ticked with nothing chosen. The list is then empty, not
        // unfiltered.
        e->DBLCB_TypJidla_Filter->setKeyValue(QVariant());
        QTest::mouseClick(e->CB_JenTypJidla, Qt::LeftButton);
        QVERIFY(e->CB_JenTypJidla->isChecked());
        QVERIFY(rows(e->Q_Polozky.get()).isEmpty());
        // Choosing a type refreshes the list at once, with the box still ticked: two of the day's
        // four items remain.
        e->DBLCB_TypJidla_Filter->SelectRow(rowOfKey(e->DBLCB_TypJidla_Filter, QStringLiteral("OB")));
        QCOMPARE(rows(e->Q_Polozky.get()), (QStringList { "OB 1 OB 1 2024-03-04", "OB 2 OB 2 2024-03-04" }));
        QTest::mouseClick(e->CB_JenTypJidla, Qt::LeftButton);
        QCOMPARE(rows(e->Q_Polozky.get()).size(), 4);
    }

    // ---- portion norms

    void portionNorms_data()
    {
        QTest::addColumn<bool>("norms");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void portionNorms()
    {
        QFETCH(bool, norms);
        Fixture f;
        // The setting is written by the seed, before the editor is opened, and the labels are
        // checked without any later refresh.
        MENU_EDITOR_OPEN_OR_SKIP(f, [norms](TCanteenFixture& c) {
            if (norms)
                c.setGlobalBoolean(4, true);
        });
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        QCOMPARE(e->LabelMaxPocet[0]->text(), norms ? QStringLiteral("Max. počet -A-") : QStringLiteral("Max. počet"));
        QCOMPARE(e->LabelCena[0]->text(), norms ? QStringLiteral("Cena -A-") : QStringLiteral("Cena"));
        // Index 0 is the portion that stays in use either way, so only 1 to 4 are checked here.
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents.
        for (int i = 1; i < 5; ++i) {
            QCOMPARE(e->LabelMaxPocet[i]->isHidden(), !norms);
            QCOMPARE(e->DBEdit_MaxPocetPorci[i]->isHidden(), !norms);
            QCOMPARE(e->LabelCena[i]->isHidden(), !norms);
            QCOMPARE(e->DBEdit_Cena[i]->isHidden(), !norms);
        }
    }

    // ---- unsaved edits

    void unsavedEdits()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        // OB 2 is not the first row, so finding it current after a reload proves that the position
        // was restored and not just reset to the top.
        const int id = f.canteen->itemAt(day(4), QStringLiteral("OB"), 2);
        // Reads the database and not the dataset, so an edit that is still pending does not show.
        auto stored = [&] {
            return f.text(QStringLiteral("SELECT PopisNabidky FROM PolozkaJidelnicku WHERE ID = %1").arg(id));
        };
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), id));
        typeInto(e->DBEdit_Popis, QStringLiteral("Změněno"));
        QCOMPARE(e->Q_Polozky->State(), dsEdit);
        // A day change drops it unasked.
        e->A_DatumUp_Short->trigger();
        QCOMPARE(DateOf(e->datum()), day(5));
        e->A_DatumDown_Short->trigger();
        QCOMPARE(stored(), QStringLiteral("OB 2 2024-03-04"));
        QVERIFY(f.dialogs->messages.isEmpty());
        // The remembered offer is current again.
        QCOMPARE(current(*e), QStringLiteral("OB 2"));
        // So does a reload; "Nová" posts it.
        typeInto(e->DBEdit_Popis, QStringLiteral("Změněno"));
        e->A_Obnovit->trigger();
        QCOMPARE(stored(), QStringLiteral("OB 2 2024-03-04"));
        QCOMPARE(e->A_Obnovit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
        QCOMPARE(current(*e), QStringLiteral("OB 2"));
        typeInto(e->DBEdit_Popis, QStringLiteral("Změněno"));
        // Starting a new item posts the pending edit of the old one first, which the stored text
        // shows while the dataset is already in insert.
        e->A_PridatPolozku->trigger();
        QCOMPARE(stored(), QStringLiteral("Změněno"));
        QCOMPARE(e->Q_Polozky->State(), dsInsert);
        // Cancels only the new, empty item; the edit posted before it is not touched.
        QTest::mouseClick(e->B_Storno, Qt::LeftButton);
        QCOMPARE(e->Q_Polozky->State(), dsBrowse);
    }

    // ---- bulk dialogs and creation mode

    void bulkDialogsReload()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), f.canteen->itemAt(day(4), QStringLiteral("OB"), 2)));
        // Storno, but a header of another day inserted meanwhile.
        e->NastavDatum(EncodeDate(2024, 3, 13));
        e->ZobrazJidelnicek();
        QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelNeexistuje);
        // Runs in place of the dialog and adds the header while the action is still waiting. The
        // result is Cancel, so the menu can appear only if the editor reloads after a cancelled
        // dialog too.
        f.dialogs->answerDialog([&](QDialog*) {
            f.data().Execute(QStringLiteral("INSERT INTO Jidelnicek (KodTypuRozdeleni, Refekta, Den, Potvrzeno) VALUES "
                                            "(8, 'J1', '2024-03-13 00:00:00', 0)"));
            return int(mrCancel);
        });
        e->A_HromadnePredplneni->trigger();
        QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelJidelnicek);
        QCOMPARE(stateOf(*e, day(13)), 1);
        // Back on the 4th: a cancelled confirmation keeps the remembered offer.
        e->NastavDatum(EncodeDate(2024, 3, 4));
        e->ZobrazJidelnicek();
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), f.canteen->itemAt(day(4), QStringLiteral("OB"), 2)));
        f.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        QTest::mouseClick(e->B_Potvrzeni, Qt::LeftButton);
        QCOMPARE(current(*e), QStringLiteral("OB 2"));
        // The button still offers to take the confirmation back: the 4th was confirmed and
        // cancelling left it so.
        QCOMPARE(e->B_Potvrzeni->text(), QStringLiteral("Zrušit potvrzení"));
    }

    void creationMode()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        {
            // The inner scope destroys this editor before the second one opens on the same
            // fixture.
            auto e = openEditor(f);
            QVERIFY(e);
            QCOMPARE(e->PageControlRezimTvorby->count(), 4);
            QStringList tabs;
            for (int i = 0; i < 4; ++i)
                tabs << e->PageControlRezimTvorby->tabText(i) + QLatin1Char('/') + e->LabelPage[i]->text();
            QCOMPARE(tabs,
                (QStringList { "Celá jídla/Výběr celých jídel pro jídelníček",
                    "Předplnění/Předplnění typů jídel podle nastavení", "Šablony/Výběr šablony jídelníčku",
                    "Kopie jiného dne/Kopie jídelníčku z jiného dne" }));
            // The first page's browser at once, the others on their first show.
            QVERIFY(e->bw_CeleJidlo);
            QVERIFY(!e->bw_ChodJidla && !e->bw_Jidelnicek_Sablony && !e->bw_Jidelnicek_DenniKopie);
            QVERIFY(!e->SB_RezimTvorby->isChecked());
            QVERIFY(!e->PanelRezimTvorby->isHidden());
            // Kept to prove below that returning to a page shows the same browser and does not
            // make a new one.
            TAbstractNestedBrowser* meals = e->bw_CeleJidlo;
            e->PageControlRezimTvorby->setCurrentIndex(3);
            QVERIFY(e->bw_Jidelnicek_DenniKopie);
            QCOMPARE(e->bw_Jidelnicek_DenniKopie->metaObject()->className(), "TCSBI_JidelnicekProKopii_Jidelnicek");
            e->PageControlRezimTvorby->setCurrentIndex(0);
            e->PageControlRezimTvorby->setCurrentIndex(1);
            e->PageControlRezimTvorby->setCurrentIndex(0);
            QCOMPARE(e->bw_CeleJidlo, meals);
            // Page 2 has not been shown yet and holds no browser; the visited pages hold exactly
            // one each, however often they were shown.
            for (int i = 0; i < 4; ++i)
                QCOMPARE(TAbstractNestedBrowser::DirectNestedBrowsers(e->PanelBrowser[i]).size(), i == 2 ? 0 : 1);
            // Each browser keeps its settings under its class name.
            QVERIFY(e->ccf->currentFindElement(QStringLiteral("TCSBI_Jidlo_Jidelnicek")));
            // Leaves two things for the next editor to find: page 2 as the current one and the
            // creation panel hidden.
            e->PageControlRezimTvorby->setCurrentIndex(2);
            QTest::mouseClick(e->SB_RezimTvorby, Qt::LeftButton);
            QVERIFY(e->PanelRezimTvorby->isHidden());
        }
        auto e = openEditor(f);
        QVERIFY(e);
        QVERIFY(e->SB_RezimTvorby->isChecked());
        QVERIFY(e->PanelRezimTvorby->isHidden());
        // Opening straight on page 2 makes that page's browser even though the panel is hidden.
        // Page 0 was never shown in this editor, so its browser is still null.
        QCOMPARE(e->PageControlRezimTvorby->currentIndex(), 2);
        QVERIFY(e->bw_Jidelnicek_Sablony);
        QVERIFY(!e->bw_CeleJidlo);
        QTest::mouseClick(e->SB_RezimTvorby, Qt::LeftButton);
        QVERIFY(!e->PanelRezimTvorby->isHidden());
    }
};

QTEST_MAIN(TestMenuEditorModes)
#include "tst_menu_editor_modes.moc"
