/*
 * Drives the member form through its questions and dialogs and compares the result with the rows
 * stored in the database. Answers are queued before the call that asks for them, since the form
 * asks while the method runs. The first case follows two employments through adding, editing and
 * removing and then reads the change log. The second makes the database itself refuse one insert
 * and then a delete, and checks the messages and the rows that remain.
 */
#include "AccessGroupBrowserFixture.h"

#include "platform/ui/DialogService.h"

using namespace abtest;

namespace {

// Line breaks as the message shows them, whatever the platform made of them.
QString lines(QString text)
{
    // The pair is replaced first. The other way round "a\r\nb" would turn into "a\n\nb", with two
    // breaks for one.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// Adding and removing members, and the writes that fail.
class TestAccessGroupMembers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addAndRemove()
    {
        BrowserEnv e;
        if (!e.openWorld())
            return;
        // The apostrophe in the code puts the quoting to the test in the reads, the inserts and
        // the delete for this group.
        TSForm_ClenovePristupoveSkupiny* f = e.members(QStringLiteral("O'B"));
        QVERIFY(f);
        QVERIFY(f->Q_Clenove->IsEmpty());
        // Declining the question moves nothing and asks no dates.
        QVERIFY(f->Q_PracovniPomery->Locate(QStringLiteral("OsobniCislo"), kBilled.OsobniCislo));
        // The refusal is shown by three things: the question was asked, no dialog followed it and
        // no row was stored.
        e.dialogs->answerMessage(mrNo);
        f->MoveSelectedRecordsRight();
        QCOMPARE(e.messageTexts().constLast(), QStringLiteral("Přidat označené pracovní poměry mezi členy?"));
        QCOMPARE(e.dialogs->messages.constLast().defaultResult, mrYes);
        QVERIFY(e.dialogs->dialogs.isEmpty());
        QVERIFY(e.stored(QStringLiteral("O'B")).isEmpty());
        // Added without an end: PlatnostDo stays NULL, from today.
        e.dialogs->answerMessage(mrYes);
        e.dialogs->answerDialog(validity(false));
        f->MoveSelectedRecordsRight();
        QCOMPARE(e.dialogs->dialogs.constLast(), QStringLiteral("Nastavení datumů pro přiřazení do skupiny"));
        // A stored row reads as key, start and end with bars between them, so a text that ends in
        // a bar has no end date.
        QCOMPARE(e.stored(QStringLiteral("O'B")), QStringList { BrowserEnv::key(kBilled) + "|2024-03-20|" });
        QCOMPARE(BrowserEnv::rows(f->Q_Clenove), QStringList { BrowserEnv::key(kBilled) });
        // With an end.
        QVERIFY(f->Q_PracovniPomery->Locate(QStringLiteral("OsobniCislo"), kLater.OsobniCislo));
        e.dialogs->answerMessage(mrYes);
        e.dialogs->answerDialog(validity(true, QDate(2024, 6, 30)));
        f->MoveSelectedRecordsRight();
        QCOMPARE(e.stored(QStringLiteral("O'B")),
            (QStringList {
                BrowserEnv::key(kBilled) + "|2024-03-20|", BrowserEnv::key(kLater) + "|2024-03-20|2024-06-30" }));
        // A validity date edited in the grid is stored.
        QVERIFY(f->Q_Clenove->Locate(QStringLiteral("OsobniCislo"), kBilled.OsobniCislo));
        // The row was stored with an open end, so its text changes from "2024-03-20|" to
        // "2024-03-20|2024-12-31". The start must stay as it was.
        f->Q_Clenove->Edit();
        f->Q_Clenove->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(EncodeDate(2024, 12, 31));
        f->Q_Clenove->Post();
        QVERIFY(e.stored(QStringLiteral("O'B")).contains(BrowserEnv::key(kBilled) + "|2024-03-20|2024-12-31"));
        // Removing asks, then deletes the row.
        QVERIFY(f->Q_Clenove->Locate(QStringLiteral("OsobniCislo"), kLater.OsobniCislo));
        e.dialogs->answerMessage(mrYes);
        f->MoveSelectedRecordsLeft();
        QCOMPARE(e.messageTexts().constLast(), QStringLiteral("Zrušit označené pracovní poměry ze seznamu členů?"));
        QCOMPARE(e.stored(QStringLiteral("O'B")), QStringList { BrowserEnv::key(kBilled) + "|2024-03-20|2024-12-31" });
        // Each write is in the data-change log with its source.
        const QStringList log = e.column(QStringLiteral(
            "select GSrcDescription || '|' || GComment from SYS_DB_LOG where GTableName is null or GComment like "
            "'%PrirazeniOsobDoPristSkup%' order by GTimeStamp, GTimeStampAddValue"));
        QCOMPARE(log.size(), 3);
        // The logged statement carries the group code with its quote doubled, so O'B is looked for
        // as 'O''B'.
        QVERIFY2(log[0].startsWith(QStringLiteral("Přístupové skupiny|insert into PrirazeniOsobDoPristSkup"))
                && log[0].contains(QStringLiteral("'O''B'")),
            qPrintable(log[0]));
        QVERIFY2(log[2].startsWith(QStringLiteral("Přístupové skupiny|delete from PrirazeniOsobDoPristSkup")),
            qPrintable(log[2]));
    }

    // A failing insert shows its error and the walk goes on; so does a
    // failing delete.
    void failingWrites()
    {
        BrowserEnv e;
        if (!e.openWorld())
            return;
        TSForm_ClenovePristupoveSkupiny* f = e.members(QStringLiteral("A"));
        // After these two clicks the left side has to offer kPrepaid, although it is a member of A
        // already. The check below makes sure of it, since without that row no insert would fail.
        f->CB_Neclenove->click();
        f->RB_AktivniLeft->click();
        const QStringList candidates = BrowserEnv::rows(f->Q_PracovniPomery);
        QVERIFY(candidates.contains(BrowserEnv::key(kPrepaid)));
        // kPrepaid is a member from 1 January already: the same row again.
        TGConfigurationContainer* dates = TForm_ClenovePristupoveSkupiny_Datumy::settingsContext();
        dates->currentSetDateTime(QStringLiteral("DTP_PlatnostOd"), EncodeDate(2024, 1, 1), true);
        e.dialogs->answerMessage(mrYes);
        // The answer presses B_OK and returns the dialog's own result instead of a constant, so
        // the dialog has to accept the date for the adding to go on.
        e.dialogs->answerDialog([](QDialog* d) {
            d->findChild<QDateTimeEdit*>(QStringLiteral("DTP_PlatnostOd"))->setDate(QDate(2024, 1, 1));
            d->findChild<QPushButton*>(QStringLiteral("B_OK"))->click();
            return d->result();
        });
        // Cleared so that the question is the first message of the call and whatever follows it is
        // an error.
        e.dialogs->messages.clear();
        f->MoveAllRecordsRight();
        QCOMPARE(e.messageTexts().first(), QStringLiteral("Přidat všechny zobrazené pracovní poměry mezi členy?"));
        // The question is left out. One error over the whole list means that the other rows went
        // in without a message.
        const QStringList errors = e.messageTexts().mid(1);
        QCOMPARE(errors.size(), 1);
        // The expected start is 66 characters long with a single line break, so a size over 70
        // means that some detail follows it.
        QVERIFY2(lines(errors[0]).startsWith(
                     QStringLiteral("Chyba při vkládání pracovního poměru do přístupové skupiny.\nChyba "))
                && errors[0].size() > 70,
            qPrintable(errors[0]));
        QStringList expected;
        for (const QString& c : candidates)
            if (c != BrowserEnv::key(kPrepaid))
                expected << c;
        QStringList added;
        // An added row starts on 1 January 2024 and has no end. The row of kPrepaid looks the same
        // but was there before, so it is left out by its RC. The section keeps what stands before
        // the first bar, so "key|2024-01-01|" gives "key".
        for (const QString& row : e.stored(QStringLiteral("A")))
            if (row.endsWith(QStringLiteral("|2024-01-01|")) && !row.startsWith(kPrepaid.RC))
                added << row.section(QLatin1Char('|'), 0, 0);
        // The lists are compared position by position, so the stored keys are sorted first, while
        // the expected ones keep the order in which the rows were read from the form.
        added.sort();
        QCOMPARE(added, expected);

        // The trigger aborts every delete on the table, so the failure comes from the database in
        // the middle of the removal and not from a check made before it.
        e.data().Execute(QStringLiteral("CREATE TRIGGER NoDelete BEFORE DELETE ON PrirazeniOsobDoPristSkup BEGIN "
                                        "SELECT RAISE(ABORT, 'nelze'); END"));
        QVERIFY(f->Q_Clenove->Locate(QStringLiteral("OsobniCislo"), kPrepaid.OsobniCislo));
        e.dialogs->messages.clear();
        e.dialogs->answerMessage(mrYes);
        f->MoveSelectedRecordsLeft();
        // The question and one error. The row must still be stored afterwards.
        QCOMPARE(e.messageTexts().size(), 2);
        QVERIFY2(
            lines(e.messageTexts()[1]).startsWith(QStringLiteral("Chyba při mazání člena přístupové skupiny.\nChyba ")),
            qPrintable(e.messageTexts()[1]));
        QVERIFY(e.stored(QStringLiteral("A")).contains(BrowserEnv::key(kPrepaid) + "|2024-01-01|"));
    }
};

QTEST_MAIN(TestAccessGroupMembers)
#include "tst_access_group_members.moc"
