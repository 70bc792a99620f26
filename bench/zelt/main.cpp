// Sending a menu of 200 items and 5 000 card rows to a simulated Zelt
// terminal: the driver against a bare blocking socket that replays the very
// same datagrams to the same simulator, so that the simulator's own work is in
// both figures.
#include "drivers/zelt/ZeltTerminalAPI.h"

#include "BenchUtil.h"
#include "ZeltSimulator.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What the host hands over, made once outside the timing.
struct HostData {
    QStringList mealTexts, keys, numbers, lastNames;
    HostData()
    {
        for (int i = 0; i < 200; ++i)
            mealTexts << QStringLiteral("Jídlo číslo %1").arg(i);
        for (int i = 0; i < 5000; ++i) {
            keys << QStringLiteral("%1").arg(0x1000000000LL + i, 10, 16, QLatin1Char('0')).toUpper();
            numbers << QString::number(i);
            lastNames << QStringLiteral("Novák %1").arg(i);
        }
    }
};

void driverSession(ZeltSimulator& sim, double& cpuMs)
{
    static const HostData host;
    const QString params = QStringLiteral("Type Code=OT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=2000\r"
                                          "Comm attempts=3")
                               .arg(sim.port());
    auto api = TAbstractTerminalAPI::Create<TZeltTerminalAPI>(QStringLiteral("B1"), ktOrderTerminal, 0, params);
    const double cpuStart = threadCpuMs();
    api->beginCommunication(2, QString());
    api->beginOfMenuSending(1, 200);
    const TDateTime day = EncodeDateTime(QDate(2014, 3, 17));
    for (int i = 0; i < 200; ++i)
        api->sendMenuItem(day + i / 15, day + i / 15, i % 15, i + 1, 1 + i % 4, host.mealTexts[i],
                          QStringLiteral("25,50;30;12.40"), i == 199);
    api->endOfMenuSending();
    api->beginOfUserInfoSending(0, 5000);
    for (int i = 0; i < 5000; ++i)
        api->sendUserInfo(host.keys[i], host.numbers[i], QStringLiteral("Jan"), host.lastNames[i], 1 + i % 5, 1, 3, 1,
                          false, false, false, false, 100.0 + i, -50.0, nullptr, 0, i == 4999);
    api->endOfUserInfoSending();
    api->endCommunication();
    cpuMs = threadCpuMs() - cpuStart;
}

// The recorded datagrams, each sent and its answer awaited.
void replay(ZeltSimulator& sim, const QList<QByteArray>& datagrams)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.port());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    char buffer[2048];
    for (const QByteArray& d : datagrams) {
        ::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) > 0)
            ::recv(fd, buffer, sizeof buffer, 0);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ZeltSimulator sim;
    if (!sim.start())
        return 1;
    sim.setProduct(3, 10);
    sim.useStatefulTerminal();

    double cpu = 0;
    driverSession(sim, cpu); // warm-up, and the datagram sequence of one session
    QList<QByteArray> datagrams;
    for (const ZeltSimulator::Request& r : sim.requests())
        datagrams << r.raw;
    std::printf("datagrams per session: %lld\n", static_cast<long long>(datagrams.size()));

    // Driver and baseline alternate, so that drift of the shared machine
    // falls on both alike; each figure is the median of its runs.
    const int runs = 9;
    std::vector<double> driverTimes, baselineTimes, cpus, baselineCpus;
    for (int i = 0; i < runs; ++i) {
        sim.clearRequests();
        double c = 0;
        driverTimes.push_back(bench::medianMs(1, [&] { driverSession(sim, c); }));
        cpus.push_back(c);
        sim.clearRequests();
        const double cpuStart = threadCpuMs();
        baselineTimes.push_back(bench::medianMs(1, [&] { replay(sim, datagrams); }));
        baselineCpus.push_back(threadCpuMs() - cpuStart);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = bench::report("zelt menu 200 + cards 5000", median(driverTimes), median(baselineTimes));
    std::printf("driver thread CPU time (median): %.3f ms; baseline thread %.3f ms\n", median(cpus),
                median(baselineCpus));
    std::printf("driver overhead: %.1f %% (target < 20 %%)\n", (ratio - 1.0) * 100.0);
    const int cards = sim.withState([](ZeltSimulator::State& s) { return int(s.cards.size()); });
    const int menu = sim.withState([](ZeltSimulator::State& s) { return int(s.menu.size()); });
    std::printf("terminal state: %d card rows, %d menu items\n", cards, menu);
    return ratio < 1.2 ? 0 : 2;
}
