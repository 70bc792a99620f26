/*
 * Covers copying a group with or without its members, the dialog for validity dates with its
 * stored settings, and the way from class registration through an action of the main window to the
 * browser. Message boxes and modal dialogs are answered by a scripted service, so an answer has to
 * be queued before the call that asks. Copies are checked both in the dataset that the form shows
 * and in the tables behind it. The fixed date of the fixture makes the dialog's defaults
 * predictable.
 */
#include "AccessGroupBrowserFixture.h"

#include "admin/AdminClasses.h"
#include "client/RefektaProgram.h"
#include "client/mainWin.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DialogService.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace abtest;

// The copy of a group, the validity dialog and the registration.
class TestAccessGroupCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("failing");
        // Failure is combined only with the answer Yes: a plain copy inserts no members, so the
        // trigger would have nothing to stop.
        QTest::newRow("with members") << int(mrYes) << false;
        QTest::newRow("members fail") << int(mrYes) << true;
        QTest::newRow("plain copy") << int(mrNo) << false;
    }
    void copy()
    {
        QFETCH(int, answer);
        QFETCH(bool, failing);
        BrowserEnv e;
        if (!e.openWorld())
            return;
        // The trigger rejects only memberships of '#A', the code a copy of 'A' receives. The group
        // record itself can still be inserted, so the copy fails halfway, at its members.
        if (failing)
            e.data().Execute(QStringLiteral("CREATE TRIGGER NoCopy BEFORE INSERT ON PrirazeniOsobDoPristSkup "
                                            "WHEN NEW.Kod = '#A' BEGIN SELECT RAISE(ABORT, 'zakázáno'); END"));
        // Taken before the copy, as the reference for the source group and for the copy alike.
        const QStringList ofA = e.stored(QStringLiteral("A"));
        QCOMPARE(ofA.size(), 2);
        e.browser.reset(
            TAbstractBrowser::Create<TCSB_PristupoveSkupiny>(nullptr, e.settings.get(), QString(), nullptr));
        TCustomADODataSet* ds = e.browser->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("A")));
        e.form.reset(TAbstractBrowserForm::Create<TFormMP_PristupovaSkupina>(e.browser.get(), e.settings.get(), ds));
        // Clearing the list makes index 0 the copy question and keeps the counts below exact.
        e.dialogs->messages.clear();
        e.dialogs->answerMessage(TModalResult(answer));
        e.form->newRecordFromCopy();
        QCOMPARE(e.dialogs->messages[0].text, QStringLiteral("Vytvořit kopii skupiny včetně členů ?"));
        QCOMPARE(e.dialogs->messages[0].defaultResult, mrYes);
        // Holds for all three rows: whatever the answer or the outcome, the source group keeps its
        // members.
        QCOMPARE(e.stored(QStringLiteral("A")), ofA);
        if (answer == mrNo) {
            // The frame's copy waits unposted, without members.
            QCOMPARE(ds->State(), dsInsert);
            // Drops the pending record, so the empty results below show that neither the group nor
            // a membership had been written before.
            ds->Cancel();
            QVERIFY(e.column(QStringLiteral("select Kod from PristupovaSkupinaOsob where Kod = '#A'")).isEmpty());
            QVERIFY(e.stored(QStringLiteral("#A")).isEmpty());
        } else if (failing) {
            // Nothing of the copy is left, and the form is on the group.
            QVERIFY(e.column(QStringLiteral("select Kod from PristupovaSkupinaOsob where Kod = '#A'")).isEmpty());
            QVERIFY(e.stored(QStringLiteral("#A")).isEmpty());
            // No half-made record is left in edit, and the cursor is back on the source group.
            QCOMPARE(ds->State(), dsBrowse);
            QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("A"));
            // The question and then the error, with no further box.
            QCOMPARE(e.dialogs->messages.size(), 2);
            // The message box shows the CR LF as one line break.
            const QString text = e.dialogs->messages[1].text;
            // The beginning is fixed text and the trigger's own message must appear somewhere
            // after it; what stands between them is left open.
            QVERIFY2(text.startsWith(QStringLiteral("Chyba při vkládání členů skupiny.\nChyba "))
                    && text.contains(QStringLiteral("zakázáno")),
                qPrintable(text));
        } else {
            QCOMPARE(ds->State(), dsBrowse);
            QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("#A"));
            QCOMPARE(e.column(QStringLiteral("select Popis from PristupovaSkupinaOsob where Kod = '#A'")),
                QStringList { "Skupina A" });
            // The compared strings hold person, number and dates but not the group code, so equal
            // lists mean that validity was copied too, including the membership that expired on 31
            // December 2023.
            QCOMPARE(e.stored(QStringLiteral("#A")), ofA);
            QCOMPARE(e.dialogs->messages.size(), 1);
        }
    }

    void validityDialog()
    {
        BrowserEnv e;
        if (!e.openWorld())
            return;
        TGConfigurationContainer* c = TForm_ClenovePristupoveSkupiny_Datumy::settingsContext();
        QVERIFY(c);
        QVERIFY(e.module->security->userSettingCCF->currentFindElement(QStringLiteral("ClenovePristSkupDatumy")));
        {
            // Nothing stored: both pickers on today, no end.
            TForm_ClenovePristupoveSkupiny_Datumy d(nullptr, c);
            QCOMPARE(d.DTP_PlatnostOd->date(), QDate(2024, 3, 20));
            QCOMPARE(d.DTP_PlatnostDo->date(), QDate(2024, 3, 20));
            QVERIFY(!d.CB_PlatnostDo->isChecked());
            QVERIFY(!d.DTP_PlatnostDo->isEnabled());
            // The box enables its picker and is stored at once.
            d.CB_PlatnostDo->click();
            QVERIFY(d.DTP_PlatnostDo->isEnabled());
            // Read while the dialog is still open and before OK, which shows that the box does not
            // wait for confirmation.
            QVERIFY(c->currentGetBooleanDefault(QStringLiteral("CB_PlatnostDo"), false));
            d.DTP_PlatnostOd->setDate(QDate(2024, 4, 1));
            d.DTP_PlatnostDo->setDate(QDate(2024, 4, 30));
            d.B_OK->click();
            QCOMPARE(d.result(), int(mrOk));
        }
        // The first dialog is gone by now, so both dates come from the stored settings and not
        // from its pickers.
        QCOMPARE(DateOf(TForm_ClenovePristupoveSkupiny_Datumy::platnostOd()), QDate(2024, 4, 1));
        QCOMPARE(DateOf(TForm_ClenovePristupoveSkupiny_Datumy::platnostDo()), QDate(2024, 4, 30));
        {
            TForm_ClenovePristupoveSkupiny_Datumy d(nullptr, c);
            QCOMPARE(d.DTP_PlatnostOd->date(), QDate(2024, 4, 1));
            QVERIFY(d.CB_PlatnostDo->isChecked());
            QVERIFY(d.DTP_PlatnostDo->isEnabled());
            // OK at today without an end removes both dates.
            d.DTP_PlatnostOd->setDate(QDate(2024, 3, 20));
            // The box came up ticked from the stored setting, so this click clears it.
            d.CB_PlatnostDo->click();
            d.B_OK->click();
        }
        // The elements are removed, not set to 20 March. With nothing stored the pickers open on
        // the current day, so the default moves on with the calendar.
        QVERIFY(!c->currentFindElement(QStringLiteral("DTP_PlatnostOd")));
        QVERIFY(!c->currentFindElement(QStringLiteral("DTP_PlatnostDo")));
        // Zero stands for a validity without end.
        QCOMPARE(TForm_ClenovePristupoveSkupiny_Datumy::platnostDo(), TDateTime(0));
        // Storno keeps nothing but the box, which was stored when clicked.
        e.dialogs->answerDialog([](QDialog* d) {
            d->findChild<QDateTimeEdit*>(QStringLiteral("DTP_PlatnostOd"))->setDate(QDate(2024, 5, 1));
            d->findChild<QPushButton*>(QStringLiteral("B_Storno"))->click();
            return d->result();
        });
        // Execute gives false for Storno, and 1 May, though entered in the picker, must not reach
        // the settings.
        QVERIFY(!TForm_ClenovePristupoveSkupiny_Datumy::Execute(nullptr));
        QVERIFY(!c->currentFindElement(QStringLiteral("DTP_PlatnostOd")));
    }

    void registration()
    {
        BrowserEnv e;
        if (!e.openWorld())
            return;
        TFrameClassRegistry& r = FrameClassRegistry();
        // The registry is shared by the whole process, so it is emptied before the test and again
        // at its end. All three registrations precede the window, whose action has to open the
        // browser.
        r.clear();
        registerFrameClasses(r);
        registerClientClasses(r);
        registerAdminClasses(r);
        QVERIFY(r.isRegistered(QStringLiteral("TCSB_PristupoveSkupiny")));
        {
            // The inner block destroys the window, and the browser inside it, before the registry
            // is cleared.
            TMainWindow window;
            window.resize(1000, 700);
            window.show();
            // Delivers the events posted while showing the window, without entering an event loop;
            // the same is done after the action is triggered.
            QCoreApplication::sendPostedEvents();
            auto* action = window.findChild<QAction*>(QStringLiteral("A_PristupoveSkupiny"));
            QVERIFY(action);
            QVERIFY(action->isVisible());
            QCOMPARE(action->text(), QStringLiteral("Skupiny osob pro zabezpečení v aplikaci"));
            action->trigger();
            QCoreApplication::sendPostedEvents();
            QMdiSubWindow* sub = window.MdiArea->activeSubWindow();
            QVERIFY(sub);
            auto* list = qobject_cast<TCSB_PristupoveSkupiny*>(sub->widget());
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QStringLiteral("Skupiny osob pro zabezpečení v aplikaci"));
            // The number of groups in the seeded database; openWorld adds memberships but no
            // group.
            QCOMPARE(list->mainDataSet()->RecordCount(), 4);
            QCOMPARE(list->DBGrid->Columns()[0]->TitleCaption(), QStringLiteral("Kód"));
            const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
            // Pictures are taken only when the variable names a folder. It has to exist already,
            // since saving does not create it and a failed save fails the test.
            if (!folder.isEmpty()) {
                QVERIFY(window.grab().save(folder + QStringLiteral("/access_group_browser.png")));
                // Opens a second browser with its form, separate from the one inside the main
                // window.
                TSForm_ClenovePristupoveSkupiny* f = e.members(QStringLiteral("A"));
                QVERIFY(f);
                e.form->resize(1000, 600);
                QVERIFY(e.form->grab().save(folder + QStringLiteral("/access_group_members.png")));
                e.form->PageControl->setActivePage(e.form->TabSheetForm);
                QVERIFY(e.form->grab().save(folder + QStringLiteral("/access_group_record.png")));
                TForm_ClenovePristupoveSkupiny_Datumy dates(nullptr, TForm_ClenovePristupoveSkupiny_Datumy::settingsContext());
                // Shown without a modal loop, so the picture can be taken with no scripted answer.
                dates.show();
                QVERIFY(dates.grab().save(folder + QStringLiteral("/access_group_dates.png")));
            }
        }
        r.clear();
    }
};

QTEST_MAIN(TestAccessGroupCopy)
#include "tst_access_group_copy.moc"
