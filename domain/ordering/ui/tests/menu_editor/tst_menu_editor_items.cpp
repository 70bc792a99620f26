// The menu editor's canteens and items: moves, descriptions, the end of
// ordering, the item grid and the database's refusals.

#include "domain/ordering/ui/tests/menu_editor/MenuEditorSupport.h"

// Drives the menu editor through its actions, combos and edits, then checks the outcome in up to
// three places: the editor's own state, the rows stored in the database and the messages the
// fixture's dialogs collected. Each test owns its Fixture and shares nothing with the others, so
// they can run in any order. Within a test the order matters: the macro opens the fixture with its
// extra seed, the clocks are set, and only then is the editor opened, since it starts on the day
// the clocks give. Answers to questions are queued before the action that asks them.
class TestMenuEditorItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- canteens

    void canteens()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        // The editor opens on the first argument, 27 February, not on the 18 March of the second:
        // one step up below lands on 28 February.
        Clocks clocks(QDate(2024, 2, 27), QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        QCOMPARE(e->DBLCB_Refekta->ListCount(), 2);
        // SelectRow takes a row index, so the row is looked up by its key first; the test does not
        // depend on how the canteens are sorted.
        e->DBLCB_Refekta->SelectRow(rowOfKey(e->DBLCB_Refekta, QStringLiteral("J2")));
        QCOMPARE(e->refekta(), QStringLiteral("J2"));
        // A valid one stays chosen.
        e->A_DatumUp_Short->trigger();
        QCOMPARE(DateOf(e->datum()), QDate(2024, 2, 28));
        QCOMPARE(e->refekta(), QStringLiteral("J2"));
        QVERIFY(f.dialogs->messages.isEmpty());
        // 1 March: J2 has ended.
        e->NastavDatum(EncodeDate(2024, 3, 1));
        // The whole list is compared, so this also proves that exactly one message was shown.
        QCOMPARE(f.messageTexts(), QStringList { QStringLiteral("Refekta s kódem J2 má ukončenou platnost!") });
        QCOMPARE(f.dialogs->messages.last().type, TMsgDlgType::mtError);
        QCOMPARE(e->refekta(), QStringLiteral("J1"));
        QCOMPARE(e->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J1"));
        // On its last day J2 is not offered.
        e->NastavDatum(EncodeDate(2024, 2, 29));
        // The list shrinks from two to one. J1 is already chosen and valid here, so there is no
        // fallback and the message count below stays at 1.
        QCOMPARE(e->DBLCB_Refekta->ListCount(), 1);
        QCOMPARE(e->refekta(), QStringLiteral("J1"));
        QCOMPARE(f.dialogs->messages.size(), 1);
    }

    // ---- moves

    void moves()
    {
        Fixture f;
        // Indexed by offer number, 1 to 3; slot 0 is not used.
        int ob[4] = {};
        // The seed writes the new item IDs into ob by reference, so they are known once the macro
        // has run. The prices 51, 52 and 53 tell the items apart after their numbers change.
        MENU_EDITOR_OPEN_OR_SKIP(f, [&ob](TCanteenFixture& c) {
            c.menu(QStringLiteral("J1"), day(18), false);
            for (int n = 1; n <= 3; ++n)
                ob[n] = c.item(QStringLiteral("J1"), day(18), QStringLiteral("OB"), n, 50 + n);
            c.item(QStringLiteral("J1"), day(18), QStringLiteral("PO"), 1, 20);
        });
        Clocks clocks(day(18), QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        // Gives "ID:number:price" for each OB item, ordered by ID. A move therefore shows as
        // changed numbers at fixed places, and a price that left its ID would show too.
        auto numbers = [&] {
            return f.text(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || CisloNabidky || ':' || cenaJidla_A, ' ') "
                                         "FROM (SELECT * FROM PolozkaJidelnicku WHERE Den = '2024-03-18 00:00:00' AND "
                                         "TypDennihoJidla = 'OB' ORDER BY ID)"));
        };
        const QString start = QStringLiteral("%1:1:51.0 %2:2:52.0 %3:3:53.0").arg(ob[1]).arg(ob[2]).arg(ob[3]);
        QCOMPARE(numbers(), start);
        // Counted before the two moves at the edges, so the exact difference checked later also
        // proves that those moves logged nothing.
        const int logRows = f.text(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")).toInt();
        // The highest down and the lowest up change nothing.
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), ob[3]));
        // Moving down raises the offer number, and OB 3 has no higher neighbour to change places
        // with.
        e->A_PosunPolozky_Dolu1->trigger();
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), ob[1]));
        e->A_PosunPolozky_Nahoru1->trigger();
        QCOMPARE(numbers(), start);
        // The PO item is no neighbour of OB 1.
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), ob[1]));
        // PO 1 also has number 1 on this day, so a neighbour search that ignored the type could
        // pick it. The swap has to be with OB 2: item 1 gets number 2, item 2 gets number 1, and
        // the prices stay where they were.
        e->A_PosunPolozky_Dolu1->trigger();
        QCOMPARE(numbers(), QStringLiteral("%1:2:51.0 %2:1:52.0 %3:3:53.0").arg(ob[1]).arg(ob[2]).arg(ob[3]));
        // The cursor follows the moved item, so triggering the action again moves the same item
        // further.
        QCOMPARE(e->Q_Polozky->FieldByName(QStringLiteral("ID")).AsInteger(), ob[1]);
        // One swap logs three rows: an item is parked on -1 while the other takes its number, then
        // gets its new number.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")).toInt(), logRows + 3);
        // A third statement refused leaves both numbers.
        f.data().Execute(QStringLiteral("CREATE TRIGGER no_third BEFORE UPDATE ON PolozkaJidelnicku WHEN "
                                        "OLD.CisloNabidky = -1 BEGIN SELECT RAISE(ABORT, 'posun odmítnut'); END"));
        e->A_PosunPolozky_Dolu1->trigger();
        // Item 1 has number 2 here and would have changed places with item 3. The first two
        // updates must be rolled back with the third, otherwise one item would be left on -1.
        QCOMPARE(numbers(), QStringLiteral("%1:2:51.0 %2:1:52.0 %3:3:53.0").arg(ob[1]).arg(ob[2]).arg(ob[3]));
        QVERIFY(f.messageTexts().last().contains(QStringLiteral("posun odmítnut")));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku WHERE CisloNabidky = -1")),
            QStringLiteral("0"));
    }

    // ---- descriptions and goods

    void descriptions()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            c.insert(
                QStringLiteral("Zbozi"), { { "Kod", QStringLiteral("Z1") }, { "Popis", QStringLiteral("Rohlík") } });
            c.insert(
                QStringLiteral("Zbozi"), { { "Kod", QStringLiteral("Z2") }, { "Popis", QStringLiteral("Jablko") } });
        });
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        TCustomADODataSet* ds = e->Q_Polozky.get();
        // Both references read the dataset's current row, which may hold unsaved changes. The
        // stored row is looked at only by the query at the end of the test.
        TField& popis = ds->FieldByName(QStringLiteral("PopisNabidky"));
        TField& terminal = ds->FieldByName(QStringLiteral("popisNabidkyVTerminalu"));
        QVERIFY(!e->KopirovatPopisDoPopisTerminalu);
        // The first 50 characters agree: the terminal text follows.
        const QString longText = QString(55, QLatin1Char('x'));
        // Fields accept values only while the dataset is in edit or insert state.
        ds->Edit();
        popis.setAsString(longText);
        terminal.setAsString(QString(50, QLatin1Char('x')));
        // PopisEnter compares the two texts and sets the flag: the 55 characters cut to 50 equal
        // the 50 in the terminal text, so copying is switched on.
        e->PopisEnter();
        QVERIFY(e->KopirovatPopisDoPopisTerminalu);
        typeInto(e->DBEdit_Popis, QStringLiteral("Guláš s knedlíkem"));
        QCOMPARE(terminal.AsString(), QStringLiteral("Guláš s knedlíkem"));
        // A hand change of the terminal text is kept.
        typeInto(e->DBEdit_PopisVTerminalu, QStringLiteral("Guláš"));
        // Writes the edit's text into the field. PopisEnter would otherwise compare against the
        // old terminal text and leave copying on.
        e->DBEdit_PopisVTerminalu->UpdateRecord();
        e->DBEdit_Popis->setFocus(Qt::OtherFocusReason);
        // Called directly, so the result does not depend on the window system delivering the focus
        // event. "Guláš s knedlíkem" and "Guláš" differ, so copying is switched off.
        e->PopisEnter();
        QVERIFY(!e->KopirovatPopisDoPopisTerminalu);
        typeInto(e->DBEdit_Popis, QStringLiteral("Guláš hovězí"));
        e->DBEdit_Popis->UpdateRecord(); // leaving the edit
        QCOMPARE(popis.AsString(), QStringLiteral("Guláš hovězí"));
        QCOMPARE(terminal.AsString(), QStringLiteral("Guláš"));
        // A goods choice: its name, the flag, quantity 1 over 0.
        e->DBLCB_Zbozi_Kod->SelectRow(rowOfKey(e->DBLCB_Zbozi_Kod, QStringLiteral("Z1")));
        QCOMPARE(ds->FieldByName(QStringLiteral("SkladovaPolozka")).AsString(), QStringLiteral("Z1"));
        QCOMPARE(popis.AsString(), QStringLiteral("Rohlík"));
        QCOMPARE(terminal.AsString(), QStringLiteral("Rohlík"));
        QVERIFY(e->KopirovatPopisDoPopisTerminalu);
        QCOMPARE(ds->FieldByName(QStringLiteral("SkladoveMnozstvi")).AsFloat(), 1.0);
        ds->FieldByName(QStringLiteral("SkladoveMnozstvi")).setAsFloat(3);
        // The choice by name works like the one by code, but the quantity 3 is kept: only a
        // quantity of 0 is replaced by 1.
        e->DBLCB_Zbozi_Popis->SelectRow(rowOfKey(e->DBLCB_Zbozi_Popis, QStringLiteral("Z2")));
        QCOMPARE(popis.AsString(), QStringLiteral("Jablko"));
        QCOMPARE(ds->FieldByName(QStringLiteral("SkladoveMnozstvi")).AsFloat(), 3.0);
        e->A_Polozka_Ulozit->trigger();
        // In SQL a NULL in any part makes the whole concatenation NULL, so this one comparison
        // also proves that all four columns were stored.
        QCOMPARE(f.text(QStringLiteral("SELECT PopisNabidky || '/' || popisNabidkyVTerminalu || '/' || SkladovaPolozka "
                                       "|| '/' || SkladoveMnozstvi FROM PolozkaJidelnicku WHERE ID = %1")
                            .arg(ds->FieldByName(QStringLiteral("ID")).AsInteger())),
            QStringLiteral("Jablko/Jablko/Z2/3.0"));
    }

    // ---- ending ordering

    void endingOrdering()
    {
        Fixture f;
        // Gives the items a known end of ordering, 3 March 14:00, so that the value restored by
        // Storno can be told from the one the action sets.
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            c.connection()->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = '2024-03-03 "
                                                   "14:00:00'"));
        });
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        TField& end = e->Q_Polozky->FieldByName(QStringLiteral("prijemObjednavek_Do"));
        // The answer has to be queued first, because the action asks its question before trigger()
        // returns.
        f.dialogs->answerMessage(mrNo);
        e->A_Set_DatumObjednavkyDo->trigger();
        QCOMPARE(f.messageTexts(),
            QStringList { QStringLiteral("Opravdu chcete ukončit obědnávání této položky jídleníčku?") });
        QCOMPARE(f.dialogs->messages.last().defaultResult, mrNo);
        // After No the dataset has not even entered edit state, so there is nothing to cancel.
        QCOMPARE(e->Q_Polozky->State(), dsBrowse);
        f.dialogs->answerMessage(mrYes);
        e->A_Set_DatumObjednavkyDo->trigger();
        // The action changes only the row in the editor, to the clock's 4 March 10:30. Saving is
        // left to the user, which is why Storno can still take it back.
        QCOMPARE(e->Q_Polozky->State(), dsEdit);
        QCOMPARE(QDateTimeFromDateTime(end.AsDateTime()), QDateTime(day(4), QTime(10, 30)));
        QVERIFY(e->A_Polozka_Ulozit->isEnabled());
        QTest::mouseClick(e->B_Storno, Qt::LeftButton);
        QCOMPARE(e->Q_Polozky->State(), dsBrowse);
        QCOMPARE(QDateTimeFromDateTime(end.AsDateTime()), QDateTime(day(3), QTime(14, 0)));
        QVERIFY(!e->A_Polozka_Ulozit->isEnabled());
    }

    // ---- the item grid

    void itemGrid()
    {
        Fixture f;
        // 255 fills only the lowest byte, which this colour order reads as red: QColor(255, 0, 0).
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            c.connection()->Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 255 WHERE Kod = 'OB'"));
        });
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        TDBGrid* g = e->DBGridPolozky;
        QCOMPARE(g->Columns().Count(), 3);
        QVERIFY(g->ReadOnly());
        QVERIFY(g->Options() & dgRowSelect);
        QCOMPARE(rows(e->Q_Polozky.get()).first(), QStringLiteral("PO 1 PO 1 2024-03-04"));
        // Pending layout and show events must run first, since the cell rectangles and the picture
        // depend on them.
        QCoreApplication::processEvents();
        // Row 1 (OB 1) is not selected: its number in red, PO's not.
        const QImage image = g->viewport()->grab().toImage();
        const QRect ob = g->visualRect(g->model()->index(1, 0));
        // The row to compare with has a type whose colour the update above did not touch.
        const QRect ve = g->visualRect(g->model()->index(3, 0));
        QVERIFY(containsColor(image, ob, QColor(255, 0, 0)));
        QVERIFY(!containsColor(image, ve, QColor(255, 0, 0)));
        QVERIFY(containsColor(image, g->visualRect(g->model()->index(1, 1)), QColor(255, 0, 0)));
        // The description cell's lines.
        QHash<QString, QVariant> values { { QStringLiteral("maxpocetporci_a"), 0 },
            { QStringLiteral("cenajidla_a"), 25.5 },
            { QStringLiteral("prijemobjednavek_od"), QDateTime(day(18), QTime(10, 0)) },
            { QStringLiteral("prijemobjednavek_do"), QDateTime(day(18), QTime(13, 0)) } };
        TDBGridDrawCellRequest r;
        // The request only points to the hash, so later changes to values are seen by the next
        // call of text(). The keys are in lower case.
        r.values = &values;
        auto text = [&] {
            QStringList out;
            for (const auto& part : TEditor::PopisPolozkyDetail(r))
                out << part.label + part.value;
            return out;
        };
        // A maximum of 0 gives no line at all, and the price is shown with two decimals and a
        // comma.
        QCOMPARE(text(), (QStringList { "Cena: 25,50", "Obj: 18.03.2024 10:00 - 18.03.2024 13:00" }));
        values[QStringLiteral("maxpocetporci_a")] = 40;
        values[QStringLiteral("prijemobjednavek_od")] = QVariant();
        // With 40 the maximum comes first. A null start leaves its place empty but keeps the dash,
        // hence the two spaces after "Obj:".
        QCOMPARE(text(), (QStringList { "Max: 40", "Cena: 25,50", "Obj:  - 18.03.2024 13:00" }));
        // The description takes what is left.
        g->resize(700, 300);
        // 700 leaves 560 for the description and 820 leaves 680: the extra 120 all goes to this
        // column.
        QCOMPARE(g->Columns()[2]->Width(), 700 - 60 - 50 - 30);
        g->resize(820, 300);
        QCOMPARE(g->Columns()[2]->Width(), 820 - 60 - 50 - 30);
    }

    // ---- database refusals

    void refusals()
    {
        Fixture f;
        int ordered = 0;
        // An order is placed on OB 1 of the 4th, which makes the database refuse to delete that
        // item later in the test.
        MENU_EDITOR_OPEN_OR_SKIP(f, [&ordered](TCanteenFixture& c) {
            ordered = c.itemAt(day(4), QStringLiteral("OB"), 1);
            c.order(kPrepaid, ordered);
        });
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        const int before = f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku")).toInt();
        // A duplicate offer number: shown, the row stays in insert.
        e->A_PridatPolozku->trigger();
        typeInto(e->DBEdit_CisloNabidky, QStringLiteral("2"));
        e->DBLCB_Typ->SelectRow(rowOfKey(e->DBLCB_Typ, QStringLiteral("OB")));
        typeInto(e->DBEdit_Popis, QStringLiteral("Druhé OB 2"));
        // Drops earlier messages, so the count below belongs to the save alone.
        f.dialogs->messages.clear();
        QTest::mouseClick(e->B_Ulozit, Qt::LeftButton);
        QCOMPARE(f.dialogs->messages.size(), 1);
        // Staying in insert keeps what was typed, so correcting the number is enough and the
        // second save needs no other input.
        QCOMPARE(e->Q_Polozky->State(), dsInsert);
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku")).toInt(), before);
        // Another number then saves it.
        typeInto(e->DBEdit_CisloNabidky, QStringLiteral("3"));
        QTest::mouseClick(e->B_Ulozit, Qt::LeftButton);
        QCOMPARE(e->Q_Polozky->State(), dsBrowse);
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku")).toInt(), before + 1);
        QCOMPARE(f.text(QStringLiteral("SELECT PopisNabidky FROM PolozkaJidelnicku WHERE Den = '2024-03-04 00:00:00' "
                                       "AND TypDennihoJidla = 'OB' AND CisloNabidky = 3")),
            QStringLiteral("Druhé OB 2"));
        // No keeps the item; an ordered item is refused, the row stays.
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), ordered));
        f.dialogs->messages.clear();
        f.dialogs->answerMessage(mrNo);
        e->A_SmazatPolozku->trigger();
        QCOMPARE(f.messageTexts(), QStringList { QStringLiteral("Smazat položku jídelníčku?") });
        // Yes is the default here, unlike the question about ending ordering, where it is No.
        QCOMPARE(f.dialogs->messages.first().defaultResult, mrYes);
        f.dialogs->answerMessage(mrYes);
        e->A_SmazatPolozku->trigger();
        // Three messages: the question answered No, the question answered Yes and the database's
        // refusal.
        QCOMPARE(f.dialogs->messages.size(), 3);
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku WHERE ID = %1").arg(ordered)),
            QStringLiteral("1"));
        // The refused delete must not remove the row from the open dataset either.
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), ordered));
        // An item without orders goes.
        const int free = f.canteen->itemAt(day(4), QStringLiteral("VE"), 1);
        QVERIFY(e->Q_Polozky->Locate(QStringLiteral("ID"), free));
        f.dialogs->answerMessage(mrYes);
        e->A_SmazatPolozku->trigger();
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku WHERE ID = %1").arg(free)),
            QStringLiteral("0"));
    }
};

// Generates main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMenuEditorItems)
#include "tst_menu_editor_items.moc"
