// Bulk operations on the menus of a range of days (confirming, withdrawing,
// deleting, correcting the order windows) and the copy browser of another
// day's items.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "domain/ordering/ui/BI_JidelnicekProKopii_Jidelnicek.h"
#include "domain/ordering/ui/F_HromadnaOperaceJidelnicku.h"
#include "domain/ordering/ui/JidelnicekOwner.h"
#include "frame/BoundSQL.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace orderinguitest;
using TForm = THromadnaOperaceJidelnickuForm;

namespace {

// J1's menus of 18 to 22 March 2024 with OB 1 and PO 1 each, but none on
// the 19th when told.
void week(TCanteenFixture& c, bool without19th)
{
    // Builds at most five days with two items each. With the gap, the 19th has neither header nor
    // items, so a range operation over 18 to 22 March has to step over a missing day.
    for (int d = 18; d <= 22; ++d) {
        if (without19th && d == 19)
            continue;
        const QDate day(2024, 3, d);
        // The false leaves the header with Potvrzeno = 0, which is the starting state
        // oneDayQuestion sees as "18:0 19:0 ...".
        c.menu(QStringLiteral("J1"), day, false);
        c.item(QStringLiteral("J1"), day, QStringLiteral("OB"), 1, 60);
        c.item(QStringLiteral("J1"), day, QStringLiteral("PO"), 1, 15);
    }
}

// Condenses J1's headers into one comparable line such as "18:0 20:0 21:0 22:0". substr(Den, 9, 2)
// cuts the day out of "2024-03-18 00:00:00", and a day without a header is simply absent. The date
// bound compares text, which works because the dates are stored year first.
QString headers(Fixture& f)
{
    return f.text(
        QStringLiteral("SELECT GROUP_CONCAT(d, ' ') FROM (SELECT substr(Den, 9, 2) || ':' || Potvrzeno AS d "
                       "FROM Jidelnicek WHERE Refekta = 'J1' AND Den >= '2024-03-18 00:00:00' ORDER BY Den)"));
}

// Same form as headers(), but the number after the colon counts the day's items, as in "18:2
// 19:2". A day whose items are all gone forms no group and drops out of the line, so a deletion
// shows as a missing entry, never as "18:0".
QString itemDays(Fixture& f)
{
    return f.text(QStringLiteral("SELECT GROUP_CONCAT(d, ' ') FROM (SELECT substr(Den, 9, 2) || ':' || COUNT(*) AS d "
                                 "FROM PolozkaJidelnicku WHERE Refekta = 'J1' AND Den >= '2024-03-18 00:00:00' GROUP "
                                 "BY Den ORDER BY Den)"));
}

// Joins the descriptions of the matching log entries. With no entry GROUP_CONCAT yields NULL,
// which reversedRange expects to read as "<null>". There is no ORDER BY, so compare the result
// directly only where at most one entry is expected.
QString logSources(Fixture& f)
{
    return f.text(QStringLiteral("SELECT GROUP_CONCAT(GSrcDescription, '|') FROM SYS_DB_LOG WHERE GSrcDescription LIKE "
                                 "'%jídelníčku%'"));
}

// The dialog answered with OK after setting its dates.
void answerRange(Fixture& f, const QDate& from, const QDate& to, QStringList* verbs = nullptr)
{
    // Only queues the answer; the lambda runs later, when the operation opens its dialog. It
    // therefore captures by value, and the list behind verbs has to live until that operation has
    // returned.
    f.dialogs->answerDialog([=](QDialog* d) {
        auto* form = qobject_cast<TForm*>(d);
        // Any other kind of dialog is cancelled, so an unexpected one makes the operation fail
        // instead of passing unnoticed.
        if (!form)
            return int(mrCancel);
        // Stored as "title/button", for example "Potvrzení jídelníčku/Potvrdit", so that one
        // string covers both texts that differ between operations.
        if (verbs)
            *verbs << form->LabelNadpis->text() + QLatin1Char('/') + form->B_Provest->text();
        form->DTP_DatumOd->setDate(from);
        form->DTP_DatumDo->setDate(to);
        return int(mrOk);
    });
}

// The day handed to every operation. answerRange overwrites both dates in the dialog, so the range
// a test works on comes from there and not from this value.
const TDateTime kDay = EncodeDate(2024, 3, 18);

// Stands in for the menu editor that owns the copy browser. It reports J2 while the week's menus
// belong to J1, so copyBrowser can tell the owner's canteen from one picked by hand.
class FakeEditor : public QWidget, public IJidelnicekOwner {
public:
    QString refekta() const override { return QStringLiteral("J2"); }
};

// A macro because the return has to leave the test function itself, which a helper could not do.
// Commas in the seed are harmless inside parentheses, but a capture list such as [a, b] would be
// split into two macro arguments.
#define OPEN_OR_SKIP(f, seed)                                                                                          \
    if (!(f).open(seed))                                                                                               \
        return;

} // namespace

// Each slot that needs a database opens its own Fixture, so no slot relies on rows left by
// another. The clock set through SetClock lies outside the Fixture, which is why the slots that
// replace it also reset it at their end.
class TestMenuBulk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two different days give "v rozmezí od - do" with weekday abbreviations, while equal ends
    // collapse to "pro den". The same wording returns in the questions and in the deletion's error
    // text.
    void rangeTexts()
    {
        QCOMPARE(TForm::RangeText(EncodeDate(2024, 3, 18), EncodeDate(2024, 3, 22)),
            QStringLiteral("v rozmezí po 18.03.2024 - pá 22.03.2024"));
        QCOMPARE(TForm::RangeText(EncodeDate(2024, 3, 20), EncodeDate(2024, 3, 20)),
            QStringLiteral("pro den st 20.03.2024"));
    }

    void boundStatementLogsItsValues()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // Names come back in order of appearance and with repeats, so :a is listed twice. The :x
        // inside quotes is literal text and not a parameter.
        QCOMPARE(BoundSQLParameterNames(QStringLiteral("UPDATE T SET a = :a, b = ':x' WHERE c = :c AND d = :a")),
            (QStringList { "a", "c", "a" }));
        // The log text has the values written in: the number 5 stays bare, while the string O'K is
        // quoted and its apostrophe doubled, giving 'O''K'.
        QCOMPARE(BoundSQLLogText(&f.data(), QStringLiteral("UPDATE T SET a = :a WHERE b = :b"),
                     { { QStringLiteral("a"), 5 }, { QStringLiteral("b"), QStringLiteral("O'K") } }),
            QStringLiteral("UPDATE T SET a = 5 WHERE b = 'O''K'"));
    }

    // Both rows run the same steps in opposite directions: confirm goes from 0 to 1, withdraw from
    // 1 to 0.
    void confirmAndWithdraw_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirm") << true;
        QTest::newRow("withdraw") << false;
    }
    void confirmAndWithdraw()
    {
        QFETCH(bool, confirm);
        Fixture f;
        OPEN_OR_SKIP(f, [confirm](TCanteenFixture& c) {
            week(c, true);
            // Withdrawing must start from confirmed headers; from 0 the result would equal the
            // start and prove nothing.
            if (!confirm)
                c.database().connection()->Execute(QStringLiteral("UPDATE Jidelnicek SET Potvrzeno = 1"));
        });
        auto runIt = [&] {
            return confirm ? TForm::PotvrzeniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"))
                           : TForm::ZruseniPotvrzeniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
        };
        const QString before = headers(f);
        // No changes nothing.
        QStringList verbs;
        // Answers are queued before the call in the order they are needed: first the date dialog,
        // then the question.
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 22), &verbs);
        f.dialogs->answerMessage(mrNo);
        QVERIFY(!runIt());
        QCOMPARE(headers(f), before);
        QCOMPARE(verbs,
            QStringList { confirm ? QStringLiteral("Potvrzení jídelníčku/Potvrdit")
                                  : QStringLiteral("Zrušení potvrzení jídelníčku/Zrušit potvrzení") });
        // After No there is no result message, so the question itself is the last message
        // recorded.
        QCOMPARE(f.dialogs->messages.last().text,
            confirm ? QStringLiteral("Potvrdit jídelníček v rozmezí po 18.03.2024 - pá 22.03.2024?")
                    : QStringLiteral("Zrušit potvrzení jídelníčku v rozmezí po 18.03.2024 - pá 22.03.2024?"));
        // Yes is the preset here, unlike deletion, where both questions preset No.
        QCOMPARE(f.dialogs->messages.last().defaultResult, mrYes);
        // Yes.
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
        f.dialogs->answerMessage(mrYes);
        QVERIFY(runIt());
        const QString flag = confirm ? QStringLiteral("1") : QStringLiteral("0");
        // arg() replaces every %1, so one flag fills all four days. The 19th must still be absent:
        // the operation changes existing headers and creates none.
        QCOMPARE(headers(f), QStringLiteral("18:%1 20:%1 21:%1 22:%1").arg(flag));
        QCOMPARE(f.messageTexts().last(),
            confirm ? QStringLiteral("Jídelníček potvrzen.") : QStringLiteral("Potvrzení jídelníčku bylo zrušeno."));
        // A single entry covers the whole range of four days, and the earlier run answered with No
        // has left none.
        QCOMPARE(logSources(f),
            confirm ? QStringLiteral("Potvrzení jídelníčku") : QStringLiteral("Zrušení potvrzení jídelníčku"));
        // Cancelled dialog.
        QVERIFY(!runIt());
        // A refused update.
        f.data().Execute(QStringLiteral("CREATE TRIGGER no_confirm BEFORE UPDATE ON Jidelnicek BEGIN SELECT "
                                        "RAISE(ABORT, 'potvrzení odmítnuto'); END"));
        // The reset on the next line is itself an UPDATE of Jidelnicek and would be aborted by the
        // trigger, so the trigger is dropped first and created again afterwards.
        f.data().Execute(QStringLiteral("DROP TRIGGER no_confirm"));
        // Returns the flag to its starting value, since the successful run already changed it.
        // Without this, a wrongly executed update would leave the headers looking the same.
        f.data().Execute(QStringLiteral("UPDATE Jidelnicek SET Potvrzeno = %1").arg(confirm ? 0 : 1));
        f.data().Execute(QStringLiteral("CREATE TRIGGER no_confirm BEFORE UPDATE ON Jidelnicek BEGIN SELECT "
                                        "RAISE(ABORT, 'potvrzení odmítnuto'); END"));
        const QString unchanged = headers(f);
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
        f.dialogs->answerMessage(mrYes);
        // A refused update is reported by a message and a false result, while deletion and
        // correction have their failure text collected through failureOf.
        QVERIFY(!runIt());
        QCOMPARE(headers(f), unchanged);
        // The first line is the operation's own sentence and the rest carries the database's
        // reason. The rest is joined again because the line holding the trigger's text is not
        // fixed.
        const QStringList lines = f.messageTexts().last().split(QRegularExpression(QStringLiteral("\r?\n")));
        QCOMPARE(lines.at(0),
            confirm ? QStringLiteral("Jídelníček se nepodařilo potvrdit!")
                    : QStringLiteral("Potvrzení jídelníčku se nepodařilo zrušit!"));
        QVERIFY(lines.mid(1).join(QLatin1Char(' ')).contains(QStringLiteral("potvrzení odmítnuto")));
    }

    void oneDayQuestion()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) { week(c, false); });
        // Equal ends select exactly one day: only the 20th turns to 1 and its neighbours stay at
        // 0.
        answerRange(f, QDate(2024, 3, 20), QDate(2024, 3, 20));
        f.dialogs->answerMessage(mrYes);
        QVERIFY(TForm::PotvrzeniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1")));
        // Takes the first message, because a success message follows the question.
        QCOMPARE(f.dialogs->messages.first().text, QStringLiteral("Potvrdit jídelníček pro den st 20.03.2024?"));
        QCOMPARE(headers(f), QStringLiteral("18:0 19:0 20:1 21:0 22:0"));
    }

    void reversedRange()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) { week(c, false); });
        // Headers and items are joined into one string, so a change to either by any of the four
        // operations shows up.
        const QString before = headers(f) + itemDays(f);
        for (int op = 0; op < 4; ++op) {
            answerRange(f, QDate(2024, 3, 22), QDate(2024, 3, 18));
            // Two answers are queued because deletion can ask twice; the operations that use fewer
            // leave some over for the loop at the end of the round.
            f.dialogs->answerMessage(mrYes);
            f.dialogs->answerMessage(mrYes);
            // Counts the messages before the call, since the list keeps growing over the rounds.
            const int asked = f.dialogs->messages.size();
            bool result = true;
            switch (op) {
            case 0:
                result = TForm::PotvrzeniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
                break;
            case 1:
                result = TForm::ZruseniPotvrzeniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
                break;
            case 2:
                result = TForm::SmazaniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
                break;
            default:
                result = TForm::OpravaCasuObjednavani(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
                break;
            }
            QVERIFY(!result);
            // For deletion and correction only the false result and the untouched data are
            // required, not how many messages appear.
            if (op < 2) {
                // Refused before the question (mend): one error, nothing asked.
                QCOMPARE(f.dialogs->messages.size(), asked + 1);
                QCOMPARE(f.dialogs->messages.last().type, TMsgDlgType::mtError);
            }
            // Uses up leftover answers; otherwise the next round would take them in place of its
            // own.
            while (f.dialogs->pendingAnswers() > 0)
                f.dialogs->messageBox({});
        }
        QCOMPARE(headers(f) + itemDays(f), before);
        // "<null>" means that no log entry matched, so none of the four reversed ranges was logged
        // as an operation.
        QCOMPARE(logSources(f), QStringLiteral("<null>"));
    }

    void deletion()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) { week(c, false); });
        // No at the second question deletes nothing; both default to No.
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
        f.dialogs->answerMessage(mrYes);
        f.dialogs->answerMessage(mrNo);
        QVERIFY(!TForm::SmazaniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1")));
        QCOMPARE(f.dialogs->messages.size(), 2);
        QCOMPARE(f.dialogs->messages.at(0).text,
            QStringLiteral("Smazat jídelníček v rozmezí po 18.03.2024 - pá 22.03.2024?"));
        QCOMPARE(f.dialogs->messages.at(1).text,
            QStringLiteral("Skutečně smazat jídelníček v rozmezí po 18.03.2024 - pá 22.03.2024?"));
        QCOMPARE(f.dialogs->messages.at(0).defaultResult, mrNo);
        QCOMPARE(f.dialogs->messages.at(1).defaultResult, mrNo);
        QCOMPARE(itemDays(f), QStringLiteral("18:2 19:2 20:2 21:2 22:2"));
        // An order on the 20th keeps that day whole and stops there.
        f.canteen->order(kPrepaid, f.canteen->itemAt(QDate(2024, 3, 20), QStringLiteral("OB"), 1));
        // Days are handled in ascending order: the 18th and 19th go, the 20th is refused, and the
        // 21st and 22nd are never reached.
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
        f.dialogs->answerMessage(mrYes);
        f.dialogs->answerMessage(mrYes);
        const QString error
            = failureOf([&] { TForm::SmazaniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1")); });
        QVERIFY2(error.startsWith(QStringLiteral("Nepodařilo se smazat jídelníček pro den st 20.03.2024.\r\n")),
            qPrintable(error));
        // The reason on the second line comes from below the operation, so only its presence is
        // required. value(1) gives an empty string when there is no such line.
        QVERIFY(error.split(QRegularExpression(QStringLiteral("\r?\n"))).value(1).size() > 0);
        // Days deleted before the refusal stay deleted. On the 20th the header and both items
        // survive, even the PO item that nobody ordered, so a single day is removed entirely or
        // not at all.
        QCOMPARE(headers(f), QStringLiteral("20:0 21:0 22:0"));
        QCOMPARE(itemDays(f), QStringLiteral("20:2 21:2 22:2"));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GSrcDescription = 'Smazání jídelníčku'")),
            QStringLiteral("4"));
    }

    void correction()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) { week(c, false); });
        // 18th: OB's rules give 7 March 06:00 - 15 March 14:00; PO has no rules.
        f.data().Execute(
            QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Od = '2024-03-01 08:00:00', "
                           "prijemObjednavek_Do = '2024-03-17 10:00:00' WHERE Den = '2024-03-18 00:00:00'"));
        // Gives the 19th's OB item exactly the window its rules produce. The expected starts fit
        // seven working days back: 7 March for the 18th, 8 March for the 19th, 11 March for the
        // 20th.
        f.data().Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Od = '2024-03-08 06:00:00', "
                                        "prijemObjednavek_Do = '2024-03-18 14:00:00' WHERE Den = '2024-03-19 00:00:00' "
                                        "AND TypDennihoJidla = 'OB'"));
        // Collects one row per written item, so a write that leaves the values unchanged is
        // counted too. The trigger is created after the preparing updates, which therefore do not
        // count.
        f.data().Execute(QStringLiteral("CREATE TABLE updates (n INTEGER)"));
        f.data().Execute(QStringLiteral("CREATE TRIGGER count_updates AFTER UPDATE ON PolozkaJidelnicku BEGIN INSERT "
                                        "INTO updates VALUES (NEW.ID); END"));
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 19));
        QVERIFY(TForm::OpravaCasuObjednavani(nullptr, f.ccf.get(), kDay, QStringLiteral("J1")));
        // Correction asks no question and announces no success; the return value is its only
        // report.
        QVERIFY(f.dialogs->messages.isEmpty());
        QCOMPARE(f.text(QStringLiteral("SELECT GROUP_CONCAT(TypDennihoJidla || ':' || IFNULL(prijemObjednavek_Od, '-') "
                                       "|| '/' || IFNULL(prijemObjednavek_Do, '-'), ' ') FROM PolozkaJidelnicku WHERE "
                                       "Den = '2024-03-18 00:00:00'")),
            QStringLiteral("OB:2024-03-07 06:00:00/2024-03-15 14:00:00 PO:-/-"));
        // The matching item of the 19th was not written; its PO had nothing to empty.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM updates")), QStringLiteral("2"));
        // Nothing left to change: false.
        answerRange(f, QDate(2024, 3, 18), QDate(2024, 3, 19));
        // False here means that no item needed a change, not that something failed; the counter
        // staying at 2 confirms that nothing was written again.
        QVERIFY(!TForm::OpravaCasuObjednavani(nullptr, f.ccf.get(), kDay, QStringLiteral("J1")));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM updates")), QStringLiteral("2"));
        // A refused post stops with the rows before it corrected.
        f.data().Execute(
            QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Od = '2024-03-01 08:00:00' WHERE "
                           "TypDennihoJidla = 'OB' AND Den IN ('2024-03-20 00:00:00', '2024-03-21 00:00:00')"));
        // The WHEN clause limits the refusal to the 21st, so the 20th can be written before the
        // run breaks off.
        f.data().Execute(QStringLiteral("CREATE TRIGGER no_21st BEFORE UPDATE ON PolozkaJidelnicku WHEN NEW.Den = "
                                        "'2024-03-21 00:00:00' BEGIN SELECT RAISE(ABORT, 'oprava odmítnuta'); END"));
        answerRange(f, QDate(2024, 3, 20), QDate(2024, 3, 21));
        QVERIFY(failureOf([&] {
            TForm::OpravaCasuObjednavani(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
        }).contains(QStringLiteral("oprava odmítnuta")));
        // The 20th keeps its corrected start although the run failed later: items are saved one by
        // one and not undone together. datetime() brings the stored value to one text form before
        // comparing.
        QCOMPARE(f.text(QStringLiteral(
                     "SELECT datetime(prijemObjednavek_Od) FROM PolozkaJidelnicku WHERE TypDennihoJidla = 'OB' "
                     "AND Den = '2024-03-20 00:00:00'")),
            QStringLiteral("2024-03-11 06:00:00"));
        QCOMPARE(f.text(QStringLiteral(
                     "SELECT datetime(prijemObjednavek_Od) FROM PolozkaJidelnicku WHERE TypDennihoJidla = 'OB' "
                     "AND Den = '2024-03-21 00:00:00'")),
            QStringLiteral("2024-03-01 08:00:00"));
    }

    void copyBrowser()
    {
        Fixture f;
        // Fixes today at 25 March, so the browser's default of seven days back lands on 18 March,
        // the first day of the prepared week.
        SetClock([] { return QDateTime(QDate(2024, 3, 25), QTime(10, 0)); });
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            week(c, false);
            // With these two, the 18th has four items, enough to show both sort levels: two offers
            // of one type and three types.
            c.item(QStringLiteral("J1"), QDate(2024, 3, 18), QStringLiteral("OB"), 2, 70);
            c.item(QStringLiteral("J1"), QDate(2024, 3, 18), QStringLiteral("VE"), 1, 50);
            // J2's only prepared menu lies four weeks before the fixed date, so its view of 18
            // March starts empty.
            c.menu(QStringLiteral("J2"), QDate(2024, 2, 26), false);
            c.item(QStringLiteral("J2"), QDate(2024, 2, 26), QStringLiteral("OB"), 1, 50);
            c.database().connection()->Execute(
                QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 255 WHERE Kod = 'OB'"));
        });
        FakeEditor editor;
        // Creates a browser owned by the unique_ptr. Each block below destroys its browser before
        // the next is made, so what a later one shows at the start must come from the stored
        // settings. The editor is declared earlier and outlives them all.
        auto make = [&] {
            return std::unique_ptr<TCSBI_JidelnicekProKopii_Jidelnicek>(
                TAbstractBrowser::Create<TCSBI_JidelnicekProKopii_Jidelnicek>(
                    &editor, f.ccf.get(), QString(), nullptr));
        };
        {
            auto b = make();
            // Today minus 7 days, the owner's canteen.
            QCOMPARE(DateOf(b->DatumJidelnicku()), QDate(2024, 3, 18));
            QCOMPARE(b->Refekta(), QStringLiteral("J2"));
            QCOMPARE(b->LabelDenVTydnu->text(), QStringLiteral("po"));
            QVERIFY(b->mainDataSet()->IsEmpty());
            // The key is set by code and Click is then emitted by hand, standing for the user's
            // pick that makes the browser load J1's items.
            b->DBLCB_Refekta->setKeyValue(QStringLiteral("J1"));
            Q_EMIT b->DBLCB_Refekta->Click();
            QStringList rows;
            TCustomADODataSet* ds = b->mainDataSet();
            for (ds->First(); !ds->Eof(); ds->Next())
                rows << ds->FieldByName(QStringLiteral("TypDennihoJidla")).AsString()
                        + ds->FieldByName(QStringLiteral("CisloNabidky")).AsString();
            // By the type's order, then the offer.
            QCOMPARE(rows, (QStringList { "PO1", "OB1", "OB2", "VE1" }));
            // The 19th has just the two items from week(), and ds stays valid because the browser
            // reloads the same data set.
            b->B_DalsiDen->click();
            QCOMPARE(b->LabelDenVTydnu->text(), QStringLiteral("út"));
            QCOMPARE(Fixture::column(ds, QStringLiteral("Den")).size(), 2);
            b->B_PredchoziDen->click();
            QCOMPARE(DateOf(b->DatumJidelnicku()), QDate(2024, 3, 18));
            // "Typ jídla" without a type: the whole day; with OB only OB.
            b->CB_TypJidla->click();
            QCOMPARE(Fixture::column(ds, QStringLiteral("Den")).size(), 4);
            // An empty filter means no restriction, even though the box is ticked.
            QCOMPARE(b->TypDennihoJidla_Filter(), QString());
            b->DBLCB_TypJidla->setKeyValue(QStringLiteral("OB"));
            Q_EMIT b->DBLCB_TypJidla->Click();
            QCOMPARE(Fixture::column(ds, QStringLiteral("TypDennihoJidla")), (QStringList { "OB", "OB" }));
            QCOMPARE(b->TypDennihoJidla_Filter(), QStringLiteral("OB"));
            // Painted in the type's font colour.
            editor.resize(700, 300);
            b->resize(700, 300);
            b->show();
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            // Both start at -1, so the 255 expected below can only have been written by the hook.
            TColor bg = -1, text = -1;
            // The colour depends on the current record. The filter still admits only OB, so the
            // last row has the type whose colour was set to 255.
            ds->Last();
            b->DBGrid->rowColorHook()(TDBGridCellColorRequest {}, bg, text);
            QCOMPARE(text, TColor(255));
            // A drop from another grid changes nothing.
            const int rowsBefore = ds->RecordCount();
            auto* data = new QMimeData;
            data->setData(QStringLiteral("application/x-refekta-browser"), QByteArray("TCSBI_Jidlo_Jidelnicek"));
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            // The events go straight to the viewport, the part of the grid that receives drops,
            // with the enter event first as in a real drag.
            QCoreApplication::sendEvent(b->DBGrid->viewport(), &enter);
            QVERIFY(enter.isAccepted());
            QCoreApplication::sendEvent(b->DBGrid->viewport(), &drop);
            // The drop is accepted and yet has no effect, so acceptance alone says nothing; the
            // row count and the database are compared as well.
            QVERIFY(drop.isAccepted());
            QCOMPARE(ds->RecordCount(), rowsBefore);
            QCOMPARE(itemDays(f), QStringLiteral("18:4 19:2 20:2 21:2 22:2"));
            // The drop events only point to the mime data and do not own it, so it is deleted here
            // after the last one has been used.
            delete data;
            b->hide();
        }
        {
            // A new browser starts with the box ticked and OB chosen, taken over from the one just
            // destroyed.
            auto b = make();
            QVERIFY(b->CB_TypJidla->isChecked());
            QCOMPARE(b->TypDennihoJidla_Filter(), QStringLiteral("OB"));
        }
        // A type deleted meanwhile is not restored.
        NeedChildContainer(f.ccf.get(), QStringLiteral("x"));
        // Puts a code that no type has into the stored filter, as if its type had been removed
        // since. The box stays ticked but the filter is empty, so the whole day is shown.
        f.ccf->currentSetStringDefault(QStringLiteral("Filter_TypDennihoJidla"), QStringLiteral("XX"), QString());
        {
            auto b = make();
            QVERIFY(b->CB_TypJidla->isChecked());
            QCOMPARE(b->TypDennihoJidla_Filter(), QString());
        }
        // Removes the fixed clock, which would otherwise keep later slots on 25 March.
        SetClock(nullptr);
    }

    // Under a real display with MENU_BULK_SCREENSHOT set: the confirmation
    // dialog and the copy browser as pictures.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("MENU_BULK_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("MENU_BULK_SCREENSHOT names no file");
        Fixture f;
        SetClock([] { return QDateTime(QDate(2024, 3, 25), QTime(10, 0)); });
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            week(c, false);
            c.item(QStringLiteral("J1"), QDate(2024, 3, 18), QStringLiteral("OB"), 2, 70);
            c.database().connection()->Execute(
                QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 255 WHERE Kod = 'OB'"));
        });
        // Capturing by reference is enough here, as the dialog is answered during the call below
        // while path still exists. Returning mrCancel ends the operation without touching the
        // menus.
        f.dialogs->answerDialog([&](QDialog* d) {
            d->show();
            (void)QTest::qWaitForWindowExposed(d);
            d->grab().save(path);
            return int(mrCancel);
        });
        TForm::PotvrzeniJidelnicku(nullptr, f.ccf.get(), kDay, QStringLiteral("J1"));
        FakeEditor editor;
        std::unique_ptr<TCSBI_JidelnicekProKopii_Jidelnicek> b(
            TAbstractBrowser::Create<TCSBI_JidelnicekProKopii_Jidelnicek>(&editor, f.ccf.get(), QString(), nullptr));
        b->DBLCB_Refekta->setKeyValue(QStringLiteral("J1"));
        Q_EMIT b->DBLCB_Refekta->Click();
        editor.resize(800, 300);
        b->resize(800, 300);
        b->show();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Leaves time for pending painting before the picture is taken.
        QTest::qWait(300);
        // "bulk.png" gives "bulk_copy.png". The variable must name a file with ".png" in it, since
        // otherwise both pictures go to the same path.
        b->grab().save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_copy.png")));
        SetClock(nullptr);
    }
};

// Supplies main() and the application object that the widgets need. The class is declared in a
// .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestMenuBulk)
#include "tst_menu_bulk.moc"
