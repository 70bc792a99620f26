/*
 * Test classes for the ordering form build on these helpers and on the base class below them. A
 * modal window blocks the call that opens it, so a test first queues its reaction with onModal()
 * or answer() and then taps the button; the reaction runs inside the window's own event loop. Card
 * reads go the same way through later(), as queued calls to the form. The stored scripts append to
 * one public variable, and seen() reads back which of them ran, in what order and for whom. The
 * data is built once in setUpStation(), while the clock, the settings and the record of the
 * scripts are put back around each case.
 */
#pragma once

// The ordering form as the card-wait station drives it: cards of three
// diners, prepaid diners with money on their accounts, scripts that record
// what they see, and the diner's taps on buttons, boxes and the calendar.
#include "domain/ordering/ui/tests/ordering_form_layout/OrderingFormFixture.h"

#include "client/settings/RefektaSettings.h"
#include "domain/ordering/ui/F_PrehledDochazky.h"
#include "domain/ordering/ui/F_TouchscreenMsg.h"
#include "domain/ordering/ui/F_VyberRefekty.h"
#include "domain/ordering/ui/F_WaitMessage.h"
#include "domain/ordering/ui/PrehledTouchListBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "foundation/FormatFloat.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptingServices.h"


using namespace refektatest;

namespace stationtest {

// The diner without properties: the card leads to a working relation, but loading that relation
// into the form raises.
inline const TEmployment kDinerC = kNoProperties;

// A real mouse click, so a disabled button ignores it as it would for a diner. The check for null
// returns from this helper alone; the calling case goes on, already marked as failed.
inline void tap(QPushButton* b)
{
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// What the diner does in the next modal window, run once its loop runs.
template <class Form> inline void onModal(std::function<void(Form*)> f)
{
    // Queue this before the action that opens the window: the timer fires once, at the next turn
    // of an event loop. If that turn comes before the window is up, there is a warning and f is
    // not run. f is copied, but variables it captured by reference must live until the window
    // closes.
    QTimer::singleShot(0, qApp, [f] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (!form) {
            qWarning("no modal window of the expected class");
            // A dialog of another class is rejected, so that its loop ends and the case fails on
            // its own checks instead of hanging.
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                w->reject();
            return;
        }
        f(form);
    });
}

// A box's answer by caption; the text is kept for the case to check.
inline void answer(QString* text, const QString& caption)
{
    // The pointer is copied into the reaction, so the string must still exist when the box opens.
    // Null is allowed when the text does not matter.
    onModal<TTouchscreenMessageForm>([text, caption](TTouchscreenMessageForm* box) {
        if (text)
            *text = box->L_Text->text();
        // The three buttons are reused with different captions, so the match needs a visible
        // button with exactly this text.
        for (QPushButton* b : { box->Button1, box->Button2, box->Button3 })
            if (b->isVisible() && b->text() == caption) {
                tap(b);
                return;
            }
        qWarning("no button %s", qPrintable(caption));
        // Without the wanted button the box is taken away unanswered, so that the test does not
        // wait for a tap that will not come.
        TTouchscreenMessageForm::HideLastMessage();
    });
}

// The letter goes into %1. With "OB" and item 12 the script adds "OB:", the diner's RC and ":12;"
// to the variable. As the scripts append, one order leaves the OB entry followed by the OA entry,
// and a missing or doubled run shows in the text.
inline QString script(const QString& letter)
{
    // Each ordering script appends what it saw to the public variable "Videno".
    return QStringLiteral("var v: String;\n"
                          "begin v := GetPublicVarValueDefault(connection, 'REFEKTA', 'Videno', '');\n"
                          " SetPublicVarValueDefault(connection, 'REFEKTA', 'Videno', v + '%1:' + RC + ':' +"
                          " IntToStr(IDPolozkyJidelnicku) + ';', '', 'Videno'); end.")
        .arg(letter);
}

} // namespace stationtest

using namespace stationtest;

// Base of the station's test classes. It has no slots of its own, so a derived class must call the
// four station methods from its slots: setUpStation() once, initStation() and cleanUpStation()
// around each case, tearDownStation() at the end.
class TOrderingStationTest : public TOrderingFormTest {
protected:

    // Parent of the forms. As a widget it needs the application to exist when the test object is
    // made, which QTEST_MAIN sees to.
    QWidget m_mainWindow;
    // The one diner here who is given two canteens, for the cases about choosing between them.
    TEmployment m_j3Diner { QStringLiteral("8505055555"), QStringLiteral("106"), QDate(2020, 1, 1) };

    // Binds ? in order as :p1, :p2, ...
    static QString named(QString sql, int n)
    {
        // Each pass replaces the first question mark left, so the numbers follow the order of the
        // binds: "a = ? AND b = ?" with n = 2 becomes "a = :p1 AND b = :p2". n must not exceed the
        // number of marks, and a question mark inside a quoted text would be taken as well.
        for (int i = 1; i <= n; ++i)
            sql.replace(sql.indexOf(QLatin1Char('?')), 1, QStringLiteral(":p%1").arg(i));
        return sql;
    }
    QVariant scalar(const QString& sql, const QVariantList& binds = {})
    {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(named(sql, int(binds.size())));
        for (int i = 0; i < binds.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i + 1)).Value = binds[i];
        q.Open();
        // No row gives an invalid QVariant, which callers turn into 0 or an empty string. A row
        // gives its first column.
        if (q.IsEmpty())
            return {};
        return q.Fields()[0]->Value();
    }
    void exec(const QString& sql)
    {
        c->Execute(sql);
    }
    // Counts live orders: a cancelled one has DatumCasZruseni set and drops out, so after a
    // cancellation the result is 0 even if the row is still there.
    int orders(const TEmployment& e, int item)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE RC = ? AND OsobniCislo = ? AND "
                                     "IDPolozkyJidelnicku = ? AND DatumCasZruseni IS NULL"),
            { e.RC, e.OsobniCislo, item })
            .toInt();
    }
    // Counts cancelled orders as well. An unchanged number therefore means that no order row was
    // added.
    int allOrders() { return scalar(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")).toInt(); }
    int movements(const TEmployment& e)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE RC = ? AND OsobniCislo = ?"),
            { e.RC, e.OsobniCislo })
            .toInt();
    }
    // An empty string means that no script has run since the variable was last deleted.
    QString seen()
    {
        return scalar(QStringLiteral("SELECT Val FROM SYS_VAR WHERE Name = 'Videno'")).toString().trimmed();
    }
    // Adds a row to SYS_SCR. A script manager that has already loaded its scripts goes on without
    // the new one until FreeScriptManager() is called.
    void storeScript(const QString& name, const QString& source)
    {
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TScriptManager::saveSourceCodeToCCF(*ccf, source);
        TADOQuery q;
        q.setConnection(m_module->Connection.get());
        // The condition is never true, so the query brings the columns and no rows, ready for the
        // insert.
        q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
        q.Open();
        q.Insert();
        q.FieldByName(QStringLiteral("applicationID")).setAsString(QStringLiteral("REFEKTA"));
        q.FieldByName(QStringLiteral("ScriptCategoryName")).setAsString(QStringLiteral("TObjednavaniForm"));
        q.FieldByName(QStringLiteral("ScriptName")).setAsString(name);
        q.FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
        q.FieldByName(QStringLiteral("GModified")).setAsInteger(0);
        // The source travels inside the container, not as plain text, and has to be written into
        // the blob field between Insert() and Post().
        ccf->storeToBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
        q.Post();
    }
    TRefektaApplicationSettings& settings() { return *m_module->settings; }
    // The relation of a card as the station finds it.
    TEmployment card(const QString& code)
    {
        QString r, o;
        TDateTime d = 0;
        // When no relation is found the result is an empty TEmployment, so the cases compare its
        // RC before they go on.
        if (!m_module->findWorkingRelationAccordingToIDMedium(code, r, o, d, false))
            return {};
        return { r, o, DateOf(d) };
    }
    // Shows the form without running it modally, so the case goes on at once and drives the form
    // itself. A case that needs exec() must create the form on its own.
    std::unique_ptr<TObjednavaniForm> station(const TEmployment& e, int inactivity = 0, bool touch = true)
    {
        auto f = TObjednavaniForm::CreateCustom(&m_mainWindow, m_module->Connection.get(), nullptr, e.RC,
            e.OsobniCislo, entryOf(e), inactivity, 1, touch);
        f->show();
        return f;
    }
    // Columns count from 0. With the clock on Monday 4 March, column 2 is Wednesday 6 March and
    // column 4 is Friday 8 March.
    void tapDay(TObjednavaniForm* f, int col)
    {
        QTest::mouseClick(f->SG_Calendar, Qt::LeftButton, {}, f->SG_Calendar->CellRect(col).center());
    }
    // The row of the item on the page shown, from 1; 0 when not shown.
    static int rowOf(TObjednavaniForm* f, int item)
    {
        // The list counts from 0 and the rows from 1. An item in the third place of the list gives
        // row 3.
        for (int i = 0; i < f->LB_Jidelnicek->Count(); ++i)
            if (f->LB_Jidelnicek->Item(i).object->ID == item)
                return i + 1;
        return 0;
    }
    // Takes the row from rowOf(). For 0, an item not shown, value(-1) gives a null pointer, and
    // tap() then reports the failure.
    static QPushButton* plus(TObjednavaniForm* f, int row) { return f->plusButtons.value(row - 1); }
    static QPushButton* minus(TObjednavaniForm* f, int row) { return f->minusButtons.value(row - 1); }
    static void later(TObjednavaniForm* f, const TEmployment& e)
    {
        // A card read arrives as a queued call from the station.
        QMetaObject::invokeMethod(
            f, [f, e] { f->NactiOsobu(e.RC, e.OsobniCislo, entryOf(e)); }, Qt::QueuedConnection);
    }
    // m_server and the test clock get the same moment; with just one of them changed, the two
    // would disagree. The time is copied and stands still until the next call.
    void clock(const TDateTime& t)
    {
        m_server = t;
        SetClockForTests([t] { return t; });
    }
    // Counts every modal window that shows, and closes it without an answer.
    int m_unexpectedModals = 0;
    void refuseModals()
    {
        // One call looks once, at the next turn of the event loop. It counts a touchscreen message
        // box that is the active modal window at that moment and leaves windows of other classes
        // alone.
        QTimer::singleShot(0, qApp, [this] {
            if (auto* box = qobject_cast<TTouchscreenMessageForm*>(QApplication::activeModalWidget())) {
                ++m_unexpectedModals;
                box->hide();
                TTouchscreenMessageForm::HideLastMessage();
            }
        });
    }


    void setUpStation()
    {
        registerScriptingClasses();
        setUpFixture();
        // Cards of A, B and C.
        const struct {
            const char* code;
            const TEmployment* e;
        } cards[] = { { "A1", &kPrepaid }, { "B1", &kBilled }, { "C1", &kDinerC } };
        int id = 1;
        // The same code goes into both tables: the card's Kod and the KodKarty of its assignment.
        // That link lets card("A1") arrive at diner A. The card is inserted before the row that
        // refers to it.
        for (const auto& k : cards) {
            m_f->insert(QStringLiteral("Karta"),
                { { "Kod", QString::fromLatin1(k.code) }, { "ID", id++ },
                    { "OznaceniMedia", QString::fromLatin1(k.code) } });
            m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", k.e->RC }, { "OsobniCislo", k.e->OsobniCislo }, { "DatumNastupu", k.e->DatumNastupu },
                    { "KodKarty", QString::fromLatin1(k.code) }, { "DatumPrideleni", QDateTime(QDate(2020, 1, 1), QTime()) } });
        }
        // A third canteen with its own menu, and a diner of J1 and J3.
        m_f->insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("J3") }, { "Popis", QStringLiteral("Jídelna Západ") },
                { "DatumVytvoreni", QDate(2020, 1, 1) } });
        m_f->person(m_j3Diner.RC, QStringLiteral("Egerová"), QStringLiteral("Eva"));
        m_f->employment(m_j3Diner);
        m_f->membership(m_j3Diner, 8, QStringLiteral("J1"), QDate(2020, 1, 1));
        // The newer of the two canteen memberships. The form starts with J3 for this diner, and J1
        // from 2020 comes second in the choice.
        m_f->membership(m_j3Diner, 8, QStringLiteral("J3"), QDate(2023, 1, 1));
        m_f->membership(m_j3Diner, 10, QStringLiteral("ZAL"), QDate(2020, 1, 1));
        m_f->menu(QStringLiteral("J1"), QDate(2024, 3, 19), true);
        m_f->item(QStringLiteral("J1"), QDate(2024, 3, 19), QStringLiteral("OB"), 1, 60);
        // Orders of OB 2 on 6 March and of OB 1 on 19 March closed at 14:00 the day before.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(14, 0)), m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 2) });
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 18), QTime(14, 0)), m_f->itemAt(QDate(2024, 3, 19), QStringLiteral("OB"), 1) });
        m_f->menu(QStringLiteral("J3"), QDate(2024, 3, 4), true);
        // The single item of J3, with offer number 7, so a case can tell this menu from that of J1
        // by the count and the number.
        m_f->item(QStringLiteral("J3"), QDate(2024, 3, 4), QStringLiteral("OB"), 7, 80);
        // Prepaid diners have paid in 1000 in March.
        for (const TEmployment* e : { &kPrepaid, &kSecondNew, static_cast<const TEmployment*>(&m_j3Diner) }) {
            // The payment is written twice, as a movement and as the balance of the March account
            // below. Both say 1000; change them together, or the account will not match its
            // movements.
            m_f->movement(*e, 21, 1000, QVariant(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
            m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
                { { "rc", e->RC }, { "osobniCislo", e->OsobniCislo }, { "datumNastupu", e->DatumNastupu },
                    { "obdobi", QDate(2024, 3, 1) }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", 1000.0 } });
        }
        // The scripts that record what they see.
        storeScript(QStringLiteral("OBJEDNANI_BEFORE_1"), script(QStringLiteral("OB")));
        // OB and OA stand around an order, ZB and ZA around a cancellation, so the text from
        // seen() shows which of the two happened and whether it was completed.
        storeScript(QStringLiteral("OBJEDNANI_AFTER_1"), script(QStringLiteral("OA")));
        storeScript(QStringLiteral("ZRUSENI_BEFORE_1"), script(QStringLiteral("ZB")));
        storeScript(QStringLiteral("ZRUSENI_AFTER_1"), script(QStringLiteral("ZA")));
        m_mainWindow.setObjectName(QStringLiteral("mainWindow"));
    }
    void initStation()
    {
        setUpCase();
        // Monday 4 March at 9:00: the week's lunches may still be ordered.
        clock(at(2024, 3, 4, 9, 0));
        // The script manager is shared by the forms and outlives a case. Without this call a case
        // would run the scripts that an earlier one had loaded.
        TObjednavaniForm::FreeScriptManager();
        m_unexpectedModals = 0;
        // Both confirmations start switched off, so a plain tap orders at once. A case that tests
        // one of them switches it on before it uses the form.
        settings().setPotvrzeniObjednavkyKartou_TouchScreen(false);
        settings().setPotvrzeniDruheObjednavky_TouchScreen(false);
        settings().setDobaCekaniNaPotvrzeni_TouchScreen(5);
        settings().setTouchScreenProvestVyuctovani(true);
        settings().setBurzaPovolena(true);
    }
    void cleanUpStation()
    {
        TObjednavaniForm::SetVyuctovaniSeam({});
        // The scripts append to this variable, so an entry left here would stand in front of the
        // next case's text.
        exec(QStringLiteral("DELETE FROM SYS_VAR WHERE Name = 'Videno'"));
        // Removes the one script that a single case adds. The four stored in setUpStation() stay
        // for all the cases.
        exec(QStringLiteral("DELETE FROM SYS_SCR WHERE ScriptName = 'OBJEDNANI_BEFORE_2'"));
        cleanUpCase();
    }
    void tearDownStation()
    {
        // The manager goes first, while the fixture that its scripts were loaded from still
        // stands.
        TObjednavaniForm::FreeScriptManager();
        tearDownFixture();
    }
};
