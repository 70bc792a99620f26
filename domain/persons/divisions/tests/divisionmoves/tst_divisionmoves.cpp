/*
 * Runs the division transfer form against a real SQLite database and checks the rows, messages and
 * stored settings it leaves behind. One Fixture opens a cut-down database and a data module for
 * the whole run, and before each test reset() rebuilds the same four people and four divisions
 * while init() makes a new settings container. A test builds the form, sets its controls, queues
 * the answers to the dialogs it expects, starts the transfer and compares memberships() with
 * expected text rows. Errors are provoked by triggers named Failing, which cleanup() drops, and
 * onTransferStep lets a test look at or change things between rows. The clock is fixed at 10 March
 * 2026, so default dates and creation dates are predictable.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "client/mainWin.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/F_SpravaPresunuNaRozdelenich.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/ui/F_StringListViewer.h"
#include "foundation/ui/GProgress.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include "platform/ui/ComCtrls.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using refektatest::Engine;

namespace {

// A null variant that still carries the date type. Bound as a parameter it stores NULL, which
// stands for an open end of a membership or a working relation, and memberships() prints it as
// "-".
const QVariant Open { QMetaType(QMetaType::QDate) };
const QString Hyphens36 = QStringLiteral("------------------------------------");

// Every right but the delete right.
class NoDeleteSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // The answer ignores the table name and the admin flag, so the refusal also holds in rights(),
    // where admin is set to true.
    bool getRightTableDelete(const QString&) const override { return false; }
};

// Owns the database and the data module, and sets the process-wide seams they depend on.
// Construction only prepares those seams; data() and the insert helpers need a successful open()
// first, because the module pointer is null until then.
class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        // The application ID and program type are static state, set here so that they are in place
        // before open() creates the module.
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // The factory hands out a null period object, so the module gets no real one in these
        // tests.
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::unique_ptr<IRefektaPeriod>(); });
        // Tests rely on this day: the form's date pickers start at 10 March 2026, and a division
        // created by a transfer carries it as its creation date.
        SetClockForTests([] { return EncodeDateTime(QDate(2026, 3, 10), QTime(9, 30)); });
    }
    ~Fixture()
    {
        // The module goes first, while the clock, the period factory and the program type are
        // still the test ones. It also has to let go of its connection before the database behind
        // it is destroyed.
        module.reset();
        SetClockForTests({});
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // Builds the database, points the main configuration at it and creates the module. Returns
    // false if the database could not be made or the module's connection is not up; the caller
    // must then not use data().
    bool open()
    {
        // The failing triggers in the tests use SQLite's RAISE(ABORT, ...) syntax, so they depend
        // on this engine.
        db = std::make_unique<refektatest::TRefektaTestDatabase>(Engine::SQLite);
        const QStringList kept { "Osoba", "PracovniPomer", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "HierarchieRozdeleni" };
        // The full structure is read and every table outside the kept list is named as dropped, so
        // a table added to the structure later is left out without a change here. A test that
        // needs another table must add it to the kept list.
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* tables = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < tables->currentCount(); ++i)
            if (!kept.contains(tables->currentNames(i)))
                dropped << tables->currentNames(i);
        // The reduced structure is given the version stamp of the full one, or 0 if that has none.
        const TGContainerPtr structure = refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return false;
        // The parameters are created on the \Database context of the shared main container, which
        // is made if it does not exist.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // Moves the shared container back to its root, since setContext changes the current
        // position for whoever uses the container next.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // Only the Data Source part of the test database's connection string is passed on, as the
        // path of the database file.
        params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TMainDataModule>();
        return module->Connection->Connected();
    }

    TADOConnection& data() { return *module->Connection; }
    // Builds a parameterised INSERT with one question mark per column, so three columns give
    // "VALUES (?, ?, ?)". The values are bound by position and must match the columns in number
    // and order. Table and column names go into the text as they are.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    void division(int type, const QString& code, const QString& text)
    {
        insert(QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni" },
            { type, code, text, QDate(2020, 1, 1) });
    }
    // Adds a person together with one working relation. The first name is "J" plus rc, so "2"
    // becomes "J2", and the relation's ID is rc as a number, so rc must be numeric and distinct
    // for each person.
    void person(const QString& rc, const QString& surname, const QString& number, QDate entry, const QVariant& left)
    {
        insert(QStringLiteral("Osoba"), { "RC", "Prijmeni", "Jmeno" }, { rc, surname, QStringLiteral("J") + rc });
        insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "DatumUkonceni", "ID" },
            { rc, number, entry, left, rc.toInt() });
    }
    // The number and entry date repeat those of the person's working relation and have to be
    // passed with the same values as in person(). Pass Open as the end for a membership that still
    // runs.
    void membership(int type, const QString& code, const QString& rc, const QString& number, QDate entry,
        const QVariant& from, const QVariant& to)
    {
        insert(QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { type, code, rc, number, entry, from, to });
    }
    // Returns the first field of each row as trimmed text, in the order the query gives; a test
    // that compares several rows needs an ORDER BY.
    QStringList column(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields()[0]->AsString().trimmed();
        q.Close();
        return values;
    }
    // Every membership as "type|division|RC|from|to", sorted.
    QStringList memberships()
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(
            QStringLiteral("SELECT KodTypuRozdeleni, Rozdeleni, RC, PlatnostOd, PlatnostDo FROM RozdeleniOsob"));
        q.Open();
        QStringList rows;
        // Prints only the day, so a start stored as 5 January 10:30 appears as 2026-01-05; an open
        // end appears as "-".
        auto day = [](const TField* f) {
            return f->IsNull() ? QStringLiteral("-") : DateOf(f->AsDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
        };
        for (q.First(); !q.Eof(); q.Next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(q.Fields()[0]->AsString(), q.Fields()[1]->AsString(), q.Fields()[2]->AsString(),
                            day(q.Fields()[3]), day(q.Fields()[4]));
        q.Close();
        // The query has no ORDER BY, so sorting the finished texts is what makes the lists
        // comparable. Expected lists must be in the same text order or be sorted as well.
        rows.sort();
        return rows;
    }

    // Types 1 and 2 (3 without divisions); 1: A "Alfa", B "Beta"; 2: A, C.
    // Novák (1) in 1/A open, Svoboda (2) in 1/A in February, Dvořák (3) in
    // 1/B open, Zelený (4), whose working relation has ended, in 1/B.
    void reset()
    {
        // Rows that refer to others are deleted before the rows they refer to: memberships first,
        // then divisions, working relations and people, and division types last. The inserts below
        // run the other way round.
        for (const char* t :
            { "RozdeleniOsob", "HierarchieRozdeleni", "Rozdeleni", "PracovniPomer", "Osoba", "TypRozdeleni" })
            data().Execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis" }, { 1, QStringLiteral("Střediska") });
        insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis" }, { 2, QStringLiteral("Provozy") });
        insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis" }, { 3, QStringLiteral("Prázdný") });
        division(1, "A", "Alfa");
        division(1, "B", "Beta");
        division(2, "A", "Alfa 2");
        division(2, "C", "Gama");
        person("1", "Novák", "100", QDate(2020, 1, 1), Open);
        person("2", "Svoboda", "200", QDate(2021, 5, 1), Open);
        person("3", "Dvořák", "300", QDate(2019, 1, 1), Open);
        person("4", "Zelený", "400", QDate(2018, 1, 1), QDate(2025, 12, 31));
        membership(1, "A", "1", "100", QDate(2020, 1, 1), QDate(2026, 1, 1), Open);
        membership(1, "A", "2", "200", QDate(2021, 5, 1), QDate(2026, 2, 1), QDate(2026, 2, 28));
        membership(1, "B", "3", "300", QDate(2019, 1, 1), QDate(2025, 1, 1), Open);
        membership(1, "B", "4", "400", QDate(2018, 1, 1), QDate(2018, 1, 1), QDate(2025, 12, 31));
        // Messages and dialogs of the previous test are forgotten, because tests look at
        // messages[0] and at the exact number of messages.
        dialogs->messages.clear();
        dialogs->dialogs.clear();
    }

    // Declared before the module so that it is destroyed after it.
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TMainDataModule> module;
};

// Text of the first column of each top-level row in display order, so a comparison checks the
// sorting as well as the content.
QStringList captions(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// Goes by the rows' selection, not by their check boxes; the person lists use check boxes, the
// division lists use selection.
QStringList selectedCodes(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            out << list->topLevelItem(i)->text(0);
    return out;
}

// As a user's click on the row.
void selectOnly(QTreeWidget* list, const QString& code)
{
    // Making the row current also selects it and fires the form's selection handling, which
    // refills the list of people. A code that is not in the list changes nothing.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == code)
            list->setCurrentItem(list->topLevelItem(i));
}

// Sets the check box of the row with this personal number, as a click would; the form's count of
// ticked rows follows from the item change. A number that is not listed is ignored.
void tick(QTreeWidget* list, const QString& number, bool ticked)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == number)
            list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// The fixture lives for the whole run, while data and settings are renewed before each test, so
// tests do not depend on one another. What a test changes outside those two, such as the module's
// security, it has to put back itself.
class TestDivisionMoves : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    // The form gets this as a raw pointer and writes to it when it is destroyed, so the container
    // must outlive each form made by form().
    TGContainerPtr settings;

    // Source type 1, target type 2, all as stored unless given.
    std::unique_ptr<TSpravaPresunuNaRozdelenichForm> form()
    {
        return std::make_unique<TSpravaPresunuNaRozdelenichForm>(nullptr, settings.get());
    }
    QString viewerText;
    void expectViewer()
    {
        viewerText.clear();
        fx->dialogs->answerDialog([this](QDialog* d) {
            if (auto* v = qobject_cast<TStringListViewerForm*>(d))
                viewerText = d->windowTitle() + QLatin1Char('\n') + v->Memo->toPlainText();
            return int(mrCancel);
        });
    }
    QStringList messageTexts() const
    {
        return fx->dialogs->messageTexts();
    }

private slots:
    void initTestCase()
    {
        // The dialog service is installed before any form exists, so that questions and messages
        // go to the queued answers and do not wait for a user. The classes are registered because
        // the main window opens the form by its registered name.
        fx = std::make_unique<Fixture>();
        QVERIFY(fx->open());
        SetDialogService(fx->dialogs);
        registerPersonsClasses(FrameClassRegistry());
    }
    void cleanupTestCase() { fx.reset(); }
    void init()
    {
        fx->reset();
        settings = TGConfigurationContainer::Create();
        // Both types are stored as text. Type 1 selects 1/A with two people, and type 2 selects
        // 2/A, which has nobody.
        settings->currentSetString(QStringLiteral("Src_TypRozdeleni"), QStringLiteral("1"), true);
        settings->currentSetString(QStringLiteral("Dst_TypRozdeleni"), QStringLiteral("2"), true);
    }
    void cleanup()
    {
        // A trigger left behind would break the next test's data: the one that forbids deleting
        // person 2's membership would stop the first DELETE in reset().
        fx->data().Execute(QStringLiteral("DROP TRIGGER IF EXISTS Failing"));
        // A queued answer that nobody used means an expected dialog never appeared, which fails
        // the test here even if its own checks passed.
        QCOMPARE(fx->dialogs->pendingAnswers(), 0);
    }

    void construction()
    {
        auto f = form();
        QCOMPARE(f->windowTitle(), QStringLiteral("Správa přesunů na rozděleních"));
        QCOMPARE(f->size(), QSize(869, 562));
        QCOMPARE(f->HelpContext, 1270);
        QCOMPARE(f->DBLCB_Src_TypRozdeleni->KeyValue().toInt(), 1);
        QCOMPARE(f->DBLCB_Dst_TypRozdeleni->KeyValue().toInt(), 2);
        // Only the divisions of the stored source type are listed, and the first one is selected
        // without any click.
        QCOMPARE(captions(f->LV_Src_Rozdeleni), (QStringList { "A", "B" }));
        QCOMPARE(selectedCodes(f->LV_Src_Rozdeleni), QStringList { "A" });
        QCOMPARE(selectedCodes(f->LV_Dst_Rozdeleni), QStringList { "A" });
        // Ordered by surname; every row ticked.
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "100", "200" }));
        const QTreeWidgetItem* svoboda = f->LV_Src_PracPomery->topLevelItem(1);
        // The columns are number, surname, first name, RC, division, membership start, membership
        // end, entry date and leaving date. The last is empty because person 2's working relation
        // is open.
        QStringList shown;
        for (int c = 0; c < 9; ++c)
            shown << svoboda->text(c);
        QCOMPARE(
            shown, (QStringList { "200", "Svoboda", "J2", "2", "A", "01.02.2026", "28.02.2026", "01.05.2021", "" }));
        QCOMPARE(svoboda->checkState(0), Qt::Checked);
        QCOMPARE(f->L_Src_Pocet->text(), QStringLiteral("2"));
        QCOMPARE(f->L_Src_Pocet_Vybrano->text(), QStringLiteral("2"));
        // The selected target is 2/A, and no one is a member of a type 2 division yet.
        QCOMPARE(f->L_Dst_Pocet->text(), QStringLiteral("0"));
        QCOMPARE(f->A_Src_PP_InvertovatVyber->toolTip(), QStringLiteral("Invertovat výběr označených položek"));
        QCOMPARE(f->A_SpusteniPrevodu->property("ImageIndex").toInt(), 49);
        // A stored type that is gone gives the first one.
        settings->currentSetString(QStringLiteral("Src_TypRozdeleni"), QStringLiteral("9"), true);
        // Type 9 does not exist, so the form falls back to type 1.
        QCOMPARE(form()->DBLCB_Src_TypRozdeleni->KeyValue().toInt(), 1);
    }

    // Takes the ticked count through each action: clearing gives 0, ticking 200 gives 1, inverting
    // gives 1 again and ticking all gives 2.
    void ticks()
    {
        auto f = form();
        f->A_Src_PP_ZrusitVse->trigger();
        QCOMPARE(f->L_Src_Pocet_Vybrano->text(), QStringLiteral("0"));
        tick(f->LV_Src_PracPomery, "200", true);
        QCOMPARE(f->L_Src_Pocet_Vybrano->text(), QStringLiteral("1"));
        f->A_Src_PP_InvertovatVyber->trigger();
        // After inverting, the count is the same as before, so the two check boxes are compared to
        // prove that the tick moved from 200 to 100.
        QCOMPARE(f->LV_Src_PracPomery->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(f->LV_Src_PracPomery->topLevelItem(1)->checkState(0), Qt::Unchecked);
        QCOMPARE(f->L_Src_Pocet_Vybrano->text(), QStringLiteral("1"));
        f->A_Src_VybratVse->trigger();
        QCOMPARE(f->L_Src_Pocet_Vybrano->text(), QStringLiteral("2"));
    }

    // keep 0, end 1, delete 2 × source start 0, given start 1 × selected
    // target (2/C) 0, the same code (2/A) 1; the end day is 15 March, the
    // given start 1 March.
    void optionMatrix_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("rows");
        // These two memberships are in 1/B, which is not selected, so they must come through each
        // combination unchanged.
        const QStringList others { "1|B|3|2025-01-01|-", "1|B|4|2018-01-01|2025-12-31" };
        const QStringList kept { "1|A|1|2026-01-01|-", "1|A|2|2026-02-01|2026-02-28" };
        // Ending writes the chosen day to both rows, also over an end that was already there:
        // person 2's 28 February becomes 15 March.
        const QStringList ended { "1|A|1|2026-01-01|2026-03-15", "1|A|2|2026-02-01|2026-03-15" };
        // New memberships are open even where the source one had an end, as for person 2. With the
        // source start, each keeps its own first day.
        const QStringList cFromSource { "2|C|1|2026-01-01|-", "2|C|2|2026-02-01|-" };
        const QStringList cFromGiven { "2|C|1|2026-03-01|-", "2|C|2|2026-03-01|-" };
        const QStringList aFromSource { "2|A|1|2026-01-01|-", "2|A|2|2026-02-01|-" };
        const QStringList aFromGiven { "2|A|1|2026-03-01|-", "2|A|2|2026-03-01|-" };
        QTest::newRow("keep, source start, selected") << 0 << 0 << 0 << others + kept + cFromSource;
        QTest::newRow("keep, source start, same code") << 0 << 0 << 1 << others + kept + aFromSource;
        QTest::newRow("keep, given start, selected") << 0 << 1 << 0 << others + kept + cFromGiven;
        QTest::newRow("keep, given start, same code") << 0 << 1 << 1 << others + kept + aFromGiven;
        QTest::newRow("end, source start, selected") << 1 << 0 << 0 << others + ended + cFromSource;
        QTest::newRow("end, source start, same code") << 1 << 0 << 1 << others + ended + aFromSource;
        QTest::newRow("end, given start, selected") << 1 << 1 << 0 << others + ended + cFromGiven;
        QTest::newRow("end, given start, same code") << 1 << 1 << 1 << others + ended + aFromGiven;
        QTest::newRow("delete, source start, selected") << 2 << 0 << 0 << others + cFromSource;
        QTest::newRow("delete, source start, same code") << 2 << 0 << 1 << others + aFromSource;
        QTest::newRow("delete, given start, selected") << 2 << 1 << 0 << others + cFromGiven;
        QTest::newRow("delete, given start, same code") << 2 << 1 << 1 << others + aFromGiven;
    }
    void optionMatrix()
    {
        QFETCH(int, source);
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(QStringList, rows);
        auto f = form();
        // C is selected in each case, including those that go by the same code. Those must still
        // end up in 2/A, which shows that the selection is then ignored.
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        // The array order gives the numbers 0, 1 and 2 used in the data table.
        QRadioButton* sources[] = { f->RB_PuvodniPrideleni_PonechatBezeZmeny, f->RB_PuvodniPrideleni_UkoncitKDatu,
            f->RB_PuvodniPrideleni_Smazat };
        sources[source]->setChecked(true);
        (start ? f->RB_NovePrideleni_ProvestKDatu : f->RB_NovePrideleni_KDatuPuvodniho)->setChecked(true);
        (target ? f->RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni
                : f->RB_NovePrideleni_PridelitPodVybraneRozdeleni)
            ->setChecked(true);
        f->DTP_PuvodniPrideleni_DatumUkonceni->setDate(QDate(2026, 3, 15));
        f->DTP_NovePrideleni_KDatu->setDate(QDate(2026, 3, 1));
        // Answers are used in the order they are queued: first the question before the transfer,
        // then the closing message. Tests that call runTransfer() directly queue no answer for the
        // question, since only the action asks it.
        fx->dialogs->answerMessage(mrYes);
        fx->dialogs->answerMessage(mrOk);
        f->A_SpusteniPrevodu->trigger();
        // The data rows are put together in groups, while memberships() returns sorted text.
        rows.sort();
        QCOMPARE(fx->memberships(), rows);
        QCOMPARE(
            messageTexts(), (QStringList { "Provést převod na základě zvolených parametrů ?", "Převod dokončen." }));
        QCOMPARE(fx->dialogs->messages[0].defaultResult, mrYes);
    }

    void answeredNo()
    {
        // The only message is the question itself; there is no closing message and no row has
        // changed.
        auto f = form();
        const QStringList before = fx->memberships();
        fx->dialogs->answerMessage(mrNo);
        f->A_SpusteniPrevodu->trigger();
        QCOMPARE(fx->memberships(), before);
        QCOMPARE(fx->dialogs->messages.size(), 1);
    }

    // Dvořák's row fails and is rolled back after it made 2/B; Zelený's row
    // goes under that 2/B, though 1/B, from which it could be made again,
    // has gone meanwhile.
    void sameCodeCreatesTheDivisionOnce()
    {
        // The step hook gets a zero-based row, so the source division is deleted after the first
        // person was handled and before the second.
        auto f = form();
        f->onTransferStep = [this](TProgressObject&, int row) {
            if (row == 1)
                fx->data().Execute(QStringLiteral("DELETE FROM Rozdeleni WHERE KodTypuRozdeleni = 1 AND Kod = 'B'"));
        };
        // This filter is on by default; the click turns it off, so person 4, whose working
        // relation has ended, is listed as the second row.
        f->CB_Src_PP_NeukoncenePP->click();
        selectOnly(f->LV_Src_Rozdeleni, "B");
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "400" }));
        f->RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni->setChecked(true);
        // Only person 3's new membership is refused, so the second row can still succeed.
        fx->data().Execute(QStringLiteral("CREATE TRIGGER Failing BEFORE INSERT ON RozdeleniOsob WHEN NEW.RC = '3' "
                                          "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        expectViewer();
        f->runTransfer();
        // 2/B exists once, with the text copied from 1/B, and has survived the rollback of the
        // first row.
        QCOMPARE(fx->column(QStringLiteral(
                     "SELECT Kod || '/' || Popis FROM Rozdeleni WHERE KodTypuRozdeleni = 2 ORDER BY Kod")),
            (QStringList { "A/Alfa 2", "B/Beta", "C/Gama" }));
        // The new division's creation date is the day of the fixed clock.
        QCOMPARE(fx->column(QStringLiteral("SELECT COUNT(*) FROM Rozdeleni WHERE KodTypuRozdeleni = 2 AND Kod = 'B' "
                                           "AND DatumVytvoreni = ")
                     + fx->module->dateToSQLConst(EncodeDate(2026, 3, 10), false)),
            QStringList { "1" });
        // The new membership starts on person 4's original first day and is open, although the
        // source one ended in 2025.
        QVERIFY(fx->memberships().contains(QStringLiteral("2|B|4|2018-01-01|-")));
        QVERIFY(!fx->memberships().join(QLatin1Char(' ')).contains(QStringLiteral("2|B|3")));
        const QStringList lines = viewerText.split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 6),
            (QStringList { "Výsledek převodu", "", Hyphens36, "Chyba při vkládání pracovního poměru.",
                "RČ: 3. Osobní číslo: 300. Datum nástupu: 01.01.2019.",
                "Typ rozdělení: 2. Rozdělení: B. Platnost od: 01.01.2025." }));
        // The engine's text follows the sentence that names the table.
        QCOMPARE(lines.value(6), QStringLiteral("Příkaz nad tabulkou RozdeleniOsob se nezdařil."));
        QVERIFY2(lines.value(7).contains(QStringLiteral("injected")), qPrintable(viewerText));
        // Eight lines make exactly one report: title, blank line, separator, sentence, person,
        // division, table sentence and engine text. A second failed row would add more.
        QCOMPARE(lines.size(), 8);
    }

    // The source division went after the list was read.
    void sameCodeMissingEverywhere()
    {
        // Only person 3 is listed for 1/B here, because the filter for open working relations
        // stays on. That gives a single failing row.
        auto f = form();
        selectOnly(f->LV_Src_Rozdeleni, "B");
        fx->data().Execute(QStringLiteral("DELETE FROM Rozdeleni WHERE KodTypuRozdeleni = 1 AND Kod = 'B'"));
        f->RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni->setChecked(true);
        const QStringList before = fx->memberships();
        expectViewer();
        f->runTransfer();
        // With neither 2/B nor 1/B to copy from, no division may be created.
        QCOMPARE(fx->column(QStringLiteral("SELECT Kod FROM Rozdeleni WHERE KodTypuRozdeleni = 2 ORDER BY Kod")),
            (QStringList { "A", "C" }));
        QCOMPARE(fx->memberships(), before);
        // The whole report is compared, since its last line is the form's own sentence and no
        // engine text follows.
        QCOMPARE(viewerText.split(QLatin1Char('\n')),
            (QStringList { "Výsledek převodu", "", Hyphens36, "Chyba při vkládání pracovního poměru.",
                "RČ: 3. Osobní číslo: 300. Datum nástupu: 01.01.2019.",
                "Typ rozdělení: 2. Rozdělení: B. Platnost od: 01.01.2025.", "Rozdělení \"B\" typu 2 neexistuje." }));
    }

    // The first row is handled, then the second finds the choice gone.
    void stops_data()
    {
        // The target column picks the option, 0 for the selected division and 1 for the same code.
        // The made column is the membership that the first row must have left behind.
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("made");
        QTest::newRow("no target division") << 0 << "Není vybráno žádné cílové rozdělení."
                                            << "2|C|1|2026-01-01|-";
        QTest::newRow("no source division") << 1 << "Není vybráno žádné původní rozdělení."
                                            << "2|A|1|2026-01-01|-";
    }
    void stops()
    {
        QFETCH(int, target);
        QFETCH(QString, message);
        QFETCH(QString, made);
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        (target ? f->RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni
                : f->RB_NovePrideleni_PridelitPodVybraneRozdeleni)
            ->setChecked(true);
        f->RB_PuvodniPrideleni_UkoncitKDatu->setChecked(true);
        f->DTP_PuvodniPrideleni_DatumUkonceni->setDate(QDate(2026, 3, 15));
        // The choice disappears just before the second row, when the first has already been
        // stored.
        f->onTransferStep = [&](TProgressObject&, int row) {
            if (row != 1)
                return;
            // Without the blocker, clearing would fire the form's selection handling, which
            // refills the list of people in the middle of the transfer.
            const QSignalBlocker quiet(target ? f->LV_Src_Rozdeleni : f->LV_Dst_Rozdeleni);
            if (target)
                f->LV_Src_Rozdeleni->clear();
            else
                f->LV_Dst_Rozdeleni->clearSelection();
        };
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        // The error is the only message, so the closing message does not appear after a stop.
        QCOMPARE(messageTexts(), QStringList { message });
        QCOMPARE(fx->dialogs->messages[0].type, TMsgDlgType::mtError);
        const QStringList rows = fx->memberships();
        QVERIFY(rows.contains(made));
        // The first row's work is kept, ended source included, while person 2 still has the old
        // end of 28 February. Four original memberships and one new one make five.
        QVERIFY(rows.contains(QStringLiteral("1|A|1|2026-01-01|2026-03-15")));
        QVERIFY(rows.contains(QStringLiteral("1|A|2|2026-02-01|2026-02-28")));
        QCOMPARE(rows.size(), 5);
        // Not refilled: the row handled still shows as it was.
        QCOMPARE(f->LV_Src_PracPomery->topLevelItem(0)->text(6), QString());
    }

    void noTypes()
    {
        for (const char* t : { "RozdeleniOsob", "Rozdeleni", "TypRozdeleni" })
            fx->data().Execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        auto f = form();
        // With no types there is no key to select, even though the settings still name types 1 and
        // 2.
        QVERIFY(f->DBLCB_Src_TypRozdeleni->KeyValue().isNull());
        QCOMPARE(f->LV_Src_Rozdeleni->topLevelItemCount(), 0);
        QCOMPARE(f->LV_Dst_Rozdeleni->topLevelItemCount(), 0);
        for (QLabel* l : { f->L_Src_Pocet, f->L_Src_Pocet_Vybrano, f->L_Dst_Pocet })
            QCOMPARE(l->text(), QStringLiteral("0"));
        // A transfer with nothing to do is not an error and ends with the usual message.
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        QCOMPARE(messageTexts(), QStringList { "Převod dokončen." });
        QVERIFY(fx->memberships().isEmpty());
        // Settings are written when the form is destroyed, so this has to come before they are
        // checked. The keys set in init() must have been removed, not left with the old type.
        f.reset();
        // No type is kept as no key.
        QCOMPARE(settings->currentIndexOf(QStringLiteral("Src_TypRozdeleni")), -1);
        QCOMPARE(settings->currentIndexOf(QStringLiteral("Dst_TypRozdeleni")), -1);
    }

    void noTickedRow()
    {
        auto f = form();
        f->A_Src_PP_ZrusitVse->trigger();
        const QStringList before = fx->memberships();
        QString caption;
        // The starting values differ from the expected ones, so the checks below also prove that
        // the hook was called once before the rows.
        double divider = -1;
        bool storno = true;
        int steps = 0;
        f->onTransferStep = [&](TProgressObject& p, int row) {
            // A negative row is the call made before the first row, when the progress window is
            // already set up; real rows count from 0.
            if (row >= 0) {
                ++steps;
                return;
            }
            caption = p.ProgressForm ? p.ProgressForm->windowTitle() : QString();
            divider = p.ProgressEquipList.value(0)->ProgressDivider;
            storno = p.ButtonStorno && !p.ButtonStorno->isHidden();
        };
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        QCOMPARE(caption, QStringLiteral("Převod"));
        // The step size is 0 when there are no ticked rows; detailLine() gets 500 for two.
        QCOMPARE(divider, 0.0);
        QVERIFY(!storno);
        QCOMPARE(steps, 0);
        QCOMPARE(messageTexts(), QStringList { "Převod dokončen." });
        QCOMPARE(fx->memberships(), before);
        // Refilled: the rows come back ticked.
        QCOMPARE(f->L_Src_Pocet_Vybrano->text(), QStringLiteral("2"));
    }

    void detailLine()
    {
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        QStringList details;
        double divider = 0;
        // The hook runs before a row's own text is set. At row 1 the label therefore still shows
        // row 0, which is why there is one text and it names person 100.
        f->onTransferStep = [&](TProgressObject& p, int row) {
            if (row < 0)
                divider = p.ProgressEquipList.value(0)->ProgressDivider;
            else if (row > 0)
                details << p.ProgressEquipList.value(0)->ProgressLabel->text();
        };
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        QCOMPARE(divider, 500.0);
        QCOMPARE(details, QStringList { "O.č.: 100  Rozdělení: C" });
    }

    void failedEndingRollsTheRowBack()
    {
        // The new membership is inserted before the source one is ended, so a failure in the
        // ending has to take the insert back too.
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        f->RB_PuvodniPrideleni_UkoncitKDatu->setChecked(true);
        f->DTP_PuvodniPrideleni_DatumUkonceni->setDate(QDate(2026, 3, 15));
        fx->data().Execute(QStringLiteral("CREATE TRIGGER Failing BEFORE UPDATE ON RozdeleniOsob WHEN OLD.RC = '1' "
                                          "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        expectViewer();
        f->runTransfer();
        const QStringList lines = viewerText.split(QLatin1Char('\n'));
        // A failed ending names the source division, not the target, and adds a line with the
        // requested end date. That makes nine lines, one more than for a failed insert.
        QCOMPARE(lines.mid(0, 7),
            (QStringList { "Výsledek převodu", "", Hyphens36, "Chyba při ukončení pracovního poměru.",
                "RČ: 1. Osobní číslo: 100. Datum nástupu: 01.01.2020.",
                "Typ rozdělení: 1. Rozdělení: A. Platnost od: 01.01.2026.", "Datum ukončení: 15.03.2026." }));
        QCOMPARE(lines.value(7), QStringLiteral("Příkaz nad tabulkou RozdeleniOsob se nezdařil."));
        QVERIFY2(lines.value(8).contains(QStringLiteral("injected")), qPrintable(viewerText));
        QCOMPARE(lines.size(), 9);
        // Person 1 is exactly as before and has no row in 2/C, while person 2 is ended and
        // transferred: one failed row does not stop the next.
        QCOMPARE(fx->memberships(),
            (QStringList { "1|A|1|2026-01-01|-", "1|A|2|2026-02-01|2026-03-15", "1|B|3|2025-01-01|-",
                "1|B|4|2018-01-01|2025-12-31", "2|C|2|2026-02-01|-" }));
    }

    void failedInsertKeepsTheSource_data()
    {
        // Uses the option numbers of optionMatrix(); keeping the source, 0, is left out because it
        // would not touch the source row anyway.
        QTest::addColumn<int>("source");
        QTest::newRow("end") << 1;
        QTest::newRow("delete") << 2;
    }
    void failedInsertKeepsTheSource()
    {
        QFETCH(int, source);
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        (source == 1 ? f->RB_PuvodniPrideleni_UkoncitKDatu : f->RB_PuvodniPrideleni_Smazat)->setChecked(true);
        fx->data().Execute(QStringLiteral("CREATE TRIGGER Failing BEFORE INSERT ON RozdeleniOsob WHEN NEW.RC = '1' "
                                          "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        expectViewer();
        f->runTransfer();
        // Person 1's source membership must not be ended or deleted when the new one could not be
        // made.
        QVERIFY(fx->memberships().contains(QStringLiteral("1|A|1|2026-01-01|-")));
        // Person 2 shows that the option really was carried out: the source row is gone when
        // deleting (2) and still there, with a new end, when ending (1).
        QVERIFY(!fx->memberships().join(QLatin1Char(' ')).contains(QStringLiteral("1|A|2|")) == (source == 2));
        const QStringList lines = viewerText.split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 6),
            (QStringList { "Výsledek převodu", "", Hyphens36, "Chyba při vkládání pracovního poměru.",
                "RČ: 1. Osobní číslo: 100. Datum nástupu: 01.01.2020.",
                "Typ rozdělení: 2. Rozdělení: C. Platnost od: 01.01.2026." }));
        QCOMPARE(lines.value(6), QStringLiteral("Příkaz nad tabulkou RozdeleniOsob se nezdařil."));
        QCOMPARE(lines.size(), 8);
    }

    void failedDeleteBlock()
    {
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        f->RB_PuvodniPrideleni_Smazat->setChecked(true);
        // Refuses the last step of person 2's row, after the new membership has been inserted.
        fx->data().Execute(QStringLiteral("CREATE TRIGGER Failing BEFORE DELETE ON RozdeleniOsob WHEN OLD.RC = '2' "
                                          "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        expectViewer();
        f->runTransfer();
        const QStringList lines = viewerText.split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 6),
            (QStringList { "Výsledek převodu", "", Hyphens36, "Chyba při mazání pracovního poměru.",
                "RČ: 2. Osobní číslo: 200. Datum nástupu: 01.05.2021.",
                "Typ rozdělení: 1. Rozdělení: A. Platnost od: 01.02.2026." }));
        QCOMPARE(lines.value(6), QStringLiteral("Příkaz nad tabulkou RozdeleniOsob se nezdařil."));
        QCOMPARE(lines.size(), 8);
        // Both halves are undone together: the source row is still there and the new one is not.
        QVERIFY(fx->memberships().contains(QStringLiteral("1|A|2|2026-02-01|2026-02-28")));
        QVERIFY(!fx->memberships().contains(QStringLiteral("2|C|2|2026-02-01|-")));
    }

    // A start stored with a time of day shows as its day and is still found.
    void startWithTimeOfDay()
    {
        // Leaves one person in 1/A, so the transfer has a single row.
        fx->data().Execute(QStringLiteral("DELETE FROM RozdeleniOsob WHERE RC = '2'"));
        fx->data().Execute(QStringLiteral("UPDATE RozdeleniOsob SET PlatnostOd = ? WHERE RC = '1'"),
            { QDateTime(QDate(2026, 1, 5), QTime(10, 30)) });
        auto f = form();
        QCOMPARE(f->LV_Src_PracPomery->topLevelItem(0)->text(5), QStringLiteral("05.01.2026"));
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        // Ending has to find the stored row again by its start. Comparing with the displayed day
        // alone would miss 10:30, and the source row would stay open.
        f->RB_PuvodniPrideleni_UkoncitKDatu->setChecked(true);
        f->DTP_PuvodniPrideleni_DatumUkonceni->setDate(QDate(2026, 3, 15));
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        QCOMPARE(messageTexts(), QStringList { "Převod dokončen." });
        QVERIFY(fx->memberships().contains(QStringLiteral("1|A|1|2026-01-05|2026-03-15")));
        QVERIFY(fx->memberships().contains(QStringLiteral("2|C|1|2026-01-05|-")));
    }

    void rights_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("refused");
        // Deleting needs the delete right on the membership table; ending the source row does not.
        QTest::newRow("delete") << 2 << true;
        QTest::newRow("end") << 1 << false;
    }
    void rights()
    {
        QFETCH(int, source);
        QFETCH(bool, refused);
        // The module's own security object is kept here during the test, and the replacement is
        // built from its structure and user settings.
        std::unique_ptr<TSecurity> own = std::move(fx->module->security);
        fx->module->security = std::make_unique<NoDeleteSecurity>(&fx->data(), own->structure, own->userSettingCCF);
        fx->module->security->admin = true;
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        (source == 1 ? f->RB_PuvodniPrideleni_UkoncitKDatu : f->RB_PuvodniPrideleni_Smazat)->setChecked(true);
        bool progressed = false;
        // Set by any step call, including the one before the first row, so a refusal must come
        // before the progress starts at all.
        f->onTransferStep = [&](TProgressObject&, int) { progressed = true; };
        const QStringList before = fx->memberships();
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // the later tests would run without the delete right.
        fx->module->security = std::move(own);
        QCOMPARE(progressed, !refused);
        if (refused) {
            QCOMPARE(messageTexts(), QStringList { "Na rušení záznamů v tabulce: \"RozdeleniOsob\" nemáte právo!" });
            QCOMPARE(fx->memberships(), before);
        } else {
            QCOMPARE(messageTexts(), QStringList { "Převod dokončen." });
        }
    }

    void choosingAnotherSourceType()
    {
        // Gives the type 2 divisions one person each, so the refilled list shows which division is
        // selected.
        fx->membership(2, "A", "1", "100", QDate(2020, 1, 1), QDate(2025, 6, 1), Open);
        fx->membership(2, "C", "2", "200", QDate(2021, 5, 1), QDate(2025, 6, 1), Open);
        auto f = form();
        selectOnly(f->LV_Src_Rozdeleni, "B");
        // Rows count from 0, so this chooses type 2. The earlier selection of B is dropped and the
        // first division of the new type, A, is selected.
        f->DBLCB_Src_TypRozdeleni->SelectRow(1);
        QCOMPARE(f->DBLCB_Src_TypRozdeleni->KeyValue().toInt(), 2);
        QCOMPARE(selectedCodes(f->LV_Src_Rozdeleni), QStringList { "A" });
        QCOMPARE(captions(f->LV_Src_PracPomery), QStringList { "100" });
        f->A_Src_Rozdeleni_VybratVse->trigger();
        QCOMPARE(selectedCodes(f->LV_Src_Rozdeleni), (QStringList { "A", "C" }));
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "100", "200" }));
        QCOMPARE(f->L_Src_Pocet->text(), QStringLiteral("2"));
    }

    void selectAllDivisions()
    {
        auto f = form();
        // Turns off the filter for open working relations, which is on by default, so person 4 can
        // appear.
        f->CB_Src_PP_NeukoncenePP->click();
        f->A_Src_Rozdeleni_VybratVse->trigger();
        // Sorted by surname across both divisions, not by number or by division.
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "100", "200", "400" }));
        // Keeps only memberships without an end: person 2's ended in February 2026 and person 4's
        // in December 2025.
        f->CB_Src_PP_NeukoncenaPrirazeni->click();
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "100" }));
        // Now only the working relation has to be open. Person 2 returns, since it is the
        // membership that ended, and person 4 drops out.
        f->CB_Src_PP_NeukoncenaPrirazeni->click();
        f->CB_Src_PP_NeukoncenePP->click();
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "100", "200" }));
    }

    void sourceDate()
    {
        auto f = form();
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "100", "200" }));
        // Added behind the form's back, so that 300 appears as soon as the list is read again.
        fx->membership(1, "A", "3", "300", QDate(2019, 1, 1), QDate(2026, 2, 10), Open);
        f->DTP_Src_PP_Datum->setDate(QDate(2026, 3, 5));
        // While the date filter is off, changing the date does not reread the list; otherwise 300
        // would be here.
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "100", "200" }));
        f->CB_Src_PP_KDatu->click();
        // On 5 March person 2 is out, as that membership ended on 28 February.
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "100" }));
        f->DTP_Src_PP_Datum->setDate(QDate(2026, 2, 15));
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "100", "200" }));
        // The first day and the last day count.
        f->DTP_Src_PP_Datum->setDate(QDate(2026, 2, 28));
        QCOMPARE(captions(f->LV_Src_PracPomery), (QStringList { "300", "100", "200" }));
        // Person 1's membership starts on this very day, and the other two start in February.
        f->DTP_Src_PP_Datum->setDate(QDate(2026, 1, 1));
        QCOMPARE(captions(f->LV_Src_PracPomery), QStringList { "100" });
    }

    void targetDate()
    {
        // With type 1 as the target too, 1/A is selected there and its two people can be filtered.
        settings->currentSetString(QStringLiteral("Dst_TypRozdeleni"), QStringLiteral("1"), true);
        auto f = form();
        QCOMPARE(captions(f->LV_Dst_PracPomery), (QStringList { "100", "200" }));
        f->DTP_Dst_PP_Datum->setDate(QDate(2026, 3, 5));
        // As on the source side, the date has no effect until its check box is on.
        QCOMPARE(captions(f->LV_Dst_PracPomery), (QStringList { "100", "200" }));
        f->CB_Dst_PP_KDatu->click();
        QCOMPARE(captions(f->LV_Dst_PracPomery), QStringList { "100" });
        QCOMPARE(f->L_Dst_Pocet->text(), QStringLiteral("1"));
        // Swaps the date filter for the one on open memberships. The result is the same for
        // another reason: person 2's membership has an end.
        f->CB_Dst_PP_NeukoncenaPrirazeni->click();
        f->CB_Dst_PP_KDatu->click();
        QCOMPARE(captions(f->LV_Dst_PracPomery), QStringList { "100" });
    }

    void targetKeptAfterTransfer()
    {
        auto f = form();
        selectOnly(f->LV_Dst_Rozdeleni, "C");
        QCOMPARE(f->L_Dst_Pocet->text(), QStringLiteral("0"));
        fx->dialogs->answerMessage(mrOk);
        f->runTransfer();
        // The lists are refilled after a transfer, but the selected target stays C and does not go
        // back to the first division, so the user sees the people just moved.
        QCOMPARE(selectedCodes(f->LV_Dst_Rozdeleni), QStringList { "C" });
        QCOMPARE(captions(f->LV_Dst_PracPomery), (QStringList { "100", "200" }));
        QCOMPARE(f->L_Dst_Pocet->text(), QStringLiteral("2"));
    }

    void settingsWritten()
    {
        {
            // The inner scope destroys the form, and that is when the settings are written.
            auto f = form();
            QCOMPARE(f->DTP_Src_PP_Datum->date(), QDate(2026, 3, 10));
            QVERIFY(f->CB_Src_PP_NeukoncenePP->isChecked());
        }
        const TDateTime today = EncodeDate(2026, 3, 10);
        // These three are left out while they hold their defaults, whereas the three dates checked
        // below are written even if nobody changed them.
        QCOMPARE(settings->currentIndexOf(QStringLiteral("Src_PP_Datum")), -1);
        QCOMPARE(settings->currentIndexOf(QStringLiteral("Src_PP_NeukoncenePP_Set")), -1);
        QCOMPARE(settings->currentIndexOf(QStringLiteral("PuvodniPrideleni")), -1);
        QCOMPARE(settings->currentGetStringDefault(QStringLiteral("Src_TypRozdeleni"), {}), QStringLiteral("1"));
        for (const char* key : { "PuvodniPrideleni_DatumUkonceni", "NovePrideleni_KDatu", "Dst_PP_Datum" }) {
            QVERIFY2(settings->currentIndexOf(QString::fromLatin1(key)) >= 0, key);
            QCOMPARE(settings->currentGetDateTimeDefault(QString::fromLatin1(key), 0), today);
        }
        {
            auto f = form();
            f->DTP_Src_PP_Datum->setDate(QDate(2026, 2, 1));
            f->CB_Src_PP_NeukoncenePP->setChecked(false);
            f->RB_PuvodniPrideleni_Smazat->setChecked(true);
            f->RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni->setChecked(true);
        }
        QCOMPARE(settings->currentGetDateTimeDefault(QStringLiteral("Src_PP_Datum"), 0), EncodeDate(2026, 2, 1));
        // The default passed here is the opposite of the expected value, so a missing key would
        // fail the check.
        QCOMPARE(settings->currentGetBooleanDefault(QStringLiteral("Src_PP_NeukoncenePP_Set"), true), false);
        // Stored as the position of the option: 0 keeps, 1 ends, 2 deletes, as in optionMatrix().
        QCOMPARE(settings->currentGetIntegerDefault(QStringLiteral("PuvodniPrideleni"), 0), 2);
        // A third form reads the values back, which proves both directions.
        auto f = form();
        QVERIFY(f->RB_PuvodniPrideleni_Smazat->isChecked());
        QVERIFY(f->RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni->isChecked());
        QCOMPARE(f->DTP_Src_PP_Datum->date(), QDate(2026, 2, 1));
        QVERIFY(!f->CB_Src_PP_NeukoncenePP->isChecked());
    }

    void settingOutOfRange()
    {
        // One value is above the range and one below; each group then falls back to its first
        // option.
        settings->currentSetInteger(QStringLiteral("PuvodniPrideleni"), 5, true);
        settings->currentSetInteger(QStringLiteral("NovePrideleni"), -1, true);
        auto f = form();
        QVERIFY(f->RB_PuvodniPrideleni_PonechatBezeZmeny->isChecked());
        QVERIFY(f->RB_NovePrideleni_KDatuPuvodniho->isChecked());
    }

    void mainWindowOpensTheForm()
    {
        TMainWindow w;
        QVERIFY(w.A_SpravcePresunuOsobNaRozdelenich->isEnabled());
        QCOMPARE(
            w.registeredNameOf(w.A_SpravcePresunuOsobNaRozdelenich), QStringLiteral("TSpravaPresunuNaRozdelenichForm"));
        TGConfigurationContainer* shownContext = nullptr;
        bool shown = false;
        // The dialog is inspected while it is open and then cancelled. Only the pointer to its
        // settings is taken out, because the form itself is gone after the trigger.
        fx->dialogs->answerDialog([&](QDialog* d) {
            if (auto* f = qobject_cast<TSpravaPresunuNaRozdelenichForm*>(d)) {
                shown = true;
                shownContext = f->ccf;
            }
            return int(mrCancel);
        });
        w.A_SpravcePresunuOsobNaRozdelenich->trigger();
        QVERIFY(shown);
        // Compares the pointers: the form must work on the main window's own child container, not
        // on a copy, or its settings would be lost.
        QCOMPARE(shownContext, NeedChildContainer(w.ccf, QStringLiteral("TSpravaPresunuNaRozdelenichForm")));
        // The form wrote its settings there when it closed.
        QVERIFY(shownContext->currentIndexOf(QStringLiteral("NovePrideleni_KDatu")) >= 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so the code that moc generates for it
// has to be included at the end, after the class.
QTEST_MAIN(TestDivisionMoves)
#include "tst_divisionmoves.moc"
