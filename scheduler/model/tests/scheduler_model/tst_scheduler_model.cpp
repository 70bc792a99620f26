/*
 * Tests the task catalogue, the scheduled tasks, their lists and the launching of agents. Most
 * cases build tasks or containers in memory, pass them through saving and loading, and compare
 * child names, values and error texts. The launching cases start a small test program from
 * SCHEDULER_TEST_AGENT_DIR and wait for its status to change. Two things are shared by the whole
 * process and are put back after use: the clock's source and the grace time of agents that outlive
 * their run.
 */
#include "scheduler/model/RefektaTaskCatalogue.h"
#include "scheduler/model/SCH_ScheduledTask.h"
#include "scheduler/model/SCH_TaskList.h"
#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"
#include "scheduler/model/SchedulerClock.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AgentExecutor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs f and gives the text of the Exception it raises. When nothing is raised a fixed text comes
// back, so a comparison with the expected message fails instead of passing unnoticed. Exceptions
// of other types go on to the test framework.
QString msgOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// Names come in the container's own order, so comparing the result with a list checks the order of
// the children as well as their presence.
QStringList childNames(const TGConfigurationContainer* c)
{
    QStringList names;
    for (int i = 0; i < c->currentGetCountOfElements(); ++i)
        names << c->currentGetNameOfElement(i);
    return names;
}

// Builds a task node with as few keys as possible. A task id of -1 writes no TaskID key at all,
// which matches the default a loaded task gets when the key is absent.
TGContainerPtr taskNode(const QString& code, int taskID = -1)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("Code"), code, true);
    if (taskID != -1)
        c->currentSetInteger(QStringLiteral("TaskID"), taskID, true);
    return c;
}

// A fixed clock for the last start rules.
struct FixedClock {
    // The destructor puts the system clock back even when a failed check returns early from the
    // test, so later tests do not run with a frozen time.
    explicit FixedClock(qint64 ms) { TSchedulerClock::setSource([ms] { return ms; }); }
    ~FixedClock() { TSchedulerClock::setSource({}); }
};
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot named without that ending. Each test builds its own lists and
// containers, so none depends on what an earlier one left in them.
class TstSchedulerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultTaskWritesOnlyCode();
    void keysInOrderAndDefaults();
    void catalogueContainerForm();
    void scheduleSavesByPosition();
    void scheduleSkipsPlainValues();
    void statusListByCode();
    void statusListCaseAndEmptyCodes();
    void lastStartRules();
    void damagedScheduleKeepsOldOne();
    void catalogueTexts();
    void findByName_data();
    void findByName();
    void nameById();
    void commandLine_data();
    void commandLine();
    void genericTaskWithoutProgramFails();
    void executorErrors();
    void graceKillsOutlivingAgent();
    void exitedAgentAndNoExecutor();
    void indexOfCodeIsExact();

private:
    // The folder and its content are removed together with the test object, after the last test
    // has run.
    QTemporaryDir m_dir;
};

// Fields that hold their defaults are not written, so a new task with just a code leaves a single
// key.
void TstSchedulerModel::defaultTaskWritesOnlyCode()
{
    TScheduledTask t;
    t.setCode(QStringLiteral("K1"));
    auto c = TGConfigurationContainer::Create();
    t.saveToCCF(c.get());
    QCOMPARE(childNames(c.get()), QStringList{QStringLiteral("Code")});
    t.setTaskID(20);
    // Saved again into the same container, which must then hold exactly the two keys: nothing left
    // over and no defaults added.
    t.saveToCCF(c.get());
    auto expected = TGConfigurationContainer::Create();
    expected->currentSetInteger(QStringLiteral("TaskID"), 20, true);
    expected->currentSetString(QStringLiteral("Code"), QStringLiteral("K1"), true);
    QVERIFY(c->currentIsEqual(expected.get()));
}

void TstSchedulerModel::keysInOrderAndDefaults()
{
    // Every argument differs from its field's default, so all 22 keys have to appear; a field left
    // at its default would drop out of the order check below.
    TScheduledTask t(20, QStringLiteral("K"), QStringLiteral("p"), true, true, QStringLiteral("A;B"), true, 60, 3,
                     true, schtMonthly, 7, 0.5, 0.75, 45000, 0.25, 2, 3, 4, 5, tsemtTaskExecuted,
                     QStringLiteral("a@b.cz"));
    auto root = TGConfigurationContainer::Create();
    // An unsorted node is used so that the names come back in the order saveToCCF wrote them.
    TGConfigurationContainer* node = root->setUnSortedContext(QStringLiteral("x"), true);
    t.saveToCCF(node);
    const QStringList order = {"TaskID", "Code", "Parameters", "Disabled", "ConcurentExecution",
                               "NonConcurentSchTasks", "RepeatIfError", "RepeatDelay", "RepeatMaxCount",
                               "LOGSuccessfulTask", "SchedulingType", "exec_delay", "exec_time", "exec_timeTo",
                               "exec_date", "exec_interval", "exec_dayOfWeek", "exec_day_from", "exec_day_to",
                               "exec_month", "EMailMessageType", "EMailMessageRecepient"};
    QCOMPARE(childNames(node), order);
    // The enumerations are stored as their numbers: schtMonthly is 6 and tsemtTaskExecuted is 2. A
    // renumbered value would fail here before it could change the meaning of stored schedules.
    QCOMPARE(node->currentGetInteger(QStringLiteral("SchedulingType")), 6);
    QCOMPARE(node->currentGetInteger(QStringLiteral("exec_delay")), 7);
    QCOMPARE(node->currentGetDateTime(QStringLiteral("exec_date")), 45000.0);
    QCOMPARE(node->currentGetInteger(QStringLiteral("EMailMessageType")), 2);

    // A node holding only a code reads every other field as its default.
    auto only = taskNode(QStringLiteral("Z"));
    auto loaded = TScheduledTask::Load(only.get());
    const TScheduledTaskValues v = loaded->values();
    QCOMPARE(v.taskID, -1);
    QCOMPARE(v.code, QStringLiteral("Z"));
    QVERIFY(v.parameters.isEmpty() && !v.disabled && !v.concurentExecution && !v.repeatIfError);
    QCOMPARE(v.schedulingType, schtNone);
    QCOMPARE(v.EMailMessageType, tsemtNone);
    QCOMPARE(v.exec_time, 0.0);
    QCOMPARE(int(v.exec_month), 0);
    // And a full node reads back what was written.
    auto back = TScheduledTask::Load(node);
    QCOMPARE(back->values().nonConcurentSchTasks, QStringLiteral("A;B"));
    QCOMPARE(int(back->values().exec_day_to), 4);
    QCOMPARE(back->values().exec_timeTo, 0.75);
}

// Saves the whole built-in catalogue and reads it back. Each child is named by the task's id
// padded to six digits, so task 53 becomes "000053".
void TstSchedulerModel::catalogueContainerForm()
{
    TTaskList list;
    // The list frees its tasks, so it is given copies made on the heap and not the catalogue's own
    // elements.
    for (const TTask& t : RefektaTaskCatalogue())
        list.add(new TTask(t));
    auto c = TGConfigurationContainer::Create();
    list.saveToCCF(c.get());
    QCOMPARE(childNames(c.get()),
             (QStringList{"000010", "000020", "000030", "000040", "000050", "000053", "000055", "000060", "000070",
                          "000080", "000090", "000100", "000110", "000120"}));
    TGConfigurationContainer* t10 = c->currentFindElement(QStringLiteral("000010"));
    QCOMPARE(t10->currentGetCountOfElements(), 8);
    for (const char* key : {"ID", "AgentName", "AgentDefaultParams", "Name", "ParameterName", "ParameterDecription",
                            "PreSetParameters", "ErrRepeatingImplemented"})
        QVERIFY2(t10->currentIndexOf(QString::fromLatin1(key)) >= 0, key);
    // Task 55 has empty texts; they are still written.
    TGConfigurationContainer* t55 = c->currentFindElement(QStringLiteral("000055"));
    QCOMPARE(t55->currentGetCountOfElements(), 8);
    QCOMPARE(t55->currentGetString(QStringLiteral("ParameterName")), QString());

    TTaskList back(c.get());
    // Index 1 is task 20, the second entry, chosen because it supports repeating after an error
    // and so shows that a true flag survives the round trip.
    QCOMPARE(back.count(), 14);
    QCOMPARE(back.items(1)->agentName(), QStringLiteral("Refekta_Agent_Terminal"));
    QVERIFY(back.items(1)->errRepeatingImplemented());
    // A catalogue node lacking a key is refused whole.
    c->currentFindElement(QStringLiteral("000120"))->currentDeleteItem(QStringLiteral("Name"));
    QVERIFY(msgOf([&] { back.loadFromCCF(c.get()); }).contains(QStringLiteral("Name")));
    // The damaged child is the last of the 14, so 13 tasks had been read when the error came. The
    // count alone would be 13 or 0 if the list were changed during the reading.
    QCOMPARE(back.count(), 14);
}

// The codes are out of alphabetical order on purpose: "Z" must stay in "000000" and "m" in
// "000002", which shows that children are named by position and not arranged by code.
void TstSchedulerModel::scheduleSavesByPosition()
{
    TThreadedScheduledTaskList list;
    for (const char* code : {"Z", "A", "m"}) {
        auto* t = new TScheduledTask;
        t->setCode(QString::fromLatin1(code));
        list.add(t);
    }
    auto c = TGConfigurationContainer::Create();
    list.saveToCCF(c.get());
    QCOMPARE(childNames(c.get()), (QStringList{"000000", "000001", "000002"}));
    QCOMPARE(c->currentFindElement(QStringLiteral("000000"))->currentGetString(QStringLiteral("Code")),
             QStringLiteral("Z"));
    QCOMPARE(c->currentFindElement(QStringLiteral("000002"))->currentGetString(QStringLiteral("Code")),
             QStringLiteral("m"));
}

// Settings such as the mail server stand as plain values beside the task children of the same
// node. Loading must pass over them without raising, and without leaving empty places in the list.
void TstSchedulerModel::scheduleSkipsPlainValues()
{
    auto c = TGConfigurationContainer::Create();
    c->currentAddItem(QStringLiteral("000000"), taskNode(QStringLiteral("A"), 10));
    c->currentAddItem(QStringLiteral("000001"), taskNode(QStringLiteral("B"), 20));
    c->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail"), true);
    c->currentSetInteger(QStringLiteral("SMTP_Port"), 2525, true);
    TThreadedScheduledTaskList list;
    list.loadFromCCF(c.get());
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.items(0)->code(), QStringLiteral("A"));
    QCOMPARE(list.items(1)->taskID(), 20);
}

void TstSchedulerModel::statusListByCode()
{
    TThreadedScheduledTaskList list;
    for (const char* code : {"A", "B", "x/y"}) {
        auto* t = new TScheduledTask;
        t->setCode(QString::fromLatin1(code));
        list.add(t);
    }
    // Two tasks get distinct texts and "B" is left alone, so a status that lands on the wrong task
    // shows up in the checks after loading.
    list.items(0)->status()->setFinalMessage(QStringLiteral("a hotovo"));
    list.items(0)->status()->setAgentResult(2);
    list.items(2)->status()->setFinalMessage(QStringLiteral("xy"));
    auto c = TGConfigurationContainer::Create();
    list.saveSheduledTaskStatusListToCCF(c.get());
    // "x/y" is split into levels: "x" holding "y".
    QCOMPARE(childNames(c.get()), (QStringList{"A", "B", "x"}));
    QCOMPARE(c->currentFindElement(QStringLiteral("A"))->currentGetString(QStringLiteral("FinalMessage")),
             QStringLiteral("a hotovo"));

    // Loading: by code; an unknown code is passed over.
    TAgentStatusValues unknown;
    auto extra = TGConfigurationContainer::Create();
    unknown.saveToCCF(extra.get());
    // The added child has a complete status but no task with the code "Q", so loading must ignore
    // it and still fill in the others.
    c->currentAddItem(QStringLiteral("Q"), std::move(extra));
    TThreadedScheduledTaskList other;
    // A second list with the same codes starts with empty statuses, so whatever its tasks hold
    // afterwards can only have come from the container.
    for (const char* code : {"A", "B", "x/y"}) {
        auto* t = new TScheduledTask;
        t->setCode(QString::fromLatin1(code));
        other.add(t);
    }
    other.loadSheduledTaskStatusListFromCCF(c.get());
    QCOMPARE(other.items(0)->status()->finalMessage(), QStringLiteral("a hotovo"));
    QCOMPARE(other.items(0)->status()->agentResult(), 2);
    QCOMPARE(other.items(2)->status()->finalMessage(), QString()); // lost through the path rule
}

// Child names ignore case while task codes do not, and an empty code names no child. Of the codes
// "a", "A" and "", only the first one's status is written.
void TstSchedulerModel::statusListCaseAndEmptyCodes()
{
    TThreadedScheduledTaskList list;
    for (const char* code : {"a", "A", ""}) {
        auto* t = new TScheduledTask;
        t->setCode(QString::fromLatin1(code));
        // The code is part of the message, so the text found in the container tells which of the
        // tasks it came from.
        t->status()->setFinalMessage(QStringLiteral("stav ") + QString::fromLatin1(code));
        list.add(t);
    }
    auto c = TGConfigurationContainer::Create();
    list.saveSheduledTaskStatusListToCCF(c.get());
    QCOMPARE(childNames(c.get()), QStringList{QStringLiteral("a")});
    QCOMPARE(c->currentFindElement(QStringLiteral("a"))->currentGetString(QStringLiteral("FinalMessage")),
             QStringLiteral("stav a"));
    TThreadedScheduledTaskList other;
    for (const char* code : {"a", "A", ""}) {
        auto* t = new TScheduledTask;
        t->setCode(QString::fromLatin1(code));
        other.add(t);
    }
    other.loadSheduledTaskStatusListFromCCF(c.get());
    // Loading compares codes exactly, so the single child "a" fills the first task; "A" does not
    // take over the status of a code that differs only in case.
    QCOMPARE(other.items(0)->status()->finalMessage(), QStringLiteral("stav a"));
    QCOMPARE(other.items(1)->status()->finalMessage(), QString());
    QCOMPARE(other.items(2)->status()->finalMessage(), QString());
}

// The last start is not stored in the schedule, so these rules decide what it is after loading.
// Here a newly loaded interval task counts from the moment of loading, while a daily one starts
// with none (0).
void TstSchedulerModel::lastStartRules()
{
    // 1 March 2024 12:00 UTC
    const qint64 ms = QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // With the clock fixed, the time read here and the one the task reads while loading are equal
    // to the last digit, so they can be compared exactly. Both use the computer's time zone, so
    // the result does not depend on it.
    FixedClock clock(ms);
    const TDateTime now = TSchedulerClock::now();
    auto c = taskNode(QStringLiteral("I"));
    c->currentSetInteger(QStringLiteral("SchedulingType"), 3, true);
    auto fresh = TScheduledTask::Load(c.get());
    QCOMPARE(fresh->lastExecutionDateTime(), now);

    // An existing task is read over in place: its earlier last start is dropped to 0 and not set
    // to the present time, unlike the result of Load above.
    fresh->setLastExecutionDateTime(45000.5);
    fresh->loadFromCCF(c.get());
    QCOMPARE(fresh->lastExecutionDateTime(), 0.0);

    auto daily = taskNode(QStringLiteral("D"));
    daily->currentSetInteger(QStringLiteral("SchedulingType"), 4, true);
    auto d = TScheduledTask::Load(daily.get());
    QCOMPARE(d->lastExecutionDateTime(), 0.0);

    // A copy takes the stored fields only.
    d->setLastExecutionDateTime(45000.5);
    d->setIsPending(true);
    d->status()->setFinalMessage(QStringLiteral("běh"));
    TScheduledTask copy(*d);
    QCOMPARE(copy.code(), QStringLiteral("D"));
    QCOMPARE(copy.lastExecutionDateTime(), 0.0);
    QVERIFY(!copy.isPending());
    QVERIFY(!copy.executor());
    QCOMPARE(copy.status()->finalMessage(), QString());
}

// One unreadable child must leave the whole schedule as it was. The damaged task stands between
// two good ones, so the error comes after "N1" has been read and before "N3" is reached.
void TstSchedulerModel::damagedScheduleKeepsOldOne()
{
    TThreadedScheduledTaskList list;
    auto good = TGConfigurationContainer::Create();
    good->currentAddItem(QStringLiteral("000000"), taskNode(QStringLiteral("OLD"), 10));
    list.loadFromCCF(good.get());

    auto bad = TGConfigurationContainer::Create();
    bad->currentAddItem(QStringLiteral("000000"), taskNode(QStringLiteral("N1"), 10));
    auto broken = taskNode(QStringLiteral("N2"));
    // The key exists but holds a text where an integer is expected, which must raise and not be
    // read as 20 or as the default.
    broken->currentSetString(QStringLiteral("TaskID"), QStringLiteral("20"), true);
    bad->currentAddItem(QStringLiteral("000001"), std::move(broken));
    bad->currentAddItem(QStringLiteral("000002"), taskNode(QStringLiteral("N3"), 10));
    QVERIFY(msgOf([&] { list.loadFromCCF(bad.get()); }).contains(QStringLiteral("TaskID")));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.items(0)->code(), QStringLiteral("OLD"));

    // One task loaded over an existing one: the same.
    TScheduledTask* t = list.items(0);
    // Gives the task a last start, so that the checks also show that a failed load leaves the
    // run's values alone, not just the stored fields.
    t->setLastExecutionDateTime(45000.5);
    QVERIFY(msgOf([&] { t->loadFromCCF(bad->currentFindElement(QStringLiteral("000001"))); })
                .contains(QStringLiteral("TaskID")));
    QCOMPARE(t->code(), QStringLiteral("OLD"));
    QCOMPARE(t->taskID(), 10);
    QCOMPARE(t->lastExecutionDateTime(), 45000.5);
}

// Holds the full expected wording of the catalogue separately from the catalogue itself, so that
// an accidental change to an id, a program name, a default or a help text is caught.
void TstSchedulerModel::catalogueTexts()
{
    struct Row {
        int id;
        const char16_t* agent;
        const char16_t* params;
        const char16_t* name;
        bool repeat;
        const char16_t* preset;
        const char16_t* caption;
    };
    // Rows follow the catalogue's order, because they are compared index by index. Line ends
    // belong to the text: the preset of task 80 has a lone CR between its parameters, that of task
    // 120 has CR LF.
    const Row rows[] = {
        {10, u"Refekta_Agent_DB", u"1", u"Zálohování databáze", false, u"-destination:\"C:\\zaloha.bak\"",
         u"Parametry zálohování"},
        {20, u"Refekta_Agent_Terminal", u"0", u"Načítání objednávek z terminálů", true, u"",
         u"Parametry načítání objednávek z terminálů"},
        {30, u"Refekta_Agent_Terminal", u"1", u"Generování jídelníčku do terminálů", true, u"",
         u"Parametry generování jídelníčku do terminálů"},
        {40, u"Refekta_Agent_Terminal", u"2", u"Načítání vydaných jídel z terminálů", true, u"",
         u"Parametry načítání vydaných jídel z terminálů"},
        {50, u"Refekta_Agent_Terminal", u"3", u"Generování (příprava) výdeje do terminálů", true, u"",
         u"Parametry generování (příprava) výdeje do terminálů"},
        {53, u"Refekta_Agent_Terminal", u"6", u"Aktualizace objednávek burzy v terminálech", true, u"",
         u"Parametry aktualizace objednávek burzy v terminálech"},
        {55, u"Refekta_Agent_Processing", u"0", u"Vyúčtování stravy", false, u"", u""},
        {60, u"Refekta_Agent_Utils", u"0", u"Synchronizace přístupových skupin podle rozdělení osob", false,
         u"-subDivType:1", u"Parametry synchronizace přístupových skupin podle rozdělení"},
        {70, u"Refekta_Agent_Utils", u"1", u"Synchronizace skupin osob podle rozdělení osob", false,
         u"-subDivType:1", u"Parametry synchronizace skupin osob podle rozdělení"},
        {80, u"Refekta_Agent_Utils", u"2", u"Synchronizace rozdělení osob podle jiného typu rozdělení", false,
         u"-subDivType:1\r-dstSubDivType:7", u"Parametry synchronizace rozdělení podle jiného typu rozdělení"},
        {90, u"Refekta_Agent_DB", u"0", u"Provedení SQL skriptu", false, u"-script:\"c:\\skript.sql\"",
         u"Parametry provedení SQL skriptu"},
        {100, u"Refekta_Agent_Script", u"", u"Provedení skriptu", false, u"-script:\"KATEGORIE/SKRIPT\"",
         u"Parametry provedení skriptu"},
        {110, u"", u"", u"Provedení agenta", false, u"", u"Příkazový řádek agenta"},
        {120, u"Refekta_Agent_ZeltOnline", u"", u"Zelt On-line server", false,
         u"-UDPPort:12348\r\n-DataLog:\"c:\\zeltdatalog.txt\"", u"Parametry Zelt on-line serveru"},
    };
    // One help text shared by the five terminal tasks, 20, 30, 40, 50 and 53.
    const QString terminals = QString::fromUtf16(
        u"-terminals:<seznam terminálů>\t- Seznam kódů terminálů, oddělených středníkem, pro které bude provedena "
        u"úloha.\r-lines:<seznam linek>\t\t- Seznam linek terminálů, oddělených středníkem, pro které bude "
        u"provedena úloha.");
    // Shared by tasks 60 and 70; task 80 takes the same parameter but describes it in a longer
    // text of its own.
    const QString subDiv =
        QString::fromUtf16(u"-subDivType:<typ rozdělení>\t- Určuje kód typu rozdělení pro které bude úloha provedena.");
    // Keyed by task id, so its order does not matter, unlike that of the rows above.
    const QMap<int, QString> descriptions = {
        {10, QString::fromUtf16(
                 u"-destination:<sobor/adresář>  - Určuje cílový soubor zálohy databáze (pro SQL databázi), nebo "
                 u"cílový adresář pro MDB databázi.\r\t   Do názvu souboru/adresáře je možno vkládat proměnné "
                 u"formátující aktuální datum a čas mezi znaky: \"<\" a \">\",\r\t   např.: "
                 u"\"c:\\backup\\date<yyyymmdd>.bak\", \"c:\\bak\\day<dd>_time<hhnnss>.bak\", "
                 u"\"c:\\bak\\dayOfWeek<ddd>.bak\" .")},
        {20, terminals},
        {30, terminals},
        {40, terminals},
        {50, terminals},
        {53, terminals},
        {55, QString()},
        {60, subDiv},
        {70, subDiv},
        {80, QString::fromUtf16(
                 u"-subDivType:<typ rozdělení>\t\t- Určuje kód zdrojového typu rozdělení pro které bude úloha "
                 u"provedena.\r-srcSubDivList:<seznam rozdělení>\t- Určuje zdrojový seznam kódů rozdělení, oddělený "
                 u"středníkem pro které bude úloha provedena.\r\t\t\t\t  Pokud není zadán zdrojový seznam rozdělení, "
                 u"pak jsou všechna rozdělení zdrojového typu\r\t\t\t\t  synchronizována do cílového typu.\r"
                 u"-dstSubDivType:<typ rozdělení>\t- Určuje kód cílového typu rozdělení pro které bude úloha "
                 u"provedena.\r-dstSubDiv:<rozdělení>\t\t- Určuje kód cílového rozdělení pro které bude úloha "
                 u"provedena.\r\t\t\t\t  Pokud je dáno cílové rozdělení budou všichni členové zdrojových rozdělení "
                 u"přiřazeni na toto cílové rozdělení.\r\t\t\t\t  Cílové rozdělení musí být předem vytvořeno při "
                 u"synchronizaci se nevytváří.")},
        {90, QString::fromUtf16(u"-script:<SQL soubor>\t  - Určuje soubor s SQL skriptem který bude proveden. "
                                u"Jednotlivé SQL příkazy v souboru jsou oddělené středníkem.")},
        {100, QString::fromUtf16(u"-script:<Název kategorie>/<Název skriptu> - Určuje název kategorie a název "
                                 u"skriptu který bude proveden.")},
        {110, QString::fromUtf16(u" - Příkazový řádek pro spuštění agenta.")},
        {120, QString::fromUtf16(
                  u"-UDPPort:<UDP port>\t- Určuje UDP port na kterém bude naslouchat on-line server.\r\n"
                  u"-LOGLevel:<Log level>\t- Určuje úroveň logování údálostí. 0 - nic se neloguje, 1 - logují se "
                  u"důležité události (implicitní), 2 - loguje se vše\r\n-ThreadCount:<Počet vláken>\t- Určuje počet "
                  u"vláken serveru které obsluhují požadavky terminálů (implicitně 3).\r\n-DataLog:<Datový LOG "
                  u"Soubor>\t- Určuje cestu k Datovému log soboru.\r\n-NSHost:<Hostitel notification serveru>\t- "
                  u"Určuje hostitele (IP adresu) notification serveru.\r\n-NSPort:<TCP port notification serveru>\t- "
                  u"Určuje TCP port na kterém naslouchá notification server (implicitně 15700).")},
    };
    const std::vector<TTask> catalogue = RefektaTaskCatalogue();
    // Has to come first: a mismatch ends the test here, so the loop below never reads past the end
    // of rows.
    QCOMPARE(int(catalogue.size()), int(std::size(rows)));
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const TTask& t = catalogue[i];
        const Row& r = rows[i];
        QCOMPARE(t.id(), r.id);
        QCOMPARE(t.agentName(), QString::fromUtf16(r.agent));
        QCOMPARE(t.agentDefaultParams(), QString::fromUtf16(r.params));
        QCOMPARE(t.name(), QString::fromUtf16(r.name));
        QCOMPARE(t.errRepeatingImplemented(), r.repeat);
        QCOMPARE(t.preSetParameters(), QString::fromUtf16(r.preset));
        QCOMPARE(t.parameterName(), QString::fromUtf16(r.caption));
        QCOMPARE(t.parameterDecription(), descriptions.value(r.id));
    }
}

// Each row gives a typed name, whether accents count, and the id that must be found. 0 can stand
// for "none" because no catalogue entry has that id.
void TstSchedulerModel::findByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diacriticSensitive");
    QTest::addColumn<int>("id"); // 0: none
    QTest::newRow("exact") << QStringLiteral("Vyúčtování stravy") << true << 55;
    // Case is ignored even when accents count, and that includes accented letters, so "Ú" matches
    // "ú".
    QTest::newRow("upper, sensitive") << QStringLiteral("VYÚČTOVÁNÍ STRAVY") << true << 55;
    QTest::newRow("plain, sensitive") << QStringLiteral("Vyuctovani stravy") << true << 0;
    QTest::newRow("plain, insensitive") << QStringLiteral("Vyuctovani stravy") << false << 55;
    QTest::newRow("plain upper, insensitive") << QStringLiteral("VYUCTOVANI STRAVY") << false << 55;
    QTest::newRow("accented upper, insensitive") << QStringLiteral("VYÚČTOVÁNÍ STRAVY") << false << 55;
    // Accents are removed from both sides: "Zálohovani databaze" and the stored "Zálohování
    // databáze" both become "Zalohovani databaze". With accents counted, as in the next row, the
    // same input finds nothing.
    QTest::newRow("mixed accents, insensitive") << QStringLiteral("Zálohovani databaze") << false << 10;
    QTest::newRow("mixed accents, sensitive") << QStringLiteral("Zálohovani databaze") << true << 0;
    QTest::newRow("ř and ů") << QStringLiteral("provedeni sql skriptu") << false << 90;
    // The whole name has to match; its beginning alone is not enough.
    QTest::newRow("other name") << QStringLiteral("Vyúčtování") << false << 0;
}

void TstSchedulerModel::findByName()
{
    QFETCH(QString, name);
    QFETCH(bool, diacriticSensitive);
    QFETCH(int, id);
    TTaskList list;
    for (const TTask& t : RefektaTaskCatalogue())
        list.add(new TTask(t));
    TTask* found = list.findByName(name, diacriticSensitive);
    // A missing task is turned into 0 so that rows with and without a match go through the same
    // comparison.
    QCOMPARE(found ? found->id() : 0, id);
}

void TstSchedulerModel::nameById()
{
    TTaskList list;
    for (const TTask& t : RefektaTaskCatalogue())
        list.add(new TTask(t));
    QCOMPARE(list.getNameByID(120), QStringLiteral("Zelt On-line server"));
    // An unknown id raises with the id in the text, where findByID would return null.
    QCOMPARE(msgOf([&] { list.getNameByID(7); }), QStringLiteral("Úloha s id: 7 v seznamu neexistuje!"));
    QStringList names;
    // The entry put in beforehand must be gone afterwards: the list of names replaces the content
    // and does not add to it.
    names << QStringLiteral("stale");
    list.getListOfNames(names);
    QCOMPARE(names.size(), 14);
    QCOMPARE(names.first(), QStringLiteral("Zálohování databáze"));
}

// The rows fix how a task's settings become a command line. The text column is the parameter
// string kept by the executor; the arguments column is that string split up, with -master added at
// the end.
void TstSchedulerModel::commandLine_data()
{
    QTest::addColumn<int>("taskID");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("repeatIfError");
    QTest::addColumn<bool>("logSuccessful");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    // The leading 0 is the default parameter of task 20. The task's own parameters follow, then
    // -alwaysLog for logging successful runs, then the repeat count and delay, which appear
    // because this catalogue entry supports repeating.
    QTest::newRow("example") << 20 << QStringLiteral("-terminals:T1;T2") << true << true
                             << QStringLiteral("Refekta_Agent_Terminal")
                             << QStringLiteral("0 -terminals:T1;T2 -alwaysLog -repeatCount:3 -repeatDelay:60")
                             << QStringList{"0", "-terminals:T1;T2", "-alwaysLog", "-repeatCount:3",
                                            "-repeatDelay:60", "-master"};
    // A CR LF pair becomes one space and so separates arguments. A lone CR is kept, which leaves
    // "-x:2" and "-y" together in a single argument.
    QTest::newRow("CR LF, lone CR") << 60 << QStringLiteral("-subDivType:1\r\n-x:2\r-y") << false << false
                                    << QStringLiteral("Refekta_Agent_Utils")
                                    << QStringLiteral("0 -subDivType:1 -x:2\r-y")
                                    << QStringList{"0", "-subDivType:1", "-x:2\r-y", "-master"};
    // Repeating is asked for, but task 10 does not support it, so no repeat parameters are added.
    // The space after the default parameter stays in the text and gives no empty argument.
    QTest::newRow("repeat without support") << 10 << QString() << true << false << QStringLiteral("Refekta_Agent_DB")
                                            << QStringLiteral("1 ") << QStringList{"1", "-master"};
    // The reverse case: task 30 supports repeating, but the scheduled task does not ask for it, so
    // the parameters are left out again.
    QTest::newRow("support without repeat") << 30 << QStringLiteral("-lines:1") << false << false
                                            << QStringLiteral("Refekta_Agent_Terminal")
                                            << QStringLiteral("1 -lines:1") << QStringList{"1", "-lines:1", "-master"};
    // Empty parameters leave two spaces in the text, one before them and one before -alwaysLog.
    // Splitting treats the two as one separator.
    QTest::newRow("log only") << 55 << QString() << false << true << QStringLiteral("Refekta_Agent_Processing")
                              << QStringLiteral("0  -alwaysLog") << QStringList{"0", "-alwaysLog", "-master"};
    // With no default parameter the text starts directly with the task's own. The quotes keep "A/B
    // C" in one argument and are themselves removed by the splitting.
    QTest::newRow("no default parameters") << 100 << QStringLiteral("-script:\"A/B C\"") << false << false
                                           << QStringLiteral("Refekta_Agent_Script")
                                           << QStringLiteral("-script:\"A/B C\"")
                                           << QStringList{"-script:A/B C", "-master"};
    // Task 110 names no agent program, so the first word of the parameters is taken as the program
    // and the rest as its arguments.
    QTest::newRow("generic") << 110 << QStringLiteral("prog -x:1") << false << false << QStringLiteral("prog")
                             << QStringLiteral("-x:1") << QStringList{"-x:1", "-master"};
    // The program's name also ends at a line end, whether that is a CR LF or, as in the next row,
    // several LFs; none of them reaches the arguments.
    QTest::newRow("generic, CR LF after program")
        << 110 << QStringLiteral("prog\r\n-x:1") << false << false << QStringLiteral("prog") << QStringLiteral("-x:1")
        << QStringList{"-x:1", "-master"};
    QTest::newRow("generic, LF after program")
        << 110 << QStringLiteral("prog\n\n-x:1 -y") << false << false << QStringLiteral("prog")
        << QStringLiteral("-x:1 -y") << QStringList{"-x:1", "-y", "-master"};
    // The executor's file name keeps the folder as typed, and with nothing after the program the
    // parameter text is empty.
    QTest::newRow("generic with folder") << 110 << QStringLiteral("/usr/bin/prog") << false << false
                                         << QStringLiteral("/usr/bin/prog") << QString() << QStringList{"-master"};
}

void TstSchedulerModel::commandLine()
{
    QFETCH(int, taskID);
    QFETCH(QString, parameters);
    QFETCH(bool, repeatIfError);
    QFETCH(bool, logSuccessful);
    QFETCH(QString, program);
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    TTaskList list;
    for (const TTask& t : RefektaTaskCatalogue())
        list.add(new TTask(t));
    TScheduledTask task;
    task.setTaskID(taskID);
    task.setParameters(parameters);
    task.setRepeatIfError(repeatIfError);
    // Count and delay are set for every row, so where they are absent from a command line the
    // reason is the repeat flag or the catalogue entry, not a missing value.
    task.setRepeatMaxCount(3);
    task.setRepeatDelay(60);
    task.setLOGSuccessfulTask(logSuccessful);
    task.createAgentExecutor(&list, QStringLiteral("/opt/agents"));
    TAgentExecutor* e = task.executor();
    QVERIFY(e);
    QCOMPARE(e->AgentFileName, program);
    QCOMPARE(e->AgentParameters, text);
    // Compares pointers: the executor must write into the task's own status object, because that
    // is what outlives the executor.
    QCOMPARE(e->status(), task.status());
    // Set before arguments() is called, since the expected lists end with the -master argument.
    e->PipeClient = true;
    QCOMPARE(e->arguments(), arguments);
    // The folder of the name is dropped: programs come from the agents' folder.
    QCOMPARE(e->programPath(), QStringLiteral("/opt/agents/") + program.section(QLatin1Char('/'), -1));
}

// Without parameters the generic task has no program to run. The executor can still be created,
// and the failure comes at launch.
void TstSchedulerModel::genericTaskWithoutProgramFails()
{
    TTaskList list;
    for (const TTask& t : RefektaTaskCatalogue())
        list.add(new TTask(t));
    TScheduledTask task;
    task.setTaskID(110);
    task.createAgentExecutor(&list, QString::fromUtf8(SCHEDULER_TEST_AGENT_DIR));
    const QString msg = msgOf([&] { task.executor()->launchAgent(true, true, 50); });
    // The two spaces before the exclamation mark surround the program's name, which is empty here.
    // Only the beginning is compared; the rest of the message is left open.
    QVERIFY2(msg.startsWith(QStringLiteral("Chyba při spuštění agenta  !\r")), qPrintable(msg));
    // The failed start is also recorded in the status, as result 1 with the same text as the
    // exception, so it can be read after the exception has been handled.
    QCOMPARE(task.status()->agentResult(), 1);
    QCOMPARE(task.status()->finalMessage(), msg);
}

void TstSchedulerModel::executorErrors()
{
    TTaskList list;
    for (const TTask& t : RefektaTaskCatalogue())
        list.add(new TTask(t));
    TScheduledTask task;
    // No catalogue entry has this id, so there is no definition from which to build a command
    // line.
    task.setTaskID(999);
    QCOMPARE(msgOf([&] { task.createAgentExecutor(&list); }), QStringLiteral("Nenalezena definice úlohu s id: 999 !"));
    task.setTaskID(55);
    // The first call succeeds and its executor stays in place, so the second must be refused and
    // not replace it.
    task.createAgentExecutor(&list);
    QCOMPARE(msgOf([&] { task.createAgentExecutor(&list); }), QStringLiteral("Agent executor je již vytvořen!"));
}

// Follows an agent whose process lives on after its status says the run has ended. The task must
// wait out the grace time before its executor may be destroyed.
void TstSchedulerModel::graceKillsOutlivingAgent()
{
    QVERIFY(m_dir.isValid());
    const QString release = m_dir.filePath(QStringLiteral("release-outlive"));
    TTaskList list;
    // A catalogue of one entry points the task at the test program, so the usual path through
    // createAgentExecutor is used.
    list.add(new TTask(1, QStringLiteral("scheduler_test_agent"), QString(), QStringLiteral("test"), QString(),
                       QString(), QString(), false));
    TScheduledTask task;
    task.setTaskID(1);
    task.setParameters(QStringLiteral("-mode:outlive -result:1 -release:") + release);
    // The grace time is static and so applies to all tasks; it is shortened here to keep the wait
    // brief and set to five minutes at the end.
    TScheduledTask::setStillActiveGrace(std::chrono::milliseconds(300));
    task.createAgentExecutor(&list, QString::fromUtf8(SCHEDULER_TEST_AGENT_DIR));
    task.executor()->launchAgent(true, true, 50);
    QTRY_VERIFY(!task.status()->isRunning());
    // The first refusal also notes the time, from which the grace is counted, so the question has
    // to be asked again for the answer to change.
    QVERIFY(!task.canDestroyAgentExecutor());
    QVERIFY(task.stillActiveFirstTestTime() != 0);
    // Asks repeatedly while events are processed, and turns true once the 300 ms have passed.
    QTRY_VERIFY(task.canDestroyAgentExecutor());
    // The process ends with code 4, while the status checked below keeps result 1, the one the
    // agent itself reported.
    QCOMPARE(task.executor()->getAgentExitCode(false), 4);
    task.destroyAgentExecutor();
    QVERIFY(!task.executor());
    // The noted time goes back to 0, so that a later run gets a full grace time of its own.
    QCOMPARE(task.stillActiveFirstTestTime(), 0.0);
    // The status keeps the run.
    QCOMPARE(task.status()->agentResult(), 1);
    QCOMPARE(task.status()->finalMessage(), QStringLiteral("Konec agenta 1"));
    QVERIFY(task.status()->getLogText().contains(QStringLiteral("výsledek 1")));
    TScheduledTask::setStillActiveGrace(std::chrono::minutes(5));
}

// Covers the two cases that need no grace time: a task that has no executor at all, and an agent
// whose process has already ended.
void TstSchedulerModel::exitedAgentAndNoExecutor()
{
    TScheduledTask idle;
    QVERIFY(idle.canDestroyAgentExecutor());

    TTaskList list;
    list.add(new TTask(1, QStringLiteral("scheduler_test_agent"), QString(), QStringLiteral("test"), QString(),
                       QString(), QString(), false));
    TScheduledTask task;
    task.setTaskID(1);
    task.setParameters(QStringLiteral("-mode:finish -result:0"));
    task.createAgentExecutor(&list, QString::fromUtf8(SCHEDULER_TEST_AGENT_DIR));
    task.executor()->launchAgent(true, true, 50);
    // The end of the run in the status comes before the end of the process, so the two are waited
    // for separately.
    QTRY_VERIFY(!task.status()->isRunning());
    // The process ends once it got the end request; then the answer is true at once.
    QTRY_VERIFY(task.executor()->getAgentExitCode(false) != 259);
    QVERIFY(task.canDestroyAgentExecutor());
    // Still 0, because the process had ended before the question was first asked and no grace
    // period was begun.
    QCOMPARE(task.stillActiveFirstTestTime(), 0.0);
    task.destroyAgentExecutor();
    QCOMPARE(task.status()->agentResult(), 0);
}

// Codes that differ only in case are different tasks here, although the saved status list gives
// them a single child. Each must be found at its own index, and an unknown code gives -1.
void TstSchedulerModel::indexOfCodeIsExact()
{
    TThreadedScheduledTaskList list;
    for (const char* code : {"a", "A"}) {
        auto* t = new TScheduledTask;
        t->setCode(QString::fromLatin1(code));
        list.add(t);
    }
    QCOMPARE(list.indexOfCode(QStringLiteral("A")), 1);
    QCOMPARE(list.indexOfCode(QStringLiteral("a")), 0);
    QCOMPARE(list.indexOfCode(QStringLiteral("b")), -1);
    QCOMPARE(list.findByCode(QStringLiteral("A")), list.items(1));
}

// Runs the tests with a QCoreApplication, which supplies the event loop that the waiting checks
// need without requiring a display.
QTEST_GUILESS_MAIN(TstSchedulerModel)
#include "tst_scheduler_model.moc"
