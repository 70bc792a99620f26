/*
 * Drives the actions of the person lists: settling and ordering meals for the listed persons,
 * finding a person by a read medium, choosing a division type, and checking and rebuilding the
 * hierarchy table. The services are replaced by fakes that record their calls, and the dialogs,
 * the progress observer and the medium reader by functions the test supplies. A typical test sets
 * the services and settings, opens a list, queues the answers in the order the questions will
 * come, runs the action, and then compares the recorded calls, the message texts and the log rows.
 * The queue has to be filled before the action starts, because the action asks its questions while
 * it runs.
 */
#include "PersonListFixture.h"

using namespace pltest;

Q_DECLARE_METATYPE(pltest::Engine)

namespace {

// Shared with the tests because the list creates the form itself through the registry, so a test
// never holds the form. A test has to clear it before use.
QStringList g_formLog;
// Takes the place of the person form: it is registered under the name in Q_CLASSINFO and records
// how it was opened instead of showing anything.
class PersonForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_Osoba")
public:
    PersonForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
    {
    }
    int showBrowserForm(int mode) override
    {
        // The key is read from the row that is current when the form opens, so the log proves that
        // the list had moved to the right person. Without a data source the key is empty.
        TCustomADODataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
        g_formLog << QStringLiteral("%1 %2").arg(mode).arg(
            ds ? ds->FieldByName(QStringLiteral("RC")).AsString() : QString());
        // Returns at once as if confirmed, so the action under test goes on without waiting for a
        // user.
        return mrOk;
    }
};

} // namespace

class tst_personlist_actions : public QObject {
    Q_OBJECT

private slots:
    // These tests run on SQLite only. Those with a _data slot vary dates or media instead of the
    // engine.
    void settlementCollectsErrorsAndGoesOn();
    void settlementStoppedByStorno();
    void settlementWithoutErrors();
    void settlementOncePerOverviewRow();
    void actionsHiddenWithoutServices();
    void orderingRange_data();
    void orderingRange();
    void orderingRefusesClosedPeriod();
    void orderingAsksAndSettles();
    void findingByMedium_data();
    void findingByMedium();
    void registeredByClassName();
    void overviewRefusesNewRecords();
    void hierarchyCheckAndRegeneration();
    void divisionTypeChoiceSelectsFirstByName();
};

void tst_personlist_actions::settlementCollectsErrorsAndGoesOn()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    // The fake records each relation as RC/number and fails for the person in failingRC, here the
    // second of four, so that the relations after the error show whether the run goes on.
    auto accounting = std::make_shared<FakeAccounting>();
    accounting->failingRC = QStringLiteral("1002");
    // The service is set before the list is opened, because the visibility of the settlement
    // action depends on it.
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(canteen->A_Vyuctovani->isVisible());
    // Moves off the first row, so that the RecNo check at the end can prove that the action went
    // back there.
    canteen->mainDataSet()->Last();
    // Answers in the order they are used: yes to the question whether to settle, OK to showing the
    // errors, and then the dialog that lists them.
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrOk);
    f.dialogs->answerDialog([](QDialog*) { return int(mrOk); });
    // Goes through the action as a menu or button would; the other tests call the Execute handler
    // directly.
    canteen->A_Vyuctovani->trigger();
    // Relations ended before the first open period are not settled.
    QCOMPARE(accounting->calls, split("1001/1 1002/2 1005/5 1006/6"));
    QCOMPARE(f.dialogs->messages.size(), 2);
    QCOMPARE(f.dialogs->messages[0].text,
        QStringLiteral("Opravdu si přejete provést vyúčtování pro všechny osoby v seznamu?"));
    QCOMPARE(f.dialogs->messages[0].defaultResult, mrYes);
    QCOMPARE(f.dialogs->messages[1].text,
        QStringLiteral("Při vyúčtování se vyskytly chyby!\nPřejete si zobrazit seznam chyb?"));
    QCOMPARE(f.dialogs->messages[1].type, TMsgDlgType::mtWarning);
    QCOMPARE(f.dialogs->messages[1].defaultResult, mrOk);
    QCOMPARE(f.dialogs->dialogs.size(), 1);
    QVERIFY(f.dialogs->dialogs.first().contains(QStringLiteral("Chyby")));
    // The whole run makes one log row, with the collected error text appended to the introduction.
    QCOMPARE(f.logRows(),
        QStringList {
            QStringLiteral("Chyby při vyúčtování stravy | Vyúčtování | Při vyúčtování stravy ze seznamu strávníků se "
                           "vyskytly chyby!\r\rChyba 2\r\nSelhalo 2") });
    // The list returns to its first row.
    QCOMPARE(canteen->mainDataSet()->RecNo(), 1);
}

void tst_personlist_actions::settlementStoppedByStorno()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    // The observer is set on the class, not on the list object. Setting ClickedStorno from it acts
    // like a user pressing Storno in the middle of the run.
    THierarchieOsobRefektaBrowser::SetProgressObserver([](TProgressObject& progress, int row) {
        if (row == 1)
            progress.ClickedStorno = true;
    });
    f.dialogs->answerMessage(mrYes);
    // Cancel on the second question declines the list of errors, so no dialog may open.
    f.dialogs->answerMessage(mrCancel);
    canteen->A_VyuctovaniExecute();
    // Two of the four relations are settled before the run stops.
    QCOMPARE(accounting->calls.size(), 2);
    QCOMPARE(f.dialogs->messages.size(), 2);
    // An interruption is reported through the same question as real errors, and its text goes to
    // the log as the only entry in the list of errors.
    QCOMPARE(f.dialogs->messages[1].text,
        QStringLiteral("Při vyúčtování se vyskytly chyby!\nPřejete si zobrazit seznam chyb?"));
    QVERIFY(f.dialogs->dialogs.isEmpty());
    QCOMPARE(f.logRows(),
        QStringList {
            QStringLiteral("Chyby při vyúčtování stravy | Vyúčtování | Při vyúčtování stravy ze seznamu strávníků se "
                           "vyskytly chyby!\r\rPřeruršeno uživatelem") });
}

void tst_personlist_actions::settlementWithoutErrors()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    // Refusing the question must leave no trace: no call to the service and no log row. The same
    // list is then used again for the confirmed run.
    f.dialogs->answerMessage(mrNo);
    canteen->A_VyuctovaniExecute();
    QVERIFY(accounting->calls.isEmpty());
    QVERIFY(f.logRows().isEmpty());
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrOk);
    canteen->A_VyuctovaniExecute();
    QCOMPARE(accounting->calls.size(), 4);
    // The messages pile up over both runs, so the last one is the result of the second.
    QCOMPARE(f.dialogs->messages.last().text, QStringLiteral("Vyúčtování proběhlo v pořádku."));
    QCOMPARE(f.dialogs->messages.last().type, TMsgDlgType::mtInformation);
    QCOMPARE(f.logRows(),
        QStringList { QStringLiteral(
            "Vyúčtování stravy | Vyúčtování | Vyúčtování stravy ze seznamu strávníků proběhlo v pořádku.") });
}

// The overview shows relations and not persons, so person 1006 fills two rows, 6 and 6b. The
// action works from the person of a row, which is why relation 6 is settled twice and 6b not at
// all.
void tst_personlist_actions::settlementOncePerOverviewRow()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, true);
    f.store(THierarchieOsobBrowser::KeyTypOsoby, 2);
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("6 6b"));
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrOk);
    overview->A_VyuctovaniExecute();
    // Each row settles the person's relations not ended before the first open period.
    QCOMPARE(accounting->calls, split("1006/6 1006/6"));
}

void tst_personlist_actions::actionsHiddenWithoutServices()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    // Starts with neither service set, so a fake left over from an earlier test would make this
    // fail.
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(!canteen->A_Vyuctovani->isVisible());
    QVERIFY(!canteen->A_ObjednaniPodlePlanu->isVisible());
    // Finding by a medium needs neither service, so it is offered even here.
    QVERIFY(canteen->A_VyhledatPodleNacteneKarty->isVisible());
    // The list is closed before each change of services and opened again after it, so each check
    // looks at a list that started with the new services. The accounting fake stays set while the
    // ordering one is added.
    f.list.reset();
    SetPersonListAccounting(std::make_shared<FakeAccounting>());
    canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(canteen->A_Vyuctovani->isVisible());
    QVERIFY(!canteen->A_ObjednaniPodlePlanu->isVisible());
    f.list.reset();
    SetPersonListOrdering(std::make_shared<FakeOrdering>());
    canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(canteen->A_ObjednaniPodlePlanu->isVisible());
    QVERIFY(canteen->A_ObjednaniPodlePlanu->isEnabled());
}

// The proposal begins on the day after today, but not before the period's first day, and ends with
// the period. Where that start lies past the end, the end moves up to it: for 31 March the start
// is 1 April, later than 31 March, so the range is the single day 1 April.
void tst_personlist_actions::orderingRange_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("before the period") << QDate(2026, 2, 27) << QDate(2026, 3, 1) << QDate(2026, 3, 31);
    QTest::newRow("on the first day") << QDate(2026, 3, 1) << QDate(2026, 3, 2) << QDate(2026, 3, 31);
    QTest::newRow("inside") << QDate(2026, 3, 4) << QDate(2026, 3, 5) << QDate(2026, 3, 31);
    QTest::newRow("on the last day") << QDate(2026, 3, 31) << QDate(2026, 4, 1) << QDate(2026, 4, 1);
    QTest::newRow("after the period") << QDate(2026, 4, 10) << QDate(2026, 4, 11) << QDate(2026, 4, 11);
}

void tst_personlist_actions::orderingRange()
{
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // Here f and t are the start and end filled in by the function through references, not a
    // fixture.
    TDateTime f = 0, t = 0;
    THierarchieOsobRefektaBrowser::proposedOrderingRange(
        EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), EncodeDate(today.year(), today.month(), today.day()), f, t);
    QCOMPARE(DateOf(f), from);
    QCOMPARE(DateOf(t), to);
}

void tst_personlist_actions::orderingRefusesClosedPeriod()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    // Makes the fake report the range as closed, so the action has to stop before it orders
    // anything.
    accounting->closed = true;
    auto ordering = std::make_shared<FakeOrdering>();
    SetPersonListAccounting(accounting);
    SetPersonListOrdering(ordering);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QList<std::pair<QDate, QDate>> proposed;
    // The dialog function receives the proposed range by reference, may change it, and returns
    // whether the user confirmed. This one records the proposal and accepts it.
    THierarchieOsobRefektaBrowser::SetRangeDialog([&](TDateTime& from, TDateTime& to) {
        proposed << std::pair { DateOf(from), DateOf(to) };
        return true;
    });
    // The refusal comes as an exception, and errorOf returns its text.
    QCOMPARE(errorOf([&] { canteen->A_ObjednaniPodlePlanuExecute(); }),
        QStringLiteral("Nelze provést objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
    // The same range that orderingRange expects when today is 4 March.
    QCOMPARE(proposed, (QList<std::pair<QDate, QDate>> { { QDate(2026, 3, 5), QDate(2026, 3, 31) } }));
    // The closed check came after the dialog and before any question, as no message was shown and
    // nothing was ordered.
    QCOMPARE(accounting->checkedRanges.size(), 1);
    QVERIFY(f.dialogs->messages.isEmpty());
    QVERIFY(ordering->calls.isEmpty());
    // Cancelling the range dialog ends without a check.
    THierarchieOsobRefektaBrowser::SetRangeDialog([](TDateTime&, TDateTime&) { return false; });
    canteen->A_ObjednaniPodlePlanuExecute();
    // Still the one check from the first attempt.
    QCOMPARE(accounting->checkedRanges.size(), 1);
}

void tst_personlist_actions::orderingAsksAndSettles()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    auto ordering = std::make_shared<FakeOrdering>();
    SetPersonListAccounting(accounting);
    SetPersonListOrdering(ordering);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    // Overwrites the proposal, so the question text and the calls below must carry 9 to 12 March
    // and not the proposed days.
    THierarchieOsobRefektaBrowser::SetRangeDialog([](TDateTime& from, TDateTime& to) {
        from = EncodeDate(2026, 3, 9);
        to = EncodeDate(2026, 3, 12);
        return true;
    });
    f.dialogs->answerMessage(mrYes); // order
    f.dialogs->answerMessage(mrYes); // then settle
    f.dialogs->answerMessage(mrOk); // settled
    canteen->A_ObjednaniPodlePlanuExecute();
    QCOMPARE(f.dialogs->messages.size(), 3);
    QCOMPARE(f.dialogs->messages[0].text,
        QStringLiteral("Opravdu si přejete hromadně objednat pro všechny osoby v seznamu na období od %1 do %2?")
            .arg(DateToStr(EncodeDate(2026, 3, 9)), DateToStr(EncodeDate(2026, 3, 12))));
    QCOMPARE(f.dialogs->messages[0].defaultResult, mrYes);
    QCOMPARE(
        f.dialogs->messages[1].text, QStringLiteral("Objednávání proběhlo v pořádku. Přejete si provést vyúčtování?"));
    QCOMPARE(f.dialogs->messages[1].defaultResult, mrYes);
    QCOMPARE(f.dialogs->messages[2].text, QStringLiteral("Vyúčtování proběhlo v pořádku."));
    // Relations not begun by the range end or ended before its start are left out.
    QCOMPARE(ordering->calls,
        (QStringList { QStringLiteral("1001/1 2026-03-09-2026-03-12"), QStringLiteral("1002/2 2026-03-09-2026-03-12"),
            QStringLiteral("1005/5 2026-03-09-2026-03-12"), QStringLiteral("1006/6 2026-03-09-2026-03-12") }));
    QCOMPARE(accounting->calls.size(), 4);
    // Ordering and settling each write their own row, in the order they ran.
    QCOMPARE(f.logRows(),
        (QStringList {
            QStringLiteral("Objednávání podle plánů | Stravovací plán | Objednání podle stravovacích plánů ze "
                           "seznamu strávníků proběhlo v pořádku."),
            QStringLiteral(
                "Vyúčtování stravy | Vyúčtování | Vyúčtování stravy ze seznamu strávníků proběhlo v pořádku.") }));

    // No to the settlement question: nothing settled.
    accounting->calls.clear();
    f.dialogs->messages.clear();
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrNo);
    canteen->A_ObjednaniPodlePlanuExecute();
    QCOMPARE(f.dialogs->messages.size(), 2);
    QVERIFY(accounting->calls.isEmpty());
}

// With the setting off the first code is searched, with it on the second one, and never both: X1
// finds nothing without the setting and K1 finds nothing with it. An expected "3 1001" is the mode
// passed to the form, a space and the person's key; an empty list means that no form opened.
void tst_personlist_actions::findingByMedium_data()
{
    QTest::addColumn<bool>("secondCode");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("first code") << false << "K1" << QStringList { QStringLiteral("3 1001") };
    QTest::newRow("second code unused") << false << "X1" << QStringList();
    QTest::newRow("second code") << true << "X3" << QStringList { QStringLiteral("3 1002") };
    QTest::newRow("first code with setting 16") << true << "K1" << QStringList();
    QTest::newRow("nothing read") << false << "" << QStringList();
    QTest::newRow("unknown medium") << false << "K9" << QStringList();
}

void tst_personlist_actions::findingByMedium()
{
    QFETCH(bool, secondCode);
    QFETCH(QString, read);
    QFETCH(QStringList, opened);
    ListFixture f;
    TestModule* m = f.openWorld(Engine::SQLite);
    if (!m)
        return;
    // The registry is global and the list looks the form up there by class name. Clearing it first
    // also covers an earlier data row that ended at a failed check and did not reach the clearing
    // at the end.
    FrameClassRegistry().clear();
    registerBrowserFormClass(
        FrameClassRegistry(), QStringLiteral("TFormMP_Osoba"), TBrowserFormClass::of<PersonForm>());
    m->settings->setpouzivatProNacitaniKodMedia2(secondCode);
    g_formLog.clear();
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    // Starts on the last row, so the position checked below has to come from the search.
    canteen->mainDataSet()->Last();
    QList<int> timeouts;
    // Replaces the device: it notes the timeout it was given and returns the code of the data row
    // at once.
    THierarchieOsobRefektaBrowser::SetMediumReader([&](int timeout) {
        timeouts << timeout;
        return read;
    });
    canteen->A_VyhledatPodleNacteneKartyExecute();
    // A list with one element checks the value and also that the medium was read exactly once.
    QCOMPARE(timeouts, QList<int> { 5000 });
    QCOMPARE(g_formLog, opened);
    // mid(2) cuts the mode and the space, so "3 1001" leaves "1001". The list has to stay on the
    // person found.
    if (!opened.isEmpty())
        QCOMPARE(canteen->mainDataSet()->FieldByName(QStringLiteral("RC")).AsString(), opened.first().mid(2));
    // Removes the recording form so that later tests do not open it.
    FrameClassRegistry().clear();
}

void tst_personlist_actions::registeredByClassName()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    // A local registry holds just what registerPersonsClasses adds, independent of the global one.
    TFrameClassRegistry registry;
    registerPersonsClasses(registry);
    // The names the main window's "&Strávníci" and "Strávníci - pracovní
    // poměry" open, and the plain list that other subsystems derive from.
    const QStringList names { QStringLiteral("THierarchieOsobRefektaBrowser"),
        QStringLiteral("TPrehledPracovnichPomeruBrowser"), QStringLiteral("THierarchieOsobBrowser") };
    for (const QString& name : names) {
        const TNonModalFormFactory factory = registry.nonModalFormFactory(name);
        QVERIFY2(factory, qPrintable(name));
        // With a null owner the form belongs to the unique_ptr and is destroyed at the end of each
        // turn, before the fixture and its settings.
        std::unique_ptr<TAbstractNonModalForm> form(factory(nullptr, f.listCcf.get(), QString(), nullptr));
        QVERIFY(form);
        // Guards against a factory registered under the wrong name, which would still return a
        // form.
        QCOMPARE(form->ClassName(), name);
    }
    std::unique_ptr<TAbstractNonModalForm> diners(
        registry.nonModalFormFactory(names[0])(nullptr, f.listCcf.get(), QString(), nullptr));
    QCOMPARE(diners->windowTitle(), QStringLiteral("Seznam strávníků"));
    std::unique_ptr<TAbstractNonModalForm> overview(
        registry.nonModalFormFactory(names[1])(nullptr, f.listCcf.get(), QString(), nullptr));
    QCOMPARE(overview->windowTitle(), QStringLiteral("Seznam pracovních poměrů"));
    std::unique_ptr<TAbstractNonModalForm> plain(
        registry.nonModalFormFactory(names[2])(nullptr, f.listCcf.get(), QString(), nullptr));
    QCOMPARE(plain->windowTitle(), QStringLiteral("Seznam zaměstnanců"));
}

void tst_personlist_actions::divisionTypeChoiceSelectsFirstByName()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    f.store(THierarchieOsobBrowser::KeyJenRozdeleni, true);
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    f.store(THierarchieOsobBrowser::KeyRozdeleni, QStringLiteral("A"));
    auto* list = f.open<THierarchieOsobBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1001 1002 1006"));
    QCOMPARE(list->DBLCB_skupina->currentData().toString(), QStringLiteral("A"));
    QCOMPARE(list->DBLCB_skupina_kod->currentData().toString(), QStringLiteral("A"));

    // Setting the index from code does not run the click handler, so it is called by hand, as for
    // the other combo below.
    list->DBLCB_TypRozdeleni->setCurrentIndex(list->DBLCB_TypRozdeleni->findData(3));
    list->DBLCB_TypRozdeleniClick();
    // "Alfa tři" (Z1) comes before "Ypsilon" (Y2) by name, not by code.
    QCOMPARE(f.listCcf->currentGetIntegerDefault(THierarchieOsobBrowser::KeyTypRozdeleni, 7), 3);
    QCOMPARE(f.listCcf->currentGetStringDefault(THierarchieOsobBrowser::KeyRozdeleni, QString()), QStringLiteral("Z1"));
    QCOMPARE(list->DBLCB_skupina->currentData().toString(), QStringLiteral("Z1"));
    QCOMPARE(list->DBLCB_skupina_kod->currentData().toString(), QStringLiteral("Z1"));
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1007"));
    // The other combo follows a choice by code.
    list->DBLCB_skupina_kod->setCurrentIndex(list->DBLCB_skupina_kod->findData(QStringLiteral("Y2")));
    list->DBLCB_skupina_kodClick();
    QCOMPARE(list->DBLCB_skupina->currentData().toString(), QStringLiteral("Y2"));
    // Nobody active in the period belongs to Y2, so the list is empty rather than unfiltered.
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), QStringList());
    // The same type again changes nothing.
    list->DBLCB_TypRozdeleniClick();
    // Y2 is not the first by name, so a reset to the first division would show here as Z1.
    QCOMPARE(f.listCcf->currentGetStringDefault(THierarchieOsobBrowser::KeyRozdeleni, QString()), QStringLiteral("Y2"));
}

void tst_personlist_actions::hierarchyCheckAndRegeneration()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    // A moved division leaves the hierarchy table behind.
    f.data().Execute(QStringLiteral("UPDATE Rozdeleni SET RozdeleniRodice = NULL, Rodic = NULL WHERE Kod = 'B'"));
    QVERIFY(!THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    f.store(THierarchieOsobBrowser::KeyHierarchie, true);
    // Queued before the list is opened, because opening it with the tree switched on already asks
    // the question.
    f.dialogs->answerMessage(mrNo);
    f.open<THierarchieOsobBrowser>();
    QVERIFY(!f.dialogs->messages.isEmpty());
    // The beginning and the end are compared separately, which leaves the text between them open.
    QVERIFY(f.dialogs->messages.first().text.startsWith(
        QStringLiteral("Tabulku \"hierarchie rozdělení\" je nutno aktualizovat.")));
    QVERIFY(f.dialogs->messages.first().text.endsWith(QStringLiteral(
        "\n\nAktualizace se nesmí provádět na více počítačích najednou! Přejete si provést aktualizaci?")));
    QCOMPARE(f.dialogs->messages.first().defaultResult, mrYes);
    // Refusing leaves the table as it was, and the list opens all the same.
    QVERIFY(!THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));

    auto* list = static_cast<THierarchieOsobBrowser*>(f.list.get());
    f.dialogs->messages.clear();
    f.dialogs->answerMessage(mrNo);
    // The action asks its own question, with No as the default, unlike the one at opening. The
    // first call is refused and must change nothing; the second is confirmed and rebuilds the
    // table.
    list->A_PregenerovatHierarchiiExecute();
    QCOMPARE(f.dialogs->messages.size(), 1);
    QCOMPARE(f.dialogs->messages.first().text,
        QStringLiteral(
            "Opravdu si přejete přegenerovat tabulku s hierarchií rozdělení?\nPři větším počtu rozdělení může "
            "operace chvíli trvat."));
    QCOMPARE(f.dialogs->messages.first().defaultResult, mrNo);
    QVERIFY(!THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));
    f.dialogs->answerMessage(mrYes);
    list->A_PregenerovatHierarchiiExecute();
    QVERIFY(THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));
    // B no longer counts under A.
    QCOMPARE(f.column(QStringLiteral("SELECT KodNadrazene FROM HierarchieRozdeleni WHERE KodPodrizene = 'B'")),
        QStringList { QStringLiteral("B") });
}

// A row here is a relation and not a person, so new records are refused both in the action's
// handler and in newRecord, which can be called without the action. Copying is disabled and the
// grid is read-only, which closes the remaining ways to add a row from the list.
void tst_personlist_actions::overviewRefusesNewRecords()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    QCOMPARE(errorOf([&] { overview->A_NewRecordExecute(); }),
        QStringLiteral("Pro přidání nového strávníka použijte menu Seznamy - Strávníci."));
    QCOMPARE(errorOf([&] { overview->newRecord(); }),
        QStringLiteral("Pro přidání nového strávníka použijte menu Seznamy - Strávníci."));
    QVERIFY(!overview->A_NewRecordFromCopy->isEnabled());
    QVERIFY(overview->DBGrid->ReadOnly());
}

// This defines a main function of its own, so these tests have to be built as a program separate
// from the filter tests.
QTEST_MAIN(tst_personlist_actions)
#include "tst_personlist_actions.moc"
