// The dispensing screen serving 500 diners with one open lunch each, both
// pauses 0: each diner's key goes to the scripted driver's port, and the
// time runs until the screen's row for that diner is valid. The baseline does
// the same look-ups and the same transaction per diner in a plain loop,
// without driver, thread or message. SQLite with synchronous commits.
#include "BenchUtil.h"

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "client/settings/RefektaSettings.h"
#include "database/DBUtils.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/ui/F_Vydej.h"
#include "terminals/ui/RefektaCekaniNaKartuThread.h"
#include "terminals/ui/VydejTouchListBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace refektatest;

namespace {

constexpr int kDiners = 500;
constexpr int kRuns = 5;
const QDate kToday(2024, 3, 6);

// Ends the program with code 1 from wherever it is called, so callers need no error path of their
// own. A result over the limit ends with 2 instead, see the end of main.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_dispensing: %s\n", qPrintable(what));
    std::exit(1);
}

void run(QSqlQuery& q)
{
    if (!q.exec())
        fail(q.lastQuery() + QStringLiteral(": ") + q.lastError().text());
}

// The identity of diner i, built from the number alone, so that seeding and the screen run agree
// without a stored list. Diner 7 has RC 9700000007 and OsobniCislo V0007. The date must stay the
// one seed() writes as DatumNastupu.
TEmployment diner(int i)
{
    return { QStringLiteral("97%1").arg(i, 8, 10, QLatin1Char('0')),
        QStringLiteral("V%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2020, 1, 1) };
}

// The card code of diner i, K000007 for 7. seed() stores it in Kod, Kod2 and OznaceniMedia; the
// screen run sends it as the key and the baseline looks it up.
QString card(int i)
{
    return QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Opens a UDP socket on the loopback address and returns it with its port. The port in the address
// is left at zero, so the system picks a free one, and getsockname reads back which. A receive
// gives up after five seconds, which turns a silent driver into an error instead of a hang. The
// caller closes the socket.
int udpSocket(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    timeval limit { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

// Learns a free port number by opening a socket and closing it at once, which leaves the port
// unbound for the driver to listen on.
quint16 freePort()
{
    quint16 port = 0;
    ::close(udpSocket(port));
    return port;
}

// The diners with a card and one open lunch (OB 1) of today each; the
// terminal T9 serves the lunch as 11 all day.
int seed(TCanteenFixture& f, quint16 keyPort, quint16 readyPort)
{
    TADOConnection& c = *f.connection();
    // The ID of the menu item every seeded order points to; it is also returned, because the
    // baseline selects and books by it.
    const int lunch = f.itemAt(kToday, QStringLiteral("OB"), 1);
    c.BeginTrans();
    // Each statement is prepared once and run 500 times. addBindValue fills the placeholders from
    // left to right and starts again at the first after each execution, so the calls below must
    // keep the column order of the INSERT.
    QSqlQuery person(c.Database()), employment(c.Database()), karta(c.Database()), assignment(c.Database()),
        order(c.Database());
    person.prepare(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, 'Strávník', ?)"));
    employment.prepare(
        QStringLiteral("INSERT INTO PracovniPomer (ID, RC, OsobniCislo, DatumNastupu) VALUES (?, ?, ?, ?)"));
    karta.prepare(QStringLiteral("INSERT INTO Karta (Kod, Kod2, ID, OznaceniMedia) VALUES (?, ?, ?, ?)"));
    assignment.prepare(QStringLiteral("INSERT INTO PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                      "DatumPrideleni) VALUES (?, ?, ?, ?, '2020-01-01 00:00:00')"));
    order.prepare(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, "
                                 "PoradiVydani, DatumCasObjednani, Uzivatel) VALUES (?, ?, ?, ?, ?, 1, "
                                 "'2024-03-01 09:00:00', 'bench')"));
    const QVariant entry = c.bindValue(QDate(2020, 1, 1));
    // The first free ID is asked for once and counted on locally, which is enough because nothing
    // else inserts orders during the seeding.
    int orderId = f.nextId(QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"));
    for (int i = 0; i < kDiners; ++i) {
        const TEmployment e = diner(i);
        person.addBindValue(e.RC);
        person.addBindValue(QString::number(i));
        run(person);
        employment.addBindValue(20000 + i);
        employment.addBindValue(e.RC);
        employment.addBindValue(e.OsobniCislo);
        employment.addBindValue(entry);
        run(employment);
        karta.addBindValue(card(i));
        karta.addBindValue(card(i));
        karta.addBindValue(1000 + i);
        karta.addBindValue(card(i));
        run(karta);
        assignment.addBindValue(e.RC);
        assignment.addBindValue(e.OsobniCislo);
        assignment.addBindValue(entry);
        assignment.addBindValue(card(i));
        run(assignment);
        order.addBindValue(orderId++);
        order.addBindValue(lunch);
        order.addBindValue(e.RC);
        order.addBindValue(e.OsobniCislo);
        order.addBindValue(entry);
        run(order);
    }
    c.CommitTrans();
    // The terminal row carries both ports in Parametry: keys are sent to KeyPort, and the driver's
    // ready messages arrive at ReadyPort.
    f.insert(QStringLiteral("Terminal"),
        { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Výdej T9") },
            { "Driver", QStringLiteral("Scripted_R") }, { "KodUrceni", 4 },
            { "Parametry", QStringLiteral("KeyPort=%1\r\nReadyPort=%2").arg(keyPort).arg(readyPort) },
            { "KodTypuRozdeleni", 8 }, { "KodRozdeleni", QStringLiteral("J1") }, { "generovatMaxDnuDopredu", 5 } });
    f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
        { { "Terminal", QStringLiteral("T9") }, { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 1 },
            { "kodTypuVTerminalu", 1 }, { "kodVTerminalu", 11 }, { "CisloTlacitkaVTerminalu", 1 } });
    // 1899-12-30 is day zero of TDateTime, so these two values are plain times of day. The window
    // from 0:00 to 23:59:59 takes in the fixed clock of 11:00, and its type 1 is the type the
    // mapping above gives to OB 1.
    f.insert(QStringLiteral("CasovaPredvolbaVydeje"),
        { { "Terminal", QStringLiteral("T9") }, { "CasOd", QDateTime(QDate(1899, 12, 30), QTime(0, 0)) },
            { "CasDo", QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59)) }, { "kodTypuVTerminalu", 1 },
            { "JidelnicekZPredchozihoDne", 0 } });
    // The last two columns are the pauses between diners and for the display. At zero they add no
    // waiting to the measured times.
    f.insert(QStringLiteral("VydejniMisto"),
        { { "Kod", QStringLiteral("B1") }, { "Popis", QStringLiteral("Pult") }, { "ZobrazitJmeno", 1 },
            { "ZobrazitPopisJidla", 1 }, { "SirkaSloupcePopis", 3 }, { "PocetRadku", 3 }, { "MinDobaMeziStravniky", 0 },
            { "MinimalniDobaZobrazeni", 0 } });
    return lunch;
}

// Puts all orders back to open and removes the pick-ups, so that each run finds 500 lunches to
// serve. The orders let go of their pick-ups before those are deleted, so no order is left
// pointing at a deleted row.
void reopenOrders(TADOConnection& c)
{
    c.Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = NULL, IDPuvodnihoOdberu = NULL"));
    c.Execute(QStringLiteral("DELETE FROM PuvodniOdber"));
}

struct TPercentiles {
    double p50 = 0, p95 = 0, p99 = 0;
};

// Takes the values by nearest rank, without interpolation: of 500 sorted times p50 is index 249,
// p95 index 474 and p99 index 494. The vector is passed by value, so the caller's order survives
// the sort. It needs at least one value.
TPercentiles percentiles(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    auto at = [&](double p) { return ms[std::min(ms.size() - 1, size_t(std::ceil(p * double(ms.size()))) - 1)]; };
    return { at(0.50), at(0.95), at(0.99) };
}

// The middle value after sorting, the third of the five runs; with an even count it would be the
// upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One diner after another through the screen: the key goes out once the
// driver listens, and the time stops when the diner's row is valid.
std::vector<double> screenRun(int readyFd, quint16 keyPort)
{
    std::vector<double> ms;
    ms.reserve(kDiners);
    TVydejForm form(nullptr, QStringLiteral("T9"));
    form.show();
    TVydejTouchListBox* list = form.fListBox;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(keyPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The clock stops when the read's handler has made the diner's row
    // valid; painting it comes after and is not counted.
    QElapsedTimer t;
    // The loop and the handler below share rc, done and the timer. The loop sets the awaited
    // diner, and the handler stores the elapsed time; -1 means still waiting.
    QString rc;
    qint64 done = -1;
    // The handler passes the key to the form itself and then looks at the last row of the list. It
    // stores a time only while none is stored and only if the row is valid and belongs to the
    // awaited diner, so a leftover row of the diner before cannot stop the clock.
    form.fReadingThread->OnRead = [&](const QString& key) {
        form.CteniKarty(key);
        TVydejTouchListItem* row = list->Radek(list->Items().Count() - 1);
        if (done < 0 && row && row->fPlatna && row->fRC == rc)
            done = t.nsecsElapsed();
    };
    for (int i = 0; i < kDiners; ++i) {
        // The previous diner's row is painted before the next card comes,
        // as at a counter where diners follow at human pace.
        QCoreApplication::processEvents();
        char buffer[16];
        // Only the arrival of the ready message counts, not its content. The wait lies before the
        // timer starts, so the time the driver takes to get ready is not measured.
        if (::recv(readyFd, buffer, sizeof buffer, 0) <= 0)
            fail(QStringLiteral("the driver does not listen"));
        const QByteArray key = card(i).toUtf8();
        // The awaited diner and the cleared time must be in place before the key is sent, because
        // the handler reads both.
        rc = diner(i).RC;
        done = -1;
        t.start();
        ::sendto(readyFd, key.constData(), size_t(key.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Events have to be processed here, since this loop occupies the thread the form lives in.
        // The time itself is taken in the handler, so the pace of the loop adds nothing to it
        // beyond delivery. After ten seconds the diner counts as lost.
        while (done < 0) {
            if (t.elapsed() > 10000)
                fail(QStringLiteral("no row for diner %1").arg(i));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ms.push_back(double(done) / 1e6);
    }
    form.hide();
    // The reader's last "ready" belongs to a read that was ended.
    char stale[16];
    // Left in the socket, such a message would pass for the first ready of the next run and a key
    // would go out too early. MSG_DONTWAIT ends the loop once the queue is empty, without the five
    // second wait.
    while (::recv(readyFd, stale, sizeof stale, MSG_DONTWAIT) > 0) { }
    return ms;
}

// The same look-ups and transaction per diner, called in a plain loop.
std::vector<double> baselineRun(TMainDataModule& module, int lunch)
{
    std::vector<double> ms;
    ms.reserve(kDiners);
    TADOConnection* c = module.Connection.get();
    const QString user = module.userName();
    for (int i = 0; i < kDiners; ++i) {
        QElapsedTimer t;
        t.start();
        QString rc, oc;
        TDateTime entry = 0;
        // The look-up fills rc, oc and entry from the card code; the statements below work with
        // these values and not with diner(i), so the cost of finding the diner is part of the
        // time.
        if (!module.findWorkingRelationAccordingToIDMedium(card(i), rc, oc, entry, false))
            fail(QStringLiteral("no relation"));
        // The menu item ID is put into the text, the other values are bound. The floor drops the
        // time of day from the entry date, leaving midnight for the comparison.
        auto q = OpenReadOnlyQuery(c,
            QStringLiteral("SELECT * FROM ObjednaneJidlo WHERE DatumCasZruseni IS NULL AND IDPuvodnihoOdberu IS NULL "
                           "AND DatumCasVydani IS NULL AND DatumCasVlozeniNaBurzu IS NULL AND RC = :RC AND "
                           "OsobniCislo = :OsobniCislo AND DatumNastupu = :DatumNastupu AND IDPolozkyJidelnicku IN "
                           "(%1) ORDER BY PoradiVydani")
                .arg(lunch),
            { { "RC", rc }, { "OsobniCislo", oc }, { "DatumNastupu", QDateTimeFromDateTime(std::floor(entry)) } });
        if (q->Eof())
            fail(QStringLiteral("no order"));
        // The screen shows the diner's name.
        auto name = OpenReadOnlyQuery(
            c, QStringLiteral("SELECT Jmeno, Prijmeni FROM Osoba WHERE RC = :RC"), { { "RC", rc } });
        if (name->Eof())
            fail(QStringLiteral("no person"));
        // The query is sorted by PoradiVydani, so this is the order that is due first.
        const int orderId = q->FieldByName(QStringLiteral("ID")).AsInteger();
        // One time serves the pick-up and the order alike, so the two rows agree.
        const TDateTime now = Now();
        const QVariant nowValue = QDateTimeFromDateTime(now);
        // The callback receives the new pick-up ID and uses it twice, for the inserted row and for
        // the order that is marked as issued by it. An order that can no longer be issued ends the
        // benchmark, since the run would otherwise time less work.
        InsertWithNextSerialNumber(*c, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(), [&](int id) {
            c->Execute(QStringLiteral("INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, "
                                      "Terminal, Karta, VlozenoManualne, Uzivatel, Mnozstvi, IDPolozkyJidelnicku, "
                                      "JeDotovano, Zpracovano, OdberBezObjednavky, DatumCasVlozeniZaznamu) VALUES (?, "
                                      "?, ?, ?, ?, ?, ?, 0, ?, 0, ?, 0, 0, 0, ?)"),
                { id, nowValue, rc, oc, DateOf(entry), QStringLiteral("T9"), card(i), user, lunch, nowValue });
            if (!VydejNevydanouObjednavku(c, orderId, now, id, true))
                fail(QStringLiteral("order taken"));
        });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dmtest::Fixture env;
    TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
    TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    TCanteenFixture f(Engine::SQLite);
    if (!f.createOrSkip(__FILE__, __LINE__))
        fail(QStringLiteral("no database"));
    quint16 readyPort = 0;
    // This socket stays open through all runs, because the driver's ready messages come to it and
    // the keys are sent from it. keyPort is only a number, and seed() writes both into the
    // terminal's row.
    const int readyFd = udpSocket(readyPort);
    const quint16 keyPort = freePort();
    const int lunch = seed(f, keyPort, readyPort);
    auto params = TDatabaseConnectionParameters::Create(
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
    TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
    params->setConnectionType(0);
    // The path is cut out of the fixture's connection string, so the data module opens the same
    // database that seed() filled and reopenOrders() resets.
    params->SetMDBDatabasePath(ConnectionStringValue(f.database().connectionString(), QStringLiteral("Data Source")));
    auto module = TAbstractDataModule::Create<TMainDataModule>();
    if (!module->Connection || !module->Connection->Connected())
        fail(QStringLiteral("no data module"));
    // T9 and B1 are the codes of the rows seeded for the terminal and the counter.
    module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T9"));
    module->settings->setVydejniMisto(QStringLiteral("B1"));
    TTerminalDriverInterface::setDriverFolder(QStringLiteral(BENCH_DRIVER_DIR));
    InstallTerminalDriverBinding();
    // The clock stands still at 11:00 of kToday, the day of the seeded lunches, so the outcome
    // does not depend on when the benchmark is run.
    const TDateTime now = EncodeDateTime(kToday, QTime(11, 0));
    SetClockForTests([now] { return now; });

    // Index 0 holds the p50 of each run, 1 the p95 and 2 the p99.
    std::vector<double> screen[3], base[3];
    // Screen and baseline take turns, each on freshly opened orders, so a slow spell of the
    // machine does not fall on one side alone.
    for (int r = 0; r < kRuns; ++r) {
        reopenOrders(*f.connection());
        const TPercentiles s = percentiles(screenRun(readyFd, keyPort));
        reopenOrders(*f.connection());
        const TPercentiles b = percentiles(baselineRun(*module, lunch));
        std::printf("run %d  screen p50 %.3f p95 %.3f p99 %.3f ms   baseline p50 %.3f p95 %.3f p99 %.3f ms\n", r + 1,
            s.p50, s.p95, s.p99, b.p50, b.p95, b.p99);
        std::fflush(stdout);
        screen[0].push_back(s.p50);
        screen[1].push_back(s.p95);
        screen[2].push_back(s.p99);
        base[0].push_back(b.p50);
        base[1].push_back(b.p95);
        base[2].push_back(b.p99);
    }
    bench::report("diner to valid row, p50 (median of 5)", median(screen[0]), median(base[0]));
    // Of the three ratios only the one for p95 is kept, for the exit code; the others are for
    // information, as is the 300 ms aim.
    const double ratio = bench::report("diner to valid row, p95 (median of 5)", median(screen[1]), median(base[1]));
    bench::report("diner to valid row, p99 (median of 5)", median(screen[2]), median(base[2]));
    std::printf("screen p95 %.3f ms (aim 300 ms); p95 ratio %.2f (limit 1.50)\n", median(screen[1]), ratio);
    ::close(readyFd);
    SetClockForTests({});
    SetTerminalDriverBindingFactory(nullptr);
    // The module is released while the fixture, whose database it has open, still exists.
    module.reset();
    // 0 means within the limit and 2 means slower, which keeps a slow result apart from the code 1
    // of fail().
    return ratio <= 1.5 ? 0 : 2;
}
