/*
 * Checks how identification media are assigned to a working relation, returned and removed. A test
 * fills the database through Program first and then opens a MediaPage, whose left list holds the
 * free media and whose right list holds the assigned ones. Media are moved between the lists or
 * the assigned rows are edited, and the result is read back from the tables as texts of the form
 * code:start:return. Refusals come in two ways, as an exception caught by failureOf or as a
 * message box collected by Program, and the tests keep them apart. The fixture's today is 15 June
 * 2024, which explains many of the expected dates.
 */
#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "frame/Formula.h"

using namespace personformtest;

class TestPersonMedia : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The registry outlives a single test, and assignedListOfOneOrAllRelations leaves a browser
    // form class in it.
    void cleanup() { FrameClassRegistry().clear(); }

    // ---------------------------------------------------------------- media page

    void overlap_data()
    {
        // P and V are the start and return of the other assignment, A and R those of the new one;
        // an invalid return date means still held. The start day belongs to a period and the
        // return day does not. So 1 to 10 March does not meet a period from 10 March, while 1 to
        // 15 March does.
        QTest::addColumn<QDate>("P");
        QTest::addColumn<QDate>("V");
        QTest::addColumn<QDate>("A");
        QTest::addColumn<QDate>("R");
        QTest::addColumn<bool>("overlaps");
        const QDate d1(2024, 3, 1), d5(2024, 3, 5), d10(2024, 3, 10), d15(2024, 3, 15), d20(2024, 3, 20);
        // New period open.
        QTest::newRow("open: other starts on A") << d10 << QDate() << d10 << QDate() << true;
        // The day of the other return does not matter here: an open new period meets whatever
        // starts on or after A.
        QTest::newRow("open: other starts after A, returned") << d15 << d20 << d10 << QDate() << true;
        QTest::newRow("open: other began before and is held") << d1 << QDate() << d10 << QDate() << true;
        QTest::newRow("open: other returned after A") << d1 << d15 << d10 << QDate() << true;
        QTest::newRow("open: other returned on A") << d1 << d10 << d10 << QDate() << false;
        QTest::newRow("open: other returned before A") << d1 << d5 << d10 << QDate() << false;
        // New period closed from 10 to 15 March.
        QTest::newRow("closed: other starts inside") << d10 << d20 << d10 << d15 << true;
        // The new period ends on the day the other begins, so a medium can change hands within one
        // day.
        QTest::newRow("closed: other starts on R") << d15 << d20 << d10 << d15 << false;
        QTest::newRow("closed: other began before and is held") << d1 << QDate() << d10 << d15 << true;
        QTest::newRow("closed: other returned inside") << d1 << d15 << d10 << d15 << true;
        QTest::newRow("closed: other returned on A") << d1 << d10 << d10 << d15 << false;
        // Neither end of the other period lies inside the new one, so a check of the end points
        // alone would miss this case.
        QTest::newRow("closed: other covers the period") << d1 << d20 << d10 << d15 << true;
        QTest::newRow("closed: other wholly before") << d1 << d5 << d10 << d15 << false;
        QTest::newRow("closed: other wholly after") << d20 << QDate() << d10 << d15 << false;
    }
    void overlap()
    {
        QFETCH(QDate, P);
        QFETCH(QDate, V);
        QFETCH(QDate, A);
        QFETCH(QDate, R);
        QFETCH(bool, overlaps);
        QCOMPARE(AssignmentOverlaps(t(P), t(V), t(A), t(R)), overlaps);
    }

    void firstMediumFromEntryLaterFromToday()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // The page is opened after the cards are stored, so both are in the list from its first
        // reading.
        MediaPage page(p, kNew);
        QCOMPARE(page.form->P_Nevybrane->text(), QStringLiteral("Volná ID média"));
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K2" }));
        page.selectFree(QStringLiteral("K1"));
        page.form->MoveSelectedRecordsRight();
        // With no earlier medium the assignment starts on the relation's entry date, 1 March 2023,
        // and not today.
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:" });
        QCOMPARE(page.freeCodes(), QStringList { "K2" });
        QVERIFY(p.messageTexts().isEmpty());
        // One assignment must leave exactly one entry in the database log.
        QCOMPARE(
            p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = 'Přiřazení ID média'"))
                .toInt(),
            1);

        // Setting off: a second open medium is refused with the information.
        page.selectFree(QStringLiteral("K2"));
        page.form->MoveSelectedRecordsRight();
        // This refusal is shown as a message and not thrown, so MoveSelectedRecordsRight returns
        // normally and the table stays as it was.
        QCOMPARE(
            p.messageTexts(), QStringList { "Nelze přiřadit identifikační médium, dokuď je platné jiné přiřazení!" });
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:" });

        // A return today posts: the period only narrows.
        auto* right = qobject_cast<TPrideleneMediaOsobyBrowser*>(page.form->RightBrowser);
        QVERIFY(right->A_VraceniKarty->isEnabled());
        // The return action only fills in the row and leaves it in edit mode; nothing is stored
        // until the second action posts it.
        right->A_VraceniKarty->trigger();
        QCOMPARE(page.assigned()->State(), dsEdit);
        QVERIFY(right->A_ZapsatZmeny->isEnabled());
        right->A_ZapsatZmeny->trigger();
        QCOMPARE(page.assigned()->State(), dsBrowse);
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:2024-06-15" });

        // Both lists are read again before the free media are checked, and K1 is free on the very
        // day of its return.
        page.form->RefreshDataSets();
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K2" }));
        page.selectFree(QStringLiteral("K2"));
        page.form->MoveSelectedRecordsRight();
        // The second medium starts today, since the relation already had one. It begins on the day
        // K1 was returned, which does not count as an overlap.
        QCOMPARE(p.assignments(kNew), (QStringList { "K1:2023-03-01:2024-06-15", "K2:2024-06-15:" }));
    }

    void returnedCardGoesToAnotherRelationFromItsReturnDay()
    {
        Program p;
        if (!p.open())
            return;
        // Returned by kBilled today: free today for kNew, whose first
        // medium would start on its entry date long before.
        p.card(QStringLiteral("K4"));
        p.assignment(kBilled, QStringLiteral("K4"), QDate(2024, 1, 1), QDate(2024, 6, 15));
        MediaPage page(p, kNew);
        QCOMPARE(page.freeCodes(), QStringList { "K4" });
        page.selectFree(QStringLiteral("K4"));
        page.form->MoveSelectedRecordsRight();
        // The start moves from the entry date in 2023 up to the day kBilled returned the card.
        // Starting earlier would overlap the period of the previous holder.
        QCOMPARE(p.assignments(kNew), QStringList { "K4:2024-06-15:" });
        QVERIFY(p.messageTexts().isEmpty());

        // Moving the new start back over kBilled's period is refused.
        TCustomADODataSet* right = page.assigned();
        right->Edit();
        // One day before the return on 15 June is enough for both relations to hold the card on 14
        // June.
        right->FieldByName(QStringLiteral("DatumPrideleni")).setAsDateTime(t(QDate(2024, 6, 14)));
        QCOMPARE(failureOf([&] { right->Post(); }), kOverlapMessage);
        QCOMPARE(right->State(), dsEdit);
        // The refused row is still in edit mode and has to be given up before the page goes away.
        right->Cancel();
    }

    void recycledCardAndAnotherHoldersOpenPeriod()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K5"));
        p.assignment(kBilled, QStringLiteral("K5"), QDate(2023, 1, 1), QDate(2024, 2, 1));
        p.card(QStringLiteral("K6"));
        // A start in the future with no return: the card is not held today, yet it is already
        // promised.
        p.assignment(kBilled, QStringLiteral("K6"), QDate(2024, 7, 1));
        MediaPage page(p, kNew);
        // K6 is given to kBilled only from July: free today.
        QCOMPARE(page.freeCodes(), (QStringList { "K5", "K6" }));
        page.selectFree(QStringLiteral("K6"));
        // The new assignment would run without an end from the entry date in 2023 and so reach 1
        // July, when kBilled's begins. Being in the free list is therefore no promise that the
        // medium can be assigned.
        QCOMPARE(page.failureOfAssign(), kOverlapMessage);
        QVERIFY(p.assignments(kNew).isEmpty());
        page.selectFree(QStringLiteral("K5"));
        page.form->MoveSelectedRecordsRight();
        // K5 starts on 1 February 2024, the later of the entry date and the last return.
        QCOMPARE(p.assignments(kNew), QStringList { "K5:2024-02-01:" });
    }

    void moreMediaAllowedStillRefusesAnOverlap()
    {
        Program p;
        if (!p.open())
            return;
        // With setting 2 on, K7 can be assigned below while K1 is still open.
        p.module->settings->setBoolean(2, true);
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K3"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        // K3 passes from kNew to kBilled on 1 June, so the two periods touch without overlapping.
        p.assignment(kNew, QStringLiteral("K3"), QDate(2024, 5, 1), QDate(2024, 6, 1));
        p.assignment(kBilled, QStringLiteral("K3"), QDate(2024, 6, 1));
        p.card(QStringLiteral("K7"));
        MediaPage page(p, kNew);
        page.selectFree(QStringLiteral("K7"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), (QStringList { "K1:2024-01-01:", "K3:2024-05-01:2024-06-01", "K7:2024-06-15:" }));
        // Stretching K3's period over kBilled's is refused all the same.
        TCustomADODataSet* right = page.assigned();
        // The rows must be told apart by card, as the relation now has three assignments.
        QVERIFY(right->Locate(QStringLiteral("KodKarty"), QStringLiteral("K3")));
        right->Edit();
        // A return on 5 June would leave K3 with both relations from 1 to 4 June.
        right->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(t(QDate(2024, 6, 5)));
        QCOMPARE(failureOf([&] { right->Post(); }), kOverlapMessage);
        // Reopening it is no narrowing either.
        right->FieldByName(QStringLiteral("DatumVraceni")).setValue(QVariant());
        QCOMPARE(failureOf([&] { right->Post(); }), kOverlapMessage);
        right->Cancel();
    }

    void checksBeforePost_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        // Return lies one day before the start, the smallest step that breaks the rule.
        QTest::newRow("returned before assigned")
            << QDate(2024, 5, 1) << QDate(2024, 4, 30) << "Datum vrácení nemůže být menší než datum přiřazení!";
        // The entry date is 1 March 2023, so this start is one day too early. A return date is
        // given to keep the rule about open media out of it.
        QTest::newRow("assigned before the entry") << QDate(2023, 2, 28) << QDate(2024, 4, 30)
                                                   << "Datum přidělení nemůže být menší než datum nástupu zaměstnance!";
        // The relation ends on 31 May. This row also leaves the medium open beside K1, so the
        // expected text shows that the leave date is checked before the number of open media.
        QTest::newRow("assigned after the leave")
            << QDate(2024, 6, 1) << QDate() << "Datum přidělení nemůže být větší než datum výstupu zaměstnance!";
        QTest::newRow("a second open medium") << QDate(2024, 5, 1) << QDate()
                                              << "Nelze přiřadit více než jedno identifikační médium.\r\nUkončete "
                                                 "platnost aktuálního přiřazení!";
    }
    void checksBeforePost()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        Program p;
        if (!p.open())
            return;
        // Only the message of the leave row contains this word, so the relation is ended for that
        // row alone. In the others an end date could bring up the wrong refusal.
        if (message.contains(QStringLiteral("výstupu")))
            p.db->Execute(QStringLiteral("update PracovniPomer set DatumUkonceni = ? where RC = ?"),
                { p.db->bindValue(QDate(2024, 5, 31)), kNew.RC });
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // K1 stays open and is not edited; it is what makes an open K2 a second open medium.
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        p.assignment(kNew, QStringLiteral("K2"), QDate(2023, 6, 1), QDate(2023, 12, 31));
        MediaPage page(p, kNew);
        TCustomADODataSet* right = page.assigned();
        QVERIFY(right->Locate(QStringLiteral("KodKarty"), QStringLiteral("K2")));
        right->Edit();
        right->FieldByName(QStringLiteral("DatumPrideleni")).setAsDateTime(t(from));
        // Clearing needs setValue with an empty variant, since K2 starts out with a return date
        // that would otherwise remain.
        if (to.isValid())
            right->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(t(to));
        else
            right->FieldByName(QStringLiteral("DatumVraceni")).setValue(QVariant());
        QCOMPARE(failureOf([&] { right->Post(); }), message);
        // After any of the refusals the row stays in edit mode with the typed dates.
        QCOMPARE(right->State(), dsEdit);
        right->Cancel();
    }

    void freeListAtAPastDay()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 3, 1));
        // K2 is listed neither today nor on the past day, unlike K3, which is created with 0 in
        // the same place.
        p.card(QStringLiteral("K2"), 1);
        // 10 February lies between the day chosen below and today, so K3 is listed on 1 February
        // but no longer today.
        p.card(QStringLiteral("K3"), 0, QDate(2024, 2, 10));
        MediaPage page(p, kNew);
        QVERIFY(page.freeCodes().isEmpty());
        // Unticks the box for today, which opens the date field for another day.
        page.form->CB_Dnes->click();
        QVERIFY(page.form->DTP_KDatu->isEnabled());
        page.form->DTP_KDatu->setDate(QDate(2024, 2, 1));
        // On 1 February K1 was still free, as kBilled took it on 1 March.
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K3" }));
        // The chosen day is also kept in the configuration under this name.
        QCOMPARE(DateOf(p.ccf->currentGetDateTimeDefault(QStringLiteral("Filtr_KDatu"), 0)), QDate(2024, 2, 1));
        // Ticking the box again returns the list to today, whatever day is left in the date field.
        page.form->CB_Dnes->click();
        QVERIFY(page.freeCodes().isEmpty());
    }

    void rightsAndDatabaseErrors()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // An assignment that has already ended gives the right list a row to remove, while K2
        // itself is free again.
        p.assignment(kNew, QStringLiteral("K2"), QDate(2024, 1, 1), QDate(2024, 2, 1));
        MediaPage page(p, kNew);
        p.security->noInsert << QStringLiteral("PrirazeniKarty");
        page.selectFree(QStringLiteral("K1"));
        // Missing rights are thrown before anything is written, in contrast to the database
        // failures further down, which are shown as messages.
        QCOMPARE(page.failureOfAssign(),
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"PrirazeniKarty\" nemáte právo!"));
        p.security->noDelete << QStringLiteral("PrirazeniKarty");
        QCOMPARE(failureOf([&] { page.form->MoveSelectedRecordsLeft(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"PrirazeniKarty\" nemáte právo!"));
        QCOMPARE(p.assignments(kNew), QStringList { "K2:2024-01-01:2024-02-01" });
        p.security->noInsert.clear();
        p.security->noDelete.clear();

        // The relation vanished meanwhile: the insert fails on its key, the
        // failure is shown and both lists are read again.
        p.db->Execute(QStringLiteral("delete from PrirazeniKarty where RC = ?"), { kNew.RC });
        // Goes after the assignments that refer to it. The page still shows the relation, so the
        // next move works with a key that is gone.
        p.db->Execute(QStringLiteral("delete from PracovniPomer where RC = ?"), { kNew.RC });
        // Added behind the page's back. Its appearance in the free list at the end proves that the
        // list was read again after the failure.
        p.card(QStringLiteral("K9"));
        page.selectFree(QStringLiteral("K1"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts().size(), 1);
        QVERIFY2(p.messageTexts().at(0).startsWith(QStringLiteral("Chyba při vkládání ID média!\n")),
            qPrintable(p.messageTexts().at(0)));
        // The text must be longer than its heading, so the reason given by the database is passed
        // on to the user.
        QVERIFY(p.messageTexts().at(0).size() > QStringLiteral("Chyba při vkládání ID média!\n").size());
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K2", "K9" }));
        QVERIFY(page.assigned()->IsEmpty());
    }

    void removalRefusedByTheDatabase()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        // Makes each delete of an assignment fail in SQLite, with a text that can be found again
        // in the message.
        p.db->Execute(QStringLiteral("create trigger NoDelete before delete on PrirazeniKarty begin select "
                                     "raise(abort, 'mazání zakázáno'); end"));
        MediaPage page(p, kNew);
        // Stored after the page was opened, so it shows up only if the free list is reloaded after
        // the failed removal.
        p.card(QStringLiteral("K2"));
        page.form->MoveSelectedRecordsLeft();
        QCOMPARE(p.messageTexts().size(), 1);
        QVERIFY2(p.messageTexts().at(0).startsWith(QStringLiteral("Chyba při mazání ID média!\n")),
            qPrintable(p.messageTexts().at(0)));
        QVERIFY(p.messageTexts().at(0).contains(QStringLiteral("mazání zakázáno")));
        // The assignment is still in the table, and the reloaded right list must show it too.
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2024-01-01:" });
        // Both lists were read again.
        QCOMPARE(page.freeCodes(), QStringList { "K2" });
        QCOMPARE(page.assigned()->RecordCount(), 1);
    }

    void assignedListOfOneOrAllRelations()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // The two relations belong to one person, so the right list can show either one relation
        // or both.
        p.assignment(kSecondOld, QStringLiteral("K1"), QDate(2018, 1, 1), QDate(2023, 12, 31));
        p.assignment(kSecondNew, QStringLiteral("K2"), QDate(2024, 1, 1));
        // The factory may return null because no form is opened here; only the registered class
        // name is looked up.
        FrameClassRegistry().registerBrowserForm(QStringLiteral("TForm_PrirazeneIDMedium"),
            [](QWidget*, TGConfigurationContainer*, void*) -> TAbstractBrowserForm* { return nullptr; });
        MediaPage page(p, kSecondNew);
        auto* right = qobject_cast<TPrideleneMediaOsobyBrowser*>(page.form->RightBrowser);
        QCOMPARE(right->getBrowserFormClass().ClassName, QStringLiteral("TForm_PrirazeneIDMedium"));
        // The free list offers no such form, so the class found above belongs to the assigned list
        // alone.
        QVERIFY(!page.form->LeftBrowser->getBrowserFormClass());
        QStringList columns;
        for (int i = 0; i < right->DBGrid->Columns().Count(); ++i)
            columns << right->DBGrid->Columns()[i]->FieldName();
        // The order of the columns counts here, not only their presence.
        QCOMPARE(columns,
            (QStringList { "datumPrideleni", "datumVraceni", "OznaceniMedia", "primarni_Look", "PIN", "kodKarty" }));
        QCOMPARE(page.assigned()->RecordCount(), 1);
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("primarni_Look")).AsString(), QStringLiteral("Ne"));
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("OznaceniMedia")).AsString(), QStringLiteral("Karta K2"));
        // Rows of other relations can be told apart in the row colours.
        TExpressionEvaluator evaluator;
        // Puts the key of the current relation into the evaluator, so that a row colour formula
        // can compare it with the key of a row.
        right->AddRowSettingsVariables(&evaluator);
        evaluator.setFormula(QStringLiteral("AktualniOsobniCislo"));
        QCOMPARE(evaluator.EvaluateAsVariant().toString(), kSecondNew.OsobniCislo);
        evaluator.setFormula(QStringLiteral("AktualniDatumNastupu"));
        QCOMPARE(evaluator.EvaluateAsVariant().toDateTime().date(), kSecondNew.DatumNastupu);
        // Switches the list from the current relation to all relations of the person, and the
        // second click below switches it back.
        right->CB_VsechnyPP->click();
        QVERIFY(right->VsechnyPP());
        QCOMPARE(page.assigned()->RecordCount(), 2);
        // Newest assignment first.
        page.assigned()->First();
        // K2 was assigned in 2024 and K1 in 2018, so K2 has to come first.
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("KodKarty")).AsString(), QStringLiteral("K2"));
        right->CB_VsechnyPP->click();
        QVERIFY(!right->VsechnyPP());
        QCOMPARE(page.assigned()->RecordCount(), 1);
    }

    void removeDeletesTheRow()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        MediaPage page(p, kNew);
        QVERIFY(page.freeCodes().isEmpty());
        // Removing deletes the assignment outright, whereas the return action keeps the row and
        // only ends it. The medium is free again at once, without an explicit refresh.
        page.form->MoveSelectedRecordsLeft();
        QVERIFY(p.assignments(kNew).isEmpty());
        QCOMPARE(page.freeCodes(), QStringList { "K1" });
        QVERIFY(p.messageTexts().isEmpty());
        // The removal is logged once, under its own description.
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = 'Odebrání ID Média'"))
                     .toInt(),
            1);
    }

    void questionsFollowTheSetting()
    {
        Program p;
        if (!p.open())
            return;
        // With setting 1 on, both moves ask first; the other tests leave it alone and expect no
        // question.
        p.module->settings->setBoolean(1, true);
        p.card(QStringLiteral("K1"));
        MediaPage page(p, kNew);
        page.selectFree(QStringLiteral("K1"));
        p.dialogs->answerMessage(mrNo);
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts(), QStringList { "Přiřadit vybrané ID médium osobě?" });
        // Yes is the default here, unlike the question about overwriting a photo file, since an
        // assignment can be taken back.
        QCOMPARE(p.dialogs->messages.at(0).defaultResult, mrYes);
        QVERIFY(p.assignments(kNew).isEmpty());
        p.dialogs->answerMessage(mrYes);
        // The refused move changed nothing, so K1 is still selected and is not selected again.
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:" });
        p.dialogs->answerMessage(mrYes);
        page.form->MoveSelectedRecordsLeft();
        QCOMPARE(p.messageTexts().last(), QStringLiteral("Odebrat vybrané ID médium osobě?"));
        QVERIFY(p.assignments(kNew).isEmpty());
    }

    void oneCodePerMedium_data()
    {
        QTest::addColumn<bool>("twoCodes");
        QTest::newRow("one code") << false;
        QTest::newRow("two codes") << true;
    }
    void oneCodePerMedium()
    {
        QFETCH(bool, twoCodes);
        Program p;
        if (!p.open())
            return;
        // Both rows set the value explicitly, so the test does not lean on the default.
        p.module->settings->setBoolean(3, twoCodes);
        p.card(QStringLiteral("K1"));
        MediaPage page(p, kNew);
        TDBGrid* grid = page.form->LeftBrowser->DBGrid;
        // The second code gets a column only when it is kept separately; the first code is shown
        // in both cases.
        QCOMPARE(IndexOfGridColumn(*grid, QStringLiteral("kod2")) >= 0, twoCodes);
        QVERIFY(IndexOfGridColumn(*grid, QStringLiteral("Kod")) >= 0);
        TCustomADODataSet* free = page.form->Q_Volne;
        free->Edit();
        // Before the edit both codes are K1. With one code per medium the second follows the first
        // and becomes K1X; with two codes it keeps K1.
        free->FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("K1X"));
        QCOMPARE(free->FieldByName(QStringLiteral("Kod2")).AsString(),
            twoCodes ? QStringLiteral("K1") : QStringLiteral("K1X"));
        // The copying is seen while the row is still being edited, so nothing has to be posted.
        free->Cancel();
    }
};

// The tests create widgets, so the generated main has to set up a Qt application before they run.
QTEST_MAIN(TestPersonMedia)
#include "tst_personmedia.moc"
