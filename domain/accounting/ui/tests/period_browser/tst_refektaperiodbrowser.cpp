/*
 * Exercises TRefektaPeriodBrowser and its form TObdobiFormular from the layout to the stored rows,
 * log entries, questions and error dialogs. Each case that needs data opens the module fixture,
 * stores its periods, creates the list over its own settings and calls the action methods
 * directly. Dialogs and messages are answered by handlers queued beforehand in f.dialogs, which
 * also records what was shown, so an empty record proves that nothing was asked. Afterwards the
 * case compares the whole of Obdobi and the log, which reveals unwanted writes as well as missing
 * ones.
 */
#include "domain/accounting/ui/tests/period/PeriodModuleFixture.h"

#include "domain/accounting/ui/RefektaPeriodBrowser.h"
#include "foundation/Exceptions.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptingServices.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace periodtest;

namespace {

// Asked when an earlier period is still open while a later one is being closed. The cases compare
// the full text, so any change of wording has to be made here too.
const QString kCloseQuestion = QStringLiteral("V seznamu jsou předchozí období, která ještě nejsou uzavřena - pro "
                                              "tato období nebude provedeno vyúčtování! Přejete si přesto uzavřít "
                                              "zvolené období?");
// Asked in the opposite direction, when a later period is already closed while an earlier one is
// being opened.
const QString kOpenQuestion = QStringLiteral("V seznamu jsou následující období, která jsou již uzavřena, proto "
                                             "nebude provedeno vyúčtování pro toto období! Přejete si jej přesto "
                                             "otevřít?");

std::unique_ptr<TRefektaPeriodBrowser> periodBrowser(TGConfigurationContainer* settings)
{
    // The caller owns the list; settings is only lent and must live longer than the list, which
    // reads its stored filter from it.
    return std::unique_ptr<TRefektaPeriodBrowser>(
        TRefektaPeriodBrowser::createCustom(QStringLiteral("REFEKTA"), settings, QStringLiteral("Obdobi"), nullptr));
}

void locate(TRefektaPeriodBrowser& b, const QDate& first)
{
    // First days are stored at midnight, so the key needs the time 0:00. QVERIFY returns from this
    // helper only: a missing row marks the case as failed, but the caller goes on.
    QVERIFY(b.mainDataSet()->Locate(QStringLiteral("PocatekObdobi"), QDateTime(first, QTime(0, 0))));
}

// The form as it is when shown: its record opened and its initial operation run.
void shown(QDialog* d)
{
    d->show();
    // Delivers the events queued by show() at once, because the handler runs without returning to
    // an event loop before it looks at the form.
    QCoreApplication::sendPostedEvents();
}

// Turns an exception into its text so that a case can go on and check the state left behind. Empty
// text stands for no exception.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void storeScript(TADOConnection* c, const QString& name, const QString& source)
{
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    TScriptManager::saveSourceCodeToCCF(*ccf, source);
    TADOQuery q;
    q.setConnection(c);
    // Opens SYS_SCR without rows, only to get a dataset with its columns for the insert.
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
    q.Open();
    q.Insert();
    q.FieldByName(QStringLiteral("applicationID")).setAsString(QStringLiteral("REFEKTA"));
    q.FieldByName(QStringLiteral("ScriptCategoryName")).setAsString(QStringLiteral("PERIOD"));
    // The name selects the event: a script called BEFORE_PERIOD_CREATE runs before a period row is
    // posted.
    q.FieldByName(QStringLiteral("ScriptName")).setAsString(name);
    q.FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
    q.FieldByName(QStringLiteral("GModified")).setAsInteger(0);
    ccf->storeToBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
    q.Post();
}

} // namespace

class TestRefektaPeriodBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first case, so every list created here has its script events available.
    void initTestCase() { registerScriptingClasses(); }
    // The hook is static and the case that sets it captures its local fixture by reference. Qt
    // Test calls cleanup() after each case, failed ones too, so no later list calls into a
    // destroyed fixture.
    void cleanup() { TRefektaPeriodBrowser::setNextPeriodReadSeam(nullptr); }

    void descriptionIsTheNominativeMonthCapitalised_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("January") << QDate(2014, 1, 1) << QStringLiteral("Leden 2014");
        QTest::newRow("March") << QDate(2024, 3, 1) << QStringLiteral("Březen 2024");
        QTest::newRow("December") << QDate(2024, 12, 1) << QStringLiteral("Prosinec 2024");
    }
    void descriptionIsTheNominativeMonthCapitalised()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        // A static method without database or list, so no fixture is needed here.
        QCOMPARE(TRefektaPeriodBrowser::periodDescription(EncodeDateTime(day)), text);
    }

    void layoutOfTheList()
    {
        Fixture f;
        if (!f.open())
            return;
        // One open period gives the lookup column below a row to show.
        f.month(2024, 2, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        QCOMPARE(b->HelpContext, 10550);
        QVERIFY(!b->A_DeleteRecord->isEnabled());
        QVERIFY(!b->A_NewRecordFromCopy->isEnabled());
        QVERIFY(b->A_NewRecord->isEnabled());
        QCOMPARE(b->A_Otevrit->text(), QStringLiteral("&Otevřít"));
        QCOMPARE(b->A_Uzavrit->text(), QStringLiteral("&Uzavřít"));
        QCOMPARE(b->A_Otevrit->property("Category").toString(), QStringLiteral("Obdobi"));
        QCOMPARE(b->A_Vyuctovat_JednoObdobi->text(), QStringLiteral("Vybrané období"));
        QCOMPARE(b->A_Vyuctovat_JednoObdobi->toolTip(), QStringLiteral("Vyúčtovat pouze vybrané období"));
        QCOMPARE(b->A_Vyuctovat_VsechnaObdobi->text(), QStringLiteral("Neuzavřená období"));
        QCOMPARE(b->A_Vyuctovat_VsechnaObdobi->toolTip(), QStringLiteral("Vyúčtovat všechna dosud neuzavřená období"));
        // The settlement controls exist but are disabled and hidden. Their Execute methods still
        // work when called directly, as the settlement cases do.
        for (QAction* a : { b->A_Vyuctovat_JednoObdobi, b->A_Vyuctovat_VsechnaObdobi })
            QVERIFY(!a->isEnabled() && !a->isVisible());
        for (QPushButton* p : { b->B_Vyuctovat_JednoObdobi, b->B_Vyuctovat_VsechnaObdobi })
            QVERIFY(!p->isEnabled() && p->isHidden());
        QVERIFY(b->L_Vyuctovani->isHidden());
        QVERIFY(b->DBGrid->ReadOnly());
        QStringList columns;
        TDBGridColumns& grid = b->DBGrid->Columns();
        // Each column is written as "field:width" with the name in lower case, so the comparison
        // does not depend on the spelling of the field name.
        for (int i = 0; i < grid.Count(); ++i)
            columns << QStringLiteral("%1:%2").arg(grid[i]->FieldName().toLower()).arg(grid[i]->Width());
        QCOMPARE(columns.mid(0, 3), (QStringList { "pocatekobdobi:85", "konecobdobi:85", "popis:235" }));
        QCOMPARE(columns.size(), 4);
        // Only the name of the fourth column is compared; its width is left free.
        QVERIFY(columns.last().startsWith(QStringLiteral("uzavreno_look:")));
        QVERIFY(b->DBGrid->Options() & dgRowSelect);
        TCustomADODataSet* ds = b->mainDataSet();
        QCOMPARE(ds->FieldByName(QStringLiteral("PocatekObdobi")).DisplayLabel(), QStringLiteral("Počátek období"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Uzavreno")).DisplayLabel(), QStringLiteral("Uzavřeno (kód)"));
        // The flag is stored as a number; for the 0 stored above the lookup field shows "Ne".
        QCOMPARE(ds->FieldByName(QStringLiteral("Uzavreno_Look")).AsString(), QStringLiteral("Ne"));
        // Periods are never deleted.
        QVERIFY(!b->deleteRecord());
        // Copying is refused silently: no exception is expected and the single stored period
        // remains the only one.
        b->newRecordFromCopy();
        QCOMPARE(f.periods().size(), 1);
    }

    // Today is 17 March 2024.
    void firstPeriodOpensTheFormOnTheCurrentMonth()
    {
        Fixture f;
        if (!f.open())
            return;
        // Replaces the fixture's default day, and has to be set before newRecord() derives the
        // month from it.
        Fixture::setToday(QDate(2024, 3, 17));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        // The handler only collects values and the checks follow outside it: QVERIFY returns
        // without a value, which does not fit a lambda that returns int.
        QDate shownFirst;
        bool actionsOff = false, firstEditable = false, endReadOnly = false;
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = dynamic_cast<TObdobiFormular*>(d);
            // Any other dialog is cancelled; the collected values then keep their defaults and the
            // checks below fail.
            if (!form)
                return int(mrCancel);
            shown(d);
            TCustomADODataSet* ds = form->mainDataSet();
            shownFirst = ds->FieldByName(QStringLiteral("PocatekObdobi")).Value().toDateTime().date();
            actionsOff = !form->A_NewRecord->isEnabled() && !form->A_NewRecordFromCopy->isEnabled()
                && !form->A_DeleteRecord->isEnabled();
            firstEditable = !form->DBE_PocatekObdobi->ReadOnly();
            endReadOnly = form->DBE_KonecObdobi->ReadOnly();
            // A day inside the month is entered on purpose. Saving has to move it to the month's
            // first day and derive the end: 17 March 2024 is stored as 1 to 31 March.
            ds->FieldByName(QStringLiteral("PocatekObdobi")).setAsDateTime(EncodeDate(2024, 3, 17));
            form->A_OKExecute();
            // The dialog's own result is returned, so a refused OK is not reported as accepted.
            return int(form->result());
        });
        b->newRecord();
        QCOMPARE(shownFirst, QDate(2024, 3, 1));
        QVERIFY(actionsOff);
        QVERIFY(firstEditable);
        QVERIFY(endReadOnly);
        // The end and the description were not entered by the handler; both follow from the first
        // day.
        QCOMPARE(f.periods(), QStringList { QStringLiteral("2024-03-01|2024-03-31|Březen 2024|0") });
        QCOMPARE(f.logRows(), QStringList { QStringLiteral("Vytvořeno nové období: Březen 2024") });
    }

    void cancellingTheFirstPeriodsFormWritesNothing()
    {
        Fixture f;
        if (!f.open())
            return;
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        f.dialogs->answerDialog([](QDialog* d) {
            auto* form = dynamic_cast<TObdobiFormular*>(d);
            shown(d);
            form->A_StornoExecute();
            return int(mrCancel);
        });
        b->newRecord();
        // Shows that the form really appeared, so the empty table is due to the cancelling and not
        // to a form that was not opened.
        QCOMPARE(f.dialogs->dialogs.size(), 1);
        QCOMPARE(f.periods(), QStringList());
        QCOMPARE(f.logRows(), QStringList());
    }

    void nextPeriodIsSavedWithoutAForm_data()
    {
        QTest::addColumn<QDate>("latest");
        QTest::addColumn<bool>("currentYear");
        QTest::addColumn<QString>("stored");
        // In these rows, latest is the first day of the newest stored period, and stored is the
        // row expected after it in the format of periods().
        QTest::newRow("after January 2014")
            << QDate(2014, 1, 1) << false << QStringLiteral("2014-02-01|2014-02-28|Únor 2014|0");
        // The year filter hides the periods of 2014, yet February 2014 still follows. The latest
        // period therefore has to be read from the table and not from the visible list.
        QTest::newRow("current year listed empty")
            << QDate(2014, 1, 1) << true << QStringLiteral("2014-02-01|2014-02-28|Únor 2014|0");
        // Checks the change of the year: December 2024 is followed by January 2025.
        QTest::newRow("after December") << QDate(2024, 12, 1) << false
                                        << QStringLiteral("2025-01-01|2025-01-31|Leden 2025|0");
        // Checks that the end is computed from the calendar, 29 February in 2024 against the 28th
        // in 2014.
        QTest::newRow("leap February") << QDate(2024, 1, 1) << false
                                       << QStringLiteral("2024-02-01|2024-02-29|Únor 2024|0");
    }
    void nextPeriodIsSavedWithoutAForm()
    {
        QFETCH(QDate, latest);
        QFETCH(bool, currentYear);
        QFETCH(QString, stored);
        Fixture f;
        if (!f.open())
            return;
        // A closed month goes before the latest one, so the table has two rows to choose from: for
        // January 2014 they are December 2013 and January 2014.
        f.month(latest.addMonths(-1).year(), latest.addMonths(-1).month(), 1);
        f.month(latest.year(), latest.month(), 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        // Stored under the list's ID before the list exists, because the list takes its filter
        // from the settings when it is created.
        NeedChildContainer(settings.get(), QStringLiteral("Obdobi"))
            ->currentSetBoolean(QStringLiteral("AktualniRok"), currentYear, true);
        auto b = periodBrowser(settings.get());
        if (currentYear)
            QVERIFY(b->mainDataSet()->IsEmpty());
        b->newRecord();
        // Unlike the first period, a following one leaves the user nothing to enter, so no form
        // may appear.
        QCOMPARE(f.dialogs->dialogs, QStringList());
        QCOMPARE(f.periods().size(), 3);
        // periods() is ordered by the first day, so the new period is the last row.
        QCOMPARE(f.periods().last(), stored);
        // The third part of the expected row is the description, which the log entry repeats, for
        // example "Únor 2014".
        QCOMPARE(f.logRows(), QStringList { QStringLiteral("Vytvořeno nové období: ") + stored.section('|', 2, 2) });
    }

    void closingAndOpeningAskAboutOtherPeriods_data()
    {
        QTest::addColumn<QList<int>>("flags"); // January to April 2014
        // Number of the month that is closed or opened, counted from 1, while the flags are
        // indexed from 0.
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("question");
        // 0 stands for no prepared answer and goes with an empty question.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("after");
        using L = QList<int>;
        // Closing February while January is open leads to the question. With No nothing changes,
        // with Yes only February becomes 1 and January stays open.
        QTest::newRow("close after an open one, No")
            << L { 0, 0, 0, 0 } << 2 << true << kCloseQuestion << int(mrNo) << L { 0, 0, 0, 0 };
        QTest::newRow("close after an open one, Yes")
            << L { 0, 0, 0, 0 } << 2 << true << kCloseQuestion << int(mrYes) << L { 0, 1, 0, 0 };
        // January is closed, so no earlier open period is left and February closes without a
        // question.
        QTest::newRow("close the earliest open") << L { 1, 0, 0, 0 } << 2 << true << QString() << 0 << L { 1, 1, 0, 0 };
        // Opening February while March is closed asks; with Yes only February becomes 0 and March
        // keeps its 1.
        QTest::newRow("open before a closed one, No")
            << L { 1, 1, 1, 0 } << 2 << false << kOpenQuestion << int(mrNo) << L { 1, 1, 1, 0 };
        QTest::newRow("open before a closed one, Yes")
            << L { 1, 1, 1, 0 } << 2 << false << kOpenQuestion << int(mrYes) << L { 1, 0, 1, 0 };
        QTest::newRow("open the latest closed") << L { 1, 1, 0, 0 } << 2 << false << QString() << 0 << L { 1, 0, 0, 0 };
        // A later row holding 2 also leads to the question, so the check must not look for the
        // value 1 alone.
        QTest::newRow("open before a row holding 2")
            << L { 0, 1, 2, 0 } << 2 << false << kOpenQuestion << int(mrNo) << L { 0, 1, 2, 0 };
        // February is already open, so nothing is asked although March is closed: the row's own
        // state is looked at before its neighbours.
        QTest::newRow("open an open one") << L { 1, 0, 1, 0 } << 2 << false << QString() << 0 << L { 1, 0, 1, 0 };
        // Likewise for closing: January is open, but February is already closed and the action
        // ends without a question.
        QTest::newRow("close a closed one") << L { 0, 1, 0, 0 } << 2 << true << QString() << 0 << L { 0, 1, 0, 0 };
        // Any value other than 0 counts as closed here, so the 2 stays and is not overwritten with
        // 1.
        QTest::newRow("close a row holding 2") << L { 0, 2, 0, 0 } << 2 << true << QString() << 0 << L { 0, 2, 0, 0 };
    }
    void closingAndOpeningAskAboutOtherPeriods()
    {
        QFETCH(QList<int>, flags);
        QFETCH(int, month);
        QFETCH(bool, close);
        QFETCH(QString, question);
        QFETCH(int, answer);
        QFETCH(QList<int>, after);
        Fixture f;
        if (!f.open())
            return;
        for (int m = 1; m <= 4; ++m)
            f.month(2014, m, flags.at(m - 1));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        locate(*b, QDate(2014, month, 1));
        // An answer is queued only where a question is expected.
        if (answer)
            f.dialogs->answerMessage(TModalResult(answer));
        if (close)
            b->A_UzavritExecute();
        else
            b->A_OtevritExecute();
        if (question.isEmpty()) {
            QCOMPARE(f.messageTexts(), QStringList());
        } else {
            QCOMPARE(f.messageTexts(), QStringList { question });
            const TMessageRequest& m = f.dialogs->messages.first();
            QCOMPARE(m.buttons, TMsgDlgButtons(mbYes | mbNo));
            // No is the default, so confirming without reading does not change the period.
            QCOMPARE(m.defaultResult, mrNo);
        }
        QList<int> stored;
        // The fourth part of each row is the flag, listed from January to April like the expected
        // values.
        for (const QString& row : f.periods())
            stored << row.section('|', 3, 3).toInt();
        QCOMPARE(stored, after);
        // The log must hold one entry exactly when the flag changed; a refused or needless action
        // leaves it empty.
        const bool changed = stored.at(month - 1) != flags.at(month - 1);
        QCOMPARE(f.logRows(),
            changed
                ? QStringList { QStringLiteral("Období: %1/2014 %2").arg(month).arg(close ? "uzavřeno" : "otevřeno") }
                : QStringList());
    }

    void closingAndOpeningAreLogged()
    {
        Fixture f;
        if (!f.open())
            return;
        // With January closed, the February created below can be closed and opened without a
        // question, so no answer has to be prepared.
        f.month(2014, 1, 1);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        b->newRecord();
        locate(*b, QDate(2014, 2, 1));
        b->A_UzavritExecute();
        b->A_OtevritExecute();
        // Three entries in the order of the actions. The description is the one newRecord() made,
        // not the "2/2014" form that month() writes.
        QCOMPARE(f.logRows(),
            (QStringList {
                "Vytvořeno nové období: Únor 2014", "Období: Únor 2014 uzavřeno", "Období: Únor 2014 otevřeno" }));
    }

    void raisingScriptCancelsTheRow_data()
    {
        QTest::addColumn<int>("operation"); // 0 new, 1 close, 2 open
        QTest::newRow("creating") << 0;
        QTest::newRow("closing") << 1;
        QTest::newRow("opening") << 2;
    }
    void raisingScriptCancelsTheRow()
    {
        QFETCH(int, operation);
        Fixture f;
        if (!f.open())
            return;
        f.month(2014, 1, 1);
        f.month(2014, 2, 0);
        // The one script is stored for creating only by its name; the cases show that it also
        // runs, and can stop the post, when a period is closed or opened.
        storeScript(f.db, QStringLiteral("BEFORE_PERIOD_CREATE"),
            QStringLiteral("begin raise Exception.Create('Zakázáno skriptem'); end."));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        const QStringList before = f.periods();
        QString error;
        if (operation == 0) {
            error = errorOf([&] { b->newRecord(); });
        } else {
            // Closing takes open February and opening takes closed January. Neither has a
            // neighbour that leads to a question, so the script is the first thing to interrupt
            // the action.
            locate(*b, QDate(2014, operation == 1 ? 2 : 1, 1));
            error = errorOf([&] { operation == 1 ? b->A_UzavritExecute() : b->A_OtevritExecute(); });
        }
        QVERIFY2(error.contains(QStringLiteral("Zakázáno skriptem")), qPrintable(error));
        // The list has to leave the insert or edit state after the error, otherwise the refused
        // change would still be pending in it.
        QCOMPARE(b->mainDataSet()->State(), dsBrowse);
        QCOMPARE(f.periods(), before);
        // A log entry must not be written for a change that was refused.
        QCOMPARE(f.logRows(), QStringList());
    }

    void actionsOnAnEmptyListDoNothing()
    {
        Fixture f;
        if (!f.open())
            return;
        f.month(2014, 1, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        // The clock says 2024, so the year filter hides the period of 2014: the list is empty
        // while the table is not.
        NeedChildContainer(settings.get(), QStringLiteral("Obdobi"))
            ->currentSetBoolean(QStringLiteral("AktualniRok"), true, true);
        auto b = periodBrowser(settings.get());
        QVERIFY(b->mainDataSet()->IsEmpty());
        b->A_UzavritExecute();
        b->A_OtevritExecute();
        // The hidden period must stay untouched, which would show an action working on a row the
        // user cannot see.
        QCOMPARE(f.periods(), QStringList { QStringLiteral("2014-01-01|2014-01-31|1/2014|0") });
        QCOMPARE(f.messageTexts(), QStringList());
    }

    void missingRightsRefuse()
    {
        Fixture f;
        if (!f.open())
            return;
        f.month(2014, 1, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        // Editing is allowed and only inserting is missing, so the refusal must come from the
        // right to insert.
        f.restrictRights(true, false);
        QCOMPARE(errorOf([&] { b->newRecord(); }), QStringLiteral("Na vytváření nového období nemáte právo!"));
        // The earlier OBDOBI entry is removed first, because restrictRights() adds a new one and
        // does not change the old.
        f.module->security->DBRightsCCF->currentDeleteItem(QStringLiteral("OBDOBI"));
        f.restrictRights(false, true);
        // The cursor stands on a real row, so the refusals below cannot be confused with the quiet
        // return on an empty list.
        locate(*b, QDate(2014, 1, 1));
        QCOMPARE(errorOf([&] { b->A_UzavritExecute(); }), QStringLiteral("Na editaci záznamů období nemáte právo!"));
        QCOMPARE(errorOf([&] { b->A_OtevritExecute(); }), QStringLiteral("Na editaci záznamů období nemáte právo!"));
        QCOMPARE(f.periods(), QStringList { QStringLiteral("2014-01-01|2014-01-31|1/2014|0") });
        QCOMPARE(f.logRows(), QStringList());
    }

    // Another client stores the same next period between this list's read
    // of the latest period and its post.
    void secondClientCreatingTheSamePeriodFails()
    {
        Fixture f;
        if (!f.open())
            return;
        f.month(2014, 1, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        // The hook runs after the latest period was read as January, so both clients arrive at
        // February 2014 and the second post meets a row that already exists.
        TRefektaPeriodBrowser::setNextPeriodReadSeam(
            [&] { f.period(QDate(2014, 2, 1), QDate(2014, 2, 28), QStringLiteral("Únor 2014"), 0); });
        // Only the presence of an error is checked, not its wording.
        QVERIFY(!errorOf([&] { b->newRecord(); }).isEmpty());
        QCOMPARE(b->mainDataSet()->State(), dsBrowse);
        // January and the other client's February; the refused row is not stored a second time.
        QCOMPARE(f.periods().size(), 2);
        QCOMPARE(f.logRows(), QStringList());
    }

    void formEditsTheFlagAndDescriptionOnly()
    {
        Fixture f;
        if (!f.open())
            return;
        f.month(2014, 1, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        bool firstReadOnly = false;
        // Counts the handler's runs, since checks on the collected values mean little if the form
        // did not appear.
        int form = 0;
        QString title;
        int help = 0;
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* o = dynamic_cast<TObdobiFormular*>(d);
            shown(d);
            title = o->windowTitle();
            help = o->HelpContext;
            firstReadOnly = o->DBE_PocatekObdobi->ReadOnly();
            // Read-only is checked before and after Edit, because entering the edit state could
            // make the field writable.
            o->mainDataSet()->Edit();
            firstReadOnly = firstReadOnly && o->DBE_PocatekObdobi->ReadOnly();
            // A click switches the flag from 0 to 1 through the bound check box; OK then stores
            // it.
            o->DBCB_Uzavreno->click();
            o->A_OKExecute();
            ++form;
            return int(o->result());
        });
        b->editRecord();
        QCOMPARE(form, 1);
        QVERIFY(title.startsWith(QStringLiteral("Období")));
        QCOMPARE(help, 10550);
        QVERIFY(firstReadOnly);
        QCOMPARE(f.periods(), QStringList { QStringLiteral("2014-01-01|2014-01-31|1/2014|1") });
        // No question: the form changes the flag as it is.
        QCOMPARE(f.messageTexts(), QStringList());
        // The answer used above is spent, so the second opening needs its own; it switches the
        // flag back from 1 to 0.
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* o = dynamic_cast<TObdobiFormular*>(d);
            shown(d);
            o->mainDataSet()->Edit();
            o->DBCB_Uzavreno->click();
            o->A_OKExecute();
            return int(o->result());
        });
        b->editRecord();
        QCOMPARE(f.periods(), QStringList { QStringLiteral("2014-01-01|2014-01-31|1/2014|0") });
    }

    void programRegistersTheListAndItsForm()
    {
        Fixture f;
        TMainDataModule* m = f.open();
        if (!m)
            return;
        QVERIFY(f.registry.isRegistered(QStringLiteral("TRefektaPeriodBrowser")));
        QVERIFY(f.registry.isRegistered(QStringLiteral("TObdobiFormular")));
        // Two periods are stored, so choosing March below depends on the row located by the
        // handler.
        f.month(2024, 2, 0);
        f.month(2024, 3, 0);
        // The period choice opens this list.
        QString shownClass;
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* b = dynamic_cast<TRefektaPeriodBrowser*>(d);
            // Another kind of dialog is cancelled; selectPeriod() would then fail the check below.
            if (!b)
                return int(mrCancel);
            shownClass = b->ClassName();
            b->mainDataSet()->Locate(QStringLiteral("PocatekObdobi"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
            b->A_OKExecute();
            return int(b->result());
        });
        QVERIFY(m->period->canSelectPeriod());
        QVERIFY(m->period->selectPeriod(true));
        QCOMPARE(shownClass, QStringLiteral("TRefektaPeriodBrowser"));
        // The description comes from the popis of the chosen row, which month() wrote as "3/2024".
        QCOMPARE(m->period->description(), QStringLiteral("3/2024"));
    }

    void settlementActionsShowTheirErrors_data()
    {
        // True settles all open periods, false only the chosen one. With a single open period both
        // meet the same error and differ in the title of the error window.
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("title");
        QTest::newRow("chosen period") << false << QStringLiteral("Chyby při vyúčtování období");
        QTest::newRow("open periods") << true << QStringLiteral("Chyby při vyúčtování neuzavřených období");
    }
    // An employment without a price category cannot be settled.
    void settlementActionsShowTheirErrors()
    {
        QFETCH(bool, all);
        QFETCH(QString, title);
        Fixture f;
        if (!f.open())
            return;
        f.month(2024, 3, 0);
        // A pick-up on 20 March lies inside the stored period and gives the settlement something
        // to work on; without it no error would arise.
        const int id = f.canteen->pickUp(kSecondOld, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        // Only the row just created is changed, by its ID, so the seeded data stays as it was.
        f.db->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, Mnozstvi = 1, Cena = 10, "
                                     "KodZbozi = 'Z1' WHERE ID = ?"),
            { id });
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        locate(*b, QDate(2024, 3, 1));
        QStringList viewerText;
        // The texts are copied inside the handler, while the error window still exists, and are
        // checked after it has closed.
        f.dialogs->answerDialog([&](QDialog* d) {
            for (QPlainTextEdit* e : d->findChildren<QPlainTextEdit*>())
                viewerText << e->toPlainText();
            return int(mrCancel);
        });
        // The methods are called directly, since the list keeps the related actions disabled and
        // hidden.
        all ? b->A_Vyuctovat_VsechnaObdobiExecute() : b->A_Vyuctovat_JednoObdobiExecute();
        QCOMPARE(f.dialogs->dialogs, QStringList { title });
        QVERIFY2(viewerText.join('\n').contains(QStringLiteral("Pracovní poměr nemá přiřazenou cenovou kategorii.")),
            qPrintable(viewerText.join('\n')));
    }

    void settlementWithoutErrorsShowsNothing()
    {
        Fixture f;
        if (!f.open())
            return;
        // The same open period but without a pick-up: there is nothing that could fail.
        f.month(2024, 3, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = periodBrowser(settings.get());
        locate(*b, QDate(2024, 3, 1));
        b->A_Vyuctovat_JednoObdobiExecute();
        b->A_Vyuctovat_VsechnaObdobiExecute();
        // An error window appears only when there are errors to show; success is silent for both
        // actions.
        QCOMPARE(f.dialogs->dialogs, QStringList());
    }
};

QTEST_MAIN(TestRefektaPeriodBrowser)
#include "tst_refektaperiodbrowser.moc"
