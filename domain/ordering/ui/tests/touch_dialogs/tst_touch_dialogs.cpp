// The touch dialogs on the canteen fixture: the message box's layout,
// answers and class-wide state, the wait message, the canteen choice and
// the ordering form's manager. Boxes are answered as a finger would, on the
// active modal window, and their timers are fired by the test.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "domain/ordering/ui/F_Objednavani.h"
#include "domain/ordering/ui/F_TouchscreenMsg.h"
#include "domain/ordering/ui/F_VyberRefekty.h"
#include "domain/ordering/ui/F_WaitMessage.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConnectionStringText.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCGrids.h"
#include "platform/ui/DBCtrls.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace refektatest;

namespace {

// Gives a server time in one call; hour and minute default to midnight, so at(2024, 3, 5, 15, 0)
// is 15:00 on 5 March.
TDateTime at(int y, int m, int d, int h = 0, int mi = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi));
}

// Runs f on the active modal window once the modal loop about to start runs.
template <class Form> void onModal(std::function<void(Form*)> f)
{
    // The zero timer can fire only once an event loop runs, so this has to be called before the
    // blocking call that opens the window. Called afterwards, it would wait until that window had
    // already closed.
    QTimer::singleShot(0, qApp, [f] {
        // The cast picks out the expected class. For another modal window f is skipped and that
        // window is closed, which lets the blocked call return; the test then notices through its
        // seen flag or its result.
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (!form) {
            qWarning("no modal window of the expected class");
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        f(form);
    });
}

// The click goes through the widget's normal mouse handling, so the button has to be visible and
// enabled, as it would for a finger.
void tap(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Left edges of the buttons on screen, in the order Button1 to Button3. A widget counts as visible
// only when its window is shown, so the box must be shown first, otherwise the list is empty.
QList<int> visibleLefts(TTouchscreenMessageForm* box)
{
    QList<int> lefts;
    for (QPushButton* b : { box->Button1, box->Button2, box->Button3 })
        if (b->isVisible())
            lefts << b->x();
    return lefts;
}

// Relations of the canteen choice, each with memberships of its own.
const TEmployment kNewer { QStringLiteral("9101011001"), QStringLiteral("901"), QDate(2020, 1, 1) };
// The membership set up for this relation ends the day before kToday, so it is the nearest end
// date that must no longer count.
const TEmployment kEndedYesterday { QStringLiteral("9101011002"), QStringLiteral("902"), QDate(2020, 1, 1) };
// Counterpart of kEndedYesterday: its membership ends on kToday itself, and the last day still
// counts.
const TEmployment kEndsToday { QStringLiteral("9101011003"), QStringLiteral("903"), QDate(2020, 1, 1) };
const TEmployment kNoCanteen { QStringLiteral("9101011004"), QStringLiteral("904"), QDate(2020, 1, 1) };
// Both key parts hold an apostrophe, so a query that pasted them into its text unescaped would
// break or find nothing.
const TEmployment kQuote { QStringLiteral("91'01011005"), QStringLiteral("9'05"), QDate(2020, 1, 1) };

// The day the canteen queries ask about and the day of the client clock. Memberships in
// initTestCase() are dated relative to it, so moving it keeps those cases intact, but the manager
// tests spell out their own dates in March 2024.
const QDate kToday(2024, 3, 6);

} // namespace

// Lets TEmployment travel through QVariant, which addColumn and QFETCH need in canteens_data() and
// canteens(). It has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(refektatest::TEmployment)

class TestTouchDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<dmtest::Fixture> m_env;
    // The module is declared after the fixture whose database it opens, so destruction in reverse
    // order would also release it first; cleanupTestCase() does the same explicitly.
    std::unique_ptr<TCanteenFixture> m_f;
    std::unique_ptr<TMainDataModule> m_module;
    TADOConnection* c = nullptr;
    // The time reported by the server clock installed in init(). That clock reads the field at
    // each call, so a test can move the time simply by assigning here.
    TDateTime m_server = 0;

    // Runs the form's own query without the form and collects the codes in row order. There is no
    // Open or First here: Set_Q_Refekta is relied on to leave the query open on its first row.
    QStringList canteensOf(const TEmployment& e)
    {
        TADOQuery q;
        q.setConnection(c);
        TVyberRefekty_Form::Set_Q_Refekta(&q, e.RC, e.OsobniCislo, entryOf(e), EncodeDateTime(kToday));
        QStringList codes;
        for (; !q.Eof(); q.Next())
            codes << q.FieldByName(QStringLiteral("kod")).AsString();
        return codes;
    }

private Q_SLOTS:
    // The order matters: application ID and program type are set first, then the database is
    // filled, then the configuration is pointed at it, and only then is the module created,
    // because it has to come up connected.
    void initTestCase()
    {
        m_env = std::make_unique<dmtest::Fixture>();
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        // Adds the second canteen, J3. J1 is not inserted here; the tests count on the fixture for
        // it, and canteenPanelsShowEachRow() expects its name as well.
        m_f->insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("J3") }, { "Popis", QStringLiteral("Jídelna Západ") },
                { "DatumVytvoreni", QDate(2020, 1, 1) } });
        // Every relation gets a person and an employment, also kNoCanteen, so that its empty
        // result comes from the lacking membership and not from an unknown person.
        for (const TEmployment* e : { &kNewer, &kEndedYesterday, &kEndsToday, &kNoCanteen, &kQuote }) {
            m_f->person(e->RC, QStringLiteral("Volný"), e->OsobniCislo);
            m_f->employment(*e);
        }
        m_f->membership(kNewer, 8, QStringLiteral("J1"), QDate(2020, 1, 1));
        // Starts one day before kToday, while the J1 membership dates from 2020. Both are valid
        // today, so only the start date can explain J3 coming first.
        m_f->membership(kNewer, 8, QStringLiteral("J3"), kToday.addDays(-1));
        m_f->membership(kEndedYesterday, 8, QStringLiteral("J1"), QDate(2020, 1, 1), kToday.addDays(-1));
        m_f->membership(kEndsToday, 8, QStringLiteral("J1"), QDate(2020, 1, 1), kToday);
        m_f->membership(kQuote, 8, QStringLiteral("J3"), QDate(2020, 1, 1));
        // The connection parameters are written under the Database context of the configuration,
        // and the context is then put back to the root, where the module is to find it.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The path is cut out of the fixture's connection string, so the module works on the same
        // database file that was filled above.
        params->SetMDBDatabasePath(
            ConnectionStringValue(m_f->database().connectionString(), QStringLiteral("Data Source")));
        m_module = TAbstractDataModule::Create<TMainDataModule>();
        QVERIFY(m_module->Connection && m_module->Connection->Connected());
        // Code under test may reach the module through MainDM() instead of a parameter, so the
        // global accessor must return this very instance.
        QCOMPARE(MainDM(), m_module.get());
    }
    // The two clocks are set a day apart on purpose of telling them apart: the client shows 6
    // March 9:00, the server 5 March 9:00. Deadline tests then move only the server time.
    void init()
    {
        SetClockForTests([] { return EncodeDateTime(kToday, QTime(9, 0)); });
        m_server = at(2024, 3, 5, 9, 0);
        TMgr_Objednavani::SetServerClock([this](TADOConnection&) { return m_server; });
    }
    // Frame colour, full screen and both clocks are class-wide or global, so they are put back
    // after each test, even a failed one; otherwise the next box would inherit them.
    void cleanup()
    {
        SetClockForTests({});
        TMgr_Objednavani::SetServerClock({});
        TTouchscreenMessageForm::SetFullScreen(false);
        TTouchscreenMessageForm::SetMessageFrameColor(33023);
        // Rolls back every level still open, so that rows written by the manager tests never reach
        // the next test. The pointer is null when no database could be created.
        while (c && c->InTransaction())
            c->RollbackTrans();
    }
    // The module goes first because it is connected to the fixture's database. The raw connection
    // pointer is cleared before the fixture that supplied it is released.
    void cleanupTestCase()
    {
        m_module.reset();
        TVelAbstractDataModule::SetTypeOfProgram(0);
        c = nullptr;
        m_f.reset();
        m_env.reset();
    }

    // ---- the message box

    void layout_data()
    {
        QTest::addColumn<QString>("c1");
        QTest::addColumn<QString>("c2");
        QTest::addColumn<QString>("c3");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<bool>("secondDefault");
        // Positions follow from buttons 238 wide with gaps of 28, centred as a group. One button
        // in 876 gives (876 - 238) / 2 = 319.
        QTest::newRow("only the second") << ""
                                         << "OK"
                                         << "" << 876 << QList<int> { 319 } << true;
        // Three buttons take 3 * 238 + 2 * 28 = 770, so the first starts at (876 - 770) / 2 = 53
        // and each next one 266 further on.
        QTest::newRow("three") << "A"
                               << "B"
                               << "C" << 876 << QList<int> { 53, 319, 585 } << false;
        // A missing middle button leaves no hole: two take 504, so they start at (876 - 504) / 2 =
        // 186 and at 186 + 266 = 452, the same as for the first and second button.
        QTest::newRow("Ano and Ne") << "Ano"
                                    << ""
                                    << "Ne" << 876 << QList<int> { 186, 452 } << false;
        QTest::newRow("three in 1000") << "A"
                                       << "B"
                                       << "C" << 1000 << QList<int> { 115, 381, 647 } << false;
        // The odd width shows the rounding: (1001 - 238) / 2 is 381.5 and the button lands on 381.
        QTest::newRow("one in 1001") << ""
                                     << "OK"
                                     << "" << 1001 << QList<int> { 381 } << true;
        QTest::newRow("first and second") << "A"
                                          << "B"
                                          << "" << 876 << QList<int> { 186, 452 } << false;
        // With no caption at all the second button is still marked default although hidden. In
        // these rows it is the default exactly when the first caption is empty.
        QTest::newRow("none") << ""
                              << ""
                              << "" << 876 << QList<int> {} << true;
    }
    void layout()
    {
        QFETCH(QString, c1);
        QFETCH(QString, c2);
        QFETCH(QString, c3);
        QFETCH(int, width);
        QFETCH(QList<int>, lefts);
        QFETCH(bool, secondDefault);
        std::unique_ptr<TTouchscreenMessageForm> box(
            TTouchscreenMessageForm::CreateCustom(nullptr, QStringLiteral("Text"), c1, c2, c3, 0));
        // Checked before show(), so it is the size the box is created with, not one given by the
        // window system.
        QCOMPARE(box->size(), QSize(876, 345));
        box->show();
        // The resize comes after show() so that the buttons must be placed anew for the final
        // width; the events have to be processed before their positions are read.
        box->resize(width, 345);
        QCoreApplication::processEvents();
        QCOMPARE(visibleLefts(box.get()), lefts);
        QCOMPARE(box->Button1->isVisible(), !c1.isEmpty());
        QCOMPARE(box->Button3->isVisible(), !c3.isEmpty());
        QCOMPARE(box->Button2->isDefault(), secondDefault);
        for (QPushButton* b : { box->Button1, box->Button2, box->Button3 })
            QCOMPARE(b->size(), QSize(238, 139));
        QCOMPARE(box->L_Text->text(), QStringLiteral("Text"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("press"); // 1..3 a button, 0 Esc, -1 the timer
        QTest::addColumn<int>("result");
        // A button answers with its own number. Esc and the timer share 0, so a caller cannot tell
        // a refusal from a box that ran out of time.
        QTest::newRow("Button1") << 1 << 1;
        QTest::newRow("Button2") << 2 << 2;
        QTest::newRow("Button3") << 3 << 3;
        QTest::newRow("Esc") << 0 << 0;
        QTest::newRow("timer") << -1 << 0;
    }
    void answers()
    {
        QFETCH(int, press);
        QFETCH(int, result);
        // The lambda's checks count only if it ran. When the box never appears, or another window
        // does, this stays false and the test fails at the end.
        bool seen = false;
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            seen = true;
            // The close time is passed in seconds, here 7, and becomes 7000 ms. The timer's
            // handler is called directly below, so the test does not wait for it.
            QCOMPARE(box->CloseTimer->interval(), 7000);
            QVERIFY(box->CloseTimer->isActive());
            // The box registers itself as the last message while it is shown; after ShowMessage
            // returns the pointer must be null again, as checked below.
            QCOMPARE(TTouchscreenMessageForm::LastMessage(), box);
            if (press > 0)
                tap(QList<QPushButton*> { box->Button1, box->Button2, box->Button3 }[press - 1]);
            else if (press == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->CloseTimerTimer();
        });
        QCOMPARE(TTouchscreenMessageForm::ShowMessage(nullptr, QStringLiteral("Co?"), QStringLiteral("Jedna"),
                     QStringLiteral("Dvě"), QStringLiteral("Tři"), 7),
            result);
        QVERIFY(seen);
        // The box is gone: hiding the last box does nothing now.
        QCOMPARE(TTouchscreenMessageForm::LastMessage(), nullptr);
        TTouchscreenMessageForm::HideLastMessage();
    }

    void question_data()
    {
        QTest::addColumn<bool>("anoActive");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("result");
        // The answer is true only for a tap on Ano. Ne, Esc and the timer all give false,
        // whichever button is the default.
        QTest::newRow("Ano, Ano default") << true << 1 << true;
        QTest::newRow("Ano, Ne default") << false << 1 << true;
        QTest::newRow("Ne") << true << 3 << false;
        // Ano is the default here, yet Esc must still mean no.
        QTest::newRow("Esc") << true << 0 << false;
        QTest::newRow("timer") << false << -1 << false;
    }
    void question()
    {
        QFETCH(bool, anoActive);
        QFETCH(int, press);
        QFETCH(bool, result);
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            QCOMPARE(box->Button1->text(), QStringLiteral("Ano"));
            QCOMPARE(box->Button3->text(), QStringLiteral("Ne"));
            QVERIFY(!box->Button2->isVisible());
            // The anoActive argument only moves the default mark between the two buttons; the rows
            // with a tap on Ano show that the result does not depend on it.
            QCOMPARE(box->Button1->isDefault(), anoActive);
            QCOMPARE(box->Button3->isDefault(), !anoActive);
            // CloseTime 0 starts no timer.
            QVERIFY(!box->CloseTimer->isActive());
            if (press == 1)
                tap(box->Button1);
            else if (press == 3)
                tap(box->Button3);
            else if (press == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->CloseTimerTimer();
        });
        QCOMPARE(TTouchscreenMessageForm::Question(nullptr, QStringLiteral("Opravdu?"), anoActive, 0), result);
    }

    void infoAndError()
    {
        // Both kinds share one layout, a single centred OK at 319, and one rule: true when OK was
        // tapped, false when the box was left by Esc.
        for (bool error : { false, true }) {
            for (bool ok : { true, false }) {
                onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
                    QCOMPARE(visibleLefts(box), QList<int> { 319 });
                    QCOMPARE(box->Button2->text(), QStringLiteral("OK"));
                    QVERIFY(box->Button2->isDefault());
                    if (ok)
                        tap(box->Button2);
                    else
                        QTest::keyClick(box, Qt::Key_Escape);
                });
                const bool r = error ? TTouchscreenMessageForm::ErrorMessage(nullptr, QStringLiteral("Chyba"), 10)
                                     : TTouchscreenMessageForm::InfoMessage(nullptr, QStringLiteral("Info"), 10);
                QCOMPARE(r, ok);
            }
        }
    }

    void blockMessage()
    {
        // Without a timer only Esc or HideLastMessage closes it.
        for (bool byHide : { true, false }) {
            bool seen = false;
            // Runs inside the box's own modal loop. That is the only chance to close it, since it
            // has no buttons and was given no close time.
            onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
                seen = true;
                QVERIFY(visibleLefts(box).isEmpty());
                QVERIFY(!box->CloseTimer->isActive());
                // A tap on the text closes nothing.
                QTest::mouseClick(box->L_Text, Qt::LeftButton);
                QVERIFY(box->isVisible());
                if (byHide)
                    TTouchscreenMessageForm::HideLastMessage();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            // True in both passes, so the result says nothing about how the box was closed, unlike
            // with InfoMessage and ErrorMessage.
            QVERIFY(TTouchscreenMessageForm::BlockMessage(nullptr, QStringLiteral("Čekejte"), 0));
            QVERIFY(seen);
        }
        // Without any box HideLastMessage does nothing.
        QCOMPARE(TTouchscreenMessageForm::LastMessage(), nullptr);
        TTouchscreenMessageForm::HideLastMessage();
    }

    // The class remembers a single box, not a stack: freeing the newest clears the pointer and
    // does not hand it back to the older one.
    void hideLastMessageClosesTheLastOnly()
    {
        // Creating a box is enough to make it the last message; neither has been shown when the
        // pointer is compared.
        std::unique_ptr<TTouchscreenMessageForm> older(
            TTouchscreenMessageForm::CreateCustom(nullptr, QStringLiteral("1"), {}, QStringLiteral("OK"), {}, 0));
        std::unique_ptr<TTouchscreenMessageForm> newer(
            TTouchscreenMessageForm::CreateCustom(nullptr, QStringLiteral("2"), {}, QStringLiteral("OK"), {}, 0));
        QCOMPARE(TTouchscreenMessageForm::LastMessage(), newer.get());
        newer.reset();
        // The last box was freed: the older one is not the last.
        QCOMPARE(TTouchscreenMessageForm::LastMessage(), nullptr);
        older->show();
        TTouchscreenMessageForm::HideLastMessage();
        // Since the pointer was null, the call above had nothing to close, and the older box stays
        // although it is the only one left.
        QVERIFY(older->isVisible());
    }

    void frameColour_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QColor>("frame");
        // The number keeps red in its lowest byte: 33023 = 128 * 256 + 255, so red is 255, green
        // 128 and blue 0. Reading it as RRGGBB would swap red and blue.
        QTest::newRow("default 33023") << false << QColor(255, 128, 0);
        QTest::newRow("set to green") << true << QColor(0, 160, 0);
    }
    void frameColour()
    {
        QFETCH(bool, set);
        QFETCH(QColor, frame);
        // The colour is class-wide and set before the box is created. The other row leaves it
        // alone and relies on cleanup() having put the default back.
        if (set)
            TTouchscreenMessageForm::SetMessageFrameColor(RGBColor(0, 160, 0));
        std::unique_ptr<TTouchscreenMessageForm> box(
            TTouchscreenMessageForm::CreateCustom(nullptr, QStringLiteral("Text"), {}, QStringLiteral("OK"), {}, 0));
        box->show();
        QCoreApplication::processEvents();
        const QImage image = box->grab().toImage();
        // The two points mirror each other in a box of 876 by 345: 4 pixels in from the top left
        // corner, and 875 - 4 = 871 and 344 - 4 = 340 at the bottom right. Both must lie in the
        // frame, outside the inner panel.
        QCOMPARE(image.pixelColor(4, 4), frame);
        QCOMPARE(image.pixelColor(871, 340), frame);
        // The inner panel, 9858904.
        QCOMPARE(image.pixelColor(15, 15), QColor(88, 111, 150));
    }

    void fullScreen()
    {
        // The flag is class-wide, so it reaches boxes opened by the static calls, which have no
        // parameter for it. Question and ShowMessage are both tried.
        TTouchscreenMessageForm::SetFullScreen(true);
        bool maximised = false;
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            maximised = box->isMaximized();
            tap(box->Button1);
        });
        QVERIFY(TTouchscreenMessageForm::Question(nullptr, QStringLiteral("?"), true, 0));
        QVERIFY(maximised);
        // Reset, so that the value from the first box cannot pass for the second one.
        maximised = false;
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            maximised = box->isMaximized();
            tap(box->Button2);
        });
        QCOMPARE(
            TTouchscreenMessageForm::ShowMessage(nullptr, QStringLiteral("?"), {}, QStringLiteral("OK"), {}, 0), 2);
        QVERIFY(maximised);
        TTouchscreenMessageForm::SetFullScreen(false);
        // Not reset this time: the flag is still true from the box before, so finding it false at
        // the end proves both that this box ran and that it was not maximised.
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            maximised = box->isMaximized();
            tap(box->Button2);
        });
        TTouchscreenMessageForm::InfoMessage(nullptr, QStringLiteral("?"), 0);
        QVERIFY(!maximised);
    }

    // The owner passed is null, yet both windows must attach themselves to the station's window
    // and take over staying on top, or they would open hidden beneath it with the station blocked.
    void aboveStaysOnTopStation()
    {
        QDialog station;
        station.setWindowFlags(station.windowFlags() | Qt::WindowStaysOnTopHint);
        bool boxChecked = false, waitChecked = false;
        // Three loops are nested here: this runs inside station.exec(), and each message opens a
        // further loop inside it. The handler for each message is therefore queued right before
        // the message is shown.
        QTimer::singleShot(0, &station, [&] {
            onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
                QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
                QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
                // The window handle exists only once the native window has been created, so it is
                // checked before its transient parent is read.
                QVERIFY(box->windowHandle());
                QCOMPARE(box->windowHandle()->transientParent(), station.windowHandle());
                boxChecked = true;
                tap(box->Button3);
            });
            // The handler taps Button3, which is Ne, hence the negation.
            QVERIFY(!TTouchscreenMessageForm::Question(nullptr, QStringLiteral("?"), true, 10));
            onModal<TWaitMessageFormular>([&](TWaitMessageFormular* w) {
                QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
                QCOMPARE(w->windowHandle()->transientParent(), station.windowHandle());
                waitChecked = true;
                TWaitMessageFormular::ZavriZpravu(true);
            });
            QVERIFY(TWaitMessageFormular::ZobrazZpravu(nullptr, QStringLiteral("Karta"), 0));
            // Ends station.exec() below; the two flags then tell whether both handlers got as far
            // as their last checks.
            station.accept();
        });
        station.exec();
        QVERIFY(boxChecked);
        QVERIFY(waitChecked);
    }

    // ---- the wait message

    void waitMessage_data()
    {
        QTest::addColumn<int>("closetime");
        QTest::addColumn<int>("how"); // 1 ZavriZpravu(true), 0 ZavriZpravu(false), -1 the timer
        QTest::addColumn<bool>("result");
        // The value given to ZavriZpravu becomes the result of the blocked ZobrazZpravu. A wait
        // that runs out counts as false, the same as a refused card.
        QTest::newRow("closed true") << 5 << 1 << true;
        QTest::newRow("closed false") << 5 << 0 << false;
        QTest::newRow("timer") << 3 << -1 << false;
        // A close time of 0 starts no timer, so only ZavriZpravu ends this wait.
        QTest::newRow("no timer, closed true") << 0 << 1 << true;
    }
    void waitMessage()
    {
        QFETCH(int, closetime);
        QFETCH(int, how);
        QFETCH(bool, result);
        QVERIFY(!TWaitMessageFormular::ProbihaCekani());
        bool seen = false;
        // The card read arrives as a queued call inside the modal loop.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // Instance() and ProbihaCekani() are class-wide: the code that handles a card read
                // has no pointer to the form and finds the running wait through them.
                TWaitMessageFormular* w = TWaitMessageFormular::Instance();
                QVERIFY(w);
                seen = true;
                QVERIFY(TWaitMessageFormular::ProbihaCekani());
                QVERIFY(w->isVisible());
                QCOMPARE(w->TextPanel->text(), QStringLiteral("Přiložte kartu"));
                QCOMPARE(w->CloseTimer->isActive(), closetime > 0);
                if (closetime > 0)
                    QCOMPARE(w->CloseTimer->interval(), closetime * 1000);
                if (how >= 0)
                    TWaitMessageFormular::ZavriZpravu(how == 1);
                else
                    w->CloseTimerTimer();
            },
            Qt::QueuedConnection);
        // Blocks until the queued call above has closed the message, so that call must be posted
        // first. Afterwards the class must no longer report a wait.
        QCOMPARE(TWaitMessageFormular::ZobrazZpravu(nullptr, QStringLiteral("Přiložte kartu"), closetime), result);
        QVERIFY(seen);
        QVERIFY(!TWaitMessageFormular::ProbihaCekani());
        // None shown: nothing happens.
        TWaitMessageFormular::ZavriZpravu(true);
        QVERIFY(!TWaitMessageFormular::ProbihaCekani());
    }

    void waitMessageDefaults()
    {
        // Created directly and not through ZobrazZpravu, so it shows the preset text and interval,
        // but the class does not take it for a running wait.
        TWaitMessageFormular w;
        QCOMPARE(w.TextPanel->text(), QStringLiteral("Potvrďte objednávku kartou"));
        QCOMPARE(w.CloseTimer->interval(), 5000);
        QVERIFY(!w.CloseTimer->isActive());
        QCOMPARE(w.size(), QSize(840, 144));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        // Not the shown one.
        QVERIFY(!TWaitMessageFormular::ProbihaCekani());
    }

    void secondWaitMessageRaises()
    {
        QString second;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // This runs while the first message is waiting. The second request must raise an
                // error instead of nesting another loop; failureOf gives back the error's text.
                second = failureOf([] { TWaitMessageFormular::ZobrazZpravu(nullptr, QStringLiteral("2"), 0); });
                // The first one is still shown and ends with its own outcome.
                QVERIFY(TWaitMessageFormular::ProbihaCekani());
                TWaitMessageFormular::ZavriZpravu(true);
            },
            Qt::QueuedConnection);
        // The outcome of the first wait is true, as set in the handler, so the refused second
        // request has not disturbed it.
        QVERIFY(TWaitMessageFormular::ZobrazZpravu(nullptr, QStringLiteral("1"), 0));
        QCOMPARE(second, QStringLiteral("Chyba v metodě TWaitMessageFormular.ZobrazZpravu!"));
        QVERIFY(!TWaitMessageFormular::ProbihaCekani());
        // A later wait is not refused.
        QMetaObject::invokeMethod(
            qApp, [] { TWaitMessageFormular::ZavriZpravu(false); }, Qt::QueuedConnection);
        // The refusal must not leave the class marked as waiting: this call runs normally and
        // returns the false it was closed with.
        QVERIFY(!TWaitMessageFormular::ZobrazZpravu(nullptr, QStringLiteral("3"), 0));
    }

    // ---- the canteen choice

    void canteens_data()
    {
        QTest::addColumn<TEmployment>("e");
        QTest::addColumn<QStringList>("codes");
        // J3 is valid since yesterday and J1 since 2020, so the later start comes first.
        QTest::newRow("newer membership first") << kNewer << QStringList { "J3", "J1" };
        QTest::newRow("ended yesterday") << kEndedYesterday << QStringList {};
        // The end date equals the day asked about and is included; the row above, one day earlier,
        // is not.
        QTest::newRow("ends today") << kEndsToday << QStringList { "J1" };
        QTest::newRow("no membership") << kNoCanteen << QStringList {};
        QTest::newRow("apostrophe in the key") << kQuote << QStringList { "J3" };
    }
    void canteens()
    {
        QFETCH(TEmployment, e);
        QFETCH(QStringList, codes);
        // The query is checked by itself first, since the form refuses to be created for an empty
        // result and its contents could not be looked at then.
        QCOMPARE(canteensOf(e), codes);
        // For a person without a canteen the constructor raises, so the checks inside run only for
        // the rows with codes. failureOf returns "none" when nothing was raised.
        const QString failure = failureOf([&] {
            TVyberRefekty_Form form(nullptr, c, e.RC, e.OsobniCislo, entryOf(e));
            QCOMPARE(form.Q_Refekta->RecordCount(), int(codes.size()));
            // One panel per canteen below the header.
            QCOMPARE(form.DBCG_Refekta->RowCount(), int(codes.size()));
            // The form is fitted to its rows: with two canteens the height is twice the panel
            // height plus the header above the grid, leaving no empty space and no scrolling.
            QCOMPARE(form.height(), int(codes.size()) * form.DBCG_Refekta->PanelHeight() + form.DBCG_Refekta->y());
            QVERIFY(form.DBCG_Refekta->y() > 0);
            QCOMPARE(form.windowTitle(), QStringLiteral("Výběr Refekty"));
            QCOMPARE(form.TopPanel->text(), QStringLiteral("Výběr refekty"));
        });
        QCOMPARE(failure,
            codes.isEmpty() ? QStringLiteral("Aktuální osoba není zařazena v žádné refektě!") : QStringLiteral("none"));
    }

    void canteenChoice_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("action"); // 0 Esc, 1 Enter, 2 a tap on the second panel, 3 a tap on the first text
        QTest::addColumn<QString>("chosen");
        // Cancelling gives an empty code, not the canteen that was passed in, so the caller has to
        // keep its former choice itself.
        QTest::newRow("Esc") << "J1" << 0 << "";
        QTest::newRow("Enter on the given") << "J1" << 1 << "J1";
        QTest::newRow("Enter, none given") << "" << 1 << "J3";
        // The form opens on J3, the first row. One tap on the other panel both moves to J1 and
        // confirms it.
        QTest::newRow("tap on the second panel") << "J3" << 2 << "J1";
        QTest::newRow("tap on the current text") << "J3" << 3 << "J3";
        // A code the person has no membership for is not an error: the cursor stays on the first
        // row, J3, just as when no code is given.
        QTest::newRow("unknown canteen given") << "XX" << 1 << "J3";
    }
    void canteenChoice()
    {
        QFETCH(QString, given);
        QFETCH(int, action);
        QFETCH(QString, chosen);
        bool seen = false;
        onModal<TVyberRefekty_Form>([&](TVyberRefekty_Form* form) {
            seen = true;
            // The row the form should open on. Only J1 is distinguished, because the empty and the
            // unknown code both end on the first row, J3.
            const QString standing = given == QLatin1String("J1") ? QStringLiteral("J1") : QStringLiteral("J3");
            QCOMPARE(form->Q_Refekta->FieldByName(QStringLiteral("kod")).AsString(), standing);
            // Rows come newest first, so J3 is panel 0 and J1 is panel 1.
            QCOMPARE(form->DBCG_Refekta->PanelIndex(), standing == QLatin1String("J1") ? 1 : 0);
            const int h = form->DBCG_Refekta->PanelHeight();
            switch (action) {
            case 0:
                QTest::keyClick(form, Qt::Key_Escape);
                break;
            case 1:
                QTest::keyClick(form, Qt::Key_Return);
                break;
            case 2:
                // The middle of the second panel: one whole panel height down plus half of the
                // next.
                QTest::mouseClick(form->DBCG_Refekta, Qt::LeftButton, {}, QPoint(40, h + h / 2));
                break;
            default:
                // The text control lies on top of the current panel and receives the tap itself,
                // so it has to confirm the choice just as the panel does.
                QTest::mouseClick(form->DBT_Refekta, Qt::LeftButton, {}, form->DBT_Refekta->rect().center());
            }
            // If the action did not close the form, this ends the modal loop, so that the test
            // goes on to compare the result instead of hanging.
            if (form->isVisible())
                form->reject();
        });
        QCOMPARE(
            TVyberRefekty_Form::Execute(nullptr, c, kNewer.RC, kNewer.OsobniCislo, entryOf(kNewer), given), chosen);
        QVERIFY(seen);
    }

    void canteenPanelsShowEachRow()
    {
        TVyberRefekty_Form form(nullptr, c, kNewer.RC, kNewer.OsobniCislo, entryOf(kNewer));
        form.show();
        QCoreApplication::processEvents();
        QCOMPARE(form.DBT_Refekta->text(), QStringLiteral("Jídelna Západ"));
        // Moving the query is all that is done: the text, the panel index and the panel's position
        // have to follow the current record by themselves.
        form.Q_Refekta->Next();
        QCOMPARE(form.DBT_Refekta->text(), QStringLiteral("Jídelna Sever"));
        QCOMPARE(form.DBCG_Refekta->PanelIndex(), 1);
        QCOMPARE(form.DBCG_Refekta->Panel()->y(), form.DBCG_Refekta->PanelHeight());
        // The panels of the other rows are pictures in the grid's colour, the
        // current one in the selected colour.
        const QImage image = form.DBCG_Refekta->grab().toImage();
        // Point (3, 3) belongs to the first row, which is no longer current after Next(); the same
        // point one panel height lower lies in the second row, which now is.
        QCOMPARE(image.pixelColor(3, 3), QColor(205, 216, 228));
        QCOMPARE(image.pixelColor(3, form.DBCG_Refekta->PanelHeight() + 3), QColor(88, 111, 150));
    }

    // ---- the ordering form's manager

    void managerSettings()
    {
        // The second half switches this setting off and on, so the test first makes sure that it
        // starts out on.
        QVERIFY(m_module->settings->BurzaPovolena());
        // The two flags are the rights to order and to cancel after the deadline. They are given
        // opposite values, and swapped for the second manager, so that a mix-up of the two would
        // show.
        TMgr_ObjednavaniRefekta on(nullptr, c, true, false, QStringLiteral("Objednávání"));
        QVERIFY(on.BurzaPovolena());
        QCOMPARE(on.fApplicationID, QStringLiteral("REFEKTA"));
        QCOMPARE(on.fUzivatel, m_module->userName());
        QCOMPARE(on.fDBLogSrcDescription, QStringLiteral("Objednávání"));
        QVERIFY(on.ObjednavaniPoUzaverce());
        QVERIFY(!on.ZruseniPoUzaverce());
        m_module->settings->setBurzaPovolena(false);
        TMgr_ObjednavaniRefekta off(nullptr, c, false, true, QStringLiteral("Objednávání"));
        // Put back as soon as the manager exists and before the checks, so a failing check cannot
        // leave it off for later tests. It also shows that the manager keeps the value from its
        // creation.
        m_module->settings->setBurzaPovolena(true);
        QVERIFY(!off.BurzaPovolena());
        QVERIFY(!off.ObjednavaniPoUzaverce());
        QVERIFY(off.ZruseniPoUzaverce());
        // Read at creation only.
        QVERIFY(on.BurzaPovolena());
    }

    void managerCancelAfterDeadline_data()
    {
        QTest::addColumn<bool>("orderRight");
        QTest::addColumn<bool>("cancelRight");
        QTest::newRow("ordering right only") << true << false;
        QTest::newRow("cancelling right only") << false << true;
    }
    void managerCancelAfterDeadline()
    {
        QFETCH(bool, orderRight);
        QFETCH(bool, cancelRight);
        // All changes below stay in this transaction, which is never committed; cleanup() rolls it
        // back.
        c->BeginTrans();
        const QDate d(2024, 3, 6);
        const int ob1 = m_f->itemAt(d, QStringLiteral("OB"), 1);
        // The deadline is moved to 14:00 on 5 March, the day before the meal; the server time is
        // set to 15:00 that day, so the deadline has passed by an hour.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(14, 0)), ob1 });
        m_f->order(kPrepaid, ob1);
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", kPrepaid.RC }, { "osobniCislo", kPrepaid.OsobniCislo }, { "datumNastupu", kPrepaid.DatumNastupu },
                { "obdobi", QDate(2024, 2, 1) }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", 500.0 } });
        m_server = at(2024, 3, 5, 15, 0);
        TMgr_ObjednavaniRefekta m(nullptr, c, orderRight, cancelRight, QStringLiteral("Objednávání"));
        // The exchange is turned off so that the answers below depend on the two rights alone.
        m.setBurzaPovolena(false);
        // The manager is prepared in steps: canteen, day and person first, then the meal types,
        // and RefreshData last, since the menu item looked up afterwards depends on all of them.
        m.setRefekta(QStringLiteral("J1"));
        m.setAktualniDen(EncodeDateTime(d));
        m.VyberOsobu(kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid));
        m.NactiTypyJidel();
        m.RefreshData(true);
        TInfoJidelnicku* info = m.VratPolozkuJidelnicku(ob1);
        QVERIFY(info);
        // Each right opens only its own action: with the right to cancel alone, cancelling is
        // possible after the deadline while ordering is not, and the other way round.
        QCOMPARE(int(m.PolozkaJidelnicku_Lze_Zrusit_Objednani(info)),
            int(cancelRight ? OBJEDNAVANI_POUZAVERCE : OBJEDNAVANI_NELZE));
        QCOMPARE(
            int(m.PolozkaJidelnicku_Lze_Objednat(info)), int(orderRight ? OBJEDNAVANI_POUZAVERCE : OBJEDNAVANI_NELZE));
    }

    void managerAfterDeadlineChoice()
    {
        c->BeginTrans();
        const QDate d(2024, 3, 6);
        const int ob1 = m_f->itemAt(d, QStringLiteral("OB"), 1);
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(14, 0)), ob1 });
        // Another diner's order waits on the exchange.
        const int offered = m_f->order(kBilled, ob1);
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = 3 WHERE "
                                  "ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(15, 0)), offered });
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", kPrepaid.RC }, { "osobniCislo", kPrepaid.OsobniCislo }, { "datumNastupu", kPrepaid.DatumNastupu },
                { "obdobi", QDate(2024, 2, 1) }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", 500.0 } });
        // 11:00 on the day of the meal, well past the deadline of 14:00 the day before, so a plain
        // order needs the right given to the manager.
        m_server = at(2024, 3, 6, 11, 0);
        // Declared before the manager, so it outlives the manager that was given its address.
        QWidget owner;
        TMgr_ObjednavaniRefekta m(&owner, c, true, true, QStringLiteral("Objednávání"));
        QVERIFY(m.BurzaPovolena());
        m.setRefekta(QStringLiteral("J1"));
        m.setAktualniDen(EncodeDateTime(d));
        m.VyberOsobu(kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid));
        m.NactiTypyJidel();
        m.RefreshData(true);
        TInfoJidelnicku* info = m.VratPolozkuJidelnicku(ob1);
        QVERIFY(info);
        QStringList captions;
        int interval = 0;
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            captions = QStringList { box->Button1->text(), box->Button2->text(), box->Button3->text() };
            // An idle timer is recorded as -1, so the comparison with 10000 proves that it was
            // running and not merely set to that interval.
            interval = box->CloseTimer->isActive() ? box->CloseTimer->interval() : -1;
            box->CloseTimerTimer();
        });
        // ok starts as true so that the timeout has to turn it to false; an untouched value would
        // fail the check.
        bool ok = true, burza = false;
        m.OverObjednani(info, ok, burza);
        QCOMPARE(captions, (QStringList { "Objednat", "Převzít z burzy", "Storno" }));
        QCOMPARE(interval, 10000);
        QVERIFY(!ok);
        QVERIFY(!burza);
        // Its question, unanswered, is no.
        onModal<TTouchscreenMessageForm>([&](TTouchscreenMessageForm* box) {
            interval = box->CloseTimer->isActive() ? box->CloseTimer->interval() : -1;
            box->CloseTimerTimer();
        });
        // Ano is asked for as the default, yet running out of time still means no; the manager's
        // own boxes close after 10 seconds.
        QVERIFY(!m.Question(QStringLiteral("Opravdu?"), true));
        QCOMPARE(interval, 10000);
    }
};

QTEST_MAIN(TestTouchDialogs)
#include "tst_touch_dialogs.moc"
