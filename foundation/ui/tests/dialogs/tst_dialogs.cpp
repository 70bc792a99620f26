/*
 * Checks the message boxes, input dialogs, three-button dialog, progress windows, list viewer and
 * record chooser in a program that has a QApplication. Tests reach a dialog in one of two ways: a
 * real modal window is answered by a callback queued with onNextModal, or a TScriptedDialogService
 * set through SetDialogService records the messages and returns prepared answers. Either way the
 * answer must be prepared before the call that needs it, because that call blocks or asks at once.
 * The service is shared by the whole program, so it is reset after each test.
 */
#include "foundation/Exceptions.h"
#include "foundation/ui/F_StringListViewer.h"
#include "foundation/ui/F_ThreeButtonsDialog.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QtTest>
#include <QtWidgets>

namespace {
// Runs `action` on the modal widget that the next box or dialog opens.
void onNextModal(std::function<void(QWidget*)> action)
{
    // A zero timer fires only when an event loop runs. Here that is the nested loop of the modal
    // call, so the action works on the window while the caller is still blocked inside it.
    QTimer::singleShot(0, [action] {
        QWidget* w = QApplication::activeModalWidget();
        // With no modal widget up yet the function queues itself again, so it keeps polling until
        // one appears.
        if (!w) {
            onNextModal(action);
            return;
        }
        action(w);
    });
}
} // namespace

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once per
// row of that table, and QFETCH reads the columns by name, so column names and types must match on
// both sides.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row, failed ones too. Without it a scripted service
    // would go on answering in the tests that expect real boxes.
    void cleanup() { SetDialogService(nullptr); }

    // ---- real boxes through the widget service

    void barsBecomeLineBreaks()
    {
        // Captured by reference, which works because InfoMsg does not return until the callback
        // has closed the box.
        QString shown;
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            shown = box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral(" Zpráva "));
            box->accept();
        });
        InfoMsg(QStringLiteral("a|b"));
        QCOMPARE(shown, QStringLiteral("a\nb"));
    }

    void enterAnswersTheDefaultButton_data()
    {
        QTest::addColumn<bool>("anoActive");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Ano preselected") << true << true;
        QTest::newRow("Ne preselected") << false << false;
    }
    void enterAnswersTheDefaultButton()
    {
        QFETCH(bool, anoActive);
        QFETCH(bool, expected);
        // Return is sent to the box and not to a particular button, so the answer comes from the
        // preselected one: true gives Ano and the result true, false gives Ne and the result
        // false.
        onNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        QCOMPARE(QuestMsg(QStringLiteral("Pokračovat?"), anoActive), expected);
    }

    void cancelQuestionClosedGivesCancel()
    {
        // Closing the window must count as Storno, result 2, even though Ano is preselected by the
        // second argument.
        onNextModal([](QWidget* w) { w->close(); });
        QCOMPARE(CancelQuestMsg(QStringLiteral("Uložit změny?"), true), 2);
        onNextModal([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // The button is found by its exact caption, accelerator mark included. Clicking it
            // gives 7, the result for Ne.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("&Ne"))
                    b->click();
        });
        QCOMPARE(CancelQuestMsg(QStringLiteral("Uložit změny?"), true), 7);
    }

    void exceptionMessageKeepsBarsAndTakesTitle()
    {
        auto scripted = std::make_shared<TScriptedDialogService>();
        SetDialogService(scripted);
        // The caption of an exception message comes from the application's display name, not from
        // a fixed word as in the other boxes. The bar in the text also stays a bar, where InfoMsg
        // turns it into a line break.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("REFEKTA"));
        ShowExceptionMessage(Exception(QStringLiteral("a|b")));
        QCOMPARE(scripted->messages.size(), 1);
        QCOMPARE(scripted->messages[0].caption, QStringLiteral("REFEKTA"));
        QCOMPARE(scripted->messages[0].text, QStringLiteral("a|b"));
        QCOMPARE(scripted->messages[0].type, TMsgDlgType::mtError);
    }

    void captionsAndDefaults_data()
    {
        // The kind column picks the call in the switch of the test below. The spaces around each
        // caption belong to the expected text, and the two WarnQuestMsg rows differ only in the
        // preselected button.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("defaultResult");
        QTest::newRow("ErrorMsg") << 0 << " Chyba " << unsigned(mbOK) << int(mrOk);
        QTest::newRow("WarnInfoMsg") << 1 << " Varování " << unsigned(mbOK) << int(mrOk);
        QTest::newRow("WarnQuestMsg OK") << 2 << " Varování " << unsigned(mbOK | mbCancel) << int(mrOk);
        QTest::newRow("WarnQuestMsg Storno") << 3 << " Varování " << unsigned(mbOK | mbCancel) << int(mrCancel);
        QTest::newRow("CancelQuestMsg Ne") << 4 << " Dotaz " << unsigned(mbYes | mbNo | mbCancel) << int(mrNo);
    }
    void captionsAndDefaults()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(unsigned, buttons);
        QFETCH(int, defaultResult);
        // No answer is queued, so the scripted service falls back on the default result of the
        // message. That is why WarnQuestMsg gives true when OK is the default and false when
        // Storno is, and why CancelQuestMsg gives 7.
        auto scripted = std::make_shared<TScriptedDialogService>();
        SetDialogService(scripted);
        switch (kind) {
        case 0: ErrorMsg(QStringLiteral("x")); break;
        case 1: WarnInfoMsg(QStringLiteral("x")); break;
        case 2: QVERIFY(WarnQuestMsg(QStringLiteral("x"), true)); break;
        case 3: QVERIFY(!WarnQuestMsg(QStringLiteral("x"), false)); break;
        case 4: QCOMPARE(CancelQuestMsg(QStringLiteral("x"), false), 7); break;
        }
        QCOMPARE(scripted->messages.size(), 1);
        QCOMPARE(scripted->messages[0].caption, caption);
        QCOMPARE(scripted->messages[0].buttons, buttons);
        QCOMPARE(int(scripted->messages[0].defaultResult), defaultResult);
    }

    // ---- input

    void inputOkAndCancel()
    {
        QString text = QStringLiteral("původní");
        onNextModal([](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
            QCOMPARE(edit->maxLength(), 32767); // MaxChars 0: no limit
            QCOMPARE(edit->geometry().topLeft(), QPoint(15, 45));
            QCOMPARE(edit->width(), 280);
            QCOMPARE(w->size(), QSize(395, 90));
            edit->setText(QStringLiteral("nový"));
            w->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        // The field already held the new text when Cancel was clicked, yet the caller's string
        // must keep its old value: it is written only on OK.
        QVERIFY(!Input(nullptr, QStringLiteral("Titulek"), QStringLiteral("Zadejte:"), 0, text));
        QCOMPARE(text, QStringLiteral("původní"));

        onNextModal([](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
            QCOMPARE(edit->maxLength(), 5);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            // Emptied first, as text left in the field would use up part of the five characters
            // allowed.
            edit->clear();
            // Eight characters are typed, but the line edit drops whatever goes past its maximum
            // length of 5, so heslo123 ends up as heslo.
            QTest::keyClicks(edit, QStringLiteral("heslo123"));
            w->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        QVERIFY(InputPassword(nullptr, QStringLiteral("Heslo"), QStringLiteral("Heslo:"), 5, QLatin1Char('*'), text));
        QCOMPARE(text, QStringLiteral("heslo"));

        // Closing the window counts as Cancel, so the string still holds what the password step
        // before it stored.
        onNextModal([](QWidget* w) { w->close(); });
        QVERIFY(!Input(nullptr, QStringLiteral("Titulek"), QStringLiteral("Zadejte:"), 0, text));
        QCOMPARE(text, QStringLiteral("heslo"));
    }

    // ---- three buttons

    void threeButtonsResults_data()
    {
        // A press of 1 to 3 clicks that button, 0 closes the window and a negative value sends
        // Return. Closing answers with the default button if there is such a button: 2 stays 2,
        // while 0 and 7 name none and give 1.
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("press"); // 0: close the window
        QTest::addColumn<int>("expected");
        QTest::newRow("closed, default 2") << 2 << 0 << 2;
        QTest::newRow("closed, default 0") << 0 << 0 << 1;
        QTest::newRow("closed, default 7") << 7 << 0 << 1;
        QTest::newRow("button 3") << 1 << 3 << 3;
        QTest::newRow("Enter, default 3") << 3 << -1 << 3;
    }
    void threeButtonsResults()
    {
        QFETCH(int, defaultButton);
        QFETCH(int, press);
        QFETCH(int, expected);
        onNextModal([press](QWidget* w) {
            // The sign is tested before the button name is built, because only positive values
            // match an object name such as B_3.
            if (press == 0)
                w->close();
            else if (press < 0)
                QTest::keyClick(w, Qt::Key_Return);
            else
                w->findChild<QPushButton*>(QStringLiteral("B_%1").arg(press))->click();
        });
        QCOMPARE(ShowThreeButtonsDialog(nullptr, QStringLiteral("Dotaz"), QStringLiteral("Co dál?"),
                                        QStringLiteral("Jedna"), QStringLiteral("Dvě"), QStringLiteral("Tři"),
                                        defaultButton),
                 expected);
    }

    void threeButtonsGeometry()
    {
        // createDialog lays the form out without showing it, so its sizes can be checked with no
        // event loop. The form has no parent, and the unique_ptr deletes it.
        std::unique_ptr<TThreeButtonsDialogForm> shortOne(TThreeButtonsDialogForm::createDialog(
            nullptr, QStringLiteral("c"), QStringLiteral("Krátce"), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("3"), 1));
        QCOMPARE(shortOne->width(), 400);
        QCOMPARE(shortOne->height(), 125);
        QCOMPARE(shortOne->B_1->size(), QSize(100, 25));
        QVERIFY(shortOne->B_1->x() < shortOne->B_2->x() && shortOne->B_2->x() < shortOne->B_3->x());

        // Each run of ten letters becomes a ten-character group with two spaces, giving 200 groups
        // in 2000 characters. Without the spaces the label would have no word boundaries to wrap
        // at.
        const QString longText = QString(2000, QLatin1Char('x')).replace(QRegularExpression("x{10}"), "slovo xxx ");
        std::unique_ptr<TThreeButtonsDialogForm> longOne(TThreeButtonsDialogForm::createDialog(
            nullptr, QStringLiteral("c"), longText, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), 2));
        // A long text stops widening the label at 700 pixels and makes it grow downwards instead.
        // The form adds 50 to the label's width and 100 to its height; the short text above stays
        // at 400 by 125.
        QCOMPARE(longOne->LabelMessage->width(), 700);
        QCOMPARE(longOne->width(), 750);
        QVERIFY(longOne->LabelMessage->height() > 3 * longOne->fontMetrics().height()); // wraps
        QCOMPARE(longOne->height(), longOne->LabelMessage->height() + 100);
        // The result holds the default button before anything is pressed, in line with closing the
        // window giving that button.
        QCOMPARE(longOne->resultButton, 2);
        QVERIFY(longOne->B_2->isDefault());
    }

    // ---- progress

    void progressHeights_data()
    {
        // The height is 46 plus 44 for each bar: 46 + 3 * 44 = 178 for three bars and 90 for one.
        // A cancel button adds its own 25 and another 44 below it, which makes 159 for one bar.
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("storno");
        QTest::addColumn<int>("height");
        QTest::newRow("3 bars") << 3 << false << 178;
        QTest::newRow("1 bar") << 1 << false << 90;
        QTest::newRow("1 bar, cancel") << 1 << true << 46 + 44 + 25 + 44;
    }
    void progressHeights()
    {
        QFETCH(int, bars);
        QFETCH(bool, storno);
        QFETCH(int, height);
        std::unique_ptr<TProgressObject> p(
            TProgressObject::CreateProgressBars(QStringLiteral("Práce"), bars, storno, false, false));
        QCOMPARE(p->ProgressForm->height(), height);
        QCOMPARE(p->ProgressForm->width(), 460);
        // Checks the last bar, whose top is 44 times its zero-based index plus 30: the third of
        // three bars starts at 88 + 30 = 118.
        QCOMPARE(p->ProgressBars(bars - 1)->geometry(), QRect(10, 44 * (bars - 1) + 30, 434, 16));
        // The button starts where the form would have ended without it: with one bar at 44 + 46 =
        // 90.
        if (storno)
            QCOMPARE(p->ButtonStorno->geometry(), QRect(192, 44 * bars + 2 + 44, 75, 25));
    }

    void progressPositions()
    {
        std::unique_ptr<TProgressObject> p(TProgressObject::CreateProgressBars(QStringLiteral("x"), 2, false, false, false));
        // Bars run from 0 to 1000 whatever the maximum, so a maximum of 3 makes one step a third
        // of the bar.
        p->SetMaxValue(3);
        QList<int> seen;
        for (int i = 0; i < 3; ++i) {
            p->Step(1);
            seen << p->ProgressBars(0)->value();
        }
        // Each value is worked out from the total so far, 1000 * 2 / 3 = 666 and 1000 * 3 / 3 =
        // 1000. Adding up rounded steps of 333 would stop at 999.
        QCOMPARE(seen, (QList<int>{333, 666, 1000}));
        // A maximum of zero must not lead to a division by zero: the bar stays at 0 whatever
        // position is set.
        p->SetOneMaxValue(1, 0);
        p->SetOneBarPosition(1, 5);
        QCOMPARE(p->ProgressBars(1)->value(), 0);
        try {
            // Two bars have the indexes 0 and 1, so 2 is the first one out of range. QFAIL is
            // reached only if nothing is thrown.
            p->SetOneBarPosition(2, 1);
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chybně zadaný index progress baru - 2"));
        }
        try {
            p->SetOneDetailLabelCaption(-1, QStringLiteral("x"));
            QFAIL("no error");
        } catch (const Exception& e) {
            // The first dash belongs to the message and the second is the sign of the index.
            QCOMPARE(e.Message(), QStringLiteral("Chybně zadaný index labelu - -1"));
        }
    }

    void cancelReportedOnce()
    {
        std::unique_ptr<TProgressObject> p(TProgressObject::CreateProgressBar(QStringLiteral("x"), true, false, false));
        p->SetMaxValue(10);
        p->Show();
        QVERIFY(!p->Step());
        p->ButtonStorno->click();
        // The click is reported by the next Step and cleared by that report, so the Step after it
        // returns false again. A loop that ignores the true value gets no second one from the same
        // click.
        QVERIFY(p->Step());
        QVERIFY(!p->Step());
    }

    void callingWindowDisabledAndRestored_data()
    {
        QTest::addColumn<bool>("disabledBefore");
        QTest::newRow("enabled before") << false;
        QTest::newRow("disabled before") << true;
    }
    void callingWindowDisabledAndRestored()
    {
        QFETCH(bool, disabledBefore);
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // The progress object is given no window here. It disables the one set as the
        // application's main form.
        SetApplicationMainForm(&owner);
        // Set before Show, because Show has to remember this state. Hide restores what it found,
        // so a window that was disabled earlier stays disabled and is not simply enabled.
        owner.setEnabled(!disabledBefore);
        std::unique_ptr<TProgressObject> p(TProgressObject::CreateProgressBar(QStringLiteral("x"), false, true, false));
        p->Show();
        QVERIFY(!owner.isEnabled());
        p->Hide();
        QCOMPARE(owner.isEnabled(), !disabledBefore);
        // The owner is a local widget, so the program-wide pointer to it is cleared before it goes
        // out of scope.
        SetApplicationMainForm(nullptr);
    }

    void splashWindow()
    {
        QWidget owner;
        owner.show();
        SetApplicationMainForm(&owner);
        std::unique_ptr<TSplashWindow> w(
            TSplashWindow::CreateSplashWindow(nullptr, QStringLiteral("Načítám"), true, true, false));
        QCOMPARE(w->LabelTextMessage->x(), 40);
        w->show();
        QVERIFY(!owner.isEnabled());
        // Kept for comparison: setTextMessage must widen a window that is already visible when the
        // new text is longer.
        const QSize before = w->size();
        QCOMPARE(before.height(), w->LabelTextMessage->height() + 95);
        QCOMPARE(before.width(), w->LabelTextMessage->width() + 70);
        w->setTextMessage(QStringLiteral("Načítám mnohem delší zprávu, než byla ta první"));
        QVERIFY(w->width() > before.width());
        // The result tells whether cancel was clicked. The same call leaves the image index at 1
        // here, while the plain window at the end of this test stays at 0.
        QVERIFY(!w->nextIteration(true));
        QCOMPARE(w->currentIterationImageIndex, 1);
        w->ButtonCancel->click();
        QVERIFY(w->nextIteration(true));
        QVERIFY(w->nextIteration(false)); // stays recorded until shown again
        w->hide();
        QVERIFY(owner.isEnabled());
        // Showing the window again forgets the recorded cancel. Unlike TProgressObject::Step,
        // nextIteration does not clear it by reporting it.
        w->show();
        QVERIFY(!w->nextIteration(false));
        w->hide();
        SetApplicationMainForm(nullptr);

        // Built directly, the window has the default text and smaller margins: the label sits at
        // 30, 20 and the form adds 60 each way, against 70 and 95 above.
        std::unique_ptr<TSplashWindow> plain(new TSplashWindow(nullptr));
        QCOMPARE(plain->TextMessage(), QStringLiteral("Čekejte prosím ..."));
        QCOMPARE(plain->LabelTextMessage->pos(), QPoint(30, 20));
        QCOMPARE(plain->height(), plain->LabelTextMessage->height() + 60);
        QCOMPARE(plain->width(), plain->LabelTextMessage->width() + 60);
        QVERIFY(!plain->nextIteration(true));
        QCOMPARE(plain->currentIterationImageIndex, 0);
    }

    // ---- viewer

    void viewerNonModalFreesItself()
    {
        auto scripted = std::make_shared<TScriptedDialogService>();
        SetDialogService(scripted);
        ShowStringListViewer(QStringLiteral("Změny v databázi"), {QStringLiteral("a"), QStringLiteral("b")}, false);
        QCOMPARE(scripted->shown.size(), 1);
        // A QPointer turns null when its object is destroyed, which lets the test see the viewer
        // free itself without touching a dangling pointer.
        QPointer<QWidget> viewer = scripted->shown[0];
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Změny v databázi"));
        viewer->close();
        // Retries while running the event loop, as a window freed by deferred deletion still
        // exists right after close returns.
        QTRY_VERIFY(viewer.isNull());
    }

    void viewerSavesWithOverwriteQuestion()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("log.txt"));
        std::unique_ptr<TStringListViewerForm> v(
            TStringListViewerForm::createCustom(nullptr, {QStringLiteral("řádek 1"), QStringLiteral("řádek 2")}));
        auto scripted = std::make_shared<TScriptedDialogService>();
        SetDialogService(scripted);
        // The answer has no extension, and the file is then looked for as log.txt, so the save
        // action has to add .txt itself.
        scripted->answerFile(dir.filePath(QStringLiteral("log")));
        v->A_SaveToFile->trigger();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The text is written as UTF-8 and every line ends with a carriage return and line feed,
        // the last one included.
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("řádek 1\r\nřádek 2\r\n"));
        f.close();
        // The file did not exist before this save, so no overwrite question may have been asked.
        QCOMPARE(scripted->messages.size(), 0);

        scripted->answerFile(file);
        // Queued ahead of the trigger, because the overwrite question comes up inside the save
        // action.
        scripted->answerMessage(mrNo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Different content from what the viewer would write, so a refused overwrite can be told
        // from a second save. The file is closed before the trigger so that the bytes are on disk.
        f.write("kept");
        f.close();
        v->A_SaveToFile->trigger();
        QCOMPARE(scripted->messages.size(), 1);
        QCOMPARE(scripted->messages[0].text,
                 QStringLiteral("Soubor: \"%1\" již existuje.\nMá být tento soubor přepsán?").arg(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("kept"));
    }

    // ---- choosing a record

    void selectSQLRecord()
    {
        QTemporaryDir dir;
        TADOConnection connection;
        connection.setConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath("s.db")));
        connection.Open();
        connection.Execute(QStringLiteral("CREATE TABLE JIDLO (KOD INTEGER PRIMARY KEY, POPIS VARCHAR(20))"));
        connection.Execute(QStringLiteral("INSERT INTO JIDLO VALUES (10, 'Polévka'), (20, 'Guláš')"));
        // The order is fixed by the key, which makes the row picked by number below predictable.
        const QString sql = QStringLiteral("SELECT KOD, POPIS FROM JIDLO ORDER BY KOD");
        auto scripted = std::make_shared<TScriptedDialogService>();
        SetDialogService(scripted);
        // The callback stands in for the user, and the value it returns is taken as the modal
        // result of the dialog.
        scripted->answerDialog([](QDialog* d) {
            auto* combo = d->findChild<TDBLookupComboBox*>(QStringLiteral("LookupCombo"));
            // Rows count from zero, so 1 is the second record and the function returns its KOD,
            // 20, not the text shown.
            combo->SelectRow(1);
            return int(mrOk);
        });
        QCOMPARE(SelectSQLRecord(nullptr, QStringLiteral("Jídlo"), QStringLiteral("Vyberte:"), &connection, sql,
                                 QStringLiteral("KOD"), QStringLiteral("POPIS")),
                 QVariant(20));
        // Cancel gives a null QVariant, which no key of a real record can be mistaken for.
        scripted->answerDialog([](QDialog*) { return int(mrCancel); });
        QVERIFY(SelectSQLRecord(nullptr, QStringLiteral("Jídlo"), QStringLiteral("Vyberte:"), &connection, sql,
                                QStringLiteral("KOD"), QStringLiteral("POPIS"))
                    .isNull());
        QCOMPARE(scripted->dialogs.size(), 2);
        // There is no table NIC, so opening the query throws. The dialog count has to stay at 2
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(Exception, SelectSQLRecord(nullptr, QStringLiteral("Jídlo"), QStringLiteral("x"),
                                                            &connection, QStringLiteral("SELECT * FROM NIC"),
                                                            QStringLiteral("KOD"), QStringLiteral("POPIS")));
        QCOMPARE(scripted->dialogs.size(), 2); // raised before any dialog

        QWidget owner;
        // Both pointers are filled in by OpenLookupQuery. The query comes back open, with the data
        // source already attached to it.
        TADOQuery* query = nullptr;
        TDataSource* source = nullptr;
        OpenLookupQuery(&owner, &connection, sql, query, source);
        QVERIFY(query->Active());
        // QCOMPARE needs the same type on both sides, hence the cast to the base class pointer.
        QCOMPARE(source->DataSet(), static_cast<TCustomADODataSet*>(query));
        QCOMPARE(query->RecordCount(), 2);
    }
};

// Creates a QApplication, which the widgets in these tests cannot do without.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
