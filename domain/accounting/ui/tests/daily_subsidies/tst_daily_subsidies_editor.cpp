/*
 * Checks the form that edits one claim, opened from the list and through the class registry. The
 * form is modal, so each test first hands answerDialog() a function that plays the user, and then
 * starts the edit, which comes back only after that function has run. What the function sees is
 * kept in local variables and checked afterwards, because the Qt Test macros use a plain return
 * and cannot stand in a function that returns int. The stored result is read with claimRow() from
 * the table.
 */
#include "DailySubsidiesFixture.h"

#include <QAction>

using namespace dailytest;

class TestDailySubsidiesEditor : public QObject, DailyFixture {
    Q_OBJECT

private slots:
    // The lists and queries of a test are local and already destroyed here, so nothing uses the
    // program any more when it goes.
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    // ---- the editor

    void theClaimTypedByHand_data()
    {
        // The stored text is the imported number, the adjusted number, the flag and the note.
        // Typing 2 over an imported 1 gives "1|2|1|": the imported number stays, the adjusted one
        // changes and the flag is ticked by the form.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the imported number") << "1" << false << false << "1|1|0|";
        QTest::newRow("a lone minus") << "-" << false << false << "1|1|0|";
        QTest::newRow("another number") << "2" << true << false << "1|2|1|";
        QTest::newRow("nought") << "0" << true << false << "1|0|1|";
        // The flag can be taken back by hand without losing the typed number: 3 is stored with
        // flag 0.
        QTest::newRow("another number, unticked by hand") << "3" << true << true << "1|3|0|";
        // \b is sent as the Backspace key: 2 is typed, erased and replaced by 1. The number equals
        // the imported one again, yet the flag stays ticked.
        QTest::newRow("another number, then the imported again") << "2\b1" << true << false << "1|1|1|";
    }
    void theClaimTypedByHand()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ticked);
        QFETCH(bool, untick);
        QFETCH(QString, stored);
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->activateCurrentFilter();
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, QDate(2024, 3, 5)));
        bool tickedAfterTyping = false;
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            // Another dialog than the claim's form is cancelled; the captured values then keep
            // their defaults and the checks after the edit can tell.
            if (!f)
                return int(mrCancel);
            f->show();
            type(f->DBE_Pouzity, typed);
            // Read before the flag is unticked by hand, so the case with 3 still expects true
            // here.
            tickedAfterTyping = f->DBCB_Nemenit->isChecked();
            if (untick)
                f->DBCB_Nemenit->click();
            // A lone minus is no number, so this case leaves the form by cancelling and expects
            // the row untouched and no message.
            if (typed == QLatin1String("-"))
                f->cancelCurrentRecord();
            else
                f->A_OK->trigger();
            return int(f->result());
        });
        b->editRecord();
        QCOMPARE(tickedAfterTyping, ticked);
        QCOMPARE(claimRow(kPrepaid, QDate(2024, 3, 5)), QStringList { stored });
        QCOMPARE(p->messageTexts(), QStringList());
    }

    void theEditorShowsThePerson()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->activateCurrentFilter();
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, QDate(2024, 3, 6)));
        QString header, surname, title;
        // Starts as true so that the test fails if the form never opens.
        bool newEnabled = true;
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            if (!f)
                return int(mrCancel);
            f->show();
            header = f->DBT_Zamestnanec->text();
            surname = f->DBT_Prijmeni->text();
            title = f->windowTitle();
            newEnabled = f->A_NewRecord->isEnabled() || f->A_NewRecordFromCopy->isEnabled();
            return int(mrCancel);
        });
        b->editRecord();
        QCOMPARE(header, QStringLiteral("Adámek Adam"));
        QCOMPARE(surname, QStringLiteral("Adámek"));
        QVERIFY(title.startsWith(QStringLiteral("Denní dotace")));
        QVERIFY(!newEnabled);
    }

    void aClaimOfAClosedPeriodCannotBeEditedFromTheList()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        // The list opens on March; without this the January claim would not be among its rows.
        setPeriod(*b->FiltrObdobi, false);
        b->activateCurrentFilter();
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, QDate(2024, 1, 15)));
        int state = -1;
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            if (!f)
                return int(mrCancel);
            f->show();
            type(f->DBE_Pouzity, QStringLiteral("3"));
            // Taken after typing and before OK. dsBrowse means that the keystroke did not even put
            // the row into edit state.
            state = int(f->mainDataSet()->State());
            f->A_OK->trigger();
            return int(f->result());
        });
        b->editRecord();
        QCOMPARE(state, int(dsBrowse));
        // Typing and OK together give one message, not one each.
        QCOMPARE(p->messageTexts(), QStringList { kClosedText });
        QCOMPARE(claimRow(kPrepaid, QDate(2024, 1, 15)), QStringList { "1|1|0|" });
    }

    // The entry works on the dataset that the caller passes in, without a list. One March row is
    // edited and one January row refused through the same open query.
    void theRegistryEntryEditsTheCallersRow()
    {
        if (!start())
            QSKIP("no database");
        TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TForm_DenniDotace"));
        QVERIFY(bool(entry));
        TADOQuery q;
        q.setConnection(&p->c());
        q.SQL().setText(QStringLiteral("SELECT * FROM DenniDotace WHERE RC = :RC ORDER BY Den"));
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = kPrepaid.RC;
        // As the overview by person holds its claims open.
        p->module->openWithReference(q);

        // Without a dataset nothing shows.
        QVariantMap none;
        // Checked before the first edit, while no dialog has been recorded, so an empty record
        // proves that the form stayed away.
        QCOMPARE(entry(nullptr, p->ccf.get(), none).toInt(), 0);
        QVERIFY(p->dialogs->dialogs.isEmpty());

        // A March row: edited and stored after OK.
        QVERIFY(locate(q, kPrepaid, QDate(2024, 3, 7)));
        QString shownDay;
        int state = -1;
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            if (!f)
                return int(mrCancel);
            f->show();
            shownDay = DateOf(f->mainDataSet()->FieldByName(QStringLiteral("Den")).AsDateTime()).toString(Qt::ISODate);
            f->DBE_Poznamka->selectAll();
            QTest::keyClicks(f->DBE_Poznamka, QStringLiteral("nemoc"));
            type(f->DBE_Pouzity, QStringLiteral("0"));
            // The March row is open for changes, so typing has put the caller's own query into
            // edit state.
            state = int(f->mainDataSet()->State());
            f->A_OK->trigger();
            return int(f->result());
        });
        // The map carries only the address of q, so q has to stay alive and open during the call.
        // Its current row, set by locate(), is the one edited.
        QVariantMap args { { QStringLiteral("dataSet"), QVariant::fromValue(static_cast<void*>(&q)) } };
        QCOMPARE(entry(nullptr, p->ccf.get(), args).toInt(), int(mrOk));
        QCOMPARE(shownDay, QStringLiteral("2024-03-07"));
        QCOMPARE(state, int(dsEdit));
        // Nought counts as a changed number: the adjusted claim is 0, the flag is ticked and the
        // note is stored with it.
        QCOMPARE(claimRow(kPrepaid, QDate(2024, 3, 7)), QStringList { "1|0|1|nemoc" });

        // A January row: refused.
        QVERIFY(locate(q, kPrepaid, QDate(2024, 1, 15)));
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            if (!f)
                return int(mrCancel);
            f->show();
            type(f->DBE_Pouzity, QStringLiteral("4"));
            state = int(f->mainDataSet()->State());
            f->A_OK->trigger();
            return int(f->result());
        });
        // state still holds dsEdit from the March row, so the dsBrowse expected below can only
        // come from this second form. The single message also shows that the March edit raised
        // none.
        entry(nullptr, p->ccf.get(), args);
        QCOMPARE(state, int(dsBrowse));
        QCOMPARE(p->messageTexts(), QStringList { kClosedText });
        QCOMPARE(claimRow(kPrepaid, QDate(2024, 1, 15)), QStringList { "1|1|0|" });
        p->module->closeWithReference(q);
    }

    // The list shows the surname from another table than the claim. A list that only kept the
    // posted values would still show the old name, so "Nový" proves that the row was read again
    // from the database.
    void thePostedRowIsReadAgain()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->activateCurrentFilter();
        // The person is renamed after the list has read the row.
        p->c().Execute(QStringLiteral("UPDATE Osoba SET Prijmeni = ? WHERE RC = ?"), { QStringLiteral("Nový"), kPrepaid.RC });
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, QDate(2024, 3, 8)));
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            if (!f)
                return int(mrCancel);
            f->show();
            // The claim has to change for a row to be posted at all; 2 replaces the imported 1.
            type(f->DBE_Pouzity, QStringLiteral("2"));
            f->A_OK->trigger();
            return int(f->result());
        });
        b->editRecord();
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, QDate(2024, 3, 8)));
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("prijmeni")).AsString(), QStringLiteral("Nový"));
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("narok_PocetDotaciUpraveny")).AsInteger(), 2);
    }

    // Runs only when the variable names a folder, which must exist because saving a picture
    // creates none.
    void screenshotOfTheListWithTheEditor()
    {
        const QString target = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (target.isEmpty())
            QSKIP("REFEKTA_SCREENSHOT_DIR is not set");
        if (!start())
            QSKIP("no database");
        auto b = make();
        b->activateCurrentFilter();
        b->resize(1200, 420);
        b->show();
        QVERIFY(locate(*b->mainDataSet(), kPrepaid, QDate(2024, 3, 5)));
        // Lets the pending layout and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        QVERIFY(b->grab().save(target + QStringLiteral("/daily_subsidies_list.png")));
        p->dialogs->answerDialog([&](QDialog* d) {
            auto* f = qobject_cast<TForm_DenniDotace*>(d);
            if (!f)
                return int(mrCancel);
            f->show();
            type(f->DBE_Pouzity, QStringLiteral("2"));
            QCoreApplication::processEvents();
            f->grab().save(target + QStringLiteral("/daily_subsidies_editor.png"));
            // The typed 2 is dropped here, so taking the pictures stores nothing.
            f->cancelCurrentRecord();
            return int(mrCancel);
        });
        b->editRecord();
    }
};

QTEST_MAIN(TestDailySubsidiesEditor)
#include "tst_daily_subsidies_editor.moc"
