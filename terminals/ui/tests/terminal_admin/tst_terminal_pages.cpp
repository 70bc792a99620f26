// The terminal form's pages (meal mapping, dispense time presets, persons)
// and the canteen form's terminal page.
#include "TerminalAdminFixture.h"

using namespace terminaladmintest;

// Drives the pages of the terminal and canteen forms on a database set up by Admin, and compares
// what the widgets show with what SQL reads back. A typical test opens Admin, picks a terminal by
// its code, builds the form on that record and fetches a page by its tab and panel; the page's
// data set then does the reading and editing. Answers to questions and dialogs are queued before
// the action that raises them, so that order matters. A test returns early when open fails, and
// the class registry is emptied after it.
class TestTerminalPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- mapping and presets

    void firstEditAfterShowingAsks_data()
    {
        QTest::addColumn<bool>("mapping");
        QTest::newRow("mapping") << true;
        QTest::newRow("presets") << false;
    }
    void firstEditAfterShowingAsks()
    {
        QFETCH(bool, mapping);
        Admin p;
        if (!p.open())
            return;
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'T1'")));
        // Both branches of the conditional must have one type, so the first is cast to the shared
        // base class and the second converts to it.
        TTerminalDetailBrowser* list = mapping
            ? static_cast<TTerminalDetailBrowser*>(
                  p.page<TNCSB_MapovaniJidlaVTerminalu>(f, f.TabSheetMapovani, f.PanelMapovani))
            : p.page<TNCSB_CasovaPredvolbaVydeje>(f, f.TabSheetCasyVydeje, f.PanelCasyVydeje);
        QVERIFY(list);
        TCustomADODataSet* ds = list->mainDataSet();
        QCOMPARE(ds->RecordCount(), 1);
        const QString field = QStringLiteral("kodTypuVTerminalu");
        // Queued before the edit, since the question comes up inside Edit and is answered from
        // here.
        p.dialogs->answerMessage(mrNo);
        // No aborts the edit silently: no error is shown.
        failureOf([&] { ds->Edit(); });
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(p.messageTexts(), QStringList { mapping ? kMappingQuestion : kPresetQuestion });
        QCOMPARE(p.dialogs->messages.last().defaultResult, mrNo);
        // Asked once per showing.
        ds->Edit();
        // No answer is queued for this second Edit, and it goes through although the first was
        // refused: a No stops that one attempt only.
        QCOMPARE(ds->State(), dsEdit);
        ds->FieldByName(field).setAsInteger(7);
        ds->Post();
        QCOMPARE(p.messageTexts().size(), 1);
        const QString table = mapping ? QStringLiteral("MapovaniJidlaVTerminalu") : QStringLiteral("CasovaPredvolbaVydeje");
        // Read by SQL, past the data set, so the 7 is known to be in the table and not just in the
        // edited row.
        QCOMPARE(p.scalar(QStringLiteral("select kodTypuVTerminalu from %1 where Terminal = 'T1'").arg(table)).toInt(), 7);
        // Shown again, it asks again.
        list->hide();
        list->show();
        // Events posted by hiding and showing are delivered first, so the page has finished
        // showing before the next Edit.
        QCoreApplication::sendPostedEvents();
        p.dialogs->answerMessage(mrYes);
        ds->Edit();
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(p.messageTexts().size(), 2);
        ds->Cancel();
    }

    void newRowsTakeTheTerminalAndPresetsKeepDayZero()
    {
        Admin p;
        if (!p.open())
            return;
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'T1'")));
        auto* presets = p.page<TNCSB_CasovaPredvolbaVydeje>(f, f.TabSheetCasyVydeje, f.PanelCasyVydeje);
        QVERIFY(presets);
        TCustomADODataSet* ds = presets->mainDataSet();
        ds->Insert();
        // The new row already carries the code of the terminal the form stands on; nothing has
        // been entered yet.
        QCOMPARE(ds->FieldByName(QStringLiteral("Terminal")).AsString(), QStringLiteral("T1"));
        ds->FieldByName(QStringLiteral("CasOd")).setText(QStringLiteral("13:30"));
        ds->FieldByName(QStringLiteral("CasDo")).setText(QStringLiteral("15:45"));
        ds->FieldByName(QStringLiteral("kodTypuVTerminalu")).setAsInteger(5);
        ds->Post();
        // Joining the columns as text brings the day into the comparison. The times were typed
        // without one and are stored on 1899-12-30, day zero of the date type. The value 5 picks
        // out the new row.
        QCOMPARE(p.text(QStringLiteral("select CasOd || '|' || CasDo from CasovaPredvolbaVydeje where Terminal = 'T1' "
                                       "and kodTypuVTerminalu = 5")),
            QStringLiteral("1899-12-30 13:30:00|1899-12-30 15:45:00"));
        QCOMPARE(ds->FieldByName(QStringLiteral("CasOd")).DisplayText(), QStringLiteral("13:30"));
        // A time that came with a day is kept as its time of day.
        p.dialogs->answerMessage(mrYes);
        // Insert and Post above needed no answer, but this is the first Edit since the page was
        // shown, so a Yes stands ready.
        ds->Edit();
        ds->FieldByName(QStringLiteral("CasOd")).setAsDateTime(EncodeDateTime(QDate(2024, 6, 15), QTime(13, 0)));
        ds->Post();
        QCOMPARE(p.text(QStringLiteral("select CasOd || '' from CasovaPredvolbaVydeje where kodTypuVTerminalu = 5")),
            QStringLiteral("1899-12-30 13:00:00"));
        // Made after the posts, so that it works with the stored rows. The new window now runs
        // from 13:00 to 15:45, and a moment on 15 June 2024 falls into it by its time of day
        // alone.
        TDispenseTimeList times(&p.c());
        // 14:00 lies only in the new window (the fixture's ends at 13:00).
        QCOMPARE(times.getTerminalMenuType(QStringLiteral("T1"), EncodeDateTime(QDate(2024, 6, 15), QTime(14, 0))), 5);
    }

    void presetFormStoresTheTimesEntered()
    {
        Admin p;
        if (!p.open())
            return;
        p.terminal(QStringLiteral("T3"), 3);
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'T3'")));
        auto* presets = p.page<TNCSB_CasovaPredvolbaVydeje>(f, f.TabSheetCasyVydeje, f.PanelCasyVydeje);
        QVERIFY(presets);
        // Carries the outcome out of the dialog handler: the terminal code on success, otherwise
        // the failure text. The one comparison after newRecord therefore covers both and prints
        // the reason.
        QString entered;
        // Stands in for the user when newRecord opens the form, so it has to be set before that
        // call. A dialog of another type is cancelled and leaves entered empty, which fails the
        // comparison with T3.
        p.dialogs->answerDialog([&](QDialog* dialog) {
            auto* form = qobject_cast<TBRF_CasovaPredvolbaVydeje*>(dialog);
            if (!form)
                return int(mrCancel);
            // Showing the form inserts the new row.
            form->show();
            QCoreApplication::sendPostedEvents();
            TCustomADODataSet* ds = form->DataSource->DataSet();
            const QString failure = failureOf([&] {
                for (auto [edit, typed] : { std::pair { form->DBE_CasOd, "11:00" }, std::pair { form->DBE_CasDo, "13:30" } }) {
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::fromLatin1(typed));
                    // Hands the typed text to the field explicitly, as the test does not move the
                    // focus the way a user would.
                    edit->UpdateRecord();
                }
                ds->FieldByName(QStringLiteral("kodTypuVTerminalu")).setAsInteger(2);
                // Read before OK is triggered, while the form still stands on the new row.
                entered = ds->FieldByName(QStringLiteral("Terminal")).AsString();
                form->A_OK->trigger();
            });
            if (failure != QStringLiteral("none"))
                entered = failure;
            return int(mrOk);
        });
        presets->newRecord();
        QCOMPARE(entered, QStringLiteral("T3"));
        QCOMPARE(p.text(QStringLiteral("select CasOd || '|' || CasDo from CasovaPredvolbaVydeje where Terminal = 'T3'")),
            QStringLiteral("1899-12-30 11:00:00|1899-12-30 13:30:00"));
        TDispenseTimeList times(&p.c());
        // Noon lies between 11:00 and 13:30, so the 2 set in the form comes back.
        QCOMPARE(times.getTerminalMenuType(QStringLiteral("T3"), EncodeDateTime(QDate(2024, 6, 15), QTime(12, 0))), 2);
    }

    // -------------------------------------------------------------- persons

    void personsInTheTerminal()
    {
        Admin p;
        if (!p.open())
            return;
        TCanteenFixture& fx = *p.canteen;
        auto card = [&](const QString& kod, int blocked) {
            fx.insert(QStringLiteral("Karta"),
                { { "Kod", kod }, { "ID", fx.nextId(QStringLiteral("Karta"), QStringLiteral("ID")) },
                    { "OznaceniMedia", kod }, { "Blokovana", blocked },
                    { "DatumPorizeni", QDateTime(QDate(2020, 1, 1), QTime(0, 0)) } });
        };
        card(QStringLiteral("C1"), 0);
        card(QStringLiteral("C2"), 1);
        card(QStringLiteral("C3"), 0);
        card(QStringLiteral("C4"), 0);
        // C1 is the plain case: not blocked, assigned and not returned. C2 is assigned in the same
        // way but blocked, so its holder is missing from both lists below.
        p.assignment(kPrepaid, QStringLiteral("C1"), QDate(2024, 1, 1));
        p.assignment(kBilled, QStringLiteral("C2"), QDate(2024, 1, 1));
        // Returned the day before.
        p.assignment(kSecondNew, QStringLiteral("C3"), QDate(2024, 1, 1), QDate(2024, 6, 14));
        // A membership that ended the day before.
        fx.membership(kNew, 8, QStringLiteral("J1"), kNew.DatumNastupu, QDate(2024, 6, 14));
        // This assignment is left open, so the ended membership is what keeps C4 off the current
        // day's list.
        p.assignment(kNew, QStringLiteral("C4"), QDate(2024, 1, 1));
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'T1'")));
        auto* persons = p.page<TCSBI_ZamestnanciVTerminalu>(f, f.TabSheetOsoby, f.PanelOsoby);
        QVERIFY(persons);
        // Turns the page's rows into pairs such as 101:C1 and sorts them, so that the comparison
        // does not rest on the order of the rows.
        auto numbers = [&] {
            QStringList out;
            TCustomADODataSet* ds = persons->mainDataSet();
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() + QLatin1Char(':')
                        + ds->FieldByName(QStringLiteral("KodKarty")).AsString();
            out.sort();
            return out;
        };
        QVERIFY(persons->CheckBoxAktualniDen->isChecked());
        QVERIFY(!persons->DateTimePickerDen->isEnabled());
        QCOMPARE(numbers(), QStringList { "101:C1" });
        QVERIFY(!persons->A_NewRecord->isEnabled());
        QVERIFY(!persons->A_EditRecord->isEnabled());
        QVERIFY(!persons->A_DeleteRecord->isEnabled());
        persons->CheckBoxAktualniDen->click();
        QVERIFY(persons->DateTimePickerDen->isEnabled());
        // On 14 June the assignment of C3 and the membership behind C4 are still valid, so both
        // periods include their last day. C2 stays out because its card is blocked whatever day is
        // asked for.
        persons->DateTimePickerDen->setDate(QDate(2024, 6, 14));
        QCOMPARE(numbers(), (QStringList { "101:C1", "105:C3", "990:C4" }));
    }

    // -------------------------------------------------------------- the canteen's page

    void canteenPageListsItsTerminals()
    {
        Admin p;
        if (!p.open())
            return;
        p.terminal(QStringLiteral("T3"), 3, QStringLiteral("Scripted_R"), QString(), QStringLiteral("J2"));
        p.terminal(QStringLiteral("T4"), 3);
        // Declared before the form, which is built on this browser and its data set, so that the
        // form is destroyed first.
        std::unique_ptr<TCSB_Refekta> canteens(
            TAbstractBrowser::Create<TCSB_Refekta>(nullptr, p.ccf.get(), QString(), nullptr));
        TCustomADODataSet* ds = canteens->mainDataSet();
        // The form is created on the current record, so the data set must stand on J1 by then.
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("J1")));
        std::unique_ptr<TFormMP_Refekta> form(
            TAbstractBrowserForm::Create<TFormMP_Refekta>(canteens.get(), p.ccf.get(), ds));
        form->show();
        // The nested browser is looked up only after the page has been switched, when the panel
        // must hold exactly one.
        form->PageControl->userChange([&] { form->PageControl->setCurrentWidget(form->TabSheetTerminaly); });
        const QList<TAbstractNestedBrowser*> lists = TAbstractNestedBrowser::DirectNestedBrowsers(form->PanelTerminaly);
        QCOMPARE(lists.size(), 1);
        auto* terminals = qobject_cast<TCSBI_Terminal_Refekta*>(lists[0]);
        QVERIFY(terminals);
        QCOMPARE(Admin::codes(terminals->mainDataSet()), (QStringList { "T1", "T2" }));
        QVERIFY(terminals->DBGrid->ReadOnly());
        QCOMPARE(terminals->DBGrid->Columns().Count(), 3);
    }
};

// Supplies a main that creates the application object and runs the slots. The moc include follows
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestTerminalPages)
#include "tst_terminal_pages.moc"
