// The menu editor: opening, a week entered as a user would, the calendar,
// the canteens and the main window's command.

#include "domain/ordering/ui/tests/menu_editor/MenuEditorSupport.h"

// Each slot builds its own fixture, so no case sees the data of another. The locals are declared
// in the order fixture, clocks, window, and C++ destroys them in reverse, the window first.
class TestMenuEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnToday()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        // The server stands three days later than today, so the expected 15 March shows which
        // clock picks the opening date. The clocks must be set before the editor opens.
        Clocks clocks(kToday, QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QStringLiteral("Jídelníček"));
        QCOMPARE(DateOf(e->datum()), kToday);
        QCOMPARE(e->refekta(), QStringLiteral("J1"));
        QCOMPARE(e->LabelDenVTydnu->text(), QStringLiteral("pátek"));
        QCOMPARE(e->LabelMesic->text(), QStringLiteral("březen 2024"));
    }

    // ---- a week entered as a user would

    void aWeekEnteredAsAUserWould()
    {
        // The phases build on each other: five menus are created and filled, then given their
        // order windows, then confirmed. A failure in an early phase upsets the later ones.
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(kToday, QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        e->DBLCB_Refekta->SelectRow(rowOfKey(e->DBLCB_Refekta, QStringLiteral("J1")));
        QCOMPARE(e->refekta(), QStringLiteral("J1"));
        // 18 March has no menu in the seed, so the editor shows its panel for a missing one.
        clickCell(*e, day(18));
        QCOMPARE(DateOf(e->datum()), day(18));
        QCOMPARE(e->LabelDenVTydnu->text(), QStringLiteral("pondělí"));
        // The missing menu.
        QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelNeexistuje);
        QCOMPARE(e->LabelNeexistuje->text(), QStringLiteral("Pro daný den a refektu dosud nebyl vytvořen jídelníček."));
        QCOMPARE(
            e->LabelPoznamka1->text(), QStringLiteral("Jídelníček není strávníkům zveřejněn, dokud není potvrzen."));
        QCOMPARE(e->LabelPoznamka2->text(),
            QStringLiteral("Jídelníček lze rovněž kompletně smazat, dokud není provedena žádná objednávka některé z "
                           "jeho položek."));
        QCOMPARE(e->LabelStavJidelnicku->text(), QStringLiteral("Jídelníček nevytvořen"));
        QVERIFY(!e->A_SmazatJidelnicek->isEnabled());
        QVERIFY(!e->B_SmazatJidelnicek->isEnabled());
        // isHidden asks about the button's own flag; isVisible would also be false merely because
        // a parent is hidden.
        QVERIFY(e->B_Potvrzeni->isHidden());

        // The empty first entry lets d - 17 serve as the index: 18 gives 1, Monday, and 22 gives
        // 5, Friday.
        const QStringList names { QString(), QStringLiteral("pondělí"), QStringLiteral("úterý"),
            QStringLiteral("středa"), QStringLiteral("čtvrtek"), QStringLiteral("pátek") };
        for (int d = 18; d <= 22; ++d) {
            QCOMPARE(DateOf(e->datum()), day(d));
            // Queued before the click, because the question is asked and answered while the click
            // is still being handled.
            f.dialogs->answerMessage(mrYes);
            QTest::mouseClick(e->B_VytvoritJidelnicek, Qt::LeftButton);
            const TMessageRequest asked = f.dialogs->messages.last();
            QCOMPARE(asked.text,
                QStringLiteral("Vytvořit jídelníček na den \"%1 %2.3.2024\" a refektu \"Jídelna Sever\"?")
                    .arg(names[d - 17])
                    .arg(d));
            QCOMPARE(asked.defaultResult, mrYes);
            // Read from the table, this shows that the header is stored at once and starts
            // unconfirmed. The day goes in without padding, which works because 18 to 22 have two
            // digits.
            QCOMPARE(f.text(QStringLiteral("SELECT Potvrzeno FROM Jidelnicek WHERE Refekta = 'J1' AND Den = "
                                           "'2024-03-%1 00:00:00'")
                                .arg(d)),
                QStringLiteral("0"));
            QCOMPARE(stateOf(*e, day(d)), 1);
            QCOMPARE(e->LabelStavJidelnicku->text(), QStringLiteral("Jídelníček nepotvrzen"));
            QCOMPARE(e->B_Potvrzeni->text(), QStringLiteral("Potvrdit jídelníček"));
            QVERIFY(e->A_SmazatJidelnicek->isEnabled());
            QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelJidelnicek);

            // The price is typed with a decimal comma and must reach the table as 25.5. Numbers
            // run within a type, so PO and OB can both have an offer 1.
            typeItem(*e, 1, QStringLiteral("PO"), QStringLiteral("Gulášová"), QStringLiteral("25,50"));
            typeItem(*e, 1, QStringLiteral("OB"), QStringLiteral("Svíčková"), QStringLiteral("89,50"));
            typeItem(*e, 2, QStringLiteral("OB"), QStringLiteral("Rizoto"), QStringLiteral("75"));
            QCOMPARE(current(*e), QStringLiteral("OB 2"));
            // The cursor is on Rizoto, OB 2. Moving it up swaps the numbers, so Rizoto becomes 1
            // and Svíčková 2, and the cursor follows Rizoto. PO 1 keeps its number.
            e->A_PosunPolozky_Nahoru1->trigger();
            QCOMPARE(current(*e), QStringLiteral("OB 1"));
            QCOMPARE(rows(e->Q_Polozky.get()), (QStringList { "PO 1 Gulášová", "OB 1 Rizoto", "OB 2 Svíčková" }));
            // The description appears twice because the terminal text took the same value, though
            // only the description was typed. The dashes are the order window, not set yet. SQLite
            // prints the price 75 as 75.0.
            QCOMPARE(itemText(f, QStringLiteral("Den = '2024-03-%1 00:00:00'").arg(d)),
                QStringLiteral("PO 1 Gulášová Gulášová 25.5 - - 0 0 | OB 1 Rizoto Rizoto 75.0 - - 0 0 | "
                               "OB 2 Svíčková Svíčková 89.5 - - 0 0"));
            QCOMPARE(e->A_DatumUp_Short->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
            // Each step moves one day on, which the check at the top of the loop relies on. After
            // Friday there is no further day to enter.
            if (d < 22)
                e->A_DatumUp_Short->trigger();
        }
        QCOMPARE(e->A_DatumDown_Short->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageUp));

        // From Monday: the windows, then the confirmation.
        clickCell(*e, day(18));
        // One answer per dialog: setting the windows asks for a range, and confirming asks for a
        // range and then a yes. Both answers for the confirmation are queued before its click.
        answerRange(f, day(18), day(22));
        QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("B_OpravitCasy")), Qt::LeftButton);
        answerRange(f, day(18), day(22));
        f.dialogs->answerMessage(mrYes);
        QTest::mouseClick(e->B_Potvrzeni, Qt::LeftButton);
        QCOMPARE(f.messageTexts().last(), QStringLiteral("Jídelníček potvrzen."));
        QCOMPARE(e->B_Potvrzeni->text(), QStringLiteral("Zrušit potvrzení"));
        QCOMPARE(e->LabelStavJidelnicku->text(), QStringLiteral("Jídelníček potvrzen"));
        // Lets pending events run before the calendar is grabbed and its pixels are read.
        QCoreApplication::processEvents();
        const QImage calendar = e->SG_Kalendar->viewport()->grab().toImage();
        for (int d = 18; d <= 22; ++d) {
            // Each day is checked twice, in the cell's data and in the painted picture, since
            // either could be stale without the other.
            QCOMPARE(stateOf(*e, day(d)), 2);
            QVERIFY2(containsColor(calendar, cellRect(*e, day(d)), QColor(0, 64, 128)), qPrintable(QString::number(d)));
        }
        // Indexed by d - 18, with the opening first and the closing second. Closing falls at 14:00
        // on the weekday before: Monday 18 March closes on Friday the 15th, Friday the 22nd on
        // Thursday the 21st.
        const QString windows[5][2] = { { "7.3. 6:00", "15.3. 14:00" }, { "8.3. 6:00", "18.3. 14:00" },
            { "11.3. 6:00", "19.3. 14:00" }, { "12.3. 6:00", "20.3. 14:00" }, { "15.3. 6:00", "21.3. 14:00" } };
        // PO keeps no window and prints "-/-", while both OB offers share the window of their day.
        // The model's price is a number, so 75 prints without a decimal.
        for (int d = 18; d <= 22; ++d)
            QCOMPARE(modelOf(f, day(d)),
                (QStringList { QStringLiteral("PO 1 Gulášová 25.5 -/-"),
                    QStringLiteral("OB 1 Rizoto 75 %1/%2").arg(windows[d - 18][0], windows[d - 18][1]),
                    QStringLiteral("OB 2 Svíčková 89.5 %1/%2").arg(windows[d - 18][0], windows[d - 18][1]) }));
    }

    // Two separate failures: one is stopped before anything is asked, the other comes from the
    // database after the user agreed. The inner block ends the first fixture, clocks and editor
    // before the second set is built.
    void creatingFails()
    {
        {
            // No canteen offered on the day.
            Fixture f;
            // The cancellation dates from 1 March, before today, so the editor opens with no
            // canteen chosen.
            MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
                c.connection()->Execute(
                    QStringLiteral("UPDATE Rozdeleni SET DatumZruseni = '2024-03-01 00:00:00' WHERE "
                                   "KodTypuRozdeleni = 8"));
            });
            Clocks clocks(kToday, QDateTime(day(18), QTime(10, 30)));
            auto e = openEditor(f);
            QVERIFY(e);
            QCOMPARE(e->refekta(), QString());
            QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelNeexistuje);
            e->A_VytvoritJidelnicek->trigger();
            // The whole list is compared, so this also proves that the confirming question was not
            // asked.
            QCOMPARE(
                f.messageTexts(), QStringList { QStringLiteral("Pro vytvoření jídelníčku musí být vybrána refekta.") });
        }
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(kToday, QDateTime(day(18), QTime(10, 30)));
        // The trigger makes SQLite refuse every new menu header. Created once the fixture is open,
        // it acts only on inserts from here on.
        f.data().Execute(QStringLiteral("CREATE TRIGGER no_header BEFORE INSERT ON Jidelnicek BEGIN SELECT "
                                        "RAISE(ABORT, 'hlavička odmítnuta'); END"));
        auto e = openEditor(f);
        QVERIFY(e);
        f.dialogs->answerMessage(mrYes);
        e->A_VytvoritJidelnicek->trigger();
        // The first line is the editor's own sentence and is compared exactly. The rest comes from
        // the database layer, whose wording may vary, so only the trigger's text is looked for.
        const QStringList lines = f.messageTexts().last().split(QRegularExpression(QStringLiteral("\r?\n")));
        QCOMPARE(lines.first(), QStringLiteral("Jídelníček se nepodařilo vytvořit. Následuje chybová zpráva:"));
        QVERIFY(lines.mid(1).join(QLatin1Char(' ')).contains(QStringLiteral("hlavička odmítnuta")));
        QCOMPARE(f.dialogs->messages.last().type, TMsgDlgType::mtError);
        QCOMPARE(e->StackJidelnicek->currentWidget(), e->PanelNeexistuje);
        // Nothing may be left behind: the panel still reports a missing menu and the table has no
        // header for the day.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Jidelnicek WHERE Den = '2024-03-15 00:00:00'")),
            QStringLiteral("0"));
    }

    // ---- the calendar

    void calendar()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        Clocks clocks(kToday, QDateTime(day(18), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        TJidelnicekKalendar* k = e->SG_Kalendar;
        // Six weeks of seven days, starting on the Monday on or before the 1st: 26 February plus
        // 41 days is 7 April.
        QCOMPARE(int(k->bunky.size()), 42);
        QCOMPARE(DateOf(k->bunky.front()->datum), QDate(2024, 2, 26));
        QCOMPARE(DateOf(k->bunky.back()->datum), QDate(2024, 4, 7));
        // Friday is column 4 counted from Monday as 0, and the first week is row 1 because row 0
        // is the header.
        QCOMPARE(k->cellOf(EncodeDate(2024, 3, 1)), QPoint(4, 1));
        // The seed: confirmed 4 to 8 March, not confirmed 11 March.
        QCOMPARE(stateOf(*e, day(4)), 2);
        QCOMPARE(stateOf(*e, day(8)), 2);
        QCOMPARE(stateOf(*e, day(11)), 1);
        QCOMPARE(stateOf(*e, day(12)), 0);
        QCoreApplication::processEvents();
        const QImage image = k->viewport()->grab().toImage();
        // Confirmed and unconfirmed days have different fills. For days without a menu, Tuesday
        // the 12th must show black and no grey, Saturday the 16th grey and no black.
        QVERIFY(containsColor(image, cellRect(*e, day(4)), QColor(0, 64, 128)));
        QVERIFY(containsColor(image, cellRect(*e, day(11)), QColor(88, 111, 150)));
        QVERIFY(containsColor(image, cellRect(*e, day(11)), Qt::white));
        QVERIFY(containsColor(image, cellRect(*e, day(12)), Qt::black));
        QVERIFY(!containsColor(image, cellRect(*e, day(12)), QColor(128, 128, 128)));
        QVERIFY(containsColor(image, cellRect(*e, day(16)), QColor(128, 128, 128)));
        QVERIFY(!containsColor(image, cellRect(*e, day(16)), Qt::black));
        // The chosen day's frame.
        const QColor highlight = k->palette().color(QPalette::Highlight);
        const QRect chosen = cellRect(*e, kToday);
        // A patch of 3 by 3 pixels at the cell's left edge catches the frame and not the cell's
        // content. The 14th, not chosen, must lack the colour in the same place.
        QVERIFY(containsColor(image, QRect(chosen.left(), chosen.top() + 3, 3, 3), highlight));
        QVERIFY(!containsColor(
            image, QRect(cellRect(*e, day(14)).left(), cellRect(*e, day(14)).top() + 3, 3, 3), highlight));
        // A click on the header row does nothing.
        QTest::mouseClick(k->viewport(), Qt::LeftButton, {}, k->visualRect(k->model()->index(0, 2)).center());
        QCOMPARE(DateOf(e->datum()), kToday);
        // The month buttons keep the day.
        e->A_Month_Up->trigger();
        // April begins on a Monday, so the grid starts on the 1st itself and its 42 days end on 12
        // May. Only the shown month changes; the chosen day stays on 15 March.
        QCOMPARE(e->LabelMesic->text(), QStringLiteral("duben 2024"));
        QCOMPARE(DateOf(k->bunky.front()->datum), QDate(2024, 4, 1));
        QCOMPARE(DateOf(k->bunky.back()->datum), QDate(2024, 5, 12));
        QCOMPARE(DateOf(e->datum()), kToday);
        // Twice, since the first step only returns from April to March.
        e->A_Month_Down->trigger();
        e->A_Month_Down->trigger();
        QCOMPARE(e->LabelMesic->text(), QStringLiteral("únor 2024"));
        QCOMPARE(DateOf(k->bunky.front()->datum), QDate(2024, 1, 29));
        QCOMPARE(DateOf(e->datum()), kToday);
        // A day of another month shown brings its month back.
        e->A_DatumUp_Long->trigger();
        // The long step adds seven days to the chosen 15 March, not to the February on show, and
        // the calendar follows it back to March.
        QCOMPARE(DateOf(e->datum()), day(22));
        QCOMPARE(e->LabelMesic->text(), QStringLiteral("březen 2024"));
    }

    // ---- the main window

    void theMainWindowOpensIt()
    {
        Fixture f;
        MENU_EDITOR_OPEN_OR_SKIP(f, {});
        // 4 March has a confirmed menu in the seed, so the editor opens on an item and not on the
        // panel for a missing menu.
        Clocks clocks(day(4), QDateTime(day(4), QTime(10, 30)));
        // The main window uses the global registry, not the fixture's own that openEditor reads,
        // so the classes are registered there before the command runs.
        registerOrderingClasses(FrameClassRegistry());
        TMainWindow w;
        QCOMPARE(w.registeredNameOf(w.A_Jidelnicek), QStringLiteral("TForm_Jidelnicek"));
        QCOMPARE(w.A_Jidelnicek->shortcut(), QKeySequence(Qt::Key_F12));
        w.A_Jidelnicek->trigger();
        // Looked up by name among the window's open forms, which shows that the command opened the
        // form and that the window keeps track of it.
        auto* e = qobject_cast<TEditor*>(w.findNonModalForm(QStringLiteral("TForm_Jidelnicek"), QString()));
        QVERIFY(e);
        QCOMPARE(e->refekta(), QStringLiteral("J1"));
        QCOMPARE(current(*e), QStringLiteral("PO 1"));
    }

    // With MENU_EDITOR_SCREENSHOT naming a file: the editor with its items.
    void screenshot()
    {
        // Checked before anything is built, so an ordinary run skips at once and writes no file.
        const QString path = qEnvironmentVariable("MENU_EDITOR_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("MENU_EDITOR_SCREENSHOT names no file");
        Fixture f;
        // These changes go in while the fixture opens, so the editor already loads the coloured
        // type, the portion limit and the order window.
        MENU_EDITOR_OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            c.connection()->Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 8404992 WHERE Kod = 'OB'"));
            c.connection()->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET maxPocetPorci_A = 40, "
                                                   "prijemObjednavek_Od = '2024-02-28 06:00:00', prijemObjednavek_Do = "
                                                   "'2024-03-05 14:00:00' WHERE TypDennihoJidla = 'OB'"));
        });
        // The 6th lies within the confirmed days 4 to 8 March, so there are items to show. The
        // window set above, ending on 5 March at 14:00, is already over.
        Clocks clocks(day(6), QDateTime(day(6), QTime(10, 30)));
        auto e = openEditor(f);
        QVERIFY(e);
        QCoreApplication::processEvents();
        // Qt picks the image format from the file's suffix, and a picture that cannot be written
        // fails the case.
        QVERIFY(e->grab().save(path));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestMenuEditor)
#include "tst_menu_editor.moc"
