/*
 * Exercises TPeriodAbstractBrowser, the list of periods on its own, over the module fixture: the
 * year filter and its stored setting, the static filter, the modal choice of a first day, and the
 * scripts run around the posting of a new period. A case opens the fixture, stores its periods or
 * scripts, and then creates the list over a settings container that it owns. Script support is
 * registered for the whole process and is not taken back, so the case without scripting has to run
 * before those that register it.
 */
#include "PeriodModuleFixture.h"

#include "domain/accounting/ui/PeriodAbstractBrowser.h"
#include "foundation/Exceptions.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptingServices.h"

#include <QRadioButton>
#include <QtTest>

using namespace periodtest;

namespace {

std::unique_ptr<TPeriodAbstractBrowser> abstractBrowser(TGConfigurationContainer* settings)
{
    // The caller owns the list. The list writes its choices into settings, so that container has
    // to outlive it; the cases declare it first for this reason.
    return std::unique_ptr<TPeriodAbstractBrowser>(TPeriodAbstractBrowser::createCustom<TPeriodAbstractBrowser>(
        QStringLiteral("REFEKTA"), settings, QStringLiteral("Obdobi"), nullptr));
}

QStringList listedFirstDays(TPeriodAbstractBrowser& b)
{
    QStringList days;
    TCustomADODataSet* ds = b.mainDataSet();
    // Walks the list's own dataset and so sees only the rows its filters let through; the cursor
    // is left at the end.
    for (ds->First(); !ds->Eof(); ds->Next())
        days << ds->FieldByName(QStringLiteral("pocatekObdobi")).Value().toDateTime().date().toString(Qt::ISODate);
    // Sorting makes the comparison independent of the list's order; ISO dates sort as text in date
    // order.
    days.sort();
    return days;
}

void storeScript(TADOConnection* c, const QString& name, const QString& source)
{
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    TScriptManager::saveSourceCodeToCCF(*ccf, source);
    TADOQuery q;
    q.setConnection(c);
    // The condition is never true, so the query opens empty but with the columns of SYS_SCR, ready
    // for an insert.
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
    q.Open();
    q.Insert();
    q.FieldByName(QStringLiteral("applicationID")).setAsString(QStringLiteral("REFEKTA"));
    q.FieldByName(QStringLiteral("ScriptCategoryName")).setAsString(QStringLiteral("PERIOD"));
    q.FieldByName(QStringLiteral("ScriptName")).setAsString(name);
    q.FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
    q.FieldByName(QStringLiteral("GModified")).setAsInteger(0);
    // The source is stored inside a container written to the blob field, which must happen before
    // Post while the row is still being inserted.
    ccf->storeToBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
    q.Post();
}

// Appends a period row of May 2030 and posts it; the error's text, empty when none.
QString postNewPeriod(TPeriodAbstractBrowser& b)
{
    TCustomADODataSet* ds = b.mainDataSet();
    ds->Append();
    ds->FieldByName(QStringLiteral("pocatekObdobi")).setAsDateTime(EncodeDate(2030, 5, 1));
    ds->FieldByName(QStringLiteral("konecObdobi")).setAsDateTime(EncodeDate(2030, 5, 31));
    ds->FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("Květen 2030"));
    try {
        ds->Post();
    } catch (const std::exception& e) {
        // After a refused Post the dataset still holds the new row; Cancel drops it, so the list
        // can be used again.
        ds->Cancel();
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestPeriodBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the scripting is registered in this process.
    void withoutScriptingAPostRunsNoScript()
    {
        // Qt Test runs the slots in the order of their declaration, so this one has to stay ahead
        // of the cases that call registerScriptingClasses().
        Fixture f;
        if (!f.open())
            return;
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = abstractBrowser(settings.get());
        QVERIFY(!b->periodScriptEventManager);
        QCOMPARE(postNewPeriod(*b), QString());
        // The application and the final 0 come from the list or the table, as postNewPeriod() sets
        // only the two days and popis.
        QCOMPARE(f.periods(), QStringList { QStringLiteral("2030-05-01|2030-05-31|Květen 2030|0") });
    }

    void browserCaptionAndResult()
    {
        Fixture f;
        if (!f.open())
            return;
        f.month(2024, 2, 0);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = abstractBrowser(settings.get());
        QCOMPARE(b->windowTitle(), QStringLiteral("Seznam zpracovávaných období"));
        QCOMPARE(b->resultFields, QStringLiteral("pocatekObdobi"));
        // Nothing has been accepted in the list yet, so there is no result to hand over.
        QVERIFY(b->resultFieldsValues().isNull());
        QVERIFY(b->RB_VsechnaObdobi->isChecked());
        // The fast-filter panel shows the chosen one in bold.
        QVERIFY(b->RB_VsechnaObdobi->font().bold());
        QVERIFY(!b->RB_AktualniRok->font().bold());
        QCOMPARE(b->RB_AktualniRok->text(), QStringLiteral("Aktuální rok"));
        QVERIFY(!b->getBrowserFormClass());
        QCOMPARE(b->getBrowserDataSet(), static_cast<TCustomADODataSet*>(b->Q_Obdobi));
        // A new row belongs to the list's application.
        b->mainDataSet()->Append();
        // The application is filled in by Append itself, before any Post; the row is then
        // cancelled and nothing is stored.
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("aplikace")).AsString(), QStringLiteral("REFEKTA"));
        b->mainDataSet()->Cancel();
    }

    // Today is 15 June 2024.
    void currentYearListsPeriodsOverlappingIt()
    {
        Fixture f;
        if (!f.open())
            return;
        // December 2023 ends before the current year and January 2025 starts after it. The period
        // from 2019 has no end, so it still reaches into 2024. The row of the other application
        // must be missing from both lists.
        f.month(2023, 12, 1);
        f.month(2024, 1, 0);
        f.month(2025, 1, 0);
        f.period(QDate(2019, 3, 1), QDate(), QStringLiteral("Od března 2019"), 0);
        f.period(QDate(2024, 6, 1), QDate(2024, 6, 30), QStringLiteral("Jiná aplikace"), 0, QStringLiteral("JINA"));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = abstractBrowser(settings.get());
        const QStringList all { "2019-03-01", "2023-12-01", "2024-01-01", "2025-01-01" };
        const QStringList currentYear { "2019-03-01", "2024-01-01" };
        QCOMPARE(listedFirstDays(*b), all);

        // A click, not setChecked(), is used so that the list reacts as it does to the user and
        // rereads its rows.
        b->RB_AktualniRok->click();
        QCOMPARE(listedFirstDays(*b), currentYear);
        QVERIFY(b->RB_AktualniRok->font().bold());
        QVERIFY(!b->RB_VsechnaObdobi->font().bold());
        // The list keeps its settings under its ID parameter.
        TGConfigurationContainer* own = NeedChildContainer(settings.get(), QStringLiteral("Obdobi"));
        QVERIFY(own->currentGetBooleanDefault(QStringLiteral("AktualniRok"), false));

        // The next list opens with the stored choice.
        auto again = abstractBrowser(settings.get());
        // Both lists share one settings container, so the second sees the choice although the
        // first is still open.
        QVERIFY(again->RB_AktualniRok->isChecked());
        QCOMPARE(listedFirstDays(*again), currentYear);

        b->RB_VsechnaObdobi->click();
        QCOMPARE(listedFirstDays(*b), all);
        // Going back to all periods removes the entry instead of storing false; a missing entry
        // means no year filter.
        QVERIFY(!own->currentFindElement(QStringLiteral("AktualniRok")));
    }

    void staticFilterTexts()
    {
        Fixture f;
        if (!f.open())
            return;
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = abstractBrowser(settings.get());
        b->applicationID = QStringLiteral("O'NEIL");
        // The quote inside the application ID is doubled, so it stays part of the SQL text instead
        // of ending it.
        QCOMPARE(b->getStaticFilter(), QStringLiteral("(aplikace = 'O''NEIL')"));
    }

    void choiceFactoryMakesTheListAndGivesTheChosenDay()
    {
        Fixture f;
        if (!f.open())
            return;
        f.month(2024, 2, 0);
        f.month(2024, 3, 0);
        // The class name is found because open() registered the accounting classes; the fixture's
        // destructor unregisters it again.
        const TPeriodBrowserFactory factory = FindPeriodBrowserClass(QStringLiteral("TRefektaPeriodBrowser"));
        QVERIFY(factory);
        TGContainerPtr settings = TGConfigurationContainer::Create();
        std::unique_ptr<IPeriodBrowser> choice
            = factory(QStringLiteral("REFEKTA"), settings.get(), QStringLiteral("Obdobi"));
        auto* browser = dynamic_cast<TPeriodBrowserChoice*>(choice.get())->browser();
        QCOMPARE(browser->ClassName(), QStringLiteral("TRefektaPeriodBrowser"));
        // Two periods are stored, so the March result below shows that the located row is returned
        // and not simply the first one.
        choice->locateFirstDay(EncodeDate(2024, 3, 1));
        // The handler stands in for the user: it gets the dialog, acts on it, and its return value
        // becomes the modal result.
        f.dialogs->answerDialog([](QDialog* d) {
            auto* b = dynamic_cast<TPeriodAbstractBrowser*>(d);
            b->A_OKExecute();
            return int(b->result());
        });
        QVERIFY(choice->showModal());
        QCOMPARE(choice->resultValue().toDateTime().date(), QDate(2024, 3, 1));
        f.dialogs->answerDialog([](QDialog* d) {
            dynamic_cast<TPeriodAbstractBrowser*>(d)->A_CancelExecute();
            return int(mrCancel);
        });
        // Cancelling is reported as false by the same choice object, which can be shown more than
        // once.
        QVERIFY(!choice->showModal());
    }

    void beforeScriptStopsThePostWithItsText()
    {
        // Has to come before the list is created, because the list gets its script event manager
        // at creation.
        registerScriptingClasses();
        Fixture f;
        if (!f.open())
            return;
        // The script name is the event code with a suffix; the script still runs for that event,
        // so several can share one code.
        storeScript(f.db, QStringLiteral("BEFORE_PERIOD_CREATE_check"),
            QStringLiteral("begin raise Exception.Create('Období nelze založit'); end."));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = abstractBrowser(settings.get());
        QVERIFY(b->periodScriptEventManager);
        QVERIFY(RegisteredScriptEventCodes(QStringLiteral("PERIOD")).contains(QStringLiteral("BEFORE_PERIOD_CREATE")));
        QVERIFY(RegisteredScriptEventCodes(QStringLiteral("PERIOD")).contains(QStringLiteral("AFTER_PERIOD_CREATE")));
        const QString error = postNewPeriod(*b);
        // Only a part is compared, since the script engine may put its own text around the
        // message.
        QVERIFY2(error.contains(QStringLiteral("Období nelze založit")), qPrintable(error));
        QCOMPARE(f.periods(), QStringList());
    }

    void afterScriptReadsTheNewPeriodsDays()
    {
        registerScriptingClasses();
        Fixture f;
        if (!f.open())
            return;
        // The script joins the new period's two days into one public variable, which lets the case
        // read from SYS_VAR what the script saw.
        storeScript(f.db, QStringLiteral("AFTER_PERIOD_CREATE"),
            QStringLiteral("begin SetPublicVarValueDefault(connection, 'REFEKTA', 'NoveObdobi', "
                           "FormatDateTime('yyyy-mm-dd', PocatekNovehoObdobi) + ' ' + "
                           "FormatDateTime('yyyy-mm-dd', KonecNovehoObdobi), '', 'Nové období'); end."));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        auto b = abstractBrowser(settings.get());
        QCOMPARE(postNewPeriod(*b), QString());
        // 1 and 31 May 2030 as set by postNewPeriod(); trimming removes padding from the stored
        // text.
        QCOMPARE(f.scalar(QStringLiteral("SELECT Val FROM SYS_VAR WHERE Name = 'NoveObdobi'")).toString().trimmed(),
            QStringLiteral("2030-05-01 2030-05-31"));
    }
};

QTEST_MAIN(TestPeriodBrowser)
#include "tst_periodbrowser.moc"
