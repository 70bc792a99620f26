// The dispensing screen on the canteen fixture: the items a terminal serves
// now, the cards read at the counter, the pick-ups written, the pauses
// between diners, the pause dialog and the screen's life with its reader.
#include "domain/ordering/ui/tests/ordering_form_layout/OrderingFormFixture.h"

#include "client/settings/RefektaSettings.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "frame/ClassRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/ui/F_Vydej.h"
#include "terminals/ui/F_Vydej_Pauza.h"
#include "terminals/ui/RefektaCekaniNaKartuThread.h"
#include "terminals/ui/TerminalClasses.h"
#include "terminals/ui/VydejTouchListBox.h"

#include "ZeltSimulator.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace refektatest;

namespace {

// The cases' clock and menu hang on this day, but the expected row texts and several SQL
// statements spell it out as 2024-03-06, so a change here has to be carried into those literals
// too.
const QDate kToday(2024, 3, 6);

// Diners of the pauses' cases, each with a card of his own.
const TEmployment kDiners[] = {
    { QStringLiteral("8101010001"), QStringLiteral("201"), QDate(2020, 1, 1) },
    { QStringLiteral("8101010002"), QStringLiteral("202"), QDate(2020, 1, 1) },
    { QStringLiteral("8101010003"), QStringLiteral("203"), QDate(2020, 1, 1) },
    { QStringLiteral("8101010004"), QStringLiteral("204"), QDate(2020, 1, 1) },
};
// A relation whose person is missing.
const TEmployment kNobody { QStringLiteral("8101019999"), QStringLiteral("299"), QDate(2020, 1, 1) };

// Turns the zero-based index into the card text, so dinerCard(0) is "C1" and dinerCard(3) is "C4".
// The cards are created and later read through this one function, which keeps index and card in
// step with kDiners.
QString dinerCard(int i)
{
    return QStringLiteral("C%1").arg(i + 1);
}

QDateTime timeOfDay(int h, int m)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

} // namespace

// A case writes the rows of terminal T9, sets m_now, builds the screen and then calls CteniKarty
// or TimerTimer directly, so no real card and, in most cases, no real waiting is involved. Results
// are read in two places: in the rows of the screen's list box and in the PuvodniOdber and
// ObjednaneJidlo tables. The rows must be written before screen() is called, because the lists,
// columns and settings are checked straight after construction.
class TestDispensing : public TOrderingFormTest {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The clock installed in init() reads this member at the time of the call, so assigning it
    // moves the time for a screen that already exists.
    TDateTime m_now = 0;
    // Items of J1 today: PO 1, OB 1, OB 2, VE 1.
    int m_po = 0, m_ob1 = 0, m_ob2 = 0, m_ve = 0;

    // Stays on kToday and goes down to milliseconds, which lets a case stand just short of a
    // limit: setNow(10, 59, 59, 999) is the last moment before the 11:00 change.
    void setNow(int h, int m, int s = 0, int ms = 0) { m_now = EncodeDateTime(kToday, QTime(h, m, s, ms)); }
    QString callLogPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    // Returns the bare call names in the order logged, cutting each line at its first bracket. A
    // log that cannot be opened gives an empty list, which then fails the comparison in the case
    // rather than here.
    QStringList calls() const
    {
        QFile f(callLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.section(QLatin1Char('('), 0, 0).trimmed();
        return out;
    }
    // The dispensing terminal T9 of J1 over the scripted driver, which
    // refuses every read: the cases hand the cards over themselves.
    void terminal(const QVariant& canteen = QStringLiteral("J1"), const QString& params = QString())
    {
        // The log path is shared by the cases, so calls left by an earlier one would otherwise be
        // read as this one's.
        QFile::remove(callLogPath());
        // A null canteen empties both KodTypuRozdeleni and KodRozdeleni, so the terminal then has
        // no canteen at all. The log path is put first in Parametry even when a case passes its
        // own params; the two-argument arg() fills both places in one pass, so a percent sign
        // inside either text is left alone.
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Výdej T9") },
                { "Driver", QStringLiteral("Scripted_R") }, { "KodUrceni", 4 },
                { "Parametry",
                    QStringLiteral("CallLog=%1\r\n%2")
                        .arg(callLogPath(),
                            params.isEmpty() ? QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID") : params) },
                { "KodTypuRozdeleni", canteen.isNull() ? QVariant() : QVariant(8) }, { "KodRozdeleni", canteen },
                { "generovatMaxDnuDopredu", 5 } });
        m_module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T9"));
    }
    // Ties one offer of a meal type to a group (terminalType) and to the number shown in the row
    // (code). mapping("OB", 2, 1, 12) puts OB 2 into group 1 and shows it as 12.
    void mapping(const QString& type, int offer, int terminalType, int code)
    {
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { { "Terminal", QStringLiteral("T9") }, { "TypDennihoJidla", type }, { "CisloNabidky", offer },
                { "kodTypuVTerminalu", terminalType }, { "kodVTerminalu", code }, { "CisloTlacitkaVTerminalu", 1 } });
    }
    // The window includes its start and excludes its end: with 11:00 to 13:30 the items appear at
    // 11:00:00 and are gone at 13:30:00. The times sit on 1899-12-30, day zero of TDateTime, so
    // the value is a pure time of day. main, side1 and side2 are groups as given to mapping(), and
    // a null side asks for no such list.
    void preset(QTime from, QTime to, int main, const QVariant& side1 = {}, const QVariant& side2 = {})
    {
        m_f->insert(QStringLiteral("CasovaPredvolbaVydeje"),
            { { "Terminal", QStringLiteral("T9") }, { "CasOd", QDateTime(QDate(1899, 12, 30), from) },
                { "CasDo", QDateTime(QDate(1899, 12, 30), to) }, { "kodTypuVTerminalu", main }, { "Priloha1", side1 },
                { "Priloha2", side2 }, { "JidelnicekZPredchozihoDne", 0 } });
    }
    // OB 1 -> 11, OB 2 -> 12 (main, type 1), PO 1 -> 21 (first side dish,
    // type 2), served 11:00-13:30.
    void usualTerminal()
    {
        // With one window from 11:00 and the clock that init() sets to 11:00, a screen built right
        // after this call serves at once. VE 1 is left unmapped, which ordersNeverServed relies
        // on.
        terminal();
        mapping(QStringLiteral("OB"), 1, 1, 11);
        mapping(QStringLiteral("OB"), 2, 1, 12);
        mapping(QStringLiteral("PO"), 1, 2, 21);
        preset(QTime(11, 0), QTime(13, 30), 1, 2);
    }
    // Both the row and the setting naming VM1 are needed for the values to take effect. between
    // and shown are in seconds, as the two pause cases show. Call it before the screen that is to
    // use it is built.
    void point(int names, int meals, int ratio, int rows, int between, int shown)
    {
        m_f->insert(QStringLiteral("VydejniMisto"),
            { { "Kod", QStringLiteral("VM1") }, { "Popis", QStringLiteral("Pult") }, { "ZobrazitJmeno", names },
                { "ZobrazitPopisJidla", meals }, { "SirkaSloupcePopis", ratio }, { "PocetRadku", rows },
                { "MinDobaMeziStravniky", between }, { "MinimalniDobaZobrazeni", shown } });
        m_module->settings->setVydejniMisto(QStringLiteral("VM1"));
    }
    // Reads the first column of the first row without looking at Eof, so the query has to return a
    // row. COUNT(*) does so even on an empty table.
    QVariant scalar(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(sql);
        q.Open();
        return q.Fields()[0]->Value();
    }
    int pickUps() { return scalar(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T9'")).toInt(); }
    // The order's pick-up link and whether it is marked dispensed.
    QString orderState(int id)
    {
        // Link and time are reported separately because they can differ:
        // "linked|2024-03-06T11:01:00" was dispensed by the screen, "open|2024-03-06T10:00:00" was
        // marked without a pick-up, and "open|" is still waiting.
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(
            QStringLiteral("SELECT IDPuvodnihoOdberu, DatumCasVydani FROM ObjednaneJidlo WHERE ID = %1").arg(id));
        q.Open();
        const TField& link = q.FieldByName(QStringLiteral("IDPuvodnihoOdberu"));
        const TField& when = q.FieldByName(QStringLiteral("DatumCasVydani"));
        return (link.IsNull() ? QStringLiteral("open") : QStringLiteral("linked")) + QLatin1Char('|')
            + (when.IsNull() ? QString() : QDateTimeFromDateTime(when.AsDateTime()).toString(Qt::ISODate));
    }
    // The texts of a row, its meal text and its validity.
    static QString row(TVydejTouchListBox* l, int index)
    {
        // An index without a row gives "none", so a comparison fails with a readable text instead
        // of a crash.
        TVydejTouchListItem* r = l->Radek(index);
        if (!r)
            return QStringLiteral("none");
        // One cell for each column, then the meal text and the validity. A diner with a main meal
        // and a soup reads "11|21|Adam Adámek / OB 1 2024-03-06 / valid"; a dash stands where
        // nothing of that group was dispensed.
        QStringList cells;
        for (int i = 0; i < l->Columns().Count(); ++i)
            cells << r->GetText(i);
        return cells.join(QLatin1Char('|')) + QStringLiteral(" / ") + r->Code
            + (r->fPlatna ? QStringLiteral(" / valid") : QStringLiteral(" / invalid"));
    }
    // Keeps the order of the list, so a comparison checks the items, the numbers they are shown
    // under and their sequence in one go. item() builds the expected side in the same form.
    static QStringList ids(const TSeznamPolozekJidelnicku& list)
    {
        QStringList out;
        for (const TPolozkaJidelnicku& p : list)
            out << QStringLiteral("%1:%2").arg(p.IdPolozkyJidelnicku).arg(p.CisloVTerminalu);
        return out;
    }
    QString item(int id, int code) const { return QStringLiteral("%1:%2").arg(id).arg(code); }
    // terminal() or usualTerminal() has to come first, because creation throws when T9 has no
    // canteen.
    std::unique_ptr<TVydejForm> screen() { return std::make_unique<TVydejForm>(nullptr, QStringLiteral("T9")); }

private Q_SLOTS:
    // Prepares what the cases share: the driver binding, today's item ids, the diners and their
    // cards. init() does not delete these, so a case must leave them as it found them.
    void initTestCase()
    {
        setUpFixture();
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        InstallTerminalDriverBinding();
        m_po = m_f->itemAt(kToday, QStringLiteral("PO"), 1);
        m_ob1 = m_f->itemAt(kToday, QStringLiteral("OB"), 1);
        m_ob2 = m_f->itemAt(kToday, QStringLiteral("OB"), 2);
        m_ve = m_f->itemAt(kToday, QStringLiteral("VE"), 1);
        // Card ids run on from 10 across the lambda and the direct insert: C1 to C4 take 10 to 13,
        // A1 takes 14, N1 15 and X1 16.
        int id = 10;
        // Writes the card and its assignment to a relation. The same text goes into Kod, Kod2 and
        // OznaceniMedia, so a case can pass one key without caring which of them is matched.
        auto card = [&](const QString& code, const TEmployment& e) {
            m_f->insert(QStringLiteral("Karta"),
                { { "Kod", code }, { "Kod2", code }, { "ID", id++ }, { "OznaceniMedia", code } });
            m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                    { "KodKarty", code }, { "DatumPrideleni", QDateTime(QDate(2020, 1, 1), QTime()) } });
        };
        for (int i = 0; i < 4; ++i) {
            m_f->person(kDiners[i].RC, QStringLiteral("Strávník%1").arg(i + 1), QStringLiteral("Jan"));
            m_f->employment(kDiners[i]);
            card(dinerCard(i), kDiners[i]);
        }
        card(QStringLiteral("A1"), kPrepaid);
        // N1 exists as a card but has no row in PrirazeniKarty, so it leads to no diner. The key
        // "unknown" used later has no card row either; both end in the same error row.
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("N1") }, { "ID", id++ }, { "OznaceniMedia", QStringLiteral("N1") } });
        // A relation whose person is gone.
        c->Execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        m_f->insert(QStringLiteral("PracovniPomer"),
            { { "RC", kNobody.RC }, { "OsobniCislo", kNobody.OsobniCislo }, { "DatumNastupu", kNobody.DatumNastupu },
                { "ID", m_f->nextId(QStringLiteral("PracovniPomer"), QStringLiteral("ID")) } });
        card(QStringLiteral("X1"), kNobody);
        c->Execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    // Brings every case to the same start: 11:00 today, no orders, pick-ups or presets, no
    // terminal T9 and no dispensing point chosen.
    void init()
    {
        setUpCase();
        setNow(11, 0);
        // The lambda captures this and reads m_now afresh on each call, so setNow() needs no
        // second registration.
        SetClockForTests([this] { return m_now; });
        for (const char* table : { "PuvodniOdber", "ObjednaneJidlo", "CasovaPredvolbaVydeje", "VydejniMisto" })
            c->Execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        // The mappings carry the terminal's code, so they go before the terminal itself. The
        // filter on T9 spares rows of the fixture's other terminals.
        c->Execute(QStringLiteral("DELETE FROM MapovaniJidlaVTerminalu WHERE Terminal = 'T9'"));
        c->Execute(QStringLiteral("DELETE FROM Terminal WHERE Kod = 'T9'"));
        // point() stores VM1 in the settings, and deleting its row alone would leave that choice
        // standing for the next case.
        m_module->settings->setVydejniMisto(QString());
        m_module->settings->setpouzivatProNacitaniKodMedia2(false);
    }
    // The seams set by the cases capture local variables by reference. Qt Test runs cleanup() also
    // after a failed check, so they are taken out before another case could call into variables
    // that no longer exist.
    void cleanup()
    {
        TVydejTouchListBox::SetVydejSeam({});
        TCekaniNaKartuThread::SetWaitSeam({});
        cleanUpCase();
    }
    void cleanupTestCase()
    {
        // Undoes the binding and the driver folder from initTestCase(), then lets the fixture go.
        SetTerminalDriverBindingFactory(nullptr);
        TTerminalDriverInterface::setDriverFolder(QString());
        tearDownFixture();
    }

    // ---- the items served now

    void presetWindow()
    {
        // Walks across both edges of the 11:00 to 13:30 window. TimerTimer() is called by hand, so
        // the outcome depends on m_now and not on when the real timer fires.
        usualTerminal();
        setNow(10, 59);
        auto s = screen();
        TVydejTouchListBox* l = s->fListBox;
        QVERIFY(l->fHlavniJidla.isEmpty());
        QVERIFY(l->fPrilohy1.isEmpty());
        // False although the lists are empty: this tells "nothing is served at this hour" from
        // "the terminal has no mapping", where the flag is true and the whole menu is offered.
        QVERIFY(!l->fVsechnaJidla);
        // The time of the next change is the start of the coming window before 11:00, its end
        // while serving and, once no window is left today, the following midnight.
        QCOMPARE(QDateTimeFromDateTime(l->fCasNejblizsiZmeny), QDateTime(kToday, QTime(11, 0)));
        // The next tick before the change changes nothing.
        setNow(10, 59, 59, 999);
        s->TimerTimer();
        QVERIFY(l->fHlavniJidla.isEmpty());
        setNow(11, 0);
        s->TimerTimer();
        QCOMPARE(ids(l->fHlavniJidla), (QStringList { item(m_ob1, 11), item(m_ob2, 12) }));
        QCOMPARE(ids(l->fPrilohy1), QStringList { item(m_po, 21) });
        QVERIFY(l->fPrilohy2.isEmpty());
        QCOMPARE(QDateTimeFromDateTime(l->fCasNejblizsiZmeny), QDateTime(kToday, QTime(13, 30)));
        setNow(13, 29, 59, 999);
        s->TimerTimer();
        QCOMPARE(l->fHlavniJidla.size(), 2);
        setNow(13, 30);
        s->TimerTimer();
        QVERIFY(l->fHlavniJidla.isEmpty());
        QVERIFY(l->fPrilohy1.isEmpty());
        QCOMPARE(QDateTimeFromDateTime(l->fCasNejblizsiZmeny), QDateTime(kToday.addDays(1), QTime(0, 0)));
        QCOMPARE(s->Timer->interval(), 1000);
        QVERIFY(s->Timer->isActive());
    }

    // With neither mapping nor preset the whole menu of the day lands in the main list, and the
    // number shown is the offer number. OB 1, PO 1 and VE 1 therefore all read 1, so a number
    // alone does not identify an item here.
    void withoutAMappingEveryItemIsAMainMeal()
    {
        terminal();
        auto s = screen();
        TVydejTouchListBox* l = s->fListBox;
        QVERIFY(l->fVsechnaJidla);
        QCOMPARE(ids(l->fHlavniJidla), (QStringList { item(m_ob1, 1), item(m_ob2, 2), item(m_po, 1), item(m_ve, 1) }));
        QVERIFY(l->fPrilohy1.isEmpty());
        // The main column and the text column.
        QCOMPARE(l->Columns().Count(), 2);
        QCOMPARE(l->Columns()[0]->Caption, QStringLiteral("4"));
        QCOMPARE(l->Columns()[1]->Caption, QStringLiteral("..."));
        QCOMPARE(QDateTimeFromDateTime(l->fCasNejblizsiZmeny), QDateTime(kToday.addDays(1), QTime(0, 0)));
    }

    // Each caption is the count of items in that column's list, and the text column with "..."
    // comes last. A column index of -1 means that the column does not exist.
    void sideDishColumns_data()
    {
        QTest::addColumn<QVariant>("side1");
        QTest::addColumn<QVariant>("side2");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("side1Column");
        QTest::addColumn<int>("side2Column");
        // OB 1, OB 2 are type 1, PO 1 type 2, VE 1 type 3.
        QTest::newRow("main only") << QVariant() << QVariant() << QStringList { "2", "..." } << -1 << -1;
        QTest::newRow("first side dish") << QVariant(2) << QVariant() << QStringList { "2", "1", "..." } << 1 << -1;
        // A second side dish without a first still gets the first column, with a count of 0, so
        // the second keeps index 2.
        QTest::newRow("second only") << QVariant() << QVariant(3) << QStringList { "2", "0", "1", "..." } << 1 << 2;
        QTest::newRow("both") << QVariant(2) << QVariant(3) << QStringList { "2", "1", "1", "..." } << 1 << 2;
        // Group 7 has no mapped item, so its list is empty and the column is left out, just as if
        // no side dish had been preset.
        QTest::newRow("a side type with nothing mapped")
            << QVariant(7) << QVariant() << QStringList { "2", "..." } << -1 << -1;
    }
    void sideDishColumns()
    {
        QFETCH(QVariant, side1);
        QFETCH(QVariant, side2);
        QFETCH(QStringList, captions);
        QFETCH(int, side1Column);
        QFETCH(int, side2Column);
        terminal();
        mapping(QStringLiteral("OB"), 1, 1, 11);
        mapping(QStringLiteral("OB"), 2, 1, 12);
        mapping(QStringLiteral("PO"), 1, 2, 21);
        mapping(QStringLiteral("VE"), 1, 3, 31);
        preset(QTime(11, 0), QTime(13, 30), 1, side1, side2);
        auto s = screen();
        TVydejTouchListBox* l = s->fListBox;
        QStringList shown;
        for (int i = 0; i < l->Columns().Count(); ++i)
            shown << l->Columns()[i]->Caption;
        QCOMPARE(shown, captions);
        QCOMPARE(l->fSloupecPriloha1, side1Column);
        QCOMPARE(l->fSloupecPriloha2, side2Column);
        // The text column follows whatever side columns exist: four captions put it at index 3,
        // two captions at index 1.
        QCOMPARE(l->fSloupecText, captions.size() - 1);
        QVERIFY(!l->HeaderVisible);
    }

    // Main and first side dish name the same group 1, so OB 1 has to appear in both lists; being
    // in one does not take it out of the other.
    void oneItemInTwoLists()
    {
        terminal();
        mapping(QStringLiteral("OB"), 1, 1, 11);
        preset(QTime(11, 0), QTime(13, 30), 1, 1);
        auto s = screen();
        QCOMPARE(ids(s->fListBox->fHlavniJidla), QStringList { item(m_ob1, 11) });
        QCOMPARE(ids(s->fListBox->fPrilohy1), QStringList { item(m_ob1, 11) });
    }

    // The check happens while the form is being constructed, so the caller gets an exception and
    // no half-built screen.
    void withoutACanteenCreationFails()
    {
        terminal(QVariant());
        QCOMPARE(failureOf([&] { screen(); }), QStringLiteral("Chyba - u terminálu není vybrána refekta!"));
    }

    // ---- the dispensing point

    void pointSettings_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("expected");
        // names, meals, ratio, rows, between, shown
        QTest::newRow("no code") << "" << true << "1 1 3 3 0 10";
        // VM2 is chosen while the table holds just VM1, so the values of VM1 must not be used and
        // the defaults apply.
        QTest::newRow("no row") << "VM2" << true << "1 1 3 3 0 10";
        QTest::newRow("a row") << "VM1" << true << "0 1 5 4 7 12";
    }
    void pointSettings()
    {
        QFETCH(QString, code);
        QFETCH(bool, row);
        QFETCH(QString, expected);
        if (row)
            point(0, 1, 5, 4, 7, 12);
        TVydejParams p;
        // A value that is neither the default 3 nor the row's 4, so the result proves that
        // NactiNastaveni also writes the default when no row is found, instead of leaving the
        // member as it was.
        p.PocetRadku = 99;
        p.NactiNastaveni(c, code);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(int(p.ZobrazitJmenoOsoby))
                     .arg(int(p.ZobrazitNazevJidla))
                     .arg(p.SirkaSloupceJmeno)
                     .arg(p.PocetRadku)
                     .arg(p.MinimalniDobaMeziStravniky)
                     .arg(p.MinimalniDobaZobrazeni),
            expected);
        // point() does not fill the font sizes, so they stay 0 in the "a row" case as well.
        QCOMPARE(p.VelikostFontuCislo, 0);
        QCOMPARE(p.VelikostFontuText, 0);
    }

    // ---- card reads

    void mainMealAndSideDish()
    {
        // One read dispenses both orders, because they belong to different groups: the soup fills
        // the side cell with 21 and the lunch the main cell with 11, in a single row.
        usualTerminal();
        const int soup = m_f->order(kPrepaid, m_po);
        const int lunch = m_f->order(kPrepaid, m_ob1);
        auto s = screen();
        // Off the full minute on purpose: the three stamps compared below must carry 11:05:30 to
        // the second, not the 11:00 at which the screen was built.
        setNow(11, 5, 30);
        s->CteniKarty(QStringLiteral("A1"));
        QCOMPARE(row(s->fListBox, 0), QStringLiteral("11|21|Adam Adámek / OB 1 2024-03-06 / valid"));
        QCOMPARE(s->fListBox->SelectedItemIndex(), 0);
        QCOMPARE(s->fListBox->SelectedBackground, TVydejTouchListBox::BarvaPlatna);
        QCOMPARE(s->fListBox->Radek(0)->fRC, kPrepaid.RC);
        QCOMPARE(s->fListBox->Radek(0)->fOsobniCislo, kPrepaid.OsobniCislo);
        // One pick-up for each order, linked to it.
        TADOQuery q;
        q.setConnection(c);
        // The join goes through the order's link, so a pick-up that was written but not linked
        // would drop out and the comparison of rows would fail. Sorting by order id puts the soup
        // first.
        q.SQL().setText(QStringLiteral(
            "SELECT p.*, o.ID AS Objednavka, o.DatumCasVydani AS Vydano FROM PuvodniOdber p JOIN ObjednaneJidlo o ON "
            "o.IDPuvodnihoOdberu = p.ID ORDER BY o.ID"));
        q.Open();
        QStringList rows;
        const QDateTime when(kToday, QTime(11, 5, 30));
        for (; !q.Eof(); q.Next()) {
            auto v = [&](const char* n) -> TField& { return q.FieldByName(QString::fromLatin1(n)); };
            QCOMPARE(QDateTimeFromDateTime(v("DatumCasOperace").AsDateTime()), when);
            QCOMPARE(QDateTimeFromDateTime(v("DatumCasVlozeniZaznamu").AsDateTime()), when);
            QCOMPARE(QDateTimeFromDateTime(v("Vydano").AsDateTime()), when);
            QCOMPARE(DateOf(v("DatumNastupu").AsDateTime()), kPrepaid.DatumNastupu);
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 m%7 u%8 d%9 z%10 b%11")
                        .arg(v("Objednavka").AsInteger())
                        .arg(v("IDPolozkyJidelnicku").AsInteger())
                        .arg(v("RC").AsString(), v("OsobniCislo").AsString(), v("Terminal").AsString(),
                            v("Karta").AsString())
                        .arg(v("VlozenoManualne").AsInteger())
                        .arg(v("Uzivatel").AsString())
                        .arg(v("JeDotovano").AsInteger())
                        .arg(v("Zpracovano").AsInteger())
                        .arg(v("OdberBezObjednavky").AsInteger());
            // Tests null separately from zero, so a column left unwritten cannot pass as a
            // quantity of 0.
            QVERIFY(!v("Mnozstvi").IsNull());
            QCOMPARE(v("Mnozstvi").AsFloat(), 0.0);
        }
        const QString user = m_module->userName();
        QCOMPARE(rows,
            (QStringList { QStringLiteral("%1 %2 7001011111 101 T9 A1 m0 u%3 d0 z0 b0").arg(soup).arg(m_po).arg(user),
                QStringLiteral("%1 %2 7001011111 101 T9 A1 m0 u%3 d0 z0 b0").arg(lunch).arg(m_ob1).arg(user) }));
    }

    // A read takes one main meal at most, and the order entered first wins: OB 2 goes before OB 1
    // although OB 1 stands first in the served list. The second order waits, untouched, for the
    // next read of the card.
    void twoMainMealsByRank()
    {
        usualTerminal();
        const int first = m_f->order(kPrepaid, m_ob2);
        const int second = m_f->order(kPrepaid, m_ob1);
        auto s = screen();
        s->CteniKarty(QStringLiteral("A1"));
        QCOMPARE(row(s->fListBox, 0), QStringLiteral("12|-|Adam Adámek / OB 2 2024-03-06 / valid"));
        QVERIFY(orderState(first).startsWith(QStringLiteral("linked|")));
        QCOMPARE(orderState(second), QStringLiteral("open|"));
        setNow(11, 1);
        s->CteniKarty(QStringLiteral("A1"));
        QCOMPARE(row(s->fListBox, 1), QStringLiteral("11|-|Adam Adámek / OB 1 2024-03-06 / valid"));
        QCOMPARE(orderState(second), QStringLiteral("linked|2024-03-06T11:01:00"));
        QCOMPARE(pickUps(), 2);
    }

    // Four orders of one diner, each held back for a reason of its own: cancelled, already
    // dispensed, put up through the DatumCasVlozeniNaBurzu columns, or for an item outside the
    // served lists. The read must then report that nothing is ordered and leave the first three
    // rows unchanged.
    void ordersNeverServed()
    {
        usualTerminal();
        const int cancelled = m_f->order(kPrepaid, m_ob1, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        const int dispensed = m_f->order(kPrepaid, m_ob2, QVariant(), QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        const int offered = m_f->order(kPrepaid, m_po);
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = '2024-03-05 10:00:00', "
                                  "StavVlozeniNaBurzu = 0 WHERE ID = %1")
                       .arg(offered));
        // VE 1 is not served by this terminal now.
        m_f->order(kPrepaid, m_ve);
        auto s = screen();
        s->CteniKarty(QStringLiteral("A1"));
        QCOMPARE(row(s->fListBox, 0), QStringLiteral("-|-|Adam Adámek / NENÍ OBJEDNÁNO / invalid"));
        QCOMPARE(s->fListBox->SelectedBackground, TVydejTouchListBox::BarvaChybna);
        QCOMPARE(pickUps(), 0);
        QCOMPARE(orderState(cancelled), QStringLiteral("open|"));
        // The earlier time of 10:00 has to survive; a second dispensing would have replaced it by
        // 11:00 and added a link.
        QCOMPARE(orderState(dispensed), QStringLiteral("open|2024-03-06T10:00:00"));
        QCOMPARE(orderState(offered), QStringLiteral("open|"));
    }

    // An error row is provisional: the next read writes over it, while a valid row stays. The
    // count goes 1 for N1, still 1 for the unknown card, still 1 when A1 takes the row over, and 2
    // when N1 comes after the valid row.
    void cardOfNobodyAndTheNextDiner()
    {
        usualTerminal();
        m_f->order(kPrepaid, m_ob1);
        auto s = screen();
        TVydejTouchListBox* l = s->fListBox;
        s->CteniKarty(QStringLiteral("N1"));
        // An error row has "E" in the main cell, an empty side cell and no meal text. That differs
        // from a known diner without an order, whose row shows dashes.
        QCOMPARE(row(l, 0), QStringLiteral("E||NEPLATNÁ KARTA /  / invalid"));
        QCOMPARE(l->SelectedBackground, TVydejTouchListBox::BarvaChybna);
        // A second one keeps the row, and an empty key does nothing.
        s->CteniKarty(QStringLiteral("unknown"));
        s->CteniKarty(QString());
        QCOMPARE(l->Items().Count(), 1);
        s->CteniKarty(QStringLiteral("A1"));
        QCOMPARE(l->Items().Count(), 1);
        QCOMPARE(row(l, 0), QStringLiteral("11|-|Adam Adámek / OB 1 2024-03-06 / valid"));
        // A valid row stays; the next diner takes a new one.
        s->CteniKarty(QStringLiteral("N1"));
        QCOMPARE(l->Items().Count(), 2);
        QCOMPARE(row(l, 1), QStringLiteral("E||NEPLATNÁ KARTA /  / invalid"));
    }

    // The person is looked up for the name. With names shown, a missing person is an error; with
    // names off the same card gets as far as its orders and is told that there are none.
    void personMissingWhileNamesAreShown()
    {
        usualTerminal();
        auto s = screen();
        s->CteniKarty(QStringLiteral("X1"));
        QCOMPARE(row(s->fListBox, 0), QStringLiteral("E||Osoba nenalezena! /  / invalid"));
        // Without names the meal text is shown and the person is not needed.
        point(0, 1, 3, 3, 0, 10);
        auto t = screen();
        t->CteniKarty(QStringLiteral("X1"));
        QCOMPARE(row(t->fListBox, 0), QStringLiteral("-|-|NENÍ OBJEDNÁNO / NENÍ OBJEDNÁNO / invalid"));
    }

    // ---- the pauses between diners

    void minimumTimeBetweenDiners()
    {
        // Follows a pause of 5 s. The read at 0 s opens it, both reads at 4.999 s are ignored, and
        // the one at 8 s is served and opens a new pause that lasts to 13 s. So 12.999 s is still
        // too early and 13 s is accepted.
        usualTerminal();
        // Ten rows and no minimum display time keep the rule about full screens out of this case,
        // so an ignored read can come from the pause alone.
        point(1, 1, 3, 10, 5, 0);
        for (const TEmployment& e : kDiners)
            m_f->order(e, m_ob1);
        auto s = screen();
        TVydejTouchListBox* l = s->fListBox;
        s->CteniKarty(dinerCard(0));
        setNow(11, 0, 4, 999);
        s->CteniKarty(dinerCard(0));
        s->CteniKarty(dinerCard(1));
        QCOMPARE(l->Items().Count(), 1);
        QCOMPARE(pickUps(), 1);
        // A card of nobody after the pause does not start it again.
        setNow(11, 0, 6);
        s->CteniKarty(QStringLiteral("N1"));
        QCOMPARE(row(l, 1), QStringLiteral("E||NEPLATNÁ KARTA /  / invalid"));
        // At 8 s the case can tell the two rules apart: had the card of nobody started a pause at
        // 6 s, this read would fall before 11 s and be ignored.
        setNow(11, 0, 8);
        s->CteniKarty(dinerCard(1));
        QCOMPARE(l->Items().Count(), 2);
        QVERIFY(l->Radek(1)->fPlatna);
        QCOMPARE(pickUps(), 2);
        // The diner recognised at 8 s starts it again.
        setNow(11, 0, 12, 999);
        s->CteniKarty(dinerCard(2));
        QCOMPARE(pickUps(), 2);
        setNow(11, 0, 13);
        s->CteniKarty(dinerCard(2));
        QCOMPARE(pickUps(), 3);
    }

    // Three rows fit on the screen and each valid one must be shown for 10 s, so a new diner may
    // push the oldest out only after that. The pause between diners is 0 here and plays no part.
    void minimumTimeOnScreen()
    {
        usualTerminal();
        point(1, 1, 3, 3, 0, 10);
        for (const TEmployment& e : kDiners)
            m_f->order(e, m_ob1);
        auto s = screen();
        TVydejTouchListBox* l = s->fListBox;
        s->CteniKarty(dinerCard(0));
        setNow(11, 0, 1);
        s->CteniKarty(dinerCard(1));
        // An error row is the newest: the next diner takes it.
        setNow(11, 0, 2);
        s->CteniKarty(QStringLiteral("N1"));
        QCOMPARE(l->Items().Count(), 3);
        setNow(11, 0, 3);
        s->CteniKarty(dinerCard(2));
        QCOMPARE(l->Items().Count(), 3);
        QVERIFY(l->Radek(2)->fPlatna);
        // Three valid rows, the oldest shown for less than 10 s.
        setNow(11, 0, 9, 999);
        s->CteniKarty(dinerCard(3));
        QCOMPARE(l->Items().Count(), 3);
        // The refused diner gets neither a row nor a pick-up, so his order is still open for the
        // read one millisecond later.
        QCOMPARE(pickUps(), 3);
        // The limit itself counts as enough: the first row dates from 11:00:00, and at 11:00:10 it
        // has had exactly its 10 s.
        setNow(11, 0, 10);
        s->CteniKarty(dinerCard(3));
        QCOMPARE(l->Items().Count(), 4);
        QCOMPARE(pickUps(), 4);
        // Rows stay while the screen is open.
        QCOMPARE(l->Radek(0)->fRC, kDiners[0].RC);
    }

    // ---- one order, one transaction

    void failedMarkLeavesNothing()
    {
        // The trigger lets the pick-up be written but aborts the marking of the order. Both belong
        // to one transaction, so the pick-up has to vanish with it, or the diner would have a
        // pick-up recorded against an order that is still open.
        usualTerminal();
        const int lunch = m_f->order(kPrepaid, m_ob1);
        c->Execute(QStringLiteral("CREATE TRIGGER FailMark BEFORE UPDATE OF DatumCasVydani ON ObjednaneJidlo BEGIN "
                                  "SELECT RAISE(ABORT, 'mark refused'); END"));
        auto s = screen();
        s->CteniKarty(QStringLiteral("A1"));
        // Dropped before the first check, because a failing QCOMPARE leaves the function at once
        // and the trigger would go on refusing the later cases.
        c->Execute(QStringLiteral("DROP TRIGGER FailMark"));
        QCOMPARE(pickUps(), 0);
        QCOMPARE(orderState(lunch), QStringLiteral("open|"));
        TVydejTouchListItem* r = s->fListBox->Radek(0);
        QVERIFY(r);
        QVERIFY(!r->fPlatna);
        QCOMPARE(r->GetText(0), QStringLiteral("E"));
        // The database's own message has to reach the text column, so the staff at the counter see
        // why the meal was not recorded.
        QVERIFY2(r->GetText(s->fListBox->fSloupecText).contains(QStringLiteral("mark refused")),
            qPrintable(r->GetText(s->fListBox->fSloupecText)));
        // The next presentation dispenses it.
        s->CteniKarty(QStringLiteral("A1"));
        QCOMPARE(pickUps(), 1);
        QVERIFY(orderState(lunch).startsWith(QStringLiteral("linked|")));
    }

    // Plays a second terminal that dispenses the same order between its choice and its recording
    // here. The screen must notice this, write nothing for that order and go on to the diner's
    // next one.
    void orderTakenMeanwhileIsSkipped()
    {
        usualTerminal();
        const int first = m_f->order(kPrepaid, m_ob1);
        const int second = m_f->order(kPrepaid, m_ob2);
        auto other = m_f->database().openAnother();
        QList<int> held;
        // The seam reports a point name and the order about to be handled. Writing from the other
        // connection at that moment works just as long as this one holds no write lock, since
        // SQLite admits a single writer.
        TVydejTouchListBox::SetVydejSeam([&](const QString& point, int order) {
            held << order;
            if (point == QLatin1String("vydej") && order == first)
                other->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = '2024-03-06 10:59:00' "
                                              "WHERE ID = %1")
                                   .arg(first));
        });
        auto s = screen();
        s->CteniKarty(QStringLiteral("A1"));
        // Both orders were tried, in the order in which they were entered; a list holding one id
        // would mean that the search stopped at the order already taken.
        QCOMPARE(held, (QList<int> { first, second }));
        QCOMPARE(orderState(first), QStringLiteral("open|2024-03-06T10:59:00"));
        QVERIFY(orderState(second).startsWith(QStringLiteral("linked|")));
        QCOMPARE(pickUps(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT IDPolozkyJidelnicku FROM PuvodniOdber")).toInt(), m_ob2);
        QCOMPARE(row(s->fListBox, 0), QStringLiteral("12|-|Adam Adámek / OB 2 2024-03-06 / valid"));
    }

    // ---- the screen

    void rowHeightFollowsTheSize()
    {
        // The height is what remains after 10 pixels, divided by the number of rows in whole
        // numbers: (610 - 10) / 4 is 150, (433 - 10) / 4 is 105 and (433 - 10) / 2 is 211.
        usualTerminal();
        point(1, 1, 3, 4, 0, 10);
        auto s = screen();
        s->show();
        TVydejTouchListBox* l = s->fListBox;
        l->resize(800, 610);
        QCOMPARE(l->RowHeight, (610 - 0 - 10) / 4);
        l->resize(800, 433);
        QCOMPARE(l->RowHeight, (433 - 10) / 4);
        // Zero rows would mean a division by zero, so the call is ignored and the four rows stay
        // in force.
        l->SetPocetRadku(0);
        QCOMPARE(l->RowHeight, (433 - 10) / 4);
        l->SetPocetRadku(2);
        QCOMPARE(l->RowHeight, (433 - 10) / 2);
    }

    void windowLooks()
    {
        usualTerminal();
        auto s = screen();
        QCOMPARE(s->windowTitle(), QStringLiteral("Refekta - výdej"));
        QVERIFY(s->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(s->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(s->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(s->fListBox->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(s->palette().color(QPalette::Window), QColor(Qt::black));
        // isVisibleTo() asks whether the panel would show if the form did. The form is never shown
        // in this case, so isVisible() would be false whatever the panel's state.
        QVERIFY(!s->P_Info->isVisibleTo(s.get()));
        QVERIFY(!s->fListBox->ScrollbarEnabled());
        QCOMPARE(s->L_Info->palette().color(QPalette::WindowText), QColor(88, 111, 150));
        // ZobrazChybu with a text fills and opens the panel; an empty text closes it. The reader
        // cases below use the same pair.
        s->ZobrazChybu(QStringLiteral("Chyba čtečky"));
        QVERIFY(s->P_Info->isVisibleTo(s.get()));
        QCOMPARE(s->L_Info->text(), QStringLiteral("Chyba čtečky"));
        s->ZobrazChybu(QString());
        QVERIFY(!s->P_Info->isVisibleTo(s.get()));
    }

    // The second column says whether the screen stays open and its reader goes on after the
    // button.
    void touchOpensThePause_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("open");
        QTest::newRow("Výdej") << "B_Vydej" << true;
        QTest::newRow("Konec") << "B_Konec" << false;
    }
    void touchOpensThePause()
    {
        QFETCH(QString, button);
        QFETCH(bool, open);
        usualTerminal();
        auto s = screen();
        s->show();
        QVERIFY(s->fReadingThread);
        QString caption;
        // Queued before the click, because the click does not return until the modal dialog is
        // closed; the timer then fires inside the dialog's own event loop. If no dialog came up,
        // caption stays empty and the comparison below reports it.
        QTimer::singleShot(0, qApp, [&] {
            auto* d = qobject_cast<TVydejPauzaDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            caption = d->windowTitle() + QLatin1Char('|') + d->B_Vydej->text() + QLatin1Char('|') + d->B_Konec->text();
            d->findChild<QPushButton*>(button)->click();
        });
        QTest::mouseClick(s->fListBox, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(caption, QStringLiteral("Výdej - pauza|Výdej|Konec"));
        QCOMPARE(s->isVisible(), open);
        // The reader's life follows the screen's: after a pause there is a thread again, after
        // closing there is none.
        QCOMPARE(bool(s->fReadingThread), open);
        if (!open) {
            QCOMPARE(s->result(), int(mrClose));
            QCOMPARE(s->L_Info->text(), QStringLiteral("Probíhá ukončení komunikace se čtečkou ..."));
            // Closing has to end the communication before the terminal is unregistered. Only the
            // last two calls are compared, as the number of earlier ones depends on how far the
            // reader got.
            const QStringList log = calls();
            QCOMPARE(log.mid(log.size() - 2), (QStringList { "endCommunication", "unRegisterTerminal" }));
        }
    }

    // One failed registration must open the panel with the reason, and the first success after it
    // must close the panel again, without anyone touching the screen.
    void readerErrorsInTheInfoPanel()
    {
        const QString marker = m_dir.filePath(QStringLiteral("failed-once"));
        // FailOnce names this file, so it is removed to make sure that the single failure is still
        // to come.
        QFile::remove(marker);
        usualTerminal();
        c->Execute(QStringLiteral("UPDATE Terminal SET Parametry = ? WHERE Kod = 'T9'"),
            { QStringLiteral("CallLog=%1\r\nKeyPort=0\r\nFail=readCurrentKeyID\r\nFailOnce=registerTerminal:%2")
                    .arg(callLogPath(), marker) });
        QStringList points;
        // Stands in for the reader's waiting. Once the thread reaches the "read" point the error
        // has come and gone, so it is told to finish there.
        TCekaniNaKartuThread::SetWaitSeam([&points](TCekaniNaKartuThread& t, const QString& point, int) {
            points << point;
            if (point == QLatin1String("read"))
                t.Terminate();
        });
        auto s = screen();
        QStringList shown;
        s->show();
        QVERIFY(s->fReadingThread);
        QEventLoop loop;
        // Takes the place of the screen's own handler and therefore has to call ZobrazChybu
        // itself. The panel is looked at after that call, so shown records what the diner would
        // see.
        s->fReadingThread->OnErrorChanged = [&](const QString& text) {
            s->ZobrazChybu(text);
            shown << (s->P_Info->isVisibleTo(s.get()) ? QStringLiteral("shown:") : QStringLiteral("hidden:")) + text;
            if (shown.size() == 2)
                loop.quit();
        };
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Keeps a reader that reports nothing from hanging the run: after 8 s the loop ends and
        // the size check fails.
        safety.start(8000);
        loop.exec();
        QCOMPARE(shown.size(), 2);
        // "shown:" is six characters long, so a greater length proves that a message came with it.
        QVERIFY(shown[0].startsWith(QStringLiteral("shown:")) && shown[0].size() > 6);
        QCOMPARE(shown[1], QStringLiteral("hidden:"));
        // Hiding ends the reader. The handler refers to shown and loop, which are destroyed before
        // s, so the reader must be done before the function returns.
        s->hide();
    }

    // The real Zelt driver against its simulated terminal: a terminal type
    // other than the one the terminal reports fails every begin, and the
    // panel tells why until the terminal answers as the type set.
    void zeltTypeMismatchInTheInfoPanel()
    {
        // REFEKTA_REAL_DRIVERS names the folder of the real drivers; without it they are expected
        // in bin/drivers beside the folder of the test program.
        TTerminalDriverInterface::setDriverFolder(
            qEnvironmentVariable("REFEKTA_REAL_DRIVERS", QCoreApplication::applicationDirPath() + "/../bin/drivers"));
        ZeltSimulator sim;
        QVERIFY(sim.start());
        sim.useStatefulTerminal();
        // With these numbers the simulator is recognised as type OT, while the parameters below
        // ask for VT; that mismatch is the failure wanted.
        sim.setProduct(3, 10);
        terminal(QStringLiteral("J1"),
            QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r"
                           "ACS-Line id format=1")
                .arg(sim.port()));
        c->Execute(QStringLiteral("UPDATE Terminal SET Driver = 'Zelt_R' WHERE Kod = 'T9'"));
        QStringList retries;
        // The change comes at the first retry, after the failure has been reported, so the next
        // attempt finds the type that is set. At a point other than "retry" the thread is stopped.
        TCekaniNaKartuThread::SetWaitSeam([&](TCekaniNaKartuThread& t, const QString& point, int) {
            retries << point;
            if (point == QLatin1String("retry"))
                sim.setProduct(4, 12);
            else
                t.Terminate();
        });
        auto s = screen();
        s->show();
        QVERIFY(s->fReadingThread);
        QStringList shown;
        QEventLoop loop;
        s->fReadingThread->OnErrorChanged = [&](const QString& text) {
            s->ZobrazChybu(text);
            shown << (s->P_Info->isVisibleTo(s.get()) ? QStringLiteral("shown:") : QStringLiteral("hidden:"))
                    + s->L_Info->text();
            // An empty text means that the error is over, so this is where the case ends. The
            // timeout is the way out if it never comes.
            if (text.isEmpty()) {
                s->fReadingThread->Terminate();
                loop.quit();
            }
        };
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
        safety.start(8000);
        loop.exec();
        s->hide();
        // Put back before the comparisons, because a failing one returns at once and the later
        // cases need the scripted driver again.
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        QCOMPARE(shown,
            (QStringList { QStringLiteral("shown:Chyba při zahájení komunikace s terminálem!\rChybně nastaven typ "
                                          "terminálu!\rPři komunikaci zjištěn terminál typu: OT.\rV nastavení "
                                          "terminálu je nastaven typ: VT !"),
                QStringLiteral("hidden:") }));
        // value() gives an empty string for an empty list, so a thread that never retried fails
        // the check instead of reading past the end.
        QCOMPARE(retries.value(0), QStringLiteral("retry"));
    }

    // Fixes the order of the debug lines over the whole life of the screen: the wait for the
    // reader falls between hiding and freeing, so the form is not destroyed while the reader still
    // runs.
    void debugLinesInOrder()
    {
        usualTerminal();
        SetTouchscreenDebugProgramPath(m_dir.filePath(QStringLiteral("REFEKTA")));
        SetTouchscreenDebug(true);
        // The name is derived from the path set above, so removing the file earlier would hit a
        // different one.
        QFile::remove(TouchscreenDebugFileName());
        // Execute() blocks in a modal loop, so the closing has to be queued beforehand.
        QTimer::singleShot(0, qApp, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->close();
        });
        TVydejForm::Execute(nullptr, QStringLiteral("T9"));
        // Switched off only after Execute() has returned, since the "Destroy" line is written on
        // the way out.
        SetTouchscreenDebug(false);
        SetTouchscreenDebugProgramPath(QString());
        QFile f(m_dir.filePath(QStringLiteral("REFEKTA.debug")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines;
        // Other debug lines are skipped, and whatever stands before "Vydej - " is cut off, so the
        // comparison does not depend on the prefix.
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("Vydej - ")))
                lines << line.mid(line.indexOf(QStringLiteral("Vydej - ")));
        QCOMPARE(lines,
            (QStringList { QStringLiteral("Vydej - Create"), QStringLiteral("Vydej - FormShow"),
                QStringLiteral("Vydej - FormHide - cekani na ukonceni komunikace se cteckou"),
                QStringLiteral("Vydej - FormHide - ukoncena komunikace se cteckou"),
                QStringLiteral("Vydej - bude Free"), QStringLiteral("Vydej - Destroy") }));
    }

    // Uses a failure as the proof: the message for a terminal without a canteen can come up only
    // if the code in the arguments was used to create the screen. It also comes before a modal
    // screen could open and block the run.
    void registeredEntryTakesTheTerminal()
    {
        TFrameClassRegistry registry;
        registerTerminalClasses(registry);
        auto entry = registry.modalEntry(QStringLiteral("TVydejForm"));
        QVERIFY(entry);
        // The terminal given reaches the screen: one without a canteen fails.
        terminal(QVariant());
        QVariantMap args { { QStringLiteral("kodTerminalu"), QStringLiteral("T9") } };
        QCOMPARE(failureOf([&] { entry(nullptr, nullptr, args); }),
            QStringLiteral("Chyba - u terminálu není vybrána refekta!"));
    }

    // A picture of three diners' rows for a person to look at; written only
    // when DISPENSING_SCREENSHOT names the file.
    void threeRowsScreenshot()
    {
        // Without the variable the case is skipped, so an ordinary run writes no picture.
        const QString target = qEnvironmentVariable("DISPENSING_SCREENSHOT");
        if (target.isEmpty())
            QSKIP("DISPENSING_SCREENSHOT is not set");
        usualTerminal();
        // The three reads give the three looks of a row: main meal with side dish, main meal
        // alone, and an error. No dispensing point is set, so three rows are shown with no pause
        // between diners, and reads at the same clock time are accepted.
        m_f->order(kDiners[0], m_ob1);
        m_f->order(kDiners[0], m_po);
        m_f->order(kDiners[1], m_ob2);
        auto s = screen();
        s->show();
        s->CteniKarty(dinerCard(0));
        s->CteniKarty(dinerCard(1));
        s->CteniKarty(QStringLiteral("N1"));
        // Lets pending layout and paint events run, so the picture holds the finished rows.
        QCoreApplication::processEvents();
        QVERIFY(s->grab().save(target));
        s->hide();
    }
};

QTEST_MAIN(TestDispensing)
#include "tst_dispensing.moc"
