/*
 * Runs a database form class, its date-time dialog, the combo filter manager and the SQL editor
 * against datasets on a temporary database file. The clock is pinned for the whole run, while the
 * tables and the scripted dialog service are renewed before each test function and data row, so
 * changed rows and counted messages do not carry over. Tests that need field rights or the change
 * log first make a FakeDataModule and hold it while they run. The field tests follow one path:
 * open a query, let the form attach its handlers, put the dataset in edit state, set text or press
 * a button, read the field back and cancel.
 */
#include "DBFormFixture.h"

#include "frame/ADBForm.h"
#include "frame/ADModule.h"
#include "frame/DBComboFilter.h"
#include "frame/DBDateTimePickerDialog.h"
#include "frame/DBSQLEditor.h"

#include "database/DBSecurity.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace {

// Field rights by "TABLE.FIELD": a field in the set may not be edited.
class FakeSecurity : public TSecurity {
public:
    // The name given here is the one logSourceAndLoggedPost expects in the UserName column of the
    // log.
    explicit FakeSecurity(TGConfigurationContainer* settings)
        : TSecurity(nullptr, nullptr, settings)
    {
        userName = QStringLiteral("Tester");
    }
    // Looks up the upper-cased field name alone, without its table, so entries of denied have to
    // be written in upper case. A null field gets no right to be edited.
    bool getRightTFieldEdit(const TField* field) const override
    {
        return field && !denied.count(field->FieldName().toUpper());
    }
    std::set<QString> denied;
};

// The data module of the tests: a connection of its own on the fixture's
// file, the fake security object and a switch for the data-change log. Made
// through the module's own start-up, whose connect it replaces.
class FakeDataModule : public TAbstractDataModule {
public:
    explicit FakeDataModule(const QString& path)
        : m_path(path)
    {
    }
    // The application ID is set before Create runs the module's start-up. The forms are not handed
    // the module, yet they act on it once it exists, as ctrlDPutsToday shows, so a test has to
    // hold the returned pointer for as long as it needs rights or logging.
    static std::unique_ptr<FakeDataModule> make(const QString& path)
    {
        TAbstractDataModule::setApplicationID(QStringLiteral("TESTAPP"));
        return Create<FakeDataModule>(path);
    }
    bool checkMaintenanceLock() override { return false; }
    // Opens a second connection to the file the fixture already has open. Rows written through the
    // module can therefore be checked through the fixture's own connection.
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_path);
        Connection->Open();
        auto sec = std::make_unique<FakeSecurity>(&m_settings);
        // Taken before the move, which leaves sec empty. The module's security member owns the
        // object; this plain pointer just lets a test change the denied set later.
        fakeSecurity = sec.get();
        security = std::move(sec);
        return 2;
    }
    // Reads the flag at the time of the call, so a test can switch logging on after the module has
    // started.
    bool getDoDBLoggingOnDBForms() override { return logging; }
    bool logging = false;
    FakeSecurity* fakeSecurity = nullptr;

private:
    QString m_path;
    TGConfigurationContainer m_settings;
};

// A form of the Part's example, with a dataset of its own.
class TFormMP_Osoba : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_Osoba")
public:
    // The title and the class name make up the log source "Osoba <TFormMP_Osoba>" that
    // logSourceAndLoggedPost expects. The query is left closed here, and the test opens it after
    // the form has been shown and its log manager exists.
    explicit TFormMP_Osoba(TADOConnection* connection)
    {
        setWindowTitle(QStringLiteral("Osoba"));
        Osoby = createDataSet<TADOQuery>(QStringLiteral("Osoby"));
        Osoby->setConnection(connection);
        Osoby->SQL().setText(QStringLiteral("SELECT ID, JMENO FROM OSOBA ORDER BY ID"));
    }
    TADOQuery* Osoby = nullptr;
};

QDate dateOf(const TField& f)
{
    return DateOf(f.AsDateTime());
}

// Returns the message of the Exception that fn throws, or an empty string if it returns normally.
// Comparing the result with an expected message thus also catches a call that should have failed
// and did not. Exceptions of other types pass through.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestDBForm : public QObject {
    Q_OBJECT

private:
    // One fixture serves the whole run: initTestCase() creates it, init() resets its tables and
    // cleanupTestCase() deletes it.
    DBFormFixture* db = nullptr;
    // Shared with the registered dialog service, so a test can script answers and read the
    // collected messages while the forms use the same object.
    std::shared_ptr<TScriptedDialogService> dialogs;

    // Opens on row 1, Adam, because of the order by ID. The display labels are set because the
    // error texts name the field by its label, as in "Pole "Nástup"", and not by its column name.
    std::unique_ptr<TADOQuery> people()
    {
        auto q = db->query(QStringLiteral("SELECT ID, JMENO, NASTUP, PRICHOD, ZMENA, KAT_TYP, KAT_KOD, STAV FROM OSOBA "
                                          "ORDER BY ID"));
        q->FieldByName(QStringLiteral("NASTUP")).setDisplayLabel(QStringLiteral("Nástup"));
        q->FieldByName(QStringLiteral("PRICHOD")).setDisplayLabel(QStringLiteral("Příchod"));
        return q;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Expected values across the tests are worked out from this moment: "7" becomes 7 March
        // 2025, "+" becomes 15 March 2025, and a null date opens the calendar on that day.
        SetClock([] { return QDateTime(QDate(2025, 3, 15), QTime(10, 45, 0)); });
        db = new DBFormFixture();
    }
    void cleanupTestCase()
    {
        delete db;
        SetClock(nullptr);
    }
    void init()
    {
        db->reset();
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    // Takes the scripted service out again, so answers prepared for one test do not reach the
    // next.
    void cleanup() { SetDialogService(nullptr); }

    // ---- dates typed into a date field

    void typedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: the field is cleared
        // Parts that are not typed come from the pinned clock: a day alone gets March 2025, a day
        // with a month gets 2025.
        QTest::newRow("day of this month") << "7" << QDate(2025, 3, 7);
        QTest::newRow("two-digit day") << "21" << QDate(2025, 3, 21);
        // Digits without separators are read by their count: up to two are a day, four a day and
        // month, six add a two-digit year and eight a full year. Five digits have no reading,
        // which unreadableDates checks.
        QTest::newRow("day and month as four digits") << "0703" << QDate(2025, 3, 7);
        QTest::newRow("day and month as two words") << "7 3" << QDate(2025, 3, 7);
        QTest::newRow("slashes read leniently") << "7/3/2024" << QDate(2024, 3, 7);
        QTest::newRow("eight digits") << "07032024" << QDate(2024, 3, 7);
        QTest::newRow("as the regional settings read it") << "7.3.2024" << QDate(2024, 3, 7);
        QTest::newRow("regional day and month") << "15.4" << QDate(2025, 4, 15);
        QTest::newRow("plus is today") << "+" << QDate(2025, 3, 15);
        QTest::newRow("asterisk is today") << "*" << QDate(2025, 3, 15);
        // With the clock in 2025, year 74 is read as 2074, 49 years ahead, and 75 as 1975, 50
        // years back. These two rows stand on both sides of the century border, so moving the
        // pinned clock may change what they should expect.
        QTest::newRow("six digits, this century") << "070374" << QDate(2074, 3, 7);
        QTest::newRow("six digits, last century") << "070375" << QDate(1975, 3, 7);
        QTest::newRow("six digits, 99") << "311299" << QDate(1999, 12, 31);
        QTest::newRow("empty clears") << "" << QDate();
        QTest::newRow("blanks clear") << "  " << QDate();
    }
    void typedDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        auto ds = people();
        TAbstractDBForm form;
        // Attaches the form's handlers to the fields of the dataset directly, with no edit control
        // involved. The setText call below then goes through the form's reading of dates.
        form.setDateTimeFieldsEvents(ds.get());
        ds->Edit();
        TField& f = ds->FieldByName(QStringLiteral("NASTUP"));
        f.setText(text);
        if (expected.isValid())
            QCOMPARE(dateOf(f), expected);
        else
            QVERIFY(f.IsNull());
        // Drops the change, so nothing typed here is written to the table.
        ds->Cancel();
    }

    void unreadableDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The digits cannot be split into day and month at all, so the second part of the message
        // quotes the typed text. A carriage return separates it from the part that names the
        // field.
        QTest::newRow("five digits") << "12345"
                                     << "Pole \"Nástup\" má chybně zadané datum!\r"
                                        "Hodnotu \"12345\" nelze převést na datum!";
        // Two digits are a readable day, so month and year are filled in from the clock first, and
        // it is the completed 32.3.2025 that gets refused. That is why the message quotes a date
        // the user did not type in full.
        QTest::newRow("no such day") << "32"
                                     << "Pole \"Nástup\" má chybně zadané datum!\r'32.3.2025' není platný datum";
    }
    void unreadableDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto ds = people();
        TAbstractDBForm form;
        form.setDateTimeFieldsEvents(ds.get());
        ds->Edit();
        TField& f = ds->FieldByName(QStringLiteral("NASTUP"));
        QCOMPARE(errorOf([&] { f.setText(text); }), message);
        // The field keeps its value.
        QCOMPARE(dateOf(f), QDate(2024, 1, 10));
        ds->Cancel();
    }

    // ---- times typed into a time field

    void typedTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("hour") << "8" << QTime(8, 0);
        // Three digits give the hour one digit, 8 and 30. Five digits give it two and leave one
        // for the seconds, so 08305 is 8:30:05 and not 0:83:05.
        QTest::newRow("hour and two minute digits") << "830" << QTime(8, 30);
        QTest::newRow("four digits") << "0830" << QTime(8, 30);
        QTest::newRow("five digits") << "08305" << QTime(8, 30, 5);
        QTest::newRow("six digits") << "083015" << QTime(8, 30, 15);
        QTest::newRow("three words") << "8 30 15" << QTime(8, 30, 15);
        // In separate words the minutes keep their first two digits: 305 becomes 30, and the
        // leftover 5 is dropped instead of becoming seconds.
        QTest::newRow("two words, minutes cut") << "8 305" << QTime(8, 30);
        QTest::newRow("regional") << "8:30" << QTime(8, 30);
        // An invalid QTime marks the rows where the field must end up null. Midnight would be a
        // valid QTime and be compared as a value.
        QTest::newRow("empty clears") << "" << QTime();
    }
    void typedTimes()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        auto ds = people();
        TAbstractDBForm form;
        form.setDateTimeFieldsEvents(ds.get());
        ds->Edit();
        TField& f = ds->FieldByName(QStringLiteral("PRICHOD"));
        f.setText(text);
        if (expected.isValid())
            QCOMPARE(TimeOf(f.AsDateTime()), expected);
        else
            QVERIFY(f.IsNull());
        ds->Cancel();
    }

    void unreadableTime()
    {
        auto ds = people();
        TAbstractDBForm form;
        form.setDateTimeFieldsEvents(ds.get());
        ds->Edit();
        TField& f = ds->FieldByName(QStringLiteral("PRICHOD"));
        // Written out instead of using errorOf because the cause is checked too. For a time the
        // outer exception names the field and the inner one holds the reason, while for a date
        // both stand in one message.
        try {
            f.setText(QStringLiteral("1234567"));
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Pole \"Příchod\" má chybně zadaný čas!"));
            // Checked before the next line dereferences it; QVERIFY leaves the test function on
            // failure.
            QVERIFY(e.inner());
            QCOMPARE(e.inner()->Message(), QStringLiteral("Hodnotu \"1234567\" nelze převést na čas!"));
        }
        // The refused text must leave the 7:15 stored in row 1 untouched.
        QCOMPARE(TimeOf(f.AsDateTime()), QTime(7, 15));
        ds->Cancel();
    }

    void timeDisplay_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // A time of zero is shown as blank although the field is not null, so midnight and no
        // value look the same in a time field.
        QTest::newRow("zero") << 0.0 << "";
        // Seconds appear only when they are not zero: 8:30:00 is shown as 8:30, while 8:30:05
        // keeps them.
        QTest::newRow("whole minutes") << EncodeDateTime(DateTimeBaseDate(), QTime(8, 30)) << "8:30";
        QTest::newRow("seconds") << EncodeDateTime(DateTimeBaseDate(), QTime(8, 30, 5)) << "8:30:05";
    }
    void timeDisplay()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        auto ds = people();
        TAbstractDBForm form;
        form.setDateTimeFieldsEvents(ds.get());
        ds->Edit();
        TField& f = ds->FieldByName(QStringLiteral("PRICHOD"));
        f.setAsDateTime(value);
        QCOMPARE(f.DisplayText(), shown);
        // The form's handler has to give the same text for display and for editing, so both are
        // compared.
        QCOMPARE(f.Text(), shown);
        f.Clear();
        QCOMPARE(f.DisplayText(), QString());
        ds->Cancel();
    }

    // ---- the date-time dialog

    void dialogRereadsTypedTime()
    {
        TAbstractDBForm owner;
        TDBDateTimePickerDialogForm dialog(&owner);
        // Unlike a time field on the form, the dialog shows midnight as 0:00 and not as blank.
        dialog.SetDateTimeValue(EncodeDateTime(QDate(2025, 3, 1)));
        QCOMPARE(dialog.E_Time->text(), QStringLiteral("0:00"));
        dialog.SetDateTimeValue(EncodeDateTime(QDate(2025, 3, 1), QTime(9, 5, 7)));
        QCOMPARE(dialog.E_Time->text(), QStringLiteral("9:05:07"));
        dialog.E_Time->setText(QStringLiteral("8 30"));
        // Called directly in place of a real loss of focus. It reads the typed text again and
        // writes it back in the regular form, so "8 30" turns into "8:30".
        dialog.E_TimeExit();
        QCOMPARE(dialog.E_Time->text(), QStringLiteral("8:30"));
        // The result joins the date of the calendar, still 1 March 2025, with the newly typed
        // time.
        QCOMPARE(dialog.GetDateTimeValue(), EncodeDateTime(QDate(2025, 3, 1), QTime(8, 30)));
        QVERIFY(dialogs->messages.isEmpty());
    }

    void dialogRefusesUnreadableTime()
    {
        TAbstractDBForm owner;
        TDBDateTimePickerDialogForm dialog(&owner);
        dialog.SetDateTimeValue(EncodeDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        dialog.E_Time->setText(QStringLiteral("1234567"));
        // The same unreadable text is reported in two ways: reading the value throws, while
        // leaving the edit or pressing OK shows the message through the dialog service.
        QCOMPARE(errorOf([&] { (void)dialog.GetDateTimeValue(); }), QStringLiteral("Naplatný formát času!"));
        dialog.E_TimeExit();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Naplatný formát času!"));
        // The dialog has to be on screen for the isVisible check below to prove that OK did not
        // close it.
        dialog.show();
        // OK with an unreadable time adds a second message and keeps the dialog open with no
        // result, so the user can correct the text.
        dialog.A_OK->trigger();
        QCOMPARE(dialogs->messages.size(), 2);
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Naplatný formát času!"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(mrNone));
        // An empty time is accepted and counts as midnight, which lets the same OK action close
        // the dialog now.
        dialog.E_Time->setText(QStringLiteral(""));
        QCOMPARE(dialog.GetDateTimeValue(), EncodeDateTime(QDate(2025, 3, 1)));
        dialog.A_OK->trigger();
        QCOMPARE(dialog.result(), int(mrOk));
    }

    // ---- handlers and buttons by the display format

    void handlersByDisplayFormat_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        // The format decides before the field type does. An hour in first place, leading blanks
        // aside, means a time; no hour means a date; a day followed by an hour leaves the text
        // handlers off and offers the dialog button. ZMENA holds a date and time, yet with a
        // format of hh:nn it is treated as a time field.
        QTest::addColumn<QString>("setText"); // date, time or none
        QTest::addColumn<bool>("getText");
        QTest::addColumn<QString>("button"); // DatePickerButton, DateTimeDialogButton or none
        QTest::newRow("date and time") << "ZMENA" << "dd.mm.yyyy hh:nn" << "none" << false << "DateTimeDialogButton";
        QTest::newRow("time first") << "ZMENA" << "hh:nn" << "time" << true << "none";
        QTest::newRow("time first after blanks") << "ZMENA" << "  hh:nn" << "time" << true << "none";
        QTest::newRow("date only") << "ZMENA" << "dd.mm.yyyy" << "date" << false << "DatePickerButton";
        QTest::newRow("no format") << "ZMENA" << "" << "date" << false << "DatePickerButton";
        // This format has an hour, but not in first place, and has no day either, so it fits none
        // of the cases and gets neither handlers nor a button.
        QTest::newRow("hour without day") << "ZMENA" << "mm/yyyy hh" << "none" << false << "none";
        QTest::newRow("date field") << "NASTUP" << "" << "date" << false << "DatePickerButton";
        QTest::newRow("time field") << "PRICHOD" << "" << "time" << true << "none";
    }
    void handlersByDisplayFormat()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, setText);
        QFETCH(bool, getText);
        QFETCH(QString, button);
        auto ds = people();
        TField& f = ds->FieldByName(field);
        f.DisplayFormat = format;
        TDataSource src(ds.get());
        TAbstractDBForm form;
        auto* edit = new TDBEdit(&form);
        edit->setDataSource(&src);
        edit->setDataField(field);
        edit->resize(120, 22);
        // Handlers and buttons are attached by two separate calls. Both search the given parent
        // for edits and reach the fields through each edit's data source and field name, so these
        // have to be set first.
        form.setDateTimeEditsEvents(&form);
        form.addDateButtonsToDBEdits(&form);

        QCOMPARE(f.OnSetText.assigned(), setText != QLatin1String("none"));
        QCOMPARE(f.OnGetText.assigned(), getText);
        const QList<QPushButton*> buttons = edit->findChildren<QPushButton*>();
        if (button == QLatin1String("none")) {
            QVERIFY(buttons.isEmpty());
        } else {
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.first()->objectName(), button);
            // The button sits at the right end of the edit, 3 pixels from its edge: 120 - 21 - 3
            // gives x = 96. The height of 20 belongs to the edit height of 22 set above.
            QCOMPARE(buttons.first()->geometry(), QRect(120 - 21 - 3, -1, 21, 20));
            // Without a focus policy, a click on the button does not take the focus from the edit.
            QCOMPARE(buttons.first()->focusPolicy(), Qt::NoFocus);
            // The date button brings a calendar along as a child of the edit, while the dialog
            // button has none.
            QCOMPARE(edit->findChildren<QCalendarWidget*>().size(), button == QLatin1String("DatePickerButton") ? 1 : 0);
        }
        ds->Edit();
        // Having a handler assigned does not prove that it is the right one, so a text is typed
        // that a date and a time handler would read differently.
        if (setText == QLatin1String("date")) {
            f.setText(QStringLiteral("7"));
            QCOMPARE(dateOf(f), QDate(2025, 3, 7));
        } else if (setText == QLatin1String("time")) {
            f.setText(QStringLiteral("830"));
            QCOMPARE(TimeOf(f.AsDateTime()), QTime(8, 30));
        }
        ds->Cancel();
        // The same rules on the dataset itself.
        auto again = people();
        // A second dataset is used because the fields of the first already carry handlers from the
        // edits. This time they are attached without an edit.
        again->FieldByName(field).DisplayFormat = format;
        form.setDateTimeFieldsEvents(again.get());
        QCOMPARE(again->FieldByName(field).OnSetText.assigned(), setText != QLatin1String("none"));
        QCOMPARE(again->FieldByName(field).OnGetText.assigned(), getText);
    }

    void noButtonOnReadOnlyEdit()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TAbstractDBForm form;
        auto* edit = new TDBEdit(&form);
        edit->setDataSource(&src);
        edit->setDataField(QStringLiteral("NASTUP"));
        // NASTUP in a writable edit would get a date button, as the "date field" row of
        // handlersByDisplayFormat shows, so a missing button here is due to the read-only state.
        edit->setReadOnly(true);
        form.addDateButtonsToDBEdits(&form);
        QVERIFY(edit->findChildren<QPushButton*>().isEmpty());
    }

    void ownHandlersStayAndResetTakesOnlyTheForms()
    {
        auto ds = people();
        TField& nastup = ds->FieldByName(QStringLiteral("NASTUP"));
        TField& prichod = ds->FieldByName(QStringLiteral("PRICHOD"));
        int own = 0;
        // Counts the call and writes nothing. If the form's handler ran as well, the "7" typed
        // below would turn the stored 10 January 2024 into 7 March 2025.
        nastup.OnSetText = [&own](TField&, const QString&) { ++own; };
        TAbstractDBForm form;
        TAbstractDBForm other;
        form.setDateTimeFieldsEvents(ds.get());
        // A field with a handler of its own keeps it alone.
        ds->Edit();
        nastup.setText(QStringLiteral("7"));
        QCOMPARE(own, 1);
        QCOMPARE(dateOf(nastup), QDate(2024, 1, 10));
        ds->Cancel();
        QVERIFY(prichod.OnSetText.assigned());
        QVERIFY(prichod.OnGetText.assigned());
        // The handlers were attached by form, so a reset through another form must leave them in
        // place. This matters when two forms share a dataset.
        other.resetDateTimeFieldsEvents(ds.get());
        QVERIFY(prichod.OnSetText.assigned());
        form.resetDateTimeFieldsEvents(ds.get());
        QVERIFY(!prichod.OnSetText.assigned());
        QVERIFY(!prichod.OnGetText.assigned());
        // The test's own handler is not the form's to remove, so it survives the reset.
        QVERIFY(nastup.OnSetText.assigned());
        // The same through the edits.
        TDataSource src(ds.get());
        // The edit sits one level down, which makes the form search nested children and not just
        // its direct ones.
        auto* panel = new QWidget(&form);
        auto* edit = new TDBEdit(panel);
        edit->setDataSource(&src);
        edit->setDataField(QStringLiteral("PRICHOD"));
        form.setDateTimeEditsEvents(&form);
        QVERIFY(prichod.OnSetText.assigned());
        QVERIFY(prichod.OnGetText.assigned());
        form.resetDateTimeEditsEvents(&form);
        QVERIFY(!prichod.OnSetText.assigned());
        QVERIFY(!prichod.OnGetText.assigned());
    }

    void calendarKeepsTimeOfDateTimeField()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TAbstractDBForm form;
        auto* edit = new TDBEdit(&form);
        edit->setDataSource(&src);
        edit->setDataField(QStringLiteral("ZMENA"));
        edit->resize(120, 22);
        form.addDateButtonsToDBEdits(&form);
        auto* button = edit->findChild<QPushButton*>(QStringLiteral("DatePickerButton"));
        auto* picker = edit->findChild<QCalendarWidget*>();
        QVERIFY(button && picker);
        // A child widget counts as visible only while its ancestors are shown, so without this the
        // isVisible check below would fail.
        form.show();
        button->click();
        QCOMPARE(picker->selectedDate(), QDate(2024, 2, 1));
        QVERIFY(picker->isVisible());
        picker->setSelectedDate(QDate(2024, 2, 9));
        // setSelectedDate does not emit clicked, so the signal that a mouse click would send is
        // sent by hand.
        Q_EMIT picker->clicked(QDate(2024, 2, 9));
        QVERIFY(!picker->isVisible());
        // Choosing a day puts the dataset into edit state by itself; the test does not call Edit.
        QCOMPARE(ds->State(), dsEdit);
        // Only the date part is replaced: 1 February becomes 9 February, and the time 10:20:30 of
        // the stored value remains.
        QCOMPARE(QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("ZMENA")).AsDateTime()),
            QDateTime(QDate(2024, 2, 9), QTime(10, 20, 30)));
        ds->Cancel();
        // A null field opens the calendar on today.
        ds->Next();
        // Now on row 2, where ZMENA is null, so today comes from the pinned clock.
        button->click();
        QCOMPARE(picker->selectedDate(), QDate(2025, 3, 15));
        picker->hide();
    }

    void dateTimeDialogButtonWritesOnOk()
    {
        auto ds = people();
        // A day followed by an hour in the format is what makes the form offer the dialog button
        // instead of the calendar.
        ds->FieldByName(QStringLiteral("ZMENA")).DisplayFormat = QStringLiteral("dd.mm.yyyy hh:nn");
        TDataSource src(ds.get());
        TAbstractDBForm form;
        auto* edit = new TDBEdit(&form);
        edit->setDataSource(&src);
        edit->setDataField(QStringLiteral("ZMENA"));
        form.addDateButtonsToDBEdits(&form);
        auto* button = edit->findChild<QPushButton*>(QStringLiteral("DateTimeDialogButton"));
        QVERIFY(button);
        // The function answers in place of a user. If the dialog is of another type or opens on
        // another value it returns mrCancel, which then shows up as the dataset not being in edit
        // state after the click.
        dialogs->answerDialog([](QDialog* d) {
            auto* dialog = qobject_cast<TDBDateTimePickerDialogForm*>(d);
            if (!dialog)
                return int(mrCancel);
            // It opens on the field's value.
            if (dialog->GetDateTimeValue() != EncodeDateTime(QDate(2024, 2, 1), QTime(10, 20, 30)))
                return int(mrCancel);
            dialog->MonthCalendar->setSelectedDate(QDate(2024, 5, 6));
            // Left as raw digits on purpose of the check: the dialog has to read "1415" as 14:15
            // when its value is fetched after mrOk.
            dialog->E_Time->setText(QStringLiteral("1415"));
            return int(mrOk);
        });
        button->click();
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("ZMENA")).AsDateTime()),
            QDateTime(QDate(2024, 5, 6), QTime(14, 15)));
        ds->Cancel();
        dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        button->click();
        // A cancelled dialog must not even start an edit, so the dataset is still in browse state.
        QCOMPARE(ds->State(), dsBrowse);
    }

    // ---- Delete and Ctrl+D

    void deleteOnLookupComboOverTwoKeyFields_data()
    {
        QTest::addColumn<QString>("denied");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("both editable") << "" << true;
        // One missing right is enough to protect both key fields. Clearing KAT_TYP alone would
        // leave half a key in the record.
        QTest::newRow("one key field not editable") << "KAT_KOD" << false;
    }
    void deleteOnLookupComboOverTwoKeyFields()
    {
        QFETCH(QString, denied);
        QFETCH(bool, cleared);
        auto module = FakeDataModule::make(db->path());
        FakeDataModule& dm = *module;
        if (!denied.isEmpty())
            dm.fakeSecurity->denied.insert(denied);
        auto cats = db->query(QStringLiteral("SELECT TYP, KOD, POPIS FROM KATEGORIE ORDER BY TYP, KOD"));
        auto ds = std::make_unique<TADOQuery>();
        ds->setConnection(&db->connection());
        ds->SQL().setText(QStringLiteral("SELECT ID, JMENO, KAT_TYP, KAT_KOD FROM OSOBA ORDER BY ID"));
        // The lookup field stores nothing itself. Its text is found in KATEGORIE through the pair
        // KAT_TYP and KAT_KOD, so for Adam with 1 and 2 it is "Nápoje". The field is added while
        // the query is still closed.
        TField& look = ds->AddField(QStringLiteral("KATEGORIE"), ftWideString, 30, fkLookup);
        look.KeyFields = QStringLiteral("KAT_TYP;KAT_KOD");
        look.LookupDataSet = cats.get();
        look.LookupKeyFields = QStringLiteral("TYP;KOD");
        look.LookupResultField = QStringLiteral("POPIS");
        ds->Open();
        TDataSource src(ds.get());
        TAbstractDBForm form;
        auto* combo = new TDBLookupComboBox(&form);
        combo->setDataSource(&src);
        combo->setDataField(QStringLiteral("KATEGORIE"));
        QSignalSpy clicked(combo, &TDBLookupControl::Click);
        form.show();
        form.activateWindow();
        // FormKeyDown works on the control that has the focus, and setFocus takes effect only in
        // an active window, so the test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        combo->setFocus();
        // The key counts as handled even when the right is missing; the difference shows in the
        // fields, the Click count and the dataset state checked below.
        QVERIFY(form.FormKeyDown(Qt::Key_Delete, Qt::NoModifier));
        QCOMPARE(ds->FieldByName(QStringLiteral("KAT_TYP")).IsNull(), cleared);
        QCOMPARE(ds->FieldByName(QStringLiteral("KAT_KOD")).IsNull(), cleared);
        QCOMPARE(clicked.count(), cleared ? 1 : 0);
        // Without the right, no edit is started, so the dataset stays in browse state.
        QCOMPARE(ds->State(), cleared ? dsEdit : dsBrowse);
        if (ds->State() == dsEdit)
            ds->Cancel();
    }

    void deleteOnChoiceCombos()
    {
        auto module = FakeDataModule::make(db->path());
        FakeDataModule& dm = *module;
        dm.fakeSecurity->denied.insert(QStringLiteral("STAV"));
        auto ds = people();
        TDataSource src(ds.get());
        TAbstractDBForm form;
        // Three combos cover the cases: one bound to STAV, one unbound with a fixed list, and one
        // that accepts typed text.
        auto* bound = new TDBComboBox(&form);
        bound->setStyle(TDBComboBox::csDropDownList);
        bound->setItems({QStringLiteral("A"), QStringLiteral("N")});
        bound->setDataSource(&src);
        bound->setDataField(QStringLiteral("STAV"));
        auto* unbound = new TDBComboBox(&form);
        unbound->setStyle(TDBComboBox::csDropDownList);
        unbound->setItems({QStringLiteral("A"), QStringLiteral("N")});
        unbound->setCurrentIndex(1);
        auto* typing = new TDBComboBox(&form);
        typing->setStyle(TDBComboBox::csDropDown);
        typing->setItems({QStringLiteral("A")});
        typing->setCurrentIndex(0);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // Bound without the right: the choice stays and no handler runs.
        QCOMPARE(bound->currentText(), QStringLiteral("A"));
        // Created after the combo has taken its value from the record, so that the first loading
        // is not counted.
        QSignalSpy boundChanged(bound, &QComboBox::currentIndexChanged);
        bound->setFocus();
        QVERIFY(form.FormKeyDown(Qt::Key_Delete, Qt::NoModifier));
        QCOMPARE(bound->currentText(), QStringLiteral("A"));
        QCOMPARE(boundChanged.count(), 0);
        QCOMPARE(ds->FieldByName(QStringLiteral("STAV")).AsString(), QStringLiteral("A"));
        QCOMPARE(ds->State(), dsBrowse);
        // With the right it clears the choice and the field.
        dm.fakeSecurity->denied.clear();
        // The focus is still in the bound combo; the sole difference from the refused attempt
        // above is the emptied denied set.
        QVERIFY(form.FormKeyDown(Qt::Key_Delete, Qt::NoModifier));
        QCOMPARE(bound->currentIndex(), -1);
        QVERIFY(ds->FieldByName(QStringLiteral("STAV")).IsNull());
        ds->Cancel();
        // Unbound: cleared with its handler.
        QSignalSpy unboundChanged(unbound, &QComboBox::currentIndexChanged);
        unbound->setFocus();
        QVERIFY(form.FormKeyDown(Qt::Key_Delete, Qt::NoModifier));
        QCOMPARE(unbound->currentIndex(), -1);
        QCOMPARE(unboundChanged.count(), 1);
        // A combo one types into keeps the key.
        typing->setFocus();
        // False leaves the key to the control, where Delete edits the typed text.
        QVERIFY(!form.FormKeyDown(Qt::Key_Delete, Qt::NoModifier));
        QCOMPARE(typing->currentIndex(), 0);
        // An open list keeps it too.
        unbound->setCurrentIndex(0);
        unbound->setFocus();
        unbound->showPopup();
        // While the list is open the key is refused, so the first entry, chosen just above, has to
        // survive.
        QVERIFY(!form.FormKeyDown(Qt::Key_Delete, Qt::NoModifier));
        unbound->hidePopup();
        QCOMPARE(unbound->currentIndex(), 0);
    }

    void ctrlDPutsToday()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TAbstractDBForm form;
        auto* date = new TDBEdit(&form);
        date->setDataSource(&src);
        date->setDataField(QStringLiteral("NASTUP"));
        auto* readOnly = new TDBEdit(&form);
        readOnly->setDataSource(&src);
        readOnly->setDataField(QStringLiteral("ZMENA"));
        readOnly->setReadOnly(true);
        auto* text = new TDBEdit(&form);
        text->setDataSource(&src);
        text->setDataField(QStringLiteral("JMENO"));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        date->setFocus();
        // Without a data module the key is not taken.
        QVERIFY(!form.FormKeyDown(Qt::Key_D, Qt::ControlModifier));
        QCOMPARE(ds->State(), dsBrowse);

        // The module is made in the middle of the test, so the same form and the same focus are
        // seen first without it and then with it.
        auto module = FakeDataModule::make(db->path());
        FakeDataModule& dm = *module;
        // An extra Shift makes it another shortcut, so the key is not taken.
        QVERIFY(!form.FormKeyDown(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(form.FormKeyDown(Qt::Key_D, Qt::ControlModifier));
        QCOMPARE(ds->State(), dsEdit);
        // Today is written as a plain date: the pinned clock says 10:45, but the field gets
        // midnight.
        QCOMPARE(QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("NASTUP")).AsDateTime()),
            QDateTime(QDate(2025, 3, 15), QTime(0, 0)));
        ds->Cancel();
        readOnly->setFocus();
        // Three reasons make the form leave the key alone: a read-only edit, a field that holds no
        // date, and a missing edit right. The final check proves that none of them started an
        // edit.
        QVERIFY(!form.FormKeyDown(Qt::Key_D, Qt::ControlModifier));
        text->setFocus();
        QVERIFY(!form.FormKeyDown(Qt::Key_D, Qt::ControlModifier));
        date->setFocus();
        dm.fakeSecurity->denied.insert(QStringLiteral("NASTUP"));
        QVERIFY(!form.FormKeyDown(Qt::Key_D, Qt::ControlModifier));
        QCOMPARE(ds->State(), dsBrowse);
    }

    // ---- the data-change log

    void logSourceAndLoggedPost()
    {
        auto module = FakeDataModule::make(db->path());
        FakeDataModule& dm = *module;
        {
            TFormMP_Osoba form(dm.Connection.get());
            QCOMPARE(form.getDBLogSrcDescription(), QStringLiteral("Osoba <TFormMP_Osoba>"));
            QVERIFY(!form.getDoDBLogging());
            // Called directly because this form is not shown. With logging off it must not create
            // a log manager.
            form.AfterConstruction();
            QVERIFY(!form.DBLogDataSetManager);
        }
        dm.logging = true;
        // Declared after the module, so it is destroyed before it; its query uses the module's
        // connection.
        TFormMP_Osoba form(dm.Connection.get());
        QVERIFY(form.getDoDBLogging());
        form.show();
        // Here AfterConstruction is not called by the test: showing the form is enough to set up
        // the log manager, which then covers the single dataset of the form.
        QVERIFY(form.DBLogDataSetManager);
        QCOMPARE(form.DBLogDataSetManager->Count(), 1);
        form.Osoby->Open();
        form.Osoby->Edit();
        form.Osoby->FieldByName(QStringLiteral("JMENO")).setAsString(QStringLiteral("Adéla"));
        form.Osoby->Post();
        // Read through the fixture's connection while the row was written through the module's, so
        // the count also proves that the log entry reached the database. One changed record gives
        // one entry.
        QCOMPARE(db->stored(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")).toInt(), 1);
        QCOMPARE(db->stored(QStringLiteral("SELECT GSrcDescription FROM SYS_DB_LOG")).toString(),
            QStringLiteral("Osoba <TFormMP_Osoba>"));
        // Trimmed because the column is declared as CHAR and its value may come padded with
        // blanks.
        QCOMPARE(db->stored(QStringLiteral("SELECT GEventType FROM SYS_DB_LOG")).toString().trimmed(),
            QStringLiteral("UPDATE"));
        QCOMPARE(db->stored(QStringLiteral("SELECT UserName FROM SYS_DB_LOG")).toString().trimmed(),
            QStringLiteral("Tester"));
    }

    // ---- fast-filter captions

    void fastFilterCaptionsBold()
    {
        QWidget panel;
        auto* checked = new QCheckBox(QStringLiteral("A"), &panel);
        checked->setChecked(true);
        auto* unchecked = new QCheckBox(QStringLiteral("B"), &panel);
        // Starts out bold although it is not checked, so the test proves that bold is taken away
        // and not merely left unset.
        QFont bold = unchecked->font();
        bold.setBold(true);
        unchecked->setFont(bold);
        auto* inner = new QWidget(&panel);
        auto* radio = new QRadioButton(QStringLiteral("C"), inner);
        radio->setChecked(true);
        auto* edit = new QLineEdit(inner);
        auto* labelOfRadio = new QLabel(QStringLiteral("C:"), inner);
        // A label follows the control it is the buddy of. The label of the line edit stays plain,
        // since an edit has no checked state.
        labelOfRadio->setBuddy(radio);
        auto* labelOfEdit = new QLabel(QStringLiteral("E:"), inner);
        labelOfEdit->setBuddy(edit);
        TAbstractDBForm::AdjustFastFilterControls(&panel);
        QVERIFY(checked->font().bold());
        QVERIFY(!unchecked->font().bold());
        QVERIFY(radio->font().bold());
        QVERIFY(labelOfRadio->font().bold());
        QVERIFY(!labelOfEdit->font().bold());
        // Qt allows this because the radio button has no other beside it. With a second one under
        // the same parent the checked button of the group could not be unchecked this way.
        radio->setChecked(false);
        TAbstractDBForm::AdjustFastFilterControls(&panel);
        QVERIFY(!radio->font().bold());
        QVERIFY(!labelOfRadio->font().bold());
        // A null panel must be accepted without a crash.
        TAbstractDBForm::AdjustFastFilterControls(nullptr);
    }

    // ---- combo filters

    void comboFilterExpressionWinsAndIsUndone()
    {
        auto cats = db->query(QStringLiteral("SELECT TYP, KOD, POPIS FROM KATEGORIE ORDER BY TYP, KOD"));
        TDataSource listSrc(cats.get());
        TDBLookupComboBox combo;
        combo.setListSource(&listSrc);
        combo.setKeyField(QStringLiteral("KOD"));
        combo.setListField(QStringLiteral("POPIS"));
        TDBComboFilterManager manager;
        // The expression and the SQL condition of one combo share a single entry, hence a count of
        // 1. They ask for different categories, so the filter seen on opening tells which one was
        // used.
        manager.AddFilterToCombo(&combo, QStringLiteral("TYP = 2"));
        manager.SetSQLFilterToCombo(&combo, QStringLiteral("TYP = 1"));
        QCOMPARE(manager.Count(), 1);
        // The filter is put on when the list opens and taken off when it closes. TYP = 2 leaves 2
        // of the 4 rows, both in the dataset and in the list.
        combo.showPopup();
        QVERIFY(cats->Filtered());
        QCOMPARE(cats->Filter(), QStringLiteral("TYP = 2"));
        QCOMPARE(cats->RecordCount(), 2);
        QCOMPARE(combo.ListCount(), 2);
        // The losing condition must not have reached the query text.
        QVERIFY(!cats->SQL().Text().contains(QStringLiteral("TYP = 1")));
        combo.hidePopup();
        QVERIFY(!cats->Filtered());
        QCOMPARE(cats->Filter(), QString());
        QCOMPARE(cats->RecordCount(), 4);
    }

    void comboSqlFilterWhileListIsOpen()
    {
        const QString sql = QStringLiteral("SELECT TYP, KOD, POPIS FROM KATEGORIE WHERE KOD > 0 ORDER BY TYP, KOD");
        auto cats = db->query(sql);
        TDataSource listSrc(cats.get());
        TDBLookupComboBox combo;
        combo.setListSource(&listSrc);
        combo.setKeyField(QStringLiteral("KOD"));
        combo.setListField(QStringLiteral("POPIS"));
        TDBComboFilterManager manager;
        int dropped = 0;
        QString seenAtDropDown;
        // A handler of the form's own runs first and may change the entry.
        connect(&combo, &TDBLookupControl::DropDown, &combo, [&] {
            ++dropped;
            // Changes the entry while the list is already opening. Since this handler is connected
            // before the manager is told about the combo, the manager has to use the new condition
            // and not the TYP = 1 set below.
            manager.SetSQLFilterToCombo(&combo, QStringLiteral("TYP = 2"));
        });
        manager.SetSQLFilterToCombo(&combo, QStringLiteral("TYP = 1"));
        combo.showPopup();
        QCOMPARE(dropped, 1);
        QVERIFY(cats->Active());
        // The old condition and the new one each get brackets before they are joined, so an "or"
        // inside either could not change the meaning of the whole. KOD > 0 holds for all four
        // rows, so the 2 records come from TYP = 2 alone.
        QVERIFY(cats->SQL().Text().contains(QStringLiteral("( KOD > 0 ) and ( TYP = 2 )")));
        QCOMPARE(cats->RecordCount(), 2);
        combo.hidePopup();
        // Closing has to bring back the exact text, not just an equivalent one, and reopen the
        // query with its 4 rows.
        QCOMPARE(cats->SQL().Text(), sql);
        QCOMPARE(cats->RecordCount(), 4);
        // Without a where part only the condition stands.
        cats->Close();
        // The text is changed between two openings, so the manager has to start from the current
        // text and not from one remembered earlier.
        cats->SQL().setText(QStringLiteral("SELECT TYP, KOD, POPIS FROM KATEGORIE ORDER BY TYP"));
        cats->Open();
        combo.showPopup();
        QVERIFY(cats->SQL().Text().contains(QStringLiteral("( TYP = 2 )")));
        combo.hidePopup();

        manager.RemoveFilterFromCombo(&combo);
        QCOMPARE(manager.Count(), 0);
        combo.showPopup();
        // The form's own handler is still connected and runs a third time, setting TYP = 2 again
        // while the list opens. The list that is just opening must stay whole all the same.
        QCOMPARE(dropped, 3);
        QCOMPARE(cats->RecordCount(), 4);
        QVERIFY(!cats->SQL().Text().contains(QStringLiteral("TYP = 2")));
        combo.hidePopup();
    }

    void comboChoiceInFilteredListIsKept()
    {
        auto ds = people();
        TDataSource src(ds.get());
        auto cats = db->query(QStringLiteral("SELECT TYP, KOD, POPIS FROM KATEGORIE ORDER BY TYP, KOD"));
        TDataSource listSrc(cats.get());
        TDBLookupComboBox combo;
        combo.setDataSource(&src);
        combo.setDataField(QStringLiteral("KAT_KOD"));
        combo.setListSource(&listSrc);
        combo.setKeyField(QStringLiteral("KOD"));
        combo.setListField(QStringLiteral("POPIS"));
        TDBComboFilterManager manager;
        // Row 0 of the filtered list is another record than row 0 of the whole list.
        manager.AddSQLFilterToCombo(&combo, QStringLiteral("TYP = 2 AND KOD = 2"));
        ds->Next(); // Běla, no category yet
        // The combo has no parent and is shown as a window of its own, so that its list can open.
        combo.show();
        combo.showPopup();
        QCOMPARE(combo.ListCount(), 1);
        combo.view()->setCurrentIndex(combo.model()->index(0, 0));
        // Closes with the choice accepted. The chosen key must be read before the filter is
        // undone: row 0 is the category 2/2 in the filtered list but 1/1 in the whole one, so a
        // late reading would store KOD 1 and not 2.
        combo.CloseUp(true);
        QCOMPARE(cats->RecordCount(), 4);
        QCOMPARE(ds->FieldByName(QStringLiteral("KAT_KOD")).AsInteger(), 2);
        ds->Cancel();
    }

    void comboFilterErrorsChangeNothing()
    {
        TDBComboFilterManager manager;
        TDBLookupComboBox noSource;
        manager.AddFilterToCombo(&noSource, QStringLiteral("TYP = 1"));
        // The slot is called directly so that the exception reaches errorOf. Through the signal it
        // ends as a message, see comboFilterErrorFromTheListIsShown.
        QCOMPARE(errorOf([&] { manager.OnComboDropDown(&noSource); }),
            QStringLiteral("Chyba v metodě TDBComboFilterManager.OnComboDropDown - combobox nemá přiřazen ListSource!"));

        TDataSource empty;
        TDBLookupComboBox noDataSet;
        // A source that has no dataset is a case of its own, with its own message.
        noDataSet.setListSource(&empty);
        manager.AddFilterToCombo(&noDataSet, QStringLiteral("TYP = 1"));
        QCOMPARE(errorOf([&] { manager.OnComboDropDown(&noDataSet); }),
            QStringLiteral(
                "Chyba v metodě TDBComboFilterManager.OnComboDropDown - combobox nemá přiřazen ListSource.DataSet!"));

        TADOTable table;
        table.setConnection(&db->connection());
        table.setTableName(QStringLiteral("KATEGORIE"));
        table.Open();
        TDataSource tableSrc(&table);
        TDBLookupComboBox overTable;
        overTable.setListSource(&tableSrc);
        // An SQL condition works by rewriting the text of a query, and a table has no such text,
        // so the manager refuses it. The table must stay open, unfiltered and with its 4 rows.
        manager.AddSQLFilterToCombo(&overTable, QStringLiteral("TYP = 1"));
        QCOMPARE(errorOf([&] { manager.OnComboDropDown(&overTable); }),
            QStringLiteral(
                "Chyba v metodě TDBComboFilterManager.ActivateSQLFilter. Přiřazený LookupDataSet není TADOQuery!"));
        QVERIFY(table.Active());
        QVERIFY(!table.Filtered());
        QCOMPARE(table.RecordCount(), 4);
        // Closing a list that was never filtered touches nothing.
        manager.OnComboCloseUp(&overTable);
        QVERIFY(table.Active());

        // A condition the engine refuses leaves the query as it was.
        const QString sql = QStringLiteral("SELECT TYP, KOD, POPIS FROM KATEGORIE");
        auto cats = db->query(sql);
        TDataSource catsSrc(cats.get());
        TDBLookupComboBox badCondition;
        badCondition.setListSource(&catsSrc);
        // The bad column is noticed only when the engine runs the changed query. By then the text
        // has been replaced, so the manager has to put the old one back and open the query again.
        manager.AddSQLFilterToCombo(&badCondition, QStringLiteral("NOSUCHCOLUMN = 1"));
        // Checks just that there is an error, because its wording comes from the database engine.
        QVERIFY(!errorOf([&] { manager.OnComboDropDown(&badCondition); }).isEmpty());
        QCOMPARE(cats->SQL().Text(), sql);
        QVERIFY(cats->Active());
        QCOMPARE(cats->RecordCount(), 4);
    }

    void comboFilterErrorFromTheListIsShown()
    {
        TDBComboFilterManager manager;
        TDBLookupComboBox noSource;
        manager.AddFilterToCombo(&noSource, QStringLiteral("TYP = 1"));
        // Sent by hand, so the manager is reached through its connection as when a user opens the
        // list. Qt does not support exceptions that leave a slot, so the error has to arrive as a
        // message.
        Q_EMIT noSource.DropDown();
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(dialogs->messages.first().text.contains(QStringLiteral("nemá přiřazen ListSource!")));
    }

    // ---- the SQL editor

    void sqlEditorParameterCommand()
    {
        TAbstractDBForm owner;
        {
            // With no container of parameters there is nothing to insert, so the command is
            // hidden. An empty container, tried next, has the same effect.
            TForm_SQLEditor editor(&owner, QStringLiteral("SELECT 1"), nullptr);
            QVERIFY(!editor.A_InsertParameter->isVisible());
            // The separator is a widget in an editor that has not been shown, so isVisible would
            // be false in either case; isHidden tells whether it was hidden explicitly.
            QVERIFY(editor.B_ButtonSeparator->isHidden());
            QCOMPARE(editor.GetSQLText(), QStringLiteral("SELECT 1"));
        }
        {
            TGConfigurationContainer none;
            TForm_SQLEditor editor(&owner, QString(), &none);
            QVERIFY(!editor.A_InsertParameter->isVisible());
        }
        TGConfigurationContainer params;
        // Unsorted keeps the order in which the values are added: Zacatek comes before Konec,
        // which an alphabetical order would turn round.
        params.SetisUnSortedContainer(true);
        params.currentSetString(QStringLiteral("Zacatek"), QStringLiteral("x"), true);
        // A nested container is not a parameter, so it must be missing from the names offered.
        NeedChildContainer(&params, QStringLiteral("Vnoreny"));
        params.currentSetInteger(QStringLiteral("Konec"), 3, true);
        TForm_SQLEditor editor(&owner, QStringLiteral("SELECT * FROM T WHERE D > "), &params);
        QVERIFY(editor.A_InsertParameter->isVisible());
        QCOMPARE(editor.parameterNames(), QStringList({QStringLiteral("Zacatek"), QStringLiteral("Konec")}));
        QCOMPARE(editor.A_InsertParameter->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(editor.A_OK->shortcut(), QKeySequence(Qt::Key_F12));

        // Inserting a parameter must not go through the clipboard, so a text is put there and
        // looked for again afterwards.
        QApplication::clipboard()->setText(QStringLiteral("copied by the user"));
        QTextCursor cursor = editor.M_SQLText->textCursor();
        // Moves the caret to the end, because the parameter is inserted where the caret stands.
        cursor.setPosition(editor.GetSQLText().size());
        editor.M_SQLText->setTextCursor(cursor);
        QStringList listed;
        dialogs->answerDialog([&listed](QDialog* d) {
            auto* list = d->findChild<QListWidget*>();
            for (int i = 0; list && i < list->count(); ++i)
                listed << list->item(i)->text();
            // Row 1 is Konec. It is inserted with a colon in front, which makes it a parameter in
            // the SQL text.
            list->setCurrentRow(1);
            return int(mrOk);
        });
        editor.A_InsertParameterExecute();
        QCOMPARE(listed, QStringList({QStringLiteral("Zacatek"), QStringLiteral("Konec")}));
        QCOMPARE(editor.GetSQLText(), QStringLiteral("SELECT * FROM T WHERE D > :Konec"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copied by the user"));
        // A selection is replaced; Storno inserts nothing.
        editor.SetSQLText(QStringLiteral("A = X"));
        cursor = editor.M_SQLText->textCursor();
        // The anchor goes to 4 and the caret to 5, which selects the X in "A = X".
        cursor.setPosition(4);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        editor.M_SQLText->setTextCursor(cursor);
        editor.insertParameter(QStringLiteral("Zacatek"));
        QCOMPARE(editor.GetSQLText(), QStringLiteral("A = :Zacatek"));
        dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        editor.A_InsertParameterExecute();
        QCOMPARE(editor.GetSQLText(), QStringLiteral("A = :Zacatek"));
    }
};

// QTEST_MAIN supplies the application object that the widgets need. The moc file is included at
// the end because its code refers to the Q_OBJECT classes defined above in this source.
QTEST_MAIN(TestDBForm)
#include "tst_dbform.moc"
