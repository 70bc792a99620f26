/*
 * Reads back what the fake agents have recorded and builds the scheduler and tasks for tests.
 * Counts and positions both go through all(), which reads the whole record file again on each
 * call, so a test that polls them sees lines written meanwhile.
 */
#include "SchedulerTestFixture.h"

#include "foundation/Exceptions.h"

#include <QTextStream>

std::vector<TAgentRecord> TAgentRecords::all() const
{
    std::vector<TAgentRecord> out;
    QFile f(file());
    // Before the first agent has run there is no file, which means no records and not an error.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An end line names its pid only: its tag is the start's with the same pid.
    QMap<qint64, QString> tags;
    for (const QString& line : lines) {
        TAgentRecord r;
        r.line = line;
        r.kind = line.section(QLatin1Char(' '), 0, 0);
        const QString pid = line.section(QStringLiteral("pid="), 1).section(QLatin1Char(' '), 0, 0);
        r.pid = pid.toLongLong();
        if (r.kind == QLatin1String("start")) {
            // The arguments stand between args= and fds=, joined by bars: from "-mode:run|-tag:A"
            // the second part gives the tag A, its prefix being five characters long.
            const QString args = line.section(QStringLiteral("args="), 1).section(QStringLiteral(" fds="), 0, 0);
            for (const QString& a : args.split(QLatin1Char('|')))
                if (a.startsWith(QStringLiteral("-tag:")))
                    r.tag = a.mid(5);
            // A later start with the same pid replaces the tag, so an end belongs to the latest
            // start before it. An end with no start gets an empty tag.
            tags[r.pid] = r.tag;
        } else {
            r.tag = tags.value(r.pid);
        }
        out.push_back(r);
    }
    return out;
}

int TAgentRecords::countOf(const QString& kind, const QString& tag) const
{
    int n = 0;
    for (const TAgentRecord& r : all())
        n += r.kind == kind && r.tag == tag ? 1 : 0;
    return n;
}

int TAgentRecords::position(const QString& kind, const QString& tag, int n) const
{
    const auto records = all();
    // The counter goes down on matching records only, as it is tested last. For n = 1 the first
    // match lowers it to 0 and the second one is returned.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].kind == kind && records[i].tag == tag && n-- == 0)
            return int(i);
    return -1;
}

std::unique_ptr<TTasksScheduler> CreateTestScheduler(TAbstractThreadedLogWriter* log)
{
    auto s = std::make_unique<TTasksScheduler>(log);
    s->addTask(FakeAgentTaskID, QStringLiteral("scheduler_test_agent"), QString(), QStringLiteral("Testovací agent"),
               QString(), QString(), QString(), false);
    s->addTask(2, QStringLiteral("no_such_agent"), QString(), QStringLiteral("Chybějící agent"), QString(), QString(),
               QString(), false);
    s->setAgentFolder(QString::fromUtf8(SCHEDULER_TEST_AGENT_DIR));
    return s;
}

TScheduledTaskValues FakeTask(const QString& code, const QString& parameters, TTaskSchedulingType type,
                              bool concurrent)
{
    TScheduledTaskValues v;
    v.taskID = FakeAgentTaskID;
    v.code = code;
    v.parameters = parameters;
    v.schedulingType = type;
    v.concurentExecution = concurrent;
    return v;
}

// Only Exception is caught; an exception of another type goes on to the caller.
QString MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}
