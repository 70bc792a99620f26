// Deleting a pick-up: the questions, the closed period, the archive copy,
// the detached orders and the settlement, a refused delete and a failed
// settlement; and the cancelled list, which only shows.

#include "OrderBrowsersSupport.h"

#include "domain/persons/F_PuvodniOdber.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>

namespace {

// Just the opening words: the cases compare it with startsWith, since the shown message goes on
// after them. The order question below is compared whole.
const QString kFrameQuestion = QStringLiteral("Opravdu si přejete zrušit aktuální záznam tabulky");
const QString kOrderQuestion = QStringLiteral("K odběru existuje objednávka. Opravdu jej chcete smazat?");

} // namespace

// The cases drive the real pick-up list over one database that initTestCase opens for all of them.
// A case takes its ids from seed(), opens the list on a row with listOn(), queues the answers in
// the order in which the questions will come, calls deleteRecord() and then reads the tables with
// plain SQL. The outcome shows in three ways: true for a deletion, false for a question answered
// with Cancel, an exception for a refusal. init() clears the recorded dialogs, not the rows, so
// the cases use different pick-ups, and P1 is first kept and then deleted.
class TestPickUpDeletion : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;
    // The list gets this container as a raw pointer, so it is kept here to outlive the list. A
    // second listOn() replaces it, so let go of the first list before opening another.
    TGContainerPtr ccf;

    // The pick-up list over every period, on the row.
    std::unique_ptr<TCSB_PuvodniOdber> listOn(int id)
    {
        ccf = TGConfigurationContainer::Create();
        periodOff(ccf.get());
        auto b = p->openList<TCSB_PuvodniOdber>(QStringLiteral("TCSB_PuvodniOdber"), ccf.get());
        // A row that cannot be found gives a null list, the same as a list that did not open. The
        // cases therefore check the pointer before they use it; otherwise the delete could fall on
        // whatever row is current.
        if (b && !b->mainDataSet()->Locate(QStringLiteral("ID"), id))
            b.reset();
        return b;
    }
    // A database NULL comes back as the text "<null>", which the check of the undispensed order
    // relies on.
    QString text(const QString& sql) { return p->f.text(sql); }
    int count(const QString& sql) { return p->f.scalar(sql).toInt(); }
    QStringList questions() const
    {
        QStringList out;
        for (const TMessageRequest& m : p->f.dialogs->messages)
            out << m.text.left(m.text.indexOf(QLatin1Char('"')) > 0 ? m.text.indexOf(QLatin1Char('"')) - 2 : -1);
        return out;
    }
    // The cases check messages by count and by index, so the record has to be empty when a case
    // starts.
    void forget()
    {
        p->f.dialogs->messages.clear();
        p->f.dialogs->dialogs.clear();
    }
    // The state a failed or refused delete must leave as it was.
    QString stateOf(int pickUp)
    {
        // Four counts joined by "|": the pick-up itself, the whole archive, the dispensed orders
        // tied to the pick-up, and its account movements. The archive count is not limited to this
        // pick-up, because a copy there has an ID of its own; a stray copy still shows as a
        // changed number.
        return QStringList { text(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE ID = %1").arg(pickUp)),
            text(QStringLiteral("SELECT COUNT(*) FROM ZrusenyPuvodniOdber")),
            text(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDPuvodnihoOdberu = %1 AND DatumCasVydani IS "
                                "NOT NULL").arg(pickUp)),
            text(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE IDPuvodnihoOdberu = %1").arg(pickUp)) }
            .join(QLatin1Char('|'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        p = std::make_unique<Program>();
        // A skip in initTestCase skips all the cases, so a machine without the database reports
        // them as skipped and not as failed.
        if (!p->open())
            QSKIP("no database");
    }
    void cleanupTestCase()
    {
        ccf.reset();
        p.reset();
    }
    void init() { forget(); }

    void cancellingTheOrderQuestionKeepsTheRow()
    {
        const TSeed& s = seed();
        auto b = listOn(s.P1);
        QVERIFY(b);
        const QString before = stateOf(s.P1);
        // One pick-up, one row already in the archive (Z1), one dispensed order and one movement.
        // Starting from these non-zero counts, the comparison after the refused question can show
        // a loss as well as an addition.
        QCOMPARE(before, QStringLiteral("1|1|1|1"));
        // The answers are used up in the order of the questions: Yes goes to the frame's question,
        // Cancel to the one about the order.
        p->f.dialogs->answerMessage(mrYes);
        p->f.dialogs->answerMessage(mrCancel);
        QVERIFY(!b->deleteRecord());
        QCOMPARE(p->f.dialogs->messages.size(), 2);
        QVERIFY(p->f.dialogs->messages[0].text.startsWith(kFrameQuestion));
        QCOMPARE(p->f.dialogs->messages[1].text, kOrderQuestion);
        // Cancel has to be the default here, so that just confirming the box keeps the pick-up.
        QCOMPARE(p->f.dialogs->messages[1].defaultResult, mrCancel);
        QCOMPARE(stateOf(s.P1), before);
        QVERIFY(!p->f.data().InTransaction());
        // The row must also still be in the open list, not just in the table that stateOf()
        // counts.
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("ID"), s.P1));
        // The list's del_ fields must be empty after an abandoned delete too, or the diner of this
        // row would be carried into the next one.
        QVERIFY(b->del_RC.isEmpty());
    }

    void deletingMovesThePickUpAmongTheCancelledAndSettles()
    {
        const TSeed& s = seed();
        auto b = listOn(s.P1);
        QVERIFY(b);
        p->f.dialogs->answerMessage(mrYes);
        // P1 has an order, so a second answer is needed; the order question is accepted with Ok,
        // the frame's with Yes.
        p->f.dialogs->answerMessage(mrOk);
        QVERIFY(b->deleteRecord());
        QCOMPARE(p->f.dialogs->messages.size(), 2);
        QVERIFY(!p->f.data().InTransaction());
        QVERIFY(b->del_RC.isEmpty() && b->del_osobniCislo.isEmpty() && b->del_datumNastupu == 0);
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE ID = %1").arg(s.P1)), QStringLiteral("0"));
        // Its order shows undispensed, its movement is gone.
        QCOMPARE(text(QStringLiteral("SELECT DatumCasVydani FROM ObjednaneJidlo WHERE ID = %1").arg(s.O1)),
            QStringLiteral("<null>"));
        // The movement is looked up by its own ID. A settlement that writes new movements cannot
        // hide that the old one is gone.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE ID = %1").arg(s.M1)), 0);
        {
            // Declared before the list, so it is destroyed after it: the list holds a raw pointer
            // to the container. The block closes the order list before the next one opens.
            TGContainerPtr oc = TGConfigurationContainer::Create();
            orders(1, 2)(oc.get());
            auto o = p->openList<TCSB_ObjednaneJidlo>(QStringLiteral("TCSB_ObjednaneJidlo"), oc.get());
            QVERIFY(ids(*o).contains(s.O1));
        }
        // Listed among the cancelled pick-ups, with the time and terminal.
        const int archived = count(QStringLiteral("SELECT MAX(ID) FROM ZrusenyPuvodniOdber"));
        {
            TGContainerPtr zc = TGConfigurationContainer::Create();
            auto z = p->openList<TCSB_ZrusenyPuvodniOdber>(QStringLiteral("TCSB_ZrusenyPuvodniOdber"), zc.get());
            // The copy is taken to be the row with the highest ID. Comparing the full set of ids
            // shows that the deletion added this one row beside Z1 and no other.
            QCOMPARE(ids(*z), sorted({ s.Z1, archived }));
            QVERIFY(z->mainDataSet()->Locate(QStringLiteral("ID"), archived));
            QCOMPARE(z->mainDataSet()->FieldByName(QStringLiteral("RC")).AsString(), kPrepaid.RC);
            QCOMPARE(z->mainDataSet()->FieldByName(QStringLiteral("Terminal")).AsString(), QStringLiteral("T1"));
            QCOMPARE(QDateTimeFromDateTime(z->mainDataSet()->FieldByName(QStringLiteral("DatumCasOperace")).AsDateTime()),
                at(d4, 11, 30));
        }
        // The prepaid diner's March settled again: both orders charged at
        // the menu item's price, no pick-up movement, an account row.
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) || ':' || SUM(Castka) FROM PohybNaUctu WHERE RC = '%1' AND "
                                     "TypPohybu = 1 AND IDObjednavky IN (%2, %3)")
                          .arg(kPrepaid.RC)
                          .arg(s.O1)
                          .arg(s.O2)),
            QStringLiteral("2:-120.0"));
        // The sum above is -120.0 over two rows, so 60 for an order on average. This count takes
        // in all movements of type 3 of the diner, not just the one that belonged to the deleted
        // pick-up.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE RC = '%1' AND TypPohybu = 3")
                           .arg(kPrepaid.RC)),
            0);
        // Exactly one row: settling March again must not leave a second account row for the same
        // diner and month.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE RC = '%1' AND Obdobi = "
                                      "'2024-03-01 00:00:00'")
                           .arg(kPrepaid.RC)),
            1);
    }

    void aPickUpWithoutAnOrderAsksOnlyTheFramesQuestion()
    {
        const TSeed& s = seed();
        auto b = listOn(s.P2);
        QVERIFY(b);
        // One answer is enough, because P2 has no order tied to it. A second question would show
        // as a message count of 2.
        p->f.dialogs->answerMessage(mrYes);
        QVERIFY(b->deleteRecord());
        QCOMPARE(p->f.dialogs->messages.size(), 1);
        QVERIFY(p->f.dialogs->messages[0].text.startsWith(kFrameQuestion));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE ID = %1").arg(s.P2)), 0);
        // The copy has a new ID that the case does not know, so it is found by the diner and the
        // time of the operation.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ZrusenyPuvodniOdber WHERE RC = '%1' AND DatumCasOperace = "
                                      "'2024-03-05 12:10:00'")
                           .arg(kBilled.RC)),
            1);
    }

    void aClosedPeriodRefusesBeforeAnythingIsWritten()
    {
        const TSeed& s = seed();
        auto b = listOn(s.P7);
        QVERIFY(b);
        const QString before = stateOf(s.P7);
        // Just the frame's question is answered: the closed period has to stop the delete before
        // the order question could come.
        p->f.dialogs->answerMessage(mrYes);
        // The refusal is an exception and not a false result, so a caller has to be ready for
        // both. failureOf() turns the exception into its text.
        QCOMPARE(failureOf([&] { b->deleteRecord(); }), QStringLiteral("Období pro aktuální záznam je uzavřeno!"));
        QCOMPARE(stateOf(s.P7), before);
        QVERIFY(!p->f.data().InTransaction());
        QVERIFY(b->del_RC.isEmpty());
    }

    void aRefusedDeleteLeavesEverythingAsItWas()
    {
        const TSeed& s = seed();
        // The trigger makes the database itself refuse to delete P4 and leaves other rows alone.
        // In SQLite, RAISE(ABORT) undoes the failing statement but keeps the transaction open, so
        // taking back earlier writes and ending the transaction is left to the delete code. That
        // is what the checks below look at.
        execute(*p->f.canteen,
            QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON PuvodniOdber WHEN OLD.ID = %1 BEGIN SELECT "
                           "RAISE(ABORT, 'refused by the test'); END")
                .arg(s.P4));
        auto b = listOn(s.P4);
        QVERIFY(b);
        const QString before = stateOf(s.P4);
        // The archive has grown by the earlier deletions, so its count is copied from the value
        // itself, and the other three must be 1. If before is "1|3|1|1", section 1 is "3" and the
        // expected text becomes "1|3|1|1".
        QCOMPARE(before, QStringLiteral("1|%1|1|1").arg(before.section(QLatin1Char('|'), 1, 1)));
        p->f.dialogs->answerMessage(mrYes);
        p->f.dialogs->answerMessage(mrOk);
        // "none" is what failureOf() gives when nothing was thrown. The wording of the database
        // error is left open.
        QVERIFY(failureOf([&] { b->deleteRecord(); }) != QStringLiteral("none"));
        // An archive copy that was not rolled back would raise the second number by one.
        QCOMPARE(stateOf(s.P4), before);
        QVERIFY(!p->f.data().InTransaction());
        QVERIFY(b->del_RC.isEmpty());
        // The database is shared by all the cases, so the trigger must not stay behind.
        execute(*p->f.canteen, QStringLiteral("DROP TRIGGER refuse_delete"));
    }

    void aFailedSettlementIsReportedAndTheDeletionStays()
    {
        const TSeed& s = seed();
        // The settlement may insert the account row or update one that exists, so both ways are
        // blocked, and just for this diner. %1 stands in the text three times and arg() fills them
        // all: "INSERT" gives refuse_account_INSERT BEFORE INSERT.
        for (const char* event : { "INSERT", "UPDATE" })
            execute(*p->f.canteen,
                QStringLiteral("CREATE TRIGGER refuse_account_%1 BEFORE %1 ON UcetStravnikaZaObdobi WHEN NEW.RC = '%2' "
                               "BEGIN SELECT RAISE(ABORT, 'account refused by the test'); END")
                    .arg(QString::fromLatin1(event), kBilled.RC));
        auto b = listOn(s.P8);
        QVERIFY(b);
        QString viewer;
        p->f.dialogs->answerMessage(mrYes);
        // Answers with the default that the box itself offers. The check for mrOk further down
        // thus also explains why the list of errors opens.
        p->f.dialogs->answerMessage([](const TMessageRequest& r) { return r.defaultResult; });
        p->f.dialogs->answerDialog([&](QDialog* d) {
            viewer = d->windowTitle();
            return int(mrOk);
        });
        // The deletion counts as done although the settlement failed: the result is true and the
        // error comes as a question, not as an exception.
        QVERIFY(b->deleteRecord());
        // The frame's question and the one about the errors. P8 brings up no order question, so
        // the error text is at index 1.
        QCOMPARE(p->f.dialogs->messages.size(), 2);
        // The box shows the line break as one.
        QCOMPARE(p->f.dialogs->messages[1].text,
            QStringLiteral("Při vyúčtování se vyskytly chyby!\nPřejete si zobrazit seznam chyb?"));
        QCOMPARE(p->f.dialogs->messages[1].defaultResult, mrOk);
        QCOMPARE(viewer, QStringLiteral("Chyby"));
        QCOMPARE(text(QStringLiteral("SELECT GCategory FROM SYS_LOG WHERE GDecription = 'Chyby při vyúčtování stravy'")),
            QStringLiteral("Vyúčtování"));
        const QString comment
            = text(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GDecription = 'Chyby při vyúčtování stravy'"));
        // The log keeps carriage returns where the box above shows a single line feed, so the two
        // texts cannot be compared with each other.
        QVERIFY2(comment.startsWith(QStringLiteral("Při vyúčtování stravy se vyskytly chyby!\r\r")), qPrintable(comment));
        // The trigger's own message has to reach the log, so that the cause can be read there
        // later.
        QVERIFY2(comment.contains(QStringLiteral("account refused by the test")), qPrintable(comment));
        // The pick-up stays cancelled.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE ID = %1").arg(s.P8)), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ZrusenyPuvodniOdber WHERE DatumCasOperace = "
                                      "'2024-03-08 11:00:00'")),
            1);
        QVERIFY(!p->f.data().InTransaction());
        for (const char* event : { "INSERT", "UPDATE" })
            execute(*p->f.canteen, QStringLiteral("DROP TRIGGER refuse_account_%1").arg(QString::fromLatin1(event)));
    }

    void theCancelledListOnlyShows()
    {
        const TSeed& s = seed();
        TGContainerPtr zc = TGConfigurationContainer::Create();
        auto z = p->openList<TCSB_ZrusenyPuvodniOdber>(QStringLiteral("TCSB_ZrusenyPuvodniOdber"), zc.get());
        QVERIFY(z);
        z->show();
        QVERIFY(QTest::qWaitForWindowExposed(z.get()));
        QVERIFY(!z->A_DeleteRecord->isEnabled());
        QVERIFY(!z->A_NewRecord->isEnabled());
        TCustomADODataSet* ds = z->mainDataSet();
        // Disabled actions stop just the user. The data set must refuse changes too, and a direct
        // call of deleteRecord() must return false without an answer having been queued for it.
        QVERIFY(!ds->CanModify());
        QVERIFY(!z->deleteRecord());
        // Every column of the query under its own name.
        QVERIFY(ds->FindField(QStringLiteral("vlozilUzivatel")));
        QCOMPARE(ds->FieldByName(QStringLiteral("Terminal")).DisplayLabel(), QStringLiteral("Terminal"));
        // The form opens over the read-only row.
        QVERIFY(ds->Locate(QStringLiteral("ID"), s.Z1));
        // Two flags, because readOnly alone could not tell a form with an open field from a form
        // that never came up.
        bool readOnly = false, opened = false;
        p->f.dialogs->answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TForm_PuvodniOdber*>(d)) {
                opened = true;
                readOnly = form->DBEditPoznamka->isReadOnly() || !form->DBEditPoznamka->isEnabled()
                    || !ds->CanModify();
            }
            return int(mrCancel);
        });
        // Editing stays available while New and Delete are disabled, since this is the way to look
        // at a row. The call returns after the queued answer has closed the form.
        z->A_EditRecord->trigger();
        QVERIFY(opened);
        QVERIFY(readOnly);
        // Its single-row re-read reads a row of its own table.
        QVERIFY(ds->ResyncCommand().endsWith(QStringLiteral("WHERE (ZrusenyPuvodniOdber.ID = ?)")));
        // The row is changed past the data set, so the new text can be seen in it just by a real
        // re-read from the database.
        execute(*p->f.canteen, QStringLiteral("UPDATE ZrusenyPuvodniOdber SET Poznamka = 'znovu' WHERE ID = %1").arg(s.Z1));
        ds->Resync();
        QCOMPARE(ds->FieldByName(QStringLiteral("Poznamka")).AsString(), QStringLiteral("znovu"));
        // A column that was not changed must still have its value after the re-read; a single-row
        // command that leaves it out would show here.
        QCOMPARE(ds->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(), QStringLiteral("PO"));
    }
};

// Creates the application object before the test object. The moc output is included because a
// class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestPickUpDeletion)
#include "tst_pickup_deletion.moc"
