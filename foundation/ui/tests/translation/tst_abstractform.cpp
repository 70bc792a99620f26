/*
 * Drives TAbstractForm with real key presses and checks where the focus goes, what a dataset
 * behind a control holds and how the form takes its language and hint setting. One SQLite database
 * is made for the whole run, while init opens new queries and a new KeyForm before each test and
 * cleanup takes them down again. The key tests first put the focus on a control through focusOn,
 * because the same key means different things in an edit box, a memo, a list or a combo box.
 * Changes to the row are cancelled, so the table stays as it was filled.
 */
#include "foundation/DateTimeValue.h"
#include "foundation/translationIgnores.h"
#include "foundation/ui/AbstractForm.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QtTest>
#include <QtWidgets>

// A form with one control of each kind the keys care about, bound to a
// small SQLite table.
class KeyForm : public TAbstractForm {
public:
    KeyForm()
    {
        // Qt's default tab order follows the order in which the controls are created. The focus
        // tests count on first, memo and list being neighbours in that order, so a new control
        // between them would change their results.
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        memo = new QPlainTextEdit(this);
        list = new QListWidget(this);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        listCombo = new QComboBox(this);
        listCombo->addItems({QStringLiteral("jedna"), QStringLiteral("dvě")});
        editCombo = new QComboBox(this);
        // The box has to be editable before the text is set, since only an editable combo box has
        // a line edit to take it.
        editCombo->setEditable(true);
        editCombo->setEditText(QStringLiteral("abc"));
        dateEdit = new TDBEdit(this);
        lookup = new TDBLookupComboBox(this);
        last = new QLineEdit(this);
        // The casts give the braced list a single element type; without them the loop could not
        // deduce one from the different control classes.
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(memo), static_cast<QWidget*>(list),
                           static_cast<QWidget*>(listCombo), static_cast<QWidget*>(editCombo),
                           static_cast<QWidget*>(dateEdit), static_cast<QWidget*>(lookup),
                           static_cast<QWidget*>(last)})
            layout->addWidget(w);
    }
    // Plain pointers are enough here: each control has the form as its parent and is deleted with
    // it.
    QLineEdit* first;
    QPlainTextEdit* memo;
    QListWidget* list;
    QComboBox* listCombo;
    QComboBox* editCombo;
    TDBEdit* dateEdit;
    TDBLookupComboBox* lookup;
    QLineEdit* last;
};

class TestAbstractForm : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared after the temporary directory and so destroyed before it: the queries go first,
    // then the connection, and the directory with the database file last.
    std::unique_ptr<TADOConnection> connection;
    std::unique_ptr<TADOQuery> rows;
    std::unique_ptr<TADOQuery> categories;
    TDataSource rowSource;
    TDataSource categorySource;
    std::unique_ptr<KeyForm> form;

    void focusOn(QWidget* w)
    {
        // The focus change may arrive only after some events have been processed, so the
        // comparison is retried instead of made once.
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
    }

private slots:
    void initTestCase()
    {
        connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath("f.db")));
        connection->Open();
        connection->Execute(QStringLiteral("CREATE TABLE KAT (ID INTEGER PRIMARY KEY, POPIS VARCHAR(20))"));
        connection->Execute(QStringLiteral("INSERT INTO KAT VALUES (1, 'Strava')"));
        connection->Execute(
            QStringLiteral("CREATE TABLE OBJ (ID INTEGER PRIMARY KEY, DATUM DATE, KAT_ID INTEGER)"));
        // KAT_ID 1 points at the 'Strava' row, which gives the lookup a value that Delete can
        // clear. The date lies in the past, so that entering today's date is a visible change.
        connection->Execute(QStringLiteral("INSERT INTO OBJ VALUES (1, '2020-01-02 00:00:00', 1)"));
    }

    void init()
    {
        rows = std::make_unique<TADOQuery>();
        rows->setConnection(connection.get());
        rows->SQL().setText(QStringLiteral("SELECT ID, DATUM, KAT_ID FROM OBJ"));
        rows->Open();
        categories = std::make_unique<TADOQuery>();
        categories->setConnection(connection.get());
        categories->SQL().setText(QStringLiteral("SELECT ID, POPIS FROM KAT"));
        categories->Open();
        rowSource.setDataSet(rows.get());
        categorySource.setDataSet(categories.get());
        form = std::make_unique<KeyForm>();
        // The edit box and the lookup share rowSource, so a key pressed in either one acts on the
        // same current row of OBJ. The lookup takes its list from KAT through a source of its own.
        form->dateEdit->setDataSource(&rowSource);
        form->dateEdit->setDataField(QStringLiteral("DATUM"));
        form->lookup->setDataSource(&rowSource);
        form->lookup->setDataField(QStringLiteral("KAT_ID"));
        form->lookup->setListSource(&categorySource);
        form->lookup->setKeyField(QStringLiteral("ID"));
        form->lookup->setListField(QStringLiteral("POPIS"));
        form->show();
        // Keyboard focus needs an active window; without this wait the first focusOn could fail.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        // The form goes first, because its controls still refer to the two data sources. The
        // sources then let go of the queries before these are deleted.
        form.reset();
        rowSource.setDataSet(nullptr);
        categorySource.setDataSet(nullptr);
        rows.reset();
        categories.reset();
        // The language holds for the whole process, so a test that switched to English would
        // otherwise pass it on to the next one.
        UseLanguage(QStringLiteral("cs"));
    }

    void resourceAndTranslation()
    {
        QCOMPARE(QColor(240, 240, 240), form->palette().color(QPalette::Window));
        QCOMPARE(form->ImageList.ColorDepth, 32);
        RegisterTranslationIgnores();
        UseLanguage(QStringLiteral("en"));
        // Built and shown with English already in force, unlike the form from init, which was
        // shown before the switch.
        TAbstractForm translated;
        translated.show();
        QCOMPARE(translated.windowTitle(), QStringLiteral("Abstract form"));
    }

    void hintSettingOfTheMainWindow()
    {
        QWidget main;
        // The form has no setting of its own here; it is expected to follow the ShowHint property
        // of the registered main window.
        main.setProperty("ShowHint", false);
        SetApplicationMainForm(&main);
        TAbstractForm f;
        f.show();
        QVERIFY(!f.ShowHint());
        // The main window is a local variable, so its registration has to be withdrawn before it
        // goes out of scope.
        SetApplicationMainForm(nullptr);
    }

    void enterMovesOnExceptInMemo()
    {
        focusOn(form->first);
        // Return with Shift must not move the focus. Pending events are processed before the
        // check, so that a queued move would be noticed.
        QTest::keyClick(form->first, Qt::Key_Return, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), form->first);
        QTest::keyClick(form->first, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), form->memo);
        // A memo needs Return for itself: the focus stays and the empty text becomes one line
        // break.
        QTest::keyClick(form->memo, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), form->memo);
        QCOMPARE(form->memo->toPlainText(), QStringLiteral("\n"));
    }

    void arrowsInMemoAndList()
    {
        form->memo->setPlainText(QStringLiteral("a\nb\nc"));
        focusOn(form->memo);
        // From block 0 the first Down leads to block 1 and the second to block 2, the last of the
        // three lines. The third has nowhere to go inside the text and passes the focus on to the
        // list.
        form->memo->moveCursor(QTextCursor::Start);
        QTest::keyClick(form->memo, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form->memo);
        QTest::keyClick(form->memo, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form->memo);
        QCOMPARE(form->memo->textCursor().blockNumber(), 2);
        QTest::keyClick(form->memo, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form->list);
        QTest::keyClick(form->list, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form->list); // the arrows work inside
        focusOn(form->memo);
        // The same upwards: from the last line Up still moves within the text, and from the first
        // line it goes back to the previous control.
        form->memo->moveCursor(QTextCursor::End);
        QTest::keyClick(form->memo, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), form->memo);
        form->memo->moveCursor(QTextCursor::Start);
        QTest::keyClick(form->memo, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), form->first);
    }

    void deleteInCombos()
    {
        // The entry is chosen before the spy exists, so the spy counts just the change from 1 to
        // -1 that Delete causes.
        form->listCombo->setCurrentIndex(1);
        QSignalSpy changed(form->listCombo, &QComboBox::currentIndexChanged);
        focusOn(form->listCombo);
        QTest::keyClick(form->listCombo, Qt::Key_Delete);
        QCOMPARE(form->listCombo->currentIndex(), -1);
        QCOMPARE(changed.size(), 1);

        focusOn(form->editCombo);
        // With the cursor in front of "abc", Delete takes one character and leaves "bc". An
        // editable combo box keeps its normal editing and is not cleared as a whole.
        form->editCombo->lineEdit()->setCursorPosition(0);
        QTest::keyClick(form->editCombo, Qt::Key_Delete);
        QCOMPARE(form->editCombo->currentText(), QStringLiteral("bc"));
    }

    void deleteClearsTheLookupField()
    {
        QCOMPARE(rows->FieldByName(QStringLiteral("KAT_ID")).AsInteger(), 1);
        QSignalSpy clicked(form->lookup, &TDBLookupControl::Click);
        focusOn(form->lookup);
        QTest::keyClick(form->lookup, Qt::Key_Delete);
        QCOMPARE(rows->State(), dsEdit);
        QVERIFY(rows->FieldByName(QStringLiteral("KAT_ID")).IsNull());
        QCOMPARE(clicked.size(), 1);
        // Cancel returns the dataset to dsBrowse, so the read-only half below starts from a clean
        // state and a key that got through would show as dsEdit.
        rows->Cancel();
        form->lookup->setReadOnly(true);
        QTest::keyClick(form->lookup, Qt::Key_Delete);
        QCOMPARE(rows->State(), dsBrowse);
    }

    void ctrlDEntersToday()
    {
        focusOn(form->dateEdit);
        // Ctrl+D with Shift added is another key and must leave the row alone, which the unchanged
        // dsBrowse state proves.
        QTest::keyClick(form->dateEdit, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(rows->State(), dsBrowse);
        QTest::keyClick(form->dateEdit, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(rows->State(), dsEdit);
        QCOMPARE(rows->FieldByName(QStringLiteral("DATUM")).AsDateTime(), Date());
        rows->Cancel();
    }

    void handlersByIndex()
    {
        focusOn(form->first);
        // The result tells whether the handler used the key: Insert means nothing in a plain edit
        // box, -1 is no handler index, and Down moves on from the first control.
        QVERIFY(!form->dispatchHandler(TAbstractForm::idxHandleInsertKey, Qt::NoModifier));
        QVERIFY(!form->dispatchHandler(-1, Qt::NoModifier));
        QVERIFY(form->dispatchHandler(TAbstractForm::idxHandleDownKey, Qt::NoModifier));
    }
};

QTEST_MAIN(TestAbstractForm)
#include "tst_abstractform.moc"
