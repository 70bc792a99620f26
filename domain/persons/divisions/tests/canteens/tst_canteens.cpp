/*
 * Drives the canteen list and its record form through their real widgets and checks the effect in
 * the database, the data sets and the scripted dialogs. One Fixture, seeded once, serves all
 * cases; init() gives each case fresh settings, full read rights, empty dialog records and the
 * same four ordering rules, and cleanup() closes the windows and removes the rows a case may have
 * added. A case opens the list with openList(), the form over it with openForm(), or goes straight
 * to the rules page with openRules(). On that page type() fills a weekday's data set, the form's
 * actions post or cancel it, and rules(), colours() and states() report what was stored, shown and
 * left pending. The form reads from the list's data set, so the list has to outlive it.
 */
#include "CanteensFixture.h"

#include "client/mainWin.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/B_Refekta.h"
#include "domain/persons/divisions/F_Refekta.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QtTest>

#include <memory>

namespace {

// The two refusal texts exactly as the form shows them; cases compare the last dialog message with
// them.
const QString TimeRefused = QStringLiteral("Čas může být zadán pouze při současném vyplnění počtu dnů");
const QString CountsRefused = QStringLiteral("Počet dnů nejpozději musí být nižší než počet dnů nejdříve.");

// The three values that identify an employment, repeated in each membership row.
struct Member {
    const char* rc;
    const char* oc;
    QDate entry;
};
// seed() uses the entry year as the employment's ID, so the two years have to differ: 2020 and
// 2021.
const Member Novak { "7001011111", "101", QDate(2020, 1, 1) };
const Member Dvorak { "7502022222", "102", QDate(2021, 5, 1) };

const QVariant NoNumber { QMetaType(QMetaType::Int) };
const QVariant NoText { QMetaType(QMetaType::QString) };

// The Base role is the background behind the text of an edit, which the form colours for days with
// and without a rule.
QColor baseOf(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// Stands in for the terminal list of the terminals' library, which
// registers it by name.
class TTestTerminalList : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_Terminal_Refekta")
public:
    TTestTerminalList(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
        : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
    {
        // The creating page passes its data source in the extra data. It is kept in a static
        // member because the page, not the test, makes the list.
        if (auto* extra = static_cast<TBrowserExtraData*>(_extraData))
            master = extra->dataSource;
        ++made;
    }
    // The query is made on the first call and the same one is returned afterwards.
    TCustomADODataSet* getBrowserDataSet() override
    {
        if (!m_ownedQuery) {
            m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Terminal"));
            m_ownedQuery->setConnection(MainDataModule()->Connection.get());
            m_ownedQuery->SQL().setText(QStringLiteral("select Kod, Popis, TextNaTerminalu from Terminal"));
        }
        return m_ownedQuery.get();
    }
    // Both statics last for the whole process and are not reset between cases, so the count of 1
    // holds only while a single case makes such a list.
    static inline TDataSource* master = nullptr;
    static inline int made = 0;
};

} // namespace

class TestCanteens : public QObject {
    Q_OBJECT

    std::unique_ptr<canteentest::Fixture> fx;
    // Members are declared in the order they build on each other, so that the form is destroyed
    // before the list, and both before the fixture with its connection.
    TGContainerPtr settings;
    std::unique_ptr<TCSB_Refekta> list;
    std::unique_ptr<TFormMP_Refekta> form;

    TScriptedDialogService& dialogs() { return *fx->dialogs; }

    void seed()
    {
        // Leaves exactly the two types inserted next.
        fx->data().Execute(QStringLiteral("DELETE FROM TypRozdeleni"));
        fx->insert(
            QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { 1, QStringLiteral("Střediska"), 1 });
        fx->insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { 8, QStringLiteral("Refekty"), 1 });
        // A belongs to type 1 and must stay out of the canteen list; R1 and R2 are of type 8, the
        // canteens. The shared "Brno" lets the copy case see that the address is copied.
        for (const auto& [type, code] : { std::pair { 1, "A" }, std::pair { 8, "R1" }, std::pair { 8, "R2" } })
            fx->insert(QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "Mesto" },
                { type, QString::fromLatin1(code), QStringLiteral("Jídelna ") + QString::fromLatin1(code),
                    QDate(2020, 1, 1), QStringLiteral("Brno") });
        // Dinner is listed after lunch although its code comes first.
        fx->insert(QStringLiteral("TypDennihoJidla"), { "Kod", "Popis", "Poradi" },
            { QStringLiteral("OB"), QStringLiteral("Oběd"), 1 });
        fx->insert(QStringLiteral("TypDennihoJidla"), { "Kod", "Popis", "Poradi" },
            { QStringLiteral("AVE"), QStringLiteral("Večeře"), 2 });
        for (const Member& m : { Novak, Dvorak }) {
            fx->insert(
                QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { QString::fromLatin1(m.rc), QStringLiteral("Osoba") });
            fx->insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" },
                { QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), m.entry, int(m.entry.year()) });
        }
    }

    // Lunch at R1: Monday 5 days ahead from 8:00 to 1 day ahead till 14:00,
    // Tuesday 3 to 1 counting only days with a menu; lunch at R2 on Friday;
    // dinner at R1 on Sunday.
    void resetRules()
    {
        // No column list is given, so the values follow the column order of the table: type,
        // canteen, meal, weekday, days ahead, opening time, latest days, closing time, weekdays
        // only, menu days only.
        fx->data().Execute(QStringLiteral("DELETE FROM ObjednavaciPravidlo"));
        // Times sit on 30 December 1899, day zero of the date-time type, so that the value is a
        // pure fraction of a day.
        fx->data().Execute(QStringLiteral("INSERT INTO ObjednavaciPravidlo VALUES (8, 'R1', 'OB', 1, 5, '1899-12-30 "
                                          "08:00:00', 1, '1899-12-30 14:00:00', 1, 0)"));
        fx->data().Execute(
            QStringLiteral("INSERT INTO ObjednavaciPravidlo VALUES (8, 'R1', 'OB', 2, 3, NULL, 1, NULL, 1, 1)"));
        fx->data().Execute(
            QStringLiteral("INSERT INTO ObjednavaciPravidlo VALUES (8, 'R2', 'OB', 5, 2, NULL, NULL, NULL, 0, 0)"));
        fx->data().Execute(
            QStringLiteral("INSERT INTO ObjednavaciPravidlo VALUES (8, 'R1', 'AVE', 7, 1, NULL, NULL, NULL, 1, 0)"));
    }

    // "day|ahead|from|latest|till|weekdays|menu days" of the canteen's rules of the type.
    QStringList rules(const QString& canteen, const QString& type)
    {
        // The casts show the timestamp as it is stored, date part included. Monday's lunch at R1
        // reads "1|5|1899-12-30 08:00:00|1|1899-12-30 14:00:00|1|0".
        return fx->rows(QStringLiteral("SELECT DenVTydnu, PocetDnuDopredu, CAST(PrvniDenPovolitOd AS TEXT), "
                                       "PocetDnuNejpozdeji, CAST(PosledniDenPovolitDo AS TEXT), PocitatJenVsedniDny, "
                                       "PocitatJenDnySJidelnickem FROM ObjednavaciPravidlo WHERE KodTypuRozdeleni = 8 "
                                       "AND Refekta = '%1' AND TypDennihoJidla = '%2' ORDER BY DenVTydnu")
                            .arg(canteen, type));
    }

    void openList()
    {
        // The form works on the old list's data set and has to go before the list is replaced.
        form.reset();
        list.reset(TAbstractBrowser::Create<TCSB_Refekta>(nullptr, settings.get(), QString(), nullptr));
    }

    // The form over the list's canteen, shown.
    TFormMP_Refekta& openForm(const QString& canteen)
    {
        openList();
        TCustomADODataSet* ds = list->mainDataSet();
        // QVERIFY returns without a value, so it needs a void lambda here. A failed check is
        // recorded but leaves only the lambda, not openForm().
        [&] { QVERIFY(ds->Locate(QStringLiteral("Kod"), canteen)); }();
        form.reset(TAbstractBrowserForm::Create<TFormMP_Refekta>(list.get(), settings.get(), ds));
        form->show();
        return *form;
    }
    void choosePage(QWidget* page)
    {
        // The cases change page only through here; what the form creates, loads, posts or closes
        // on a page change is what many of them check. A form must be open.
        form->PageControl->userChange([&] { form->PageControl->setCurrentWidget(page); });
    }
    TFormMP_Refekta& openRules(const QString& canteen)
    {
        openForm(canteen);
        choosePage(form->TabSheetPravidla);
        return *form;
    }
    // Weekdays run from 1 for Monday to 7 for Sunday, the array from 0.
    TRadekObjednavacihoPravidla& day(int n) { return form->pravidla[size_t(n - 1)]; }
    // Types the values into the weekday's row; an empty text clears.
    void type(int n, const QString& ahead, const QString& from, const QString& latest, const QString& till)
    {
        // On a weekday without a stored rule Edit() leads to dsInsert, on one with a rule to
        // dsEdit. Nothing is posted here, so the row stays pending until the form posts or cancels
        // it.
        TADOQuery& ds = *day(n).dataSet;
        ds.Edit();
        ds.FieldByName(QStringLiteral("PocetDnuDopredu")).setText(ahead);
        ds.FieldByName(QStringLiteral("PrvniDenPovolitOd")).setText(from);
        ds.FieldByName(QStringLiteral("PocetDnuNejpozdeji")).setText(latest);
        ds.FieldByName(QStringLiteral("PosledniDenPovolitDo")).setText(till);
    }
    // One word per weekday. The four edits of a day must share their background; "?" means that
    // they differ, and an unexpected colour shows by its own name, so a failed comparison tells
    // which it was.
    QStringList colours()
    {
        QStringList out;
        for (int n = 1; n <= 7; ++n) {
            const QColor c = baseOf(day(n).DBE_PocetDnuDopredu);
            bool same = true;
            for (const QWidget* e : { static_cast<QWidget*>(day(n).DBE_PrvniDenPovolitOd),
                     static_cast<QWidget*>(day(n).DBE_PocetDnuNejpozdeji),
                     static_cast<QWidget*>(day(n).DBE_PosledniDenPovolitDo) })
                same = same && baseOf(e) == c;
            out << (!same                                    ? QStringLiteral("?")
                    : c == TFormMP_Refekta::BarvaSPravidlem  ? QStringLiteral("green")
                    : c == TFormMP_Refekta::BarvaBezPravidla ? QStringLiteral("red")
                                                             : c.name());
        }
        return out;
    }
    // Pending work per weekday: "insert" for a new rule, "edit" for a changed one and "-" for
    // anything else, including a closed data set.
    QStringList states()
    {
        QStringList out;
        for (int n = 1; n <= 7; ++n) {
            const TDataSetState s = day(n).dataSet->State();
            out << (s == dsInsert ? QStringLiteral("insert")
                    : s == dsEdit ? QStringLiteral("edit")
                                  : QStringLiteral("-"));
        }
        return out;
    }
    // Empty when no message has appeared since init() cleared the record, which the cases read as
    // "nothing was refused".
    QString lastMessage() const
    {
        return fx->dialogs->messages.isEmpty() ? QString() : fx->dialogs->messages.constLast().text;
    }

private slots:
    void initTestCase()
    {
        // The list and the form are made through the class registry, so the classes have to be
        // registered before any case runs.
        registerPersonsClasses(FrameClassRegistry());
        fx = std::make_unique<canteentest::Fixture>();
        QVERIFY(fx->open());
        // The dialogs belong to the fixture, so the service is set once that exists. Messages are
        // then recorded and answered from a script instead of waiting for a user.
        SetDialogService(fx->dialogs);
        seed();
    }
    void cleanupTestCase()
    {
        // The form before the list, and both before the fixture that holds the connection under
        // them.
        form.reset();
        list.reset();
        fx.reset();
    }
    void init()
    {
        // Settings the windows keep during one case do not reach the next.
        settings = TGConfigurationContainer::Create();
        fx->module->fakeSecurity().unreadable.clear();
        dialogs().messages.clear();
        dialogs().dialogs.clear();
        // Only the ordering rules are rebuilt for each case; changes to the seeded canteens
        // themselves have to be undone by the case that makes them.
        resetRules();
    }
    void cleanup()
    {
        // The windows close first, so that no open data set stands on the rows deleted below.
        form.reset();
        list.reset();
        fx->data().Execute(QStringLiteral("DELETE FROM RozdeleniOsob"));
        // Removes divisions added by a case, such as the copy "#R1", and keeps the three seeded
        // ones.
        fx->data().Execute(QStringLiteral("DELETE FROM Rozdeleni WHERE Kod NOT IN ('A', 'R1', 'R2')"));
    }

    // ---- the list

    void listShowsCanteensOnly()
    {
        openList();
        TCustomADODataSet* ds = list->mainDataSet();
        QStringList codes;
        for (ds->First(); !ds->Eof(); ds->Next())
            codes << ds->FieldByName(QStringLiteral("Kod")).AsString().trimmed();
        // Sorting takes the list's own order out of the check.
        codes.sort();
        QCOMPARE(codes, (QStringList { "R1", "R2" }));
        QCOMPARE(list->windowTitle(), QStringLiteral("Refekty"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).DisplayLabel(), QStringLiteral("Kód"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).Size, 30);
        QCOMPARE(ds->FieldByName(QStringLiteral("DatumVytvoreni")).DisplayFormat, QStringLiteral("d/m/yyyy"));
        QCOMPARE(ds->FieldByName(QStringLiteral("DatumZruseni")).DisplayFormat, QStringLiteral("d/m/yyyy"));
        // Visible on the data set does not mean shown by default: Vedouci is a visible field but
        // is missing from the default grid columns checked below.
        QVERIFY(ds->FieldByName(QStringLiteral("Vedouci")).Visible);
        QVERIFY(!ds->FieldByName(QStringLiteral("Mesto")).Visible);
        QVERIFY(!ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).Visible);
        QStringList columns;
        for (int i = 0; i < list->DBGrid->Columns().Count(); ++i)
            columns << list->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(columns, (QStringList { "Kod", "Popis", "DatumVytvoreni", "DatumZruseni" }));
    }

    void newCanteenFromList()
    {
        openList();
        TCustomADODataSet* ds = list->mainDataSet();
        // A record inserted in the list must already belong to type 8 and carry today's date,
        // which comes from the fixture's fixed clock. Cancelling keeps it out of the database.
        ds->Insert();
        QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 8);
        QCOMPARE(ds->FieldByName(QStringLiteral("DatumVytvoreni")).Value().toDate(), canteentest::Today);
        ds->Cancel();
    }

    void registry()
    {
        // Three ways in are checked: the list made by its registered name, the record form made by
        // name over that list, and the main window's action leading to the same class.
        const TNonModalFormFactory make = FrameClassRegistry().nonModalFormFactory(QStringLiteral("TCSB_Refekta"));
        QVERIFY(make);
        std::unique_ptr<TAbstractNonModalForm> made(make(nullptr, settings.get(), QString(), nullptr));
        QVERIFY(qobject_cast<TCSB_Refekta*>(made.get()));
        made.reset();

        openList();
        const TBrowserFormFactory makeForm = FrameClassRegistry().browserFormFactory(QStringLiteral("TFormMP_Refekta"));
        QVERIFY(makeForm);
        std::unique_ptr<TAbstractBrowserForm> record(makeForm(list.get(), settings.get(), list->mainDataSet()));
        QVERIFY(qobject_cast<TFormMP_Refekta*>(record.get()));
        QCOMPARE(record->windowTitle(), QStringLiteral("Refekta"));
        // The record form stands on the list's data set and is released before the main window
        // opens a list of its own.
        record.reset();

        TMainWindow w;
        QCOMPARE(w.registeredNameOf(w.A_Refekty), QStringLiteral("TCSB_Refekta"));
        QVERIFY(w.A_Refekty->isVisible());
        // The action opens the list as a non-modal window, which is then found by its class name
        // and an empty parameter.
        w.A_Refekty->trigger();
        TAbstractNonModalForm* opened = w.findNonModalForm(QStringLiteral("TCSB_Refekta"), QString());
        QVERIFY(qobject_cast<TCSB_Refekta*>(opened));
        QCOMPARE(opened->windowTitle(), QStringLiteral("Refekty"));
    }

    // ---- the record page

    void pagesInOrder()
    {
        openForm(QStringLiteral("R1"));
        QStringList pages;
        QList<int> help;
        for (int i = 0; i < form->PageControl->count(); ++i) {
            pages << form->PageControl->tabText(i);
            // The cast relies on each page being a TTabSheet, the type that holds the help number.
            help << static_cast<TTabSheet*>(form->PageControl->widget(i))->HelpContext;
        }
        QCOMPARE(pages, (QStringList { "Refekta", "Členové refekty", "Terminály", "Objednávací pravidla" }));
        QCOMPARE(help, (QList<int> { 13800, 13900, 14000, 14100 }));
        QCOMPARE(form->PageControl->currentWidget(), form->TabSheetForm);
        QCOMPARE(form->DBText_Popis->text(), QStringLiteral("Jídelna R1"));
    }

    void codeTakesTenCharacters()
    {
        openForm(QStringLiteral("R1"));
        QCOMPARE(form->DBEditKod->maxLength(), 10);
        form->DBEditKod->selectAll();
        // Twelve keys are typed and the limit keeps the first ten, "ABCDEFGHIJ".
        QTest::keyClicks(form->DBEditKod, QStringLiteral("ABCDEFGHIJKL"));
        // Moves the text into the field without leaving the edit; until then the field still holds
        // the old code.
        form->DBEditKod->UpdateRecord();
        QCOMPARE(form->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("ABCDEFGHIJ"));
        form->cancelCurrentRecord();
        // Another record keeps the limit.
        form->mainDataSet()->Next();
        QCOMPARE(form->DBEditKod->maxLength(), 10);
    }

    void f5RunsTheAddressLookUps()
    {
        openForm(QStringLiteral("R1"));
        // Each of the four address controls must open one look-up, which the growing count shows:
        // 1, 2, then 4.
        QTest::keyClick(form->DBEditMesto, Qt::Key_F5);
        QCOMPARE(dialogs().dialogs.size(), 1);
        QTest::keyClick(form->DBEditPSC, Qt::Key_F5);
        QCOMPARE(dialogs().dialogs.size(), 2);
        QTest::keyClick(form->DBLCB_Obec, Qt::Key_F5);
        QTest::keyClick(form->DBLCB_Stat, Qt::Key_F5);
        QCOMPARE(dialogs().dialogs.size(), 4);
        // The name has no look-up and a read-only town refuses its own, so the count stays at 4.
        QTest::keyClick(form->DBEditPopis, Qt::Key_F5);
        form->DBEditMesto->setReadOnly(true);
        QTest::keyClick(form->DBEditMesto, Qt::Key_F5);
        QCOMPARE(dialogs().dialogs.size(), 4);
        // A look-up without a chosen value must not put the record into edit state.
        QCOMPARE(form->mainDataSet()->State(), dsBrowse);
    }

    void copyWithMembers_data()
    {
        QTest::addColumn<bool>("withMembers");
        QTest::newRow("with members") << true;
        QTest::newRow("plain copy") << false;
    }
    void copyWithMembers()
    {
        QFETCH(bool, withMembers);
        // One membership with an end and one without, so that the copy shows what becomes of the
        // end date.
        fx->insert(QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { 8, QStringLiteral("R1"), QString::fromLatin1(Novak.rc), QString::fromLatin1(Novak.oc), Novak.entry,
                QDate(2020, 2, 1), QDate(2024, 12, 31) });
        fx->insert(QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { 8, QStringLiteral("R1"), QString::fromLatin1(Dvorak.rc), QString::fromLatin1(Dvorak.oc), Dvorak.entry,
                QDate(2021, 5, 1), QVariant(QMetaType(QMetaType::QDate)) });
        openForm(QStringLiteral("R1"));
        TCustomADODataSet* ds = form->mainDataSet();
        // The answer has to be scripted beforehand, because newRecordFromCopy() asks its question
        // before it returns.
        dialogs().answerMessage(withMembers ? mrYes : mrNo);
        form->newRecordFromCopy();
        QCOMPARE(dialogs().messages.size(), 1);
        QCOMPARE(dialogs().messages[0].text, QStringLiteral("Vytvořit kopii skupiny včetně členů ?"));
        QCOMPARE(dialogs().messages[0].defaultResult, mrYes);
        const QString members = QStringLiteral(
            "SELECT RC, CAST(PlatnostOd AS TEXT), PlatnostDo FROM RozdeleniOsob WHERE KodTypuRozdeleni = 8 AND "
            "Rozdeleni = '%1' ORDER BY RC");
        if (withMembers) {
            // With members the copy is already stored when the call returns, under the code of the
            // original with "#" in front: R1 becomes #R1.
            QCOMPARE(ds->State(), dsBrowse);
            QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("#R1"));
            QCOMPARE(fx->rows(QStringLiteral("SELECT KodTypuRozdeleni, Mesto FROM Rozdeleni WHERE Kod = '#R1'")),
                QStringList { "8|Brno" });
            // The start dates are kept but the ends are not: the first member's end of 31 December
            // 2024 is null in the copy.
            QCOMPARE(fx->rows(members.arg(QStringLiteral("#R1"))),
                (QStringList { "7001011111|2020-02-01 00:00:00|-", "7502022222|2021-05-01 00:00:00|-" }));
        } else {
            // Without members the copy is only an open insert that still shows the code R1;
            // nothing reaches the table until it is posted, and cancelling leaves no trace.
            QCOMPARE(ds->State(), dsInsert);
            QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("R1"));
            QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 8);
            form->cancelCurrentRecord();
            QVERIFY(fx->rows(QStringLiteral("SELECT Kod FROM Rozdeleni WHERE Kod LIKE '#%'")).isEmpty());
            QVERIFY(fx->rows(members.arg(QStringLiteral("#R1"))).isEmpty());
        }
        // Either way the original keeps both its members.
        QCOMPARE(fx->rows(members.arg(QStringLiteral("R1"))).size(), 2);
    }

    // ---- the pages

    void pagesFollowReadRights_data()
    {
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<bool>("rulesShown");
        QTest::addColumn<bool>("terminalsShown");
        // Table names are written in lower case, as the fake security expects; an empty name takes
        // nothing away.
        QTest::newRow("all rights") << QString() << true << true;
        QTest::newRow("no rules") << QStringLiteral("objednavacipravidlo") << false << true;
        QTest::newRow("no terminals") << QStringLiteral("terminal") << true << false;
    }
    void pagesFollowReadRights()
    {
        QFETCH(QString, unreadable);
        QFETCH(bool, rulesShown);
        QFETCH(bool, terminalsShown);
        // The right is withdrawn before the form is opened, so the form meets it from the start.
        if (!unreadable.isEmpty())
            fx->module->fakeSecurity().unreadable.insert(unreadable);
        openForm(QStringLiteral("R1"));
        QTabWidget* pages = form->PageControl;
        // A page without read rights stays in the control with its tab hidden, so indexOf() still
        // finds it. The members page is visible in all three rows.
        QCOMPARE(pages->isTabVisible(pages->indexOf(form->TabSheetPravidla)), rulesShown);
        QCOMPARE(pages->isTabVisible(pages->indexOf(form->TabSheetTerminaly)), terminalsShown);
        QVERIFY(pages->isTabVisible(pages->indexOf(form->TabSheetClenove)));
    }

    void membersPageMadeOnce()
    {
        openForm(QStringLiteral("R1"));
        choosePage(form->TabSheetClenove);
        // The nested form is created when the page is first chosen and takes the form's data
        // source as its master, so it follows the current canteen.
        auto* members
            = qobject_cast<TSForm_ClenoveRozdeleni*>(TAbstractShiftForm::findFirstNestedShiftForm(form->PanelClenove));
        QVERIFY(members);
        QCOMPARE(members->MasterDataSource, form->DataSource);
        QCOMPARE(form->HelpContext, 13900);
        // Going away and back must find the same nested form: still one direct child and the same
        // pointer.
        choosePage(form->TabSheetForm);
        choosePage(form->TabSheetClenove);
        QCOMPARE(form->PanelClenove->findChildren<TAbstractShiftForm*>(Qt::FindDirectChildrenOnly).size(), 1);
        QCOMPARE(TAbstractShiftForm::findFirstNestedShiftForm(form->PanelClenove), members);
        // Its settings sit in the members context of the form's settings.
        const TGConfigurationContainer* node = form->userCCF->currentFindElement(QStringLiteral("ShiftForms"));
        QVERIFY(node);
        node = node->currentFindElement(QStringLiteral("TSForm_ClenoveRozdeleni"));
        QVERIFY(node);
        QVERIFY(node->currentFindElement(QStringLiteral("Clenove")));
    }

    void terminalsPageWithoutTerminalList()
    {
        // Has to run before the next case, which registers the terminal list for the rest of the
        // process. Qt Test runs the slots in the order they are declared, so keep this one ahead.
        openForm(QStringLiteral("R1"));
        choosePage(form->TabSheetTerminaly);
        QCOMPARE(form->PageControl->currentWidget(), form->TabSheetTerminaly);
        // With no class registered under the list's name the page still opens, showing its two
        // notes and no list.
        QVERIFY(TAbstractNestedBrowser::DirectNestedBrowsers(form->PanelTerminaly).isEmpty());
        QStringList notes;
        for (QLabel* l : form->TabSheetTerminaly->findChildren<QLabel*>())
            notes << l->text();
        QVERIFY(notes.contains(
            QStringLiteral("Seznam zobrazuje terminály, na kterých lze pro danou refektu objednat a vydat jídlo.")));
        QVERIFY(notes.contains(
            QStringLiteral("Seznam je jen informativní, aktualizaci údajů je nutné provést přes menu Terminály.")));
        QCOMPARE(form->HelpContext, 14000);
    }

    void terminalsPageMakesTheRegisteredList()
    {
        // The page knows the list only by this name. The factory passes the owner, settings and
        // extra data on unchanged, and the extra data carries the master data source.
        FrameClassRegistry().registerNonModalForm(QStringLiteral("TCSBI_Terminal_Refekta"),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id,
                void* extra) -> TAbstractNonModalForm* {
                return TAbstractBrowser::Create<TTestTerminalList>(owner, ccf, id, extra);
            });
        openForm(QStringLiteral("R1"));
        choosePage(form->TabSheetTerminaly);
        const QList<TAbstractNestedBrowser*> lists = TAbstractNestedBrowser::DirectNestedBrowsers(form->PanelTerminaly);
        QCOMPARE(lists.size(), 1);
        QVERIFY(qobject_cast<TTestTerminalList*>(lists[0]));
        QCOMPARE(TTestTerminalList::master, form->DataSource);
        // A second visit must reuse the list, so the counter stays at 1.
        choosePage(form->TabSheetForm);
        choosePage(form->TabSheetTerminaly);
        QCOMPARE(TTestTerminalList::made, 1);
    }

    // ---- the ordering rules

    void rulesPageLoadsFirstMealType()
    {
        openRules(QStringLiteral("R1"));
        // Lunch comes first by its Poradi of 1, although AVE sorts before OB by code.
        QCOMPARE(form->zvolenyTypDennihoJidla(), QStringLiteral("OB"));
        QCOMPARE(form->DBLCB_TypDennihoJidla->Text(), QStringLiteral("Oběd"));
        // Green marks the two seeded lunch days of R1, Monday and Tuesday; the other five have no
        // rule.
        QCOMPARE(colours(), (QStringList { "green", "green", "red", "red", "red", "red", "red" }));
        // The edits show the time alone, without the day-zero date stored with it.
        QCOMPARE(day(1).DBE_PrvniDenPovolitOd->text(), QStringLiteral("08:00"));
        QCOMPARE(day(1).DBE_PosledniDenPovolitDo->text(), QStringLiteral("14:00"));
        QCOMPARE(day(1).DBE_PocetDnuDopredu->text(), QStringLiteral("5"));
        // Loading the rules must not count as a change, so there is nothing to post or cancel yet.
        QVERIFY(!form->A_Post_ObjPravidla->isEnabled());
        QVERIFY(!form->A_Cancel_ObjPravidla->isEnabled());
        // Tuesday counts only days with a menu: its weekend box is hidden.
        QVERIFY(day(2).DBCB_PocitatJenVsedniDny->isHidden());
        QVERIFY(!day(1).DBCB_PocitatJenVsedniDny->isHidden());
    }

    void newWednesdayRule()
    {
        openRules(QStringLiteral("R1"));
        // The hour is typed without a leading zero: "8:30" is stored as 08:30:00 and shown as
        // "08:30".
        type(3, QStringLiteral("4"), QStringLiteral("8:30"), QStringLiteral("1"), QStringLiteral("12:15"));
        QCOMPARE(day(3).dataSet->State(), dsInsert);
        // A new rule starts with weekdays only switched on and menu days off, which gives the
        // "|1|0" at the end of the stored row.
        QVERIFY(day(3).DBCB_PocitatJenVsedniDny->isChecked());
        QVERIFY(form->A_Post_ObjPravidla->isEnabled());
        QVERIFY(form->A_Cancel_ObjPravidla->isEnabled());
        form->A_Post_ObjPravidla->trigger();
        QVERIFY(lastMessage().isEmpty());
        // Rows are sorted by weekday, so index 2 is Wednesday after Monday and Tuesday. value()
        // gives an empty string for a missing row, so the comparison fails instead of running past
        // the end.
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")).value(2),
            QStringLiteral("3|4|1899-12-30 08:30:00|1|1899-12-30 12:15:00|1|0"));
        QCOMPARE(colours()[2], QStringLiteral("green"));
        QVERIFY(!form->A_Post_ObjPravidla->isEnabled());
        // Read back, the time keeps day 0.
        form->nactiPravidla();
        const QDateTime from = day(3).dataSet->FieldByName(QStringLiteral("PrvniDenPovolitOd")).Value().toDateTime();
        QCOMPARE(from, QDateTime(QDate(1899, 12, 30), QTime(8, 30)));
        // Half past eight is 8.5 hours of 24, with no whole days in front.
        QCOMPARE(day(3).dataSet->FieldByName(QStringLiteral("PrvniDenPovolitOd")).AsDateTime(), 8.5 / 24);
        QCOMPARE(day(3).DBE_PrvniDenPovolitOd->text(), QStringLiteral("08:30"));
    }

    void clearingAllValuesDeletesTheRule()
    {
        openRules(QStringLiteral("R1"));
        // A rule whose four values are all empty is deleted on posting, not stored as an empty
        // row; its two check boxes do not keep it alive.
        type(1, QString(), QString(), QString(), QString());
        form->A_Post_ObjPravidla->trigger();
        QVERIFY(lastMessage().isEmpty());
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")), QStringList { "2|3|-|1|-|1|1" });
        QCOMPARE(colours()[0], QStringLiteral("red"));
        QCOMPARE(day(1).dataSet->State(), dsBrowse);
        // An untouched weekday row typed into and cleared again leaves nothing.
        type(4, QStringLiteral("2"), QString(), QString(), QString());
        // The first call starts an insert and the second empties it again. Posting must then drop
        // the insert and return the data set to browsing, without storing a Thursday row.
        type(4, QString(), QString(), QString(), QString());
        form->A_Post_ObjPravidla->trigger();
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")), QStringList { "2|3|-|1|-|1|1" });
        QCOMPARE(day(4).dataSet->State(), dsBrowse);
    }

    void dayCountsAndTimes_data()
    {
        QTest::addColumn<QString>("ahead");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("till");
        QTest::addColumn<QString>("refusal");
        // Equal counts are accepted; of 3 and 3 the latest does not exceed the earliest. The next
        // row, 2 and 3, is refused.
        QTest::newRow("equal counts") << "3"
                                      << ""
                                      << "3"
                                      << ""
                                      << "";
        QTest::newRow("latest above earliest") << "2"
                                               << ""
                                               << "3"
                                               << "" << CountsRefused;
        // Either count may stand alone, with or without its time.
        QTest::newRow("earliest alone") << "6"
                                        << "7:00"
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("latest alone") << ""
                                      << ""
                                      << "2"
                                      << "10:00"
                                      << "";
        // The time 7:00 belongs to the first count, which is empty; the 1 given as the latest
        // count does not make up for it.
        QTest::newRow("opening time without its count") << ""
                                                        << "7:00"
                                                        << "1"
                                                        << "" << TimeRefused;
        QTest::newRow("closing time without its count") << "2"
                                                        << ""
                                                        << ""
                                                        << "10:00" << TimeRefused;
        QTest::newRow("times only") << ""
                                    << "7:00"
                                    << ""
                                    << "10:00" << TimeRefused;
    }
    void dayCountsAndTimes()
    {
        QFETCH(QString, ahead);
        QFETCH(QString, from);
        QFETCH(QString, latest);
        QFETCH(QString, till);
        QFETCH(QString, refusal);
        openRules(QStringLiteral("R1"));
        type(3, ahead, from, latest, till);
        form->A_Post_ObjPravidla->trigger();
        // An accepted row expects an empty text, meaning that no message appeared at all.
        QCOMPARE(lastMessage(), refusal);
        const QStringList stored = rules(QStringLiteral("R1"), QStringLiteral("OB"));
        // Two lunch rules are seeded, so an accepted Wednesday makes three and a refused one
        // leaves two.
        QCOMPARE(stored.size(), refusal.isEmpty() ? 3 : 2);
        // A refused row stays an open insert with the typed values, ready to be corrected, and
        // keeps the colour of a day without a rule.
        QCOMPARE(day(3).dataSet->State(), refusal.isEmpty() ? dsBrowse : dsInsert);
        QCOMPARE(colours()[2], refusal.isEmpty() ? QStringLiteral("green") : QStringLiteral("red"));
    }

    void refusalStopsAtItsWeekday()
    {
        openRules(QStringLiteral("R1"));
        // Four pending days: Monday changed, and Wednesday, Thursday and Friday new. Only Thursday
        // is wrong, its latest count of 3 being above the 2 days ahead.
        type(1, QStringLiteral("6"), QStringLiteral("8:00"), QStringLiteral("1"), QStringLiteral("14:00"));
        type(3, QStringLiteral("2"), QString(), QStringLiteral("1"), QString());
        type(4, QStringLiteral("2"), QString(), QStringLiteral("3"), QString());
        type(5, QStringLiteral("4"), QString(), QStringLiteral("2"), QString());
        // Days are posted from Monday on. Monday and Wednesday are stored and stay stored,
        // Thursday is refused, and Friday is not reached although it is valid.
        form->A_Post_ObjPravidla->trigger();
        QCOMPARE(lastMessage(), CountsRefused);
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")),
            (QStringList { "1|6|1899-12-30 08:00:00|1|1899-12-30 14:00:00|1|0", "2|3|-|1|-|1|1", "3|2|-|1|-|1|0" }));
        // Both Thursday and Friday still wait as inserts, which is why the post and cancel actions
        // remain enabled.
        QCOMPARE(states(), (QStringList { "-", "-", "-", "insert", "insert", "-", "-" }));
        QVERIFY(form->A_Post_ObjPravidla->isEnabled());
        QVERIFY(form->A_Cancel_ObjPravidla->isEnabled());
        // Thursday corrected, the rest goes too.
        day(4).dataSet->FieldByName(QStringLiteral("PocetDnuNejpozdeji")).setText(QStringLiteral("2"));
        // Thursday now has 2 and 2 and passes, and Friday follows in the same run, making five
        // rules from Monday to Friday.
        form->A_Post_ObjPravidla->trigger();
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")).size(), 5);
        QCOMPARE(states(), (QStringList { "-", "-", "-", "-", "-", "-", "-" }));
        QVERIFY(!form->A_Post_ObjPravidla->isEnabled());
    }

    void menuDaysHideOnlyTheirWeekendBox()
    {
        openRules(QStringLiteral("R1"));
        // The click has to reach the field at once, without leaving the box or posting.
        day(1).DBCB_PocitatJenDnySJidelnickem->click();
        QVERIFY(day(1).DBCB_PocitatJenDnySJidelnickem->isChecked());
        QCOMPARE(day(1).dataSet->FieldByName(QStringLiteral("PocitatJenDnySJidelnickem")).AsInteger(), 1);
        QStringList hidden;
        for (int n = 1; n <= 7; ++n)
            hidden << (day(n).DBCB_PocitatJenVsedniDny->isHidden() ? QStringLiteral("hidden") : QStringLiteral("-"));
        // Monday is hidden by the click, and Tuesday because its seeded rule already counts menu
        // days; the other days keep their weekend box.
        QCOMPARE(hidden, (QStringList { "hidden", "hidden", "-", "-", "-", "-", "-" }));
        day(1).DBCB_PocitatJenDnySJidelnickem->click();
        QVERIFY(!day(1).DBCB_PocitatJenVsedniDny->isHidden());
    }

    void anotherMealTypePostsThenLoads()
    {
        openRules(QStringLiteral("R1"));
        type(3, QStringLiteral("2"), QString(), QString(), QString());
        // Rows count from 0, so this is the second meal type, dinner. Changing it first posts the
        // pending lunch rule and then loads the rules of the new type.
        form->DBLCB_TypDennihoJidla->SelectRow(1);
        QCOMPARE(form->zvolenyTypDennihoJidla(), QStringLiteral("AVE"));
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")).value(2), QStringLiteral("3|2|-|-|-|1|0"));
        // Dinner at R1 has a single seeded rule, on day 7.
        QCOMPARE(colours(), (QStringList { "red", "red", "red", "red", "red", "red", "green" }));
        QCOMPARE(day(7).DBE_PocetDnuDopredu->text(), QStringLiteral("1"));
        // A new rule now belongs to the dinner.
        type(2, QStringLiteral("1"), QString(), QString(), QString());
        form->A_Post_ObjPravidla->trigger();
        QCOMPARE(
            rules(QStringLiteral("R1"), QStringLiteral("AVE")), (QStringList { "2|1|-|-|-|1|0", "7|1|-|-|-|1|0" }));
    }

    void refusedRulesKeepTheirMealType()
    {
        openRules(QStringLiteral("R1"));
        // The latest count of 2 is above the 1 day ahead, so posting is refused and the change of
        // meal type with it.
        type(4, QStringLiteral("1"), QString(), QStringLiteral("2"), QString());
        form->DBLCB_TypDennihoJidla->SelectRow(1);
        QCOMPARE(lastMessage(), CountsRefused);
        // The selection falls back to lunch, and the pending row keeps both its state and its meal
        // type; moving on would have left a lunch rule waiting under dinner.
        QCOMPARE(form->zvolenyTypDennihoJidla(), QStringLiteral("OB"));
        QCOMPARE(day(4).dataSet->State(), dsInsert);
        QCOMPARE(day(4).dataSet->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(), QStringLiteral("OB"));
    }

    void cancellingTheCanteenCancelsTheRules()
    {
        openRules(QStringLiteral("R1"));
        TCustomADODataSet* canteen = form->mainDataSet();
        // The canteen and its rules are pending together: Monday is an edit of a stored rule,
        // Saturday a new one. Cancelling the canteen must undo all three.
        canteen->Edit();
        canteen->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Jiná"));
        type(1, QStringLiteral("9"), QString(), QString(), QString());
        type(6, QStringLiteral("1"), QString(), QString(), QString());
        form->cancelCurrentRecord();
        QCOMPARE(states(), (QStringList { "-", "-", "-", "-", "-", "-", "-" }));
        QCOMPARE(canteen->State(), dsBrowse);
        // The stored 5 is shown again in place of the typed 9.
        QCOMPARE(day(1).DBE_PocetDnuDopredu->text(), QStringLiteral("5"));
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")).size(), 2);
        QCOMPARE(
            fx->rows(QStringLiteral("SELECT Popis FROM Rozdeleni WHERE Kod = 'R1'")), QStringList { "Jídelna R1" });
    }

    void postingTheCanteenPostsTheRules()
    {
        openRules(QStringLiteral("R1"));
        TCustomADODataSet* canteen = form->mainDataSet();
        canteen->Edit();
        canteen->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Jiná"));
        type(6, QStringLiteral("1"), QString(), QString(), QString());
        // Posting the canteen also posts the waiting rule, without the separate action of the
        // rules page.
        form->postCurrentRecord();
        QCOMPARE(fx->rows(QStringLiteral("SELECT Popis FROM Rozdeleni WHERE Kod = 'R1'")), QStringList { "Jiná" });
        // Saturday is the third row after Monday and Tuesday.
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")).value(2), QStringLiteral("6|1|-|-|-|1|0"));
        // cleanup() does not restore the name of a seeded canteen, and other cases expect "Jídelna
        // R1".
        fx->data().Execute(QStringLiteral("UPDATE Rozdeleni SET Popis = 'Jídelna R1' WHERE Kod = 'R1'"));
    }

    void scrollingReloadsTheRules()
    {
        openRules(QStringLiteral("R1"));
        QCOMPARE(colours()[0], QStringLiteral("green"));
        // Moving to the next canteen reloads the rules for it with the same meal type: R2 has
        // lunch on Friday only, so green moves from the first two days to the fifth.
        form->mainDataSet()->Next();
        QCOMPARE(form->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("R2"));
        QCOMPARE(colours(), (QStringList { "red", "red", "red", "red", "green", "red", "red" }));
        QCOMPARE(day(5).dataSet->FieldByName(QStringLiteral("Refekta")).AsString(), QStringLiteral("R2"));
    }

    void leavingTheRulesPageClosesThem()
    {
        openRules(QStringLiteral("R1"));
        type(3, QStringLiteral("2"), QString(), QString(), QString());
        // Leaving the page first posts what is pending and then closes the seven data sets. The
        // third stored row proves the first step, the inactive sets the second.
        choosePage(form->TabSheetForm);
        QCOMPARE(form->PageControl->currentWidget(), form->TabSheetForm);
        // Leaving posted the pending rule.
        QCOMPARE(rules(QStringLiteral("R1"), QStringLiteral("OB")).size(), 3);
        for (int n = 1; n <= 7; ++n)
            QVERIFY(!day(n).dataSet->Active());
        // Scrolling elsewhere opens nothing.
        form->mainDataSet()->Next();
        QVERIFY(!day(1).dataSet->Active());
    }
};

// Supplies main() with an application object, which the widgets need. The class with its slots is
// declared in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestCanteens)
#include "tst_canteens.moc"
