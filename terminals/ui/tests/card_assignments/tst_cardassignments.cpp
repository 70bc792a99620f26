/*
 * Tests the editor that gives one identification medium to its holders, and the record form opened
 * from a person's media page, against a database set up by the person form fixture. A typical test
 * seeds cards and assignments, opens a Holders on one medium, works through the form's actions or
 * its dataset, and compares stored rows, recorded messages and the dataset state. Rows changed by
 * direct SQL while the form is open need RefreshDataSets before the lists show them. Answers to
 * dialogs are queued before the action that asks. The expected texts count on the fixture's today
 * being 15 June 2024.
 */
#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "terminals/ui/F_PrirazeniKarty.h"
#include "terminals/ui/SB_PrirazeniKarty.h"
#include "terminals/ui/SF_Karta_Osoby.h"
#include "terminals/ui/TerminalClasses.h"

#include <QAction>
#include <QRadioButton>

using namespace personformtest;

namespace {

const QString kOverlap = QStringLiteral(
    "Přiřazení zaměstnanci se překrývá s přiřazením jiné karty.\r\nZměňte platnost aktuálního přiřazení o menší "
    "rozdíl!");
// The text shown when a medium is to be assigned while somebody still holds it; heldNow also
// checks the exact day on which it stops appearing.
const QString kHeld = QStringLiteral("Nelze přiřadit identifikační médium, dokuď je platné jiné přiřazení!");

// The holders' editor of one medium, on its own over the medium's row.
struct Holders {
    // The medium's dataset is opened on its one row before the form is created, because the form
    // takes the medium from the data source. Posted events are delivered at the end, so that work
    // the form has put off is done before a test touches the lists.
    Holders(Program& p, const QString& kod)
        : program(p)
    {
        medium.setConnection(&p.c());
        medium.SQL().setText(QStringLiteral("select * from Karta where Kod = :Kod"));
        medium.Parameters().ParamByName(QStringLiteral("Kod")).Value = kod;
        medium.Open();
        source.setDataSet(&medium);
        form.reset(TAbstractShiftForm::Create<TSForm_OsobyKIdMediu>(nullptr, p.ccf.get(), &source));
        form->show();
        QCoreApplication::sendPostedEvents();
    }
    // The form uses the source and the dataset, so it has to go first. The member order would
    // ensure that too; the explicit reset keeps it true if the members are rearranged.
    ~Holders() { form.reset(); }
    TScriptedDialogService* dialogs() const { return program.dialogs.get(); }
    TCSBI_PrirazeniKarty* list() const { return form->assignments(); }
    // The right list holds the medium's assignments, the left one the relations that can still get
    // it.
    TCustomADODataSet* rows() const { return form->RightBrowser->mainDataSet(); }
    TCustomADODataSet* free() const { return form->LeftBrowser->mainDataSet(); }
    // "personal number:entry" of the relations offered on the left.
    QStringList offered() const
    {
        // Walks the dataset to its end, so the cursor is lost: a test has to call select again
        // before it moves a record. Sorting makes the result independent of the display order, and
        // expected lists have to be sorted the same way.
        QStringList out;
        TCustomADODataSet* ds = free();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
        out.sort();
        return out;
    }
    // A failed QVERIFY leaves only this helper; the test is marked as failed but goes on.
    void select(const TEmployment& e) { QVERIFY(free()->Locate(QStringLiteral("OsobniCislo"), e.OsobniCislo)); }
    // Stands on the row of the relation's assignment from the day.
    void locate(const TEmployment& e, const QDate& from)
    {
        // The personal number alone is not enough, as one relation can hold the same medium in
        // several periods. The cursor stays on the row found.
        TCustomADODataSet* ds = rows();
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() == e.OsobniCislo
                && DateOf(ds->FieldByName(QStringLiteral("DatumPrideleni")).AsDateTime()) == from)
                return;
        QFAIL("no such assignment in the list");
    }
    QString post()
    {
        // Gives the text of the exception raised by the post, or "none" when it went through.
        return failureOf([this] { rows()->Post(); });
    }
    // The dataset has to be in edit already. An invalid date writes null, which for DatumVraceni
    // means an open period.
    void setDate(const char* field, const QDate& d)
    {
        TField& f = rows()->FieldByName(QString::fromLatin1(field));
        if (d.isValid())
            f.setAsDateTime(t(d));
        else
            f.setValue(QVariant());
    }
    // Only a reference, so the Program has to be declared before the Holders and outlive it.
    Program& program;
    TADOQuery medium;
    TDataSource source;
    std::unique_ptr<TSForm_OsobyKIdMediu> form;
};

} // namespace

class TestCardAssignments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function. The registry is global and some tests fill it,
    // so without this their classes would still be there for the next test.
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the rules

    void rulesAtPost()
    {
        // A period includes its first day but not the day of return. A medium held from 10 to 20
        // March therefore clashes with one taken on 19 March, but not with one taken on 20 March.
        // An invalid date stands for an open end.
        struct Case {
            const char* name;
            QDate otherFrom, otherTo, from, to;
            bool overlaps;
        };
        // kBilled's row, stored from 20 May and open, is moved back to start
        // on 10 March, so the edit never only narrows; kPrepaid holds the
        // medium over the other period.
        const QDate s(2024, 3, 10), e(2024, 3, 20), none;
        // The cases go around the edges of the period one day at a time: a return on 10 March
        // leaves the medium free for that day, a return on 11 March does not.
        const Case cases[] = {
            // Open new period.
            { "open: other starts on the start", s, QDate(2024, 3, 12), s, none, true },
            { "open: other starts a day before, returned on the start", s.addDays(-1), s, s, none, false },
            { "open: other returned a day after the start", s.addDays(-1), s.addDays(1), s, none, true },
            { "open: other held from before", s.addDays(-1), none, s, none, true },
            // Closed new period from 10 to 20 March.
            { "closed: other starts a day before the end", e.addDays(-1), QDate(2024, 3, 25), s, e, true },
            { "closed: other starts on the end", e, QDate(2024, 3, 25), s, e, false },
            { "closed: other held from before", QDate(2024, 3, 1), none, s, e, true },
            { "closed: other returned on the start", QDate(2024, 3, 1), s, s, e, false },
            { "closed: other returned a day after the start", QDate(2024, 3, 1), s.addDays(1), s, e, true },
            { "closed: other returned on the end", QDate(2024, 3, 1), e, s, e, true },
            { "closed: other covers the period", QDate(2024, 3, 1), e.addDays(1), s, e, true },
            { "closed: other starts on the start and ends after", s, QDate(2024, 3, 25), s, e, true },
            { "closed: other wholly before", QDate(2024, 3, 1), QDate(2024, 3, 5), s, e, false },
        };
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        Holders h(p, QStringLiteral("K1"));
        for (const Case& c : cases) {
            // Each case starts from an empty table, so a period accepted earlier cannot cause an
            // overlap later.
            p.db->Execute(QStringLiteral("delete from PrirazeniKarty"));
            p.assignment(
                kPrepaid, QStringLiteral("K1"), c.otherFrom, c.otherTo.isValid() ? QVariant(c.otherTo) : QVariant());
            // The edited row starts well after the other periods that have an end, and gets its
            // tested dates only through the form, so the rule runs at the post and not at the
            // seeding.
            p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 5, 20));
            // The rows were replaced behind the form's back, so its lists have to be read again
            // before the row can be found.
            h.form->RefreshDataSets();
            h.locate(kBilled, QDate(2024, 5, 20));
            h.rows()->Edit();
            h.setDate("DatumPrideleni", c.from);
            h.setDate("DatumVraceni", c.to);
            QVERIFY2(h.post() == (c.overlaps ? kOverlap : QStringLiteral("none")), c.name);
            // A refused post has to leave the row in edit, so that the user can correct the dates;
            // an accepted one returns to browsing.
            QVERIFY2(h.rows()->State() == (c.overlaps ? dsEdit : dsBrowse), c.name);
            // The refused edit is still pending and must be dropped before the next case reloads
            // the lists.
            if (c.overlaps)
                h.rows()->Cancel();
        }
    }

    void refusalsKeepTheRowInEdit()
    {
        // One case for each remaining rule: a return before the assignment, an assignment before
        // the relation began, and a second open medium for the same relation.
        const struct {
            QDate from, to;
            QString message;
        } cases[] = {
            { QDate(2024, 3, 1), QDate(2024, 2, 29),
                QStringLiteral("Datum vrácení nemůže být menší než datum přiřazení!") },
            { QDate(2021, 4, 30), QDate(2024, 3, 31),
                QStringLiteral("Datum přidělení nemůže být menší než datum nástupu zaměstnance!") },
            // Reopened while the relation holds another medium.
            { QDate(2024, 3, 1), QDate(),
                QStringLiteral(
                    "Nelze přiřadit více než jednoho zaměstnance.\r\nUkončete platnost aktuálního přiřazení.") },
        };
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // The two media follow each other, K1 until 31 March and K2 from 1 April. Only clearing
        // the return of K1 makes the relation hold both.
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 3, 1), QDate(2024, 3, 31));
        p.assignment(kBilled, QStringLiteral("K2"), QDate(2024, 4, 1));
        Holders h(p, QStringLiteral("K1"));
        for (const auto& c : cases) {
            // K1 has a single assignment, so the cursor already stands on it.
            h.rows()->Edit();
            h.setDate("DatumPrideleni", c.from);
            h.setDate("DatumVraceni", c.to);
            QCOMPARE(h.post(), c.message);
            QCOMPARE(h.rows()->State(), dsEdit);
            h.rows()->Cancel();
        }
        // The stored rows are compared in full, because a refused value must not have reached the
        // database.
        QCOMPARE(p.assignments(kBilled), (QStringList { "K1:2024-03-01:2024-03-31", "K2:2024-04-01:" }));
    }

    void narrowingPassesAndReopeningIsTested()
    {
        // Periods are tested for overlap only when an edit makes them longer. Old data with a
        // clash can therefore still be shortened step by step, but not extended.
        Program p;
        if (!p.open())
            return;
        // Data that already overlap: kPrepaid's short period lies inside
        // kBilled's open one.
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 3, 1));
        p.assignment(kPrepaid, QStringLiteral("K1"), QDate(2024, 3, 10), QDate(2024, 3, 12));
        Holders h(p, QStringLiteral("K1"));
        h.locate(kBilled, QDate(2024, 3, 1));
        h.rows()->Edit();
        // The new period, 2 to 30 March, lies wholly inside the stored one, which starts on 1
        // March and is open. It passes although kPrepaid's 10 to 12 March is still inside it.
        h.setDate("DatumPrideleni", QDate(2024, 3, 2));
        h.setDate("DatumVraceni", QDate(2024, 3, 30));
        QCOMPARE(h.post(), QStringLiteral("none"));
        QCOMPARE(p.assignments(kBilled), QStringList { "K1:2024-03-02:2024-03-30" });
        // Clearing the return of a period a later one follows.
        p.db->Execute(QStringLiteral("delete from PrirazeniKarty where RC = ? and KodKarty = 'K1'"), { kPrepaid.RC });
        p.assignment(kPrepaid, QStringLiteral("K1"), QDate(2024, 4, 1));
        h.form->RefreshDataSets();
        h.locate(kBilled, QDate(2024, 3, 2));
        h.rows()->Edit();
        // Without a return the period from 2 March runs on over 1 April, where kPrepaid's begins,
        // so this edit widens it into a clash.
        h.setDate("DatumVraceni", QDate());
        QCOMPARE(h.post(), kOverlap);
        QCOMPARE(h.rows()->State(), dsEdit);
        h.rows()->Cancel();
        // A medium returned on a day is free from that day on.
        p.card(QStringLiteral("K5"));
        p.assignment(kPrepaid, QStringLiteral("K5"), QDate(2024, 1, 1), QDate(2024, 3, 1));
        p.assignment(kBilled, QStringLiteral("K5"), QDate(2024, 3, 5));
        Holders r(p, QStringLiteral("K5"));
        r.locate(kBilled, QDate(2024, 3, 5));
        r.rows()->Edit();
        // The new start is the very day on which kPrepaid returned K5, and that day is free.
        r.setDate("DatumPrideleni", QDate(2024, 3, 1));
        QCOMPARE(r.post(), QStringLiteral("none"));
        r.locate(kBilled, QDate(2024, 3, 1));
        r.rows()->Edit();
        // One day earlier, the last day of February in a leap year, the medium was still held.
        r.setDate("DatumPrideleni", QDate(2024, 2, 29));
        QCOMPARE(r.post(), kOverlap);
        r.rows()->Cancel();
        QCOMPARE(p.assignments(kBilled), (QStringList { "K1:2024-03-02:2024-03-30", "K5:2024-03-01:" }));
    }

    void heldNow()
    {
        // The day of return decides: a medium returned today is free today, one to be returned
        // tomorrow is still held.
        const struct {
            const char* name;
            QVariant returned;
            bool held;
        } cases[] = { { "open", QVariant(), true }, { "returned tomorrow", QVariant(kToday.addDays(1)), true },
            { "returned today", QVariant(kToday), false } };
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        Holders h(p, QStringLiteral("K1"));
        for (const auto& c : cases) {
            p.db->Execute(QStringLiteral("delete from PrirazeniKarty"));
            // The recorded messages add up, so they are cleared to see what this case alone shows.
            p.dialogs->messages.clear();
            p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1), c.returned);
            // The list is not refreshed after the seeding, so the answer has to come from the
            // database. The call does two things, it returns the result and shows the message when
            // the medium is held.
            QVERIFY2(h.list()->JePrirazenaNejakaKarta() == c.held, c.name);
            QVERIFY2(p.messageTexts() == (c.held ? QStringList { kHeld } : QStringList()), c.name);
        }
    }

    // -------------------------------------------------------------- assign

    void assignPostsThePendingEditThenStopsAtAHeldMedium()
    {
        // A move to the right first posts the edit in progress and only then asks whether the
        // medium is free. The new return on 20 June is stored, but it lies after today, so the
        // medium counts as held and kNew gets nothing.
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 3, 1), QDate(2024, 6, 30));
        Holders h(p, QStringLiteral("K1"));
        h.rows()->Edit();
        h.setDate("DatumVraceni", QDate(2024, 6, 20));
        h.select(kNew);
        h.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kBilled), QStringList { "K1:2024-03-01:2024-06-20" });
        QCOMPARE(p.messageTexts(), QStringList { kHeld });
        QVERIFY(p.assignments(kNew).isEmpty());
    }

    void assignAsksByTheSetting()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        // This setting makes the form ask before a move in either direction; the last part of the
        // test switches it off and expects no question.
        p.module->settings->setBoolean(1, true);
        Holders h(p, QStringLiteral("K1"));
        QVERIFY(h.offered().contains(kNew.OsobniCislo));
        h.select(kNew);
        p.dialogs->answerMessage(mrNo);
        h.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts(), QStringList { "Přiřadit vybranému zaměstnanci ID médium?" });
        // Yes is the preselected answer, so pressing Enter confirms the assignment.
        QCOMPARE(p.dialogs->messages.at(0).defaultResult, mrYes);
        QVERIFY(p.assignments(kNew).isEmpty());
        p.dialogs->answerMessage(mrYes);
        h.select(kNew);
        h.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2024-06-15:" });
        // A new assignment is not primary by itself.
        QCOMPARE(
            p.scalar(QStringLiteral("select Primarni from PrirazeniKarty where RC = :p0"), { kNew.RC }).toInt(), 0);
        // The relation has to leave the left list as it appears on the right, or it could be
        // assigned twice.
        QVERIFY(!h.offered().contains(kNew.OsobniCislo));
        QCOMPARE(h.rows()->RecordCount(), 1);

        // Setting off: nothing is asked.
        p.module->settings->setBoolean(1, false);
        // K1 is held by now and would be refused, so the part without a question needs a medium of
        // its own.
        p.card(QStringLiteral("K2"));
        Holders other(p, QStringLiteral("K2"));
        other.select(kBilled);
        // The earlier question is still recorded, so the count is compared with its value before
        // the move.
        const int asked = p.dialogs->messages.size();
        other.form->MoveSelectedRecordsRight();
        QCOMPARE(p.dialogs->messages.size(), asked);
        QCOMPARE(p.assignments(kBilled), QStringList { "K2:2024-06-15:" });
    }

    void assignRightsAndDatabaseErrors()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        Holders h(p, QStringLiteral("K1"));
        QVERIFY(h.form->A_MoveRight->isEnabled());
        // The right is withdrawn while the button is still enabled, so the refusal has to come
        // from the move itself and not from the button.
        p.security->noInsert << QStringLiteral("PrirazeniKarty");
        h.select(kNew);
        // A missing right is raised as an exception, whereas the database error further down is
        // caught and shown as a message.
        QCOMPARE(failureOf([&] { h.form->MoveSelectedRecordsRight(); }),
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"PrirazeniKarty\" nemáte právo!"));
        QVERIFY(p.assignments(kNew).isEmpty());
        // The buttons follow the rights only when they are evaluated again. The left one depends
        // on the right to delete and stays enabled.
        h.form->adjustMoveActions();
        QVERIFY(!h.form->A_MoveRight->isEnabled());
        QVERIFY(h.form->A_MoveLeft->isEnabled());
        p.security->noInsert.clear();
        h.form->adjustMoveActions();

        // Assigned, returned and assigned again on one day: the same key.
        h.select(kNew);
        h.form->MoveSelectedRecordsRight();
        // Returning on the day of assignment leaves a period of no length, 15 June to 15 June. The
        // medium and the relation are both free again, so the next move gets as far as the
        // database, which refuses the repeated key.
        h.list()->A_VraceniKarty->trigger();
        h.list()->A_ZapsatZmeny->trigger();
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2024-06-15:2024-06-15" });
        h.form->RefreshDataSets();
        QVERIFY(h.offered().contains(kNew.OsobniCislo));
        h.select(kNew);
        h.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts().size(), 1);
        const QString error = p.messageTexts().at(0);
        QVERIFY2(error.startsWith(QStringLiteral("Chyba při vkládání ID média!\n")), qPrintable(error));
        // The message has to carry the database's own text after the heading, so it must be longer
        // than the heading alone.
        QVERIFY(error.size() > QStringLiteral("Chyba při vkládání ID média!\n").size());
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2024-06-15:2024-06-15" });
        // Both lists were read again.
        QVERIFY(h.offered().contains(kNew.OsobniCislo));
        QCOMPARE(h.rows()->RecordCount(), 1);
    }

    // -------------------------------------------------------------- remove

    void removeDeletesTheRow()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1));
        p.module->settings->setBoolean(1, true);
        Holders h(p, QStringLiteral("K1"));
        QVERIFY(!h.offered().contains(kBilled.OsobniCislo));
        // A refused question must leave the assignment as it is.
        p.dialogs->answerMessage(mrNo);
        h.form->MoveSelectedRecordsLeft();
        QCOMPARE(p.messageTexts(), QStringList { "Odebrat vybranému zaměstnanci ID médium?" });
        QCOMPARE(p.dialogs->messages.at(0).defaultResult, mrYes);
        QCOMPARE(p.assignments(kBilled), QStringList { "K1:2024-01-01:" });

        p.security->noDelete << QStringLiteral("PrirazeniKarty");
        p.dialogs->answerMessage(mrYes);
        // The user agrees this time, so it is the missing right alone that stops the deletion.
        QCOMPARE(failureOf([&] { h.form->MoveSelectedRecordsLeft(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"PrirazeniKarty\" nemáte právo!"));
        h.form->adjustMoveActions();
        QVERIFY(!h.form->A_MoveLeft->isEnabled());
        p.security->noDelete.clear();

        p.dialogs->answerMessage(mrYes);
        h.form->MoveSelectedRecordsLeft();
        QVERIFY(p.assignments(kBilled).isEmpty());
        QVERIFY(h.rows()->IsEmpty());
        QVERIFY(h.offered().contains(kBilled.OsobniCislo));
        // Exactly one log record is expected: neither the declined nor the forbidden attempt may
        // leave one.
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = 'Odebrání ID Média'"))
                     .toInt(),
            1);
        // An empty list removes nothing.
        p.module->settings->setBoolean(1, false);
        // With the list empty and the question switched off, an unchanged number of log records
        // shows that no deletion was attempted.
        const int rows = p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG")).toInt();
        h.form->MoveSelectedRecordsLeft();
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG")).toInt(), rows);
    }

    // -------------------------------------------------------------- return

    void returnUntilSavedOrCancelled()
    {
        // A return is a pending edit: the action only fills in today's date and leaves the row in
        // edit. Until it is saved or cancelled, the return action is disabled and the other two
        // are enabled.
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1));
        Holders h(p, QStringLiteral("K1"));
        TCSBI_PrirazeniKarty* list = h.list();
        QVERIFY(list->A_VraceniKarty->isEnabled());
        QVERIFY(!list->A_ZapsatZmeny->isEnabled());
        list->A_VraceniKarty->trigger();
        QCOMPARE(h.rows()->State(), dsEdit);
        QCOMPARE(DateOf(h.rows()->FieldByName(QStringLiteral("DatumVraceni")).AsDateTime()), kToday);
        QVERIFY(!list->A_VraceniKarty->isEnabled());
        QVERIFY(list->A_ZapsatZmeny->isEnabled());
        QVERIFY(list->A_ZrusSmeny->isEnabled());
        list->A_ZrusSmeny->trigger();
        QCOMPARE(h.rows()->State(), dsBrowse);
        // Cancelling brings back the null, so the medium counts as held again and can be returned
        // once more.
        QVERIFY(h.rows()->FieldByName(QStringLiteral("DatumVraceni")).IsNull());
        QVERIFY(list->A_VraceniKarty->isEnabled());
        list->A_VraceniKarty->trigger();
        list->A_ZapsatZmeny->trigger();
        QCOMPARE(h.rows()->State(), dsBrowse);
        QCOMPARE(p.assignments(kBilled), QStringList { "K1:2024-01-01:2024-06-15" });
        // The row now has a return date, so there is nothing left to return.
        QVERIFY(!list->A_VraceniKarty->isEnabled());
        QVERIFY(!list->A_VymenaKarty->isVisible());

        // Without the edit right an open row cannot be returned.
        p.db->Execute(QStringLiteral("update PrirazeniKarty set DatumVraceni = null"));
        p.security->noEdit << QStringLiteral("PrirazeniKarty");
        h.form->RefreshDataSets();
        // Makes sure that the row really is open, so that the disabled action can only be due to
        // the missing right.
        QVERIFY(h.rows()->FieldByName(QStringLiteral("DatumVraceni")).IsNull());
        QVERIFY(!list->A_VraceniKarty->isEnabled());
    }

    // -------------------------------------------------------------- the lists

    void leftListOffersRelationsWithoutAMediumToday()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // One medium was returned yesterday and the other is due tomorrow, so kPrepaid is free
        // today and kBilled is not, although both rows have a return date.
        p.assignment(kPrepaid, QStringLiteral("K1"), QDate(2024, 1, 1), kToday.addDays(-1));
        p.assignment(kBilled, QStringLiteral("K2"), QDate(2024, 1, 1), kToday.addDays(1));
        {
            // The block destroys this form, so what the second one shows must come from the stored
            // settings and not from a form still alive.
            Holders h(p, QStringLiteral("K1"));
            QCOMPARE(h.form->P_Nevybrane->text(), QStringLiteral("Osoby bez ID média"));
            QCOMPARE(h.form->P_Vybrane->text(), QStringLiteral("Osoby s přiřazeným ID médiem"));
            // Active today: kPrepaid (its medium returned yesterday),
            // kSecondNew and kNew; kBilled holds one until tomorrow.
            QCOMPARE(h.offered(), (QStringList { kPrepaid.OsobniCislo, kSecondNew.OsobniCislo, kNew.OsobniCislo }));
            QVERIFY(h.form->LeftBrowser->DBGrid->ReadOnly());
            // A medium goes to one holder, so the grid must not let several relations be marked.
            QVERIFY(!(h.form->LeftBrowser->DBGrid->Options() & dgMultiSelect));
            QVERIFY(h.form->RB_Aktivni->isChecked());
            // The other choice offers the relations that are not active, again only those without
            // a medium today.
            h.form->RB_Neaktivni->click();
            QCOMPARE(h.offered(), (QStringList { kEnded.OsobniCislo, kSecondOld.OsobniCislo }));
        }
        Holders again(p, QStringLiteral("K1"));
        QVERIFY(again.form->RB_Neaktivni->isChecked());
        QCOMPARE(again.offered(), (QStringList { kEnded.OsobniCislo, kSecondOld.OsobniCislo }));
        // The default of -1 tells a stored choice apart from none; 1 is the index of the inactive
        // relations.
        QCOMPARE(p.ccf->getIntegerDefault(QStringLiteral("RadioGroupLeft_ItemIndex"), -1), 1);
    }

    void onlyHeldAssignmentsAndTheGrid()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        // One assignment ended yesterday and one runs until tomorrow, so the narrower choice has
        // exactly one row to keep.
        p.assignment(kPrepaid, QStringLiteral("K1"), QDate(2024, 1, 1), kToday.addDays(-1));
        p.assignment(kBilled, QStringLiteral("K1"), kToday.addDays(-1), kToday.addDays(1));
        {
            // As in the test of the left list, this form is gone before the second one has to find
            // the stored choice.
            Holders h(p, QStringLiteral("K1"));
            TCSBI_PrirazeniKarty* list = h.list();
            QCOMPARE(h.rows()->RecordCount(), 2);
            QVERIFY(list->RB_Vsechny->isChecked());
            list->RB_JenPrirazene->click();
            QCOMPARE(h.rows()->RecordCount(), 1);
            QCOMPARE(h.rows()->FieldByName(QStringLiteral("OsobniCislo")).AsString(), kBilled.OsobniCislo);

            QStringList columns, editable;
            TDBGridColumns& c = list->DBGrid->Columns();
            for (int i = 0; i < c.Count(); ++i) {
                columns << c[i]->FieldName();
                if (!c[i]->ReadOnly())
                    editable << c[i]->FieldName();
            }
            // The comparison is exact in order and letter case. The columns keep their own
            // spelling, such as "datumPrideleni", while FieldByName finds the same fields under
            // another case.
            QCOMPARE(columns,
                (QStringList { "datumPrideleni", "datumVraceni", "primarni_Look", "Prijmeni", "Jmeno", "osobniCislo",
                    "datumNastupu", "RC", "Titul" }));
            QCOMPARE(editable, (QStringList { "datumPrideleni", "datumVraceni", "primarni_Look" }));
            QCOMPARE(
                h.rows()->FieldByName(QStringLiteral("DatumPrideleni")).DisplayLabel(), QStringLiteral("Přiděleno"));
            QCOMPARE(h.rows()->FieldByName(QStringLiteral("DatumVraceni")).DisplayLabel(), QStringLiteral("Vráceno"));
            QCOMPARE(h.rows()->FieldByName(QStringLiteral("OsobniCislo")).DisplayLabel(), QStringLiteral("Os. číslo"));
            QCOMPARE(h.rows()->FieldByName(QStringLiteral("DatumNastupu")).DisplayLabel(), QStringLiteral("Nástup"));
            // The person's fields are locked in the dataset as well as in the grid, so they cannot
            // be changed past the grid either.
            for (const char* name : { "Prijmeni", "Jmeno", "OsobniCislo", "RC", "Titul" })
                QVERIFY2(h.rows()->FieldByName(QString::fromLatin1(name)).ReadOnly, name);
            // Assignments are made and removed with the move buttons, so the list's own actions
            // for it must be neither visible nor enabled.
            for (QAction* a : { list->A_NewRecord, list->A_NewRecordFromCopy, list->A_DeleteRecord, list->A_Refresh,
                     list->A_Reports, list->A_Exports, list->A_VymenaKarty })
                QVERIFY2(!a->isVisible() && !a->isEnabled(), qPrintable(a->objectName()));
        }
        Holders again(p, QStringLiteral("K1"));
        QVERIFY(again.list()->RB_JenPrirazene->isChecked());
        QCOMPARE(again.rows()->RecordCount(), 1);
    }

    // -------------------------------------------------------------- the form

    void personMediaPageOpensTheRecordForm()
    {
        Program p;
        if (!p.open())
            return;
        // The browser names its form class, and the classes are registered before the page is
        // built so that the form can be created from that name.
        registerTerminalClasses(FrameClassRegistry());
        p.card(QStringLiteral("K2"));
        p.assignment(kNew, QStringLiteral("K2"), QDate(2024, 1, 1));
        MediaPage page(p, kNew);
        auto* right = qobject_cast<TPrideleneMediaOsobyBrowser*>(page.form->RightBrowser);
        QCOMPARE(right->getBrowserFormClass().ClassName, QStringLiteral("TForm_PrirazeneIDMedium"));
        QString code, label, title;
        // The handler is only queued here and runs when the edit action opens the dialog. QCOMPARE
        // cannot be used inside, since it returns without a value, so the texts are carried out in
        // variables and compared afterwards.
        p.dialogs->answerDialog([&](QDialog* dialog) {
            auto* form = qobject_cast<TForm_PrirazeneIDMedium*>(dialog);
            // With a wrong form the title stays empty and the comparison after the action fails.
            if (!form)
                return int(mrCancel);
            title = form->windowTitle();
            // The real dialog shows before it is read.
            form->show();
            QCoreApplication::sendPostedEvents();
            code = form->DBE_KodKarty->text();
            label = form->DBE_OznaceniMedia->text();
            // The code and the label of the medium may be read but not changed here. If either can
            // be edited, the dialog is cancelled and the checks of the stored row fail.
            if (!form->DBE_KodKarty->ReadOnly() || !form->DBE_OznaceniMedia->ReadOnly())
                return int(mrCancel);
            TCustomADODataSet* ds = form->DataSource->DataSet();
            ds->Edit();
            ds->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(t(QDate(2024, 6, 1)));
            ds->FieldByName(QStringLiteral("Poznamka")).setAsString(QStringLiteral("ztracena"));
            ds->FieldByName(QStringLiteral("PIN")).setAsString(QStringLiteral("1234"));
            ds->FieldByName(QStringLiteral("Primarni")).setAsInteger(1);
            // The handler stands in for the user and presses no button, so it has to post the
            // record itself before it reports OK.
            form->postCurrentRecord();
            return int(mrOk);
        });
        right->A_EditRecord->trigger();
        QCOMPARE(title, QStringLiteral("Přiřazené ID médium"));
        QCOMPARE(code, QStringLiteral("K2"));
        QCOMPARE(label, QStringLiteral("Karta K2"));
        // The values are read back from the database, which shows that the form stored them and
        // did not merely display them.
        QCOMPARE(p.assignments(kNew), QStringList { "K2:2024-01-01:2024-06-01" });
        QCOMPARE(p.scalar(QStringLiteral("select PIN from PrirazeniKarty where RC = :p0"), { kNew.RC }).toString(),
            QStringLiteral("1234"));
        QCOMPARE(p.scalar(QStringLiteral("select Poznamka from PrirazeniKarty where RC = :p0"), { kNew.RC }).toString(),
            QStringLiteral("ztracena"));
        QCOMPARE(
            p.scalar(QStringLiteral("select Primarni from PrirazeniKarty where RC = :p0"), { kNew.RC }).toInt(), 1);
    }

    // The editor as a user sees it, where a folder for pictures is named.
    void screenshot()
    {
        // Without the variable the test is reported as skipped, so an ordinary run writes no
        // files.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Program p;
        if (!p.open())
            return;
        registerTerminalClasses(FrameClassRegistry());
        p.card(QStringLiteral("K1"));
        // The first holder returns the medium on the day the second one gets it, so the picture
        // shows two periods that touch without a clash.
        p.assignment(kPrepaid, QStringLiteral("K1"), QDate(2024, 1, 1), QDate(2024, 3, 1));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 3, 1));
        Holders h(p, QStringLiteral("K1"));
        // A fixed size keeps the pictures comparable between runs; the events are processed so
        // that the new layout is painted before it is grabbed.
        h.form->resize(1100, 420);
        QCoreApplication::processEvents();
        QVERIFY(h.form->grab().save(folder + QStringLiteral("/card_holders.png")));
        h.dialogs()->answerDialog([&](QDialog* dialog) {
            dialog->resize(420, 320);
            dialog->show();
            QCoreApplication::processEvents();
            dialog->grab().save(folder + QStringLiteral("/card_assignment_form.png"));
            // Cancelled, as the dialog is opened only for its picture.
            return int(mrCancel);
        });
        h.list()->A_EditRecord->trigger();
    }
};

// Supplies main with an application object and runs the slots. The moc file has to be included
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestCardAssignments)
#include "tst_cardassignments.moc"
