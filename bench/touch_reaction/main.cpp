// How fast the ordering form answers a diner at the station: from a tap to
// the form painted again (a grab after the pending events), for a calendar
// day, the next page, an order with its settlement, a cancel and a card read
// that switches the diner, against a bare grab of the same form. The
// database holds 500 diners with a year of orders and movements, the earlier
// months settled and closed; the form is a prepaid diner's.

#include "BenchUtil.h"

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "client/settings/RefektaSettings.h"
#include "domain/ordering/ui/F_Objednavani.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ASSForm.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace refektatest;

namespace {

constexpr int kDiners = 500;
constexpr int kRuns = 5;
const QDate kFirstMonth(2023, 3, 1);
const QDate kToday(2024, 3, 4);

// Ends the process at once with code 1. std::exit does not unwind the stack, so the fixtures and
// the form in main are not destroyed on this path.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_touch_reaction: %s\n", qPrintable(what));
    std::exit(1);
}

void run(QSqlQuery& q)
{
    if (!q.exec())
        fail(q.lastQuery() + QStringLiteral(": ") + q.lastError().text());
}

// The only source of the diners' keys: seed inserts them and main asks for them again by the same
// index. For example, diner(7) has the RC 9600000007 and the number T0007.
TEmployment diner(int i)
{
    return { QStringLiteral("96%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')),
        QDate(2020, 1, 1) };
}

// A year of working days before today, each with the four items of the
// fixture's week; every diner orders the lunch and has its movement; the
// months are settled (an account row each) and closed.
void seed(TCanteenFixture& f)
{
    TADOConnection& c = *f.connection();
    // Everything is inserted in one transaction; with some 131 000 orders and as many movements,
    // single commits would make the seeding very slow.
    c.BeginTrans();
    // Each statement is prepared once and rebound for every row. The binding is by position, so
    // the addBindValue calls below must keep the order of the question marks.
    QSqlQuery menu(c.Database()), item(c.Database()), person(c.Database()), employment(c.Database()),
        membership(c.Database()), order(c.Database()), movement(c.Database()), account(c.Database());
    menu.prepare(QStringLiteral("INSERT INTO Jidelnicek (KodTypuRozdeleni, Refekta, Den, Potvrzeno) VALUES (8, 'J1', ?, 1)"));
    item.prepare(QStringLiteral("INSERT INTO PolozkaJidelnicku (ID, KodTypuRozdeleni, Refekta, Den, TypDennihoJidla, "
                                "CisloNabidky, PopisNabidky, cenaJidla_A, objednavkyNepovoleny) VALUES "
                                "(?, 8, 'J1', ?, ?, ?, ?, ?, 0)"));
    person.prepare(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, 'Strávník', ?)"));
    employment.prepare(
        QStringLiteral("INSERT INTO PracovniPomer (ID, RC, OsobniCislo, DatumNastupu) VALUES (?, ?, ?, ?)"));
    membership.prepare(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, "
                                      "DatumNastupu, PlatnostOd) VALUES (?, ?, ?, ?, ?, ?)"));
    order.prepare(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, "
                                 "PoradiVydani, DatumCasObjednani, Uzivatel) VALUES (?, ?, ?, ?, ?, 1, ?, 'bench')"));
    movement.prepare(QStringLiteral("INSERT INTO PohybNaUctu (ID, DatumCasPohybu, TypPohybu, Castka, RC, OsobniCislo, "
                                    "DatumNastupu) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    account.prepare(QStringLiteral("INSERT INTO UcetStravnikaZaObdobi (rc, osobniCislo, datumNastupu, obdobi, "
                                   "zpusobUctovani, castka_AktualniStav) VALUES (?, ?, ?, ?, 1, ?)"));
    // The first free number is read once and counted up by hand, so no other insert into this
    // table may come between until the loop is done.
    int itemId = f.nextId(QStringLiteral("PolozkaJidelnicku"), QStringLiteral("ID"));
    // The day and item number of each lunch that the diners will order, collected while the menus
    // are written and used again for every diner.
    QList<std::pair<QDate, int>> lunches;
    // From 1 March 2023 to 29 February 2024, which is 262 working days. The current month is left
    // out here, so the days to be tapped carry no orders from this loop.
    for (QDate d = kFirstMonth; d < QDate(2024, 3, 1); d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        menu.addBindValue(c.bindValue(d));
        run(menu);
        // Four items a day, of which only the first OB offer goes into the orders; the others make
        // the menu as long as a real one.
        const struct {
            const char* type;
            int offer;
            double price;
        } items[] = { { "PO", 1, 15 }, { "OB", 1, 60 }, { "OB", 2, 70 }, { "VE", 1, 55 } };
        for (const auto& it : items) {
            item.addBindValue(itemId);
            item.addBindValue(c.bindValue(d));
            item.addBindValue(QString::fromLatin1(it.type));
            item.addBindValue(it.offer);
            item.addBindValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(it.type)).arg(it.offer));
            item.addBindValue(it.price);
            run(item);
            if (QLatin1String(it.type) == QLatin1String("OB") && it.offer == 1)
                lunches.append({ d, itemId });
            ++itemId;
        }
    }
    // A page and a half on today.
    for (int offer = 3; offer <= 8; ++offer)
        f.item(QStringLiteral("J1"), kToday, QStringLiteral("OB"), offer, 60 + offer);
    // As with the items, both counters start at the first free number and are kept here, so the
    // loop below has to be the only writer of the two tables.
    int orderId = f.nextId(QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"));
    int movementId = f.nextId(QStringLiteral("PohybNaUctu"), QStringLiteral("ID"));
    const QVariant entry = c.bindValue(QDate(2020, 1, 1));
    for (int i = 0; i < kDiners; ++i) {
        const TEmployment e = diner(i);
        person.addBindValue(e.RC);
        person.addBindValue(QString::number(i));
        run(person);
        // Numbers 10000 to 10499, set by hand without asking for the next free one; they must not
        // collide with employments already in the fixture.
        employment.addBindValue(10000 + i);
        employment.addBindValue(e.RC);
        employment.addBindValue(e.OsobniCislo);
        employment.addBindValue(entry);
        run(employment);
        // Two memberships for each diner: type 8 with J1, the pair under which the menus above are
        // stored, and type 10 with ZAL.
        for (const auto& [type, division] : { std::pair { 8, QStringLiteral("J1") }, std::pair { 10, QStringLiteral("ZAL") } }) {
            membership.addBindValue(type);
            membership.addBindValue(division);
            membership.addBindValue(e.RC);
            membership.addBindValue(e.OsobniCislo);
            membership.addBindValue(entry);
            membership.addBindValue(entry);
            run(membership);
        }
        // 262 orders and 262 movements for each diner. The order is placed two days before the
        // meal at 9:00 and the movement falls on the day itself at noon. Its amount is a fixed
        // -35, not worked out from the price of the item.
        for (const auto& [d, lunch] : lunches) {
            order.addBindValue(orderId++);
            order.addBindValue(lunch);
            order.addBindValue(e.RC);
            order.addBindValue(e.OsobniCislo);
            order.addBindValue(entry);
            order.addBindValue(c.bindValue(QDateTime(d.addDays(-2), QTime(9, 0))));
            run(order);
            movement.addBindValue(movementId++);
            movement.addBindValue(c.bindValue(QDateTime(d, QTime(12, 0))));
            movement.addBindValue(1);
            movement.addBindValue(-35.0);
            movement.addBindValue(e.RC);
            movement.addBindValue(e.OsobniCislo);
            movement.addBindValue(entry);
            run(movement);
        }
        // The upper bound is included here, unlike in the loop over the days, so the current month
        // has an account row too: 13 rows for each diner.
        for (QDate m = kFirstMonth; m <= QDate(2024, 3, 1); m = m.addMonths(1)) {
            account.addBindValue(e.RC);
            account.addBindValue(e.OsobniCislo);
            account.addBindValue(entry);
            account.addBindValue(c.bindValue(m));
            account.addBindValue(1000.0);
            run(account);
        }
    }
    // Handles March to December 2023 through the fixture. February 2024 is closed by the update
    // that follows, which has an effect only if the row for that period already exists.
    for (QDate m = kFirstMonth; m < QDate(2024, 1, 1); m = m.addMonths(1))
        f.period(m, true);
    c.Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = 1 WHERE PocatekObdobi = ?"), { QDate(2024, 2, 1) });
    c.CommitTrans();
}

// The click is delivered directly to the widget, so handlers connected directly have run before
// this returns. The point is in the widget's own coordinates.
void tap(QWidget* w, const QPoint& at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

void tap(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which chooses its platform when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dmtest::Fixture env;
    // The application's identity is held in statics that have to be set before the data module is
    // created. The type of program is put back to 0 at the end.
    TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
    TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    TCanteenFixture f(Engine::SQLite);
    if (!f.createOrSkip(__FILE__, __LINE__))
        fail(QStringLiteral("no database"));
    std::printf("seeding %d diners with a year of orders...\n", kDiners);
    // Without the flush the message could stay in the buffer during the long seeding, and the
    // program would look stuck.
    std::fflush(stdout);
    seed(f);
    // Writes the connection settings into the configuration before the data module is created, so
    // that it opens the seeded database. The path is taken out of the fixture's own connection
    // string, and the context is set back to the root once the parameters have been made.
    auto params = TDatabaseConnectionParameters::Create(
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
    TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
    params->setConnectionType(0);
    params->SetMDBDatabasePath(ConnectionStringValue(f.database().connectionString(), QStringLiteral("Data Source")));
    auto module = TAbstractDataModule::Create<TMainDataModule>();
    // The module may exist without having connected, so both are tested before the form is built
    // on the connection.
    if (!module->Connection || !module->Connection->Connected())
        fail(QStringLiteral("no data module"));
    module->security->admin = true;
    // The clock stands still at 9:00 on kToday, and the client's and the server's clock get the
    // same value. The seeded months and the open day depend on that date, so the real date must
    // not come in. The lambdas hold a copy of the time.
    const TDateTime now = EncodeDateTime(kToday, QTime(9, 0));
    SetClockForTests([now] { return now; });
    TMgr_Objednavani::SetServerClock([now](TADOConnection&) { return now; });
    SetScreenRect(QRect(0, 0, 1024, 768));

    const TEmployment a = diner(0), b = diner(1);
    QWidget mainWindow;
    // The form uses the connection owned by the module and has mainWindow as its parent, so both
    // have to outlive it. It opens on the diner a.
    auto form = TObjednavaniForm::CreateCustom(
        &mainWindow, module->Connection.get(), nullptr, a.RC, a.OsobniCislo, entryOf(a), 0, 1, true);
    // Showing the form and handling its first events here keeps the one-time layout out of the
    // bare measurement.
    form->show();
    QCoreApplication::processEvents();
    // The end of every measured action: first the pending events, so that postponed updates take
    // effect, then a grab, which draws the whole form. Without it only the click handler would be
    // timed.
    auto paint = [&] {
        QCoreApplication::processEvents();
        const QPixmap p = form->grab();
        if (p.isNull())
            fail(QStringLiteral("empty grab"));
    };
    // The same paint with nothing done before it, which gives the share of drawing in each of the
    // figures below.
    const double bare = bench::medianMs(kRuns, paint);

    // A calendar day: Tuesday and Wednesday in turn.
    int col = 1;
    // The column changes on every run, so each tap selects a day other than the current one;
    // tapping the same day again might leave nothing to do.
    const double day = bench::medianMs(kRuns, [&] {
        tap(form->SG_Calendar, form->SG_Calendar->CellRect(col).center());
        col = col == 1 ? 2 : 1;
        paint();
    });
    // Today has two pages: down and up in turn.
    form->mgr_objednavani->setAktualniDen(EncodeDateTime(kToday));
    // Loads the menu for the day just set, so the page count read next belongs to today.
    form->NactiJidelnicekDne();
    // With a single page the page buttons would have nowhere to go, and the figure would show only
    // an idle click.
    if (form->pocetStran_Jidelnicek < 2)
        fail(QStringLiteral("today has one page"));
    bool down = true;
    // Pages down and up alternately, so each tap has a page to go to. After an odd number of taps
    // the form is left on the second page.
    const double page = bench::medianMs(kRuns, [&] {
        tap(down ? form->SB_Page_Down : form->SB_Page_Up);
        down = !down;
        paint();
    });
    // The order below uses the first row, which has to be that of the first page. One step up is
    // enough, since the taps only moved between pages 1 and 2.
    if (form->aktStrana_Jidelnicek != 1)
        form->A_Page_UpExecute();
    // An order and its cancel on the first row, each with the settlement.
    QList<double> orders, cancels;
    // Timed by hand, because every order needs its own cancel before the next one. Each round
    // therefore starts from the same state, and the two actions are kept in separate lists.
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        tap(form->plusButtons[0]);
        paint();
        orders << double(t.nsecsElapsed()) / 1e6;
        // Restarted after the order's time has been stored, so neither figure contains the other's
        // work.
        t.restart();
        tap(form->minusButtons[0]);
        paint();
        cancels << double(t.nsecsElapsed()) / 1e6;
    }
    // Sorted so that the middle element is the median: with 5 runs index 2, the third smallest.
    std::sort(orders.begin(), orders.end());
    std::sort(cancels.begin(), cancels.end());
    // A count back at zero shows that every order placed in the loop was also cancelled; a button
    // that did nothing on one side only would leave a remainder.
    if (form->mgr_objednavani->Polozka(0)->pocetObjednavek_Osoba != 0)
        fail(QStringLiteral("the orders were not cancelled"));
    // A card read of the other diner, and back.
    bool toB = true;
    // Starts with b because the form was opened for a, so every run, the first included, changes
    // to another diner.
    const double card = bench::medianMs(kRuns, [&] {
        const TEmployment& e = toB ? b : a;
        form->NactiOsobu(e.RC, e.OsobniCislo, entryOf(e));
        toB = !toB;
        paint();
    });

    std::printf("median of %d runs, against a bare grab of the form\n", kRuns);
    // The aims in the labels are for the reader. No figure is tested against them, and the program
    // returns 0 however slow the form was.
    bench::report("calendar day (aim 100 ms)", day, bare);
    bench::report("next page (aim 100 ms)", page, bare);
    bench::report("order with settlement (aim 300 ms)", orders[orders.size() / 2], bare);
    bench::report("cancel with settlement (aim 300 ms)", cancels[cancels.size() / 2], bare);
    bench::report("card read switching the diner (aim 100 ms)", card, bare);
    // The form goes before the module whose connection it uses. After that the clocks, the screen
    // size and the type of program are reset, as they are global and would otherwise outlive this
    // set-up.
    form.reset();
    module.reset();
    SetClockForTests({});
    TMgr_Objednavani::SetServerClock({});
    SetScreenRect(QRect());
    TVelAbstractDataModule::SetTypeOfProgram(0);
    return 0;
}
