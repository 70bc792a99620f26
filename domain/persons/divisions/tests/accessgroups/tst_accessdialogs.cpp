/*
 * Exercises two dialogs, the picker of divisions and the synchronisation of access groups, against
 * a temporary SQLite database. One fixture builds the database, opens the main data module on it
 * and seeds a small set of divisions; the test functions share it, so a test that adds rows of its
 * own has to remove them. Picker tests steer the form through a settings container renewed before
 * each run, and read the result back as ticked codes. Synchronisation tests queue the answers to
 * the messages first, then run the OK action and compare the dialog result, the stored variables,
 * the groups and the log.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPublicVariables.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/F_SynchronizacePristSkupin.h"
#include "domain/persons/divisions/F_VyberRozdeleni.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/RegionalSettings.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using refektatest::Engine;

namespace {

// A null that still carries the date type, bound as the dissolution date of a division that has
// none.
const QVariant Open { QMetaType(QMetaType::QDate) };

// Construction sets only process-wide state. The helpers data(), insert(), division() and column()
// dereference the module, so open() must have succeeded before they are called.
class Fixture : public dmtest::Fixture {
public:
    // The application ID and program type are static and have to be in place before open() creates
    // the module. The period factory hands out null, so no test here works with a real period.
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::unique_ptr<IRefektaPeriod>(); });
    }
    // The module goes first, while the factory and the program type it was created under are still
    // set; only then are these cleared for whatever runs next in the process.
    ~Fixture()
    {
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // Returns false when the database cannot be created or the module does not connect. Rows are
    // seeded only after both, because seed() writes through the module's own connection.
    bool open()
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(Engine::SQLite);
        // The tables that stay in the structure. The loop below drops each name not listed here,
        // so a test that needs a further table of the structure must add it to this list.
        const QStringList kept { "Osoba", "PracovniPomer", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "HierarchieRozdeleni", "PristupovaSkupinaOsob", "PrirazeniOsobDoPristSkup" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* tables = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < tables->currentCount(); ++i)
            if (!kept.contains(tables->currentNames(i)))
                dropped << tables->currentNames(i);
        // The reduced structure keeps the version time stamp of the full one, or 0 when that has
        // none.
        const TGContainerPtr structure = refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return false;
        // The main configuration container is shared and setContext moves its current position, so
        // the line after this statement returns it to the root before the module is created.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The file path is cut out of the test database's connection string, so the module opens
        // the very file that was created above.
        params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection->Connected())
            return false;
        seed();
        return true;
    }

    TADOConnection& data() { return *module->Connection; }
    // Builds one placeholder per column, so columns and values must agree in number and order. Two
    // columns give "INSERT INTO TypRozdeleni (Kod, Popis) VALUES (?, ?)". Values are bound, while
    // the table and column names go into the text as they are.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    // Without the last two arguments both parent columns get typed nulls, which makes the division
    // a root. The dissolution date is a variant so that it takes either a day or Open.
    void division(int type, const QString& code, const QString& text, QDate created, const QVariant& dissolved,
        const QVariant& parentType = QVariant(QMetaType(QMetaType::Int)),
        const QVariant& parent = QVariant(QMetaType(QMetaType::QString)))
    {
        insert(QStringLiteral("Rozdeleni"),
            { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "DatumZruseni", "RozdeleniRodice", "Rodic" },
            { type, code, text, created, dissolved, parentType, parent });
    }
    // The first field of every row as text without surrounding blanks. The order is whatever the
    // query yields; the tests here expect a single row each time, so none of them needs an ORDER
    // BY.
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

    // Type 7: A over B over C over D, and E; F under a division of type 9;
    // G dissolved on 28 February, H created on 15 March.
    void seed()
    {
        // Clears whatever types the new database already holds, so that 7 and 9 are the only ones
        // to choose from.
        data().Execute(QStringLiteral("DELETE FROM TypRozdeleni"));
        insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis" }, { 7, QStringLiteral("Střediska") });
        insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis" }, { 9, QStringLiteral("Provozy") });
        const QDate old(2020, 1, 1);
        // Each parent is inserted before its children. The mixed case of the descriptions is
        // deliberate input for columnSorts, whose expected order depends on alfa, gama and epsilon
        // starting with small letters.
        division(7, "A", "alfa", old, Open);
        division(7, "B", "Beta", old, Open, 7, "A");
        division(7, "C", "gama", old, Open, 7, "B");
        division(7, "D", "Delta", old, Open, 7, "C");
        division(7, "E", "epsilon", old, Open);
        // The only division of type 9. A synchronisation by that type therefore has to end with
        // exactly one group, Z.
        division(9, "Z", "Zeta", old, Open);
        division(7, "F", "Fí", old, Open, 9, "Z");
        division(7, "G", "Gé", old, QDate(2026, 2, 28));
        division(7, "H", "Há", QDate(2026, 3, 15), Open);
    }

    // Declared before the module, so that it is destroyed after it and the connection never
    // outlives its database.
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TMainDataModule> module;
};

// Codes of the list page from top to bottom, ticked or not, so a comparison checks both which
// divisions are offered and their order.
QStringList listCodes(const TVyberRozdeleniForm& f)
{
    QStringList codes;
    for (int i = 0; i < f.LV_Rozdeleni->topLevelItemCount(); ++i)
        codes << f.LV_Rozdeleni->topLevelItem(i)->text(0);
    return codes;
}

// Searches the tree at every depth, collapsed branches included, and returns null when no node has
// the code. It relies on every node carrying its division info.
QTreeWidgetItem* node(const TVyberRozdeleniForm& f, const QString& code)
{
    for (QTreeWidgetItemIterator it(f.TV_Rozdeleni); *it; ++it)
        if (TVyberRozdeleniForm::infoOf(*it)->Kod == code)
            return *it;
    return nullptr;
}

// Gives the text of a raised Exception, or an empty string when nothing was raised. Exceptions of
// other types pass through to the caller.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The helpers at the end stand
// under plain private, which keeps them from being run as tests.
class TestAccessDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    TGContainerPtr settings;

private slots:
    // When this fails, Qt Test runs none of the test functions. The dialog service and the class
    // registry are set once here; selectionEntry and the registration check depend on the latter.
    void initTestCase()
    {
        fx = std::make_unique<Fixture>();
        QVERIFY(fx->open());
        SetDialogService(fx->dialogs);
        registerPersonsClasses(FrameClassRegistry());
    }
    void cleanupTestCase() { fx.reset(); }
    // Runs before every data row too, so no row sees what an earlier one stored. The forms get a
    // bare pointer to this container and must be gone before it is replaced, which holds while
    // they are locals of a test.
    void init() { settings = TGConfigurationContainer::Create(); }

    void presetCodes_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("ticked");
        QTest::newRow("exact") << "A;B" << "A;B";
        QTest::newRow("other case") << "a;b" << "";
        // Splitting at ';' leaves "A" and " B". The second keeps its leading blank, equals no code
        // and ticks nothing.
        QTest::newRow("blank is no separator") << "A; B" << "A";
        QTest::newRow("none") << "" << "";
    }
    void presetCodes()
    {
        QFETCH(QString, codes);
        QFETCH(QString, ticked);
        // The list and the tree must give the same answer. The setting is written before the form
        // is built, because the form picks its page on construction.
        for (bool tree : { false, true }) {
            settings->currentSetBoolean(QStringLiteral("CB_ShowHierarchy.Checked"), tree, true);
            TVyberRozdeleniForm f(nullptr, settings.get(), 7);
            f.setKodyVybranychRozdeleni(codes);
            QCOMPARE(f.KodyVybranychRozdeleni(), ticked);
        }
    }

    void validity_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("offered");
        const QStringList all { "A", "B", "C", "D", "E", "F", "G", "H" };
        // G was dissolved on 28 February, a day before this period starts, so it is missing. H
        // begins only on the 15th but still belongs here: overlapping a part of the period is
        // enough.
        QTest::newRow("March") << QDate(2026, 3, 1) << QDate(2026, 3, 31)
                               << QStringList { "A", "B", "C", "D", "E", "F", "H" };
        // G's last day is also the last day of the period and still counts. H does not exist yet.
        QTest::newRow("February") << QDate(2026, 2, 1) << QDate(2026, 2, 28)
                                  << QStringList { "A", "B", "C", "D", "E", "F", "G" };
        // With only one of the two dates the condition is not applied, so G and H are both
        // offered.
        QTest::newRow("from only") << QDate(2026, 3, 1) << QDate() << all;
        QTest::newRow("to only") << QDate() << QDate(2026, 3, 31) << all;
    }
    void validity()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, offered);
        // An invalid QDate in the test data stands for a date not given and is passed as 0.
        TVyberRozdeleniForm f(nullptr, settings.get(), 7, from.isValid() ? EncodeDate(from.year(), from.month(), from.day()) : 0,
            to.isValid() ? EncodeDate(to.year(), to.month(), to.day()) : 0);
        QCOMPARE(listCodes(f), offered);
    }

    void treeTicking()
    {
        settings->currentSetBoolean(QStringLiteral("CB_ShowHierarchy.Checked"), true, true);
        TVyberRozdeleniForm f(nullptr, settings.get(), 7);
        QCOMPARE(f.L_TypRozdeleni->text(), QStringLiteral("Střediska"));
        // F's parent is of another type.
        QVERIFY(!node(f, "F"));
        QCOMPARE(node(f, "D")->text(0), QStringLiteral("D - Delta"));
        f.toggleNode(node(f, "A"));
        // A was unticked, so it becomes ticked and passes that state down the whole chain B, C, D.
        // E is a separate root and stays out.
        QCOMPARE(f.KodyVybranychRozdeleni(), QStringLiteral("A;B;C;D"));
        f.toggleNode(node(f, "C"));
        // C was ticked, so toggling clears it and D beneath it. The nodes above are not adjusted:
        // A and B stay ticked.
        QCOMPARE(f.KodyVybranychRozdeleni(), QStringLiteral("A;B"));
        f.A_DeselectAll->trigger();
        QCOMPARE(f.KodyVybranychRozdeleni(), QString());
        f.A_SelectAll->trigger();
        // Seven of the eight divisions of the type: F has no node to tick, while G and H are
        // present because no validity dates were given.
        QCOMPARE(f.KodyVybranychRozdeleni(), QStringLiteral("A;B;C;D;E;G;H"));
    }

    // A press on a node's image ticks it and the nodes below; a press on its
    // text only selects it.
    void pressOnTheImageTicks()
    {
        settings->currentSetBoolean(QStringLiteral("CB_ShowHierarchy.Checked"), true, true);
        TVyberRozdeleniForm f(nullptr, settings.get(), 7);
        // The positions of the items are taken from the laid-out view, so the form has to be
        // really shown before they are asked for.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTreeWidgetItem* a = node(f, "A");
        f.TV_Rozdeleni->scrollToItem(a);
        const QRect rect = f.TV_Rozdeleni->visualItemRect(a);
        QVERIFY(rect.isValid());
        // Four pixels inside the right edge, away from the image. This press comes first, so that
        // the empty result proves it ticked nothing.
        QTest::mouseClick(f.TV_Rozdeleni->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() - 4, rect.center().y()));
        QCOMPARE(f.KodyVybranychRozdeleni(), QString());
        // The item's rectangle begins after the branch indentation, so four pixels from its left
        // edge fall on the image.
        QTest::mouseClick(f.TV_Rozdeleni->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 4, rect.center().y()));
        QCOMPARE(f.KodyVybranychRozdeleni(), QStringLiteral("A;B;C;D"));
    }

    void switchingKeepsTicks()
    {
        TVyberRozdeleniForm f(nullptr, settings.get(), 7);
        QVERIFY(!f.CB_ShowHierarchy->isChecked());
        f.setKodyVybranychRozdeleni(QStringLiteral("B;E"));
        // Added after the form has read its list. The check at the end uses it to show that
        // switching back does not read the list again.
        fx->division(7, "I", "Ió", QDate(2020, 1, 1), Open);
        f.CB_ShowHierarchy->click();
        QCOMPARE(f.PageControl->currentWidget(), static_cast<QWidget*>(f.TV_Rozdeleni));
        QCOMPARE(f.KodyVybranychRozdeleni(), QStringLiteral("B;E"));
        // A becomes ticked and B, C and D take over its state; B, ticked already, is not inverted.
        // Together with E this makes the five codes expected on the list page.
        f.toggleNode(node(f, "A"));
        f.CB_ShowHierarchy->click();
        QCOMPARE(f.PageControl->currentWidget(), static_cast<QWidget*>(f.LV_Rozdeleni));
        QCOMPARE(f.KodyVybranychRozdeleni(), QStringLiteral("A;B;C;D;E"));
        // The list was read before I came.
        QVERIFY(!listCodes(f).contains(QStringLiteral("I")));
        // The database is shared, and later tests compare complete lists of codes that do not
        // contain I.
        fx->data().Execute(QStringLiteral("DELETE FROM Rozdeleni WHERE Kod = 'I'"));
    }

    void columnSorts()
    {
        TVyberRozdeleniForm f(nullptr, settings.get(), 7);
        // Emitting the header's signal runs the sorting without a mouse or a visible window. By
        // character code the descriptions run Beta, Delta, Fí, Gé, Há, alfa, epsilon, gama, hence
        // the codes B, D, F, G, H, A, E, C.
        f.LV_Rozdeleni->header()->sectionClicked(1);
        QCOMPARE(f.SortColumn, 1);
        // Capitals before small letters.
        QCOMPARE(listCodes(f), (QStringList { "B", "D", "F", "G", "H", "A", "E", "C" }));
        f.LV_Rozdeleni->header()->sectionClicked(0);
        QCOMPARE(listCodes(f), (QStringList { "A", "B", "C", "D", "E", "F", "G", "H" }));
    }

    void settingStored()
    {
        {
            // The inner scope destroys this form before the setting is read, so the test holds
            // whether the form stores it on the click or on closing.
            TVyberRozdeleniForm f(nullptr, settings.get(), 7);
            f.CB_ShowHierarchy->click();
        }
        QVERIFY(settings->currentGetBooleanDefault(QStringLiteral("CB_ShowHierarchy.Checked"), false));
        TVyberRozdeleniForm f(nullptr, settings.get(), 7);
        QCOMPARE(f.PageControl->currentWidget(), static_cast<QWidget*>(f.TV_Rozdeleni));
    }

    // The payroll export's entry: the type, the context and the preset codes.
    void selectionEntry_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("codes");
        // Both rows start from "A;C" and change the ticks to A and E inside the dialog. Only OK
        // hands the change back; after Cancel the caller keeps its own codes.
        QTest::newRow("OK") << int(mrOk) << true << "A;E";
        QTest::newRow("Cancel") << int(mrCancel) << false << "A;C";
    }
    void selectionEntry()
    {
        QFETCH(int, result);
        QFETCH(bool, answer);
        QFETCH(QString, codes);
        const TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TVyberRozdeleniForm"));
        QVERIFY(entry);
        QString shownType;
        // Queued before the entry is called and run when the dialog opens. Capturing by reference
        // works because the entry finishes within this function.
        fx->dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TVyberRozdeleniForm*>(d);
            if (!form)
                return int(mrCancel);
            shownType = QString::number(form->TypRozdeleni);
            // QCOMPARE contains a plain return, which does not compile in a lambda that returns
            // int, so it sits in a void lambda of its own. A mismatch is recorded as a failure and
            // the handler goes on.
            [&] { QCOMPARE(form->ccf, settings.get()); }();
            // A null node must be tolerated and change no ticks; the next line still has to find C
            // among the codes to replace it.
            form->toggleNode(nullptr);
            form->setKodyVybranychRozdeleni(form->KodyVybranychRozdeleni().replace(QStringLiteral("C"), QStringLiteral("E")));
            return result;
        });
        // Must be a variable, because the entry writes the chosen codes back under "kody".
        QVariantMap args { { QStringLiteral("typRozdeleni"), 7 }, { QStringLiteral("kody"), QStringLiteral("A;C") } };
        QCOMPARE(entry(nullptr, settings.get(), args).toBool(), answer);
        QCOMPARE(shownType, QStringLiteral("7"));
        QCOMPARE(args.value(QStringLiteral("kody")).toString(), codes);
    }

    void syncEntryRegistered()
    {
        QVERIFY(FrameClassRegistry().modalEntry(QStringLiteral("TSynchronizacePristupovychSkupinForm")));
    }

    void syncSettingsRead_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hierarchy");
        QTest::addColumn<int>("shownType");
        QTest::addColumn<bool>("ticked");
        // The tick is stored as text: "-1" means ticked and "0" not ticked.
        QTest::newRow("ticked") << "9" << "-1" << 9 << true;
        QTest::newRow("not ticked") << "7" << "0" << 7 << false;
        // Text that is no number counts as not ticked, and the type beside it is still read.
        QTest::newRow("unreadable") << "9" << "ano" << 9 << false;
        // An unreadable type must not yield the 9 inside the text; type 7 is shown instead, and
        // the hierarchy setting is still honoured.
        QTest::newRow("type not a number") << "x9" << "-1" << 7 << true;
    }
    void syncSettingsRead()
    {
        QFETCH(QString, type);
        QFETCH(QString, hierarchy);
        QFETCH(int, shownType);
        QFETCH(bool, ticked);
        // The form reads both variables while it is constructed, so they are written first. They
        // live in the shared database and remain after this test, which is why data_reset() sets
        // them again.
        TDBPublicVariables::DBSetValue(&fx->data(), QStringLiteral("REFEKTA"), QStringLiteral("AccGrpSynSubDivType"), type, {});
        TDBPublicVariables::DBSetValue(
            &fx->data(), QStringLiteral("REFEKTA"), QStringLiteral("AccGrpSynAppHierarchy"), hierarchy, {});
        TSynchronizacePristupovychSkupinForm f(nullptr);
        QCOMPARE(f.DBLCB_TypRozdeleni->KeyValue().toInt(), shownType);
        QCOMPARE(f.CB_UplatnitHierarchii->isChecked(), ticked);
    }

    void syncNoType()
    {
        data_reset();
        TSynchronizacePristupovychSkupinForm f(nullptr);
        // data_reset() leaves type 7 stored, so the form opens with a choice that has to be
        // cleared here.
        f.DBLCB_TypRozdeleni->setKeyValue(QVariant());
        // Moves the focus off the type selector, so that finding it there afterwards proves that
        // the refusal put it there. focusWidget() reports this for a form that is not shown, too.
        f.CB_UplatnitHierarchii->setFocus();
        QCOMPARE(errorOf([&] { f.A_OKExecute(); }), QStringLiteral("Není zadán typ rozdělení!"));
        QCOMPARE(f.focusWidget(), f.DBLCB_TypRozdeleni);
        // The missing type is refused before the question about losing the current groups is
        // asked.
        QCOMPARE(fx->dialogs->messages.size(), 0);
    }

    void syncAnsweredNo()
    {
        data_reset();
        TSynchronizacePristupovychSkupinForm f(nullptr);
        f.DBLCB_TypRozdeleni->setKeyValue(9);
        // Answers are queued before the action runs, since the action waits for them.
        fx->dialogs->answerMessage(mrNo);
        f.A_OKExecute();
        QCOMPARE(fx->dialogs->messages.size(), 1);
        QCOMPARE(fx->dialogs->messages[0].text,
            QStringLiteral("Aktuální nastavení skupin osob pro zabezpečení v aplikaci bude ztraceno!\nOpravdu si "
                           "přejete synchronizovat nastavení skupin osob pro zabezpečení v aplikaci podle zadaného typu "
                           "rozdělení osob?"));
        QCOMPARE(fx->dialogs->messages[0].defaultResult, mrYes);
        // The result is still 0, so the dialog was not closed by the No.
        QCOMPARE(f.result(), 0);
        // Type 9 was chosen in the form, yet 7 is still stored: the choice is saved only after
        // Yes.
        QCOMPARE(variable("AccGrpSynSubDivType"), QStringLiteral("7"));
        QCOMPARE(fx->column(QStringLiteral("SELECT Kod FROM PristupovaSkupinaOsob")), QStringList { "OLD" });
    }

    void syncRuns()
    {
        data_reset();
        TSynchronizacePristupovychSkupinForm f(nullptr);
        f.DBLCB_TypRozdeleni->setKeyValue(9);
        f.CB_UplatnitHierarchii->setChecked(true);
        // Two answers are needed, Yes for the question and OK for the closing message.
        fx->dialogs->answerMessage(mrYes);
        fx->dialogs->answerMessage(mrOk);
        f.A_OKExecute();
        QCOMPARE(f.result(), int(mrOk));
        QCOMPARE(variable("AccGrpSynSubDivType"), QStringLiteral("9"));
        QCOMPARE(variable("AccGrpSynAppHierarchy"), QStringLiteral("-1"));
        // OLD is gone and Z, the one division of type 9, has taken its place.
        QCOMPARE(fx->column(QStringLiteral("SELECT Kod FROM PristupovaSkupinaOsob")), QStringList { "Z" });
        QCOMPARE(fx->dialogs->messages.size(), 2);
        QCOMPARE(fx->dialogs->messages[1].text,
            QStringLiteral("Synchronizace přístupových skupin podle rozdělení typu: 9, k datu: %1, proběhla v pořádku.")
                .arg(DateToStr(Date())));
        QCOMPARE(fx->column(QStringLiteral("SELECT GDecription FROM SYS_LOG WHERE GCategory = 'Systém'")),
            QStringList { "Synchronizace přístupových skupin podle rozdělení typu: 9." });
    }

    void syncFailureKeepsGroups()
    {
        data_reset();
        // Lets the deletion of the old groups and the creation of Z succeed and fails only the
        // insertion of its member. Finding OLD again afterwards therefore proves a rollback. The
        // trigger fires because data_reset() makes person 1 a member of Z.
        fx->data().Execute(QStringLiteral("CREATE TRIGGER FailMembers BEFORE INSERT ON PrirazeniOsobDoPristSkup "
                                          "WHEN NEW.Kod = 'Z' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        TSynchronizacePristupovychSkupinForm f(nullptr);
        f.DBLCB_TypRozdeleni->setKeyValue(9);
        fx->dialogs->answerMessage(mrYes);
        fx->dialogs->answerMessage(mrOk);
        f.A_OKExecute();
        // Dropped before the first check: a failed check leaves the function at once, and the
        // trigger would stay in the shared database.
        fx->data().Execute(QStringLiteral("DROP TRIGGER FailMembers"));
        // The dialog closes with OK even after a failure, because synchronize() reports the error
        // itself instead of raising it.
        QCOMPARE(f.result(), int(mrOk));
        QCOMPARE(fx->column(QStringLiteral("SELECT Kod FROM PristupovaSkupinaOsob")), QStringList { "OLD" });
        QCOMPARE(fx->column(QStringLiteral("SELECT Kod FROM PrirazeniOsobDoPristSkup")), QStringList { "OLD" });
        // This row is present although the groups were rolled back, so the log entry must not be
        // part of the undone transaction.
        QCOMPARE(fx->column(QStringLiteral("SELECT GDecription FROM SYS_LOG WHERE GCategory = 'Systém'")),
            QStringList { "Chyba při synchronizaci přístupových skupin podle rozdělení osob!" });
        const QStringList comments = fx->column(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GCategory = 'Systém'"));
        QCOMPARE(comments.size(), 1);
        QVERIFY2(comments[0].startsWith(QStringLiteral("Text chyby:\r")) && comments[0].contains(QStringLiteral("injected")),
            qPrintable(comments[0]));
        QCOMPARE(fx->dialogs->messages.size(), 2);
        QVERIFY(fx->dialogs->messages[1].text.contains(QStringLiteral("injected")));
    }

private:
    // The default "?" differs from every value the tests store, so a missing variable cannot pass
    // for a stored one.
    QString variable(const char* name)
    {
        return TDBPublicVariables::DBGetValueDefault(
            &fx->data(), QStringLiteral("REFEKTA"), QString::fromLatin1(name), QStringLiteral("?"));
    }
    // An earlier group with a member of person 1 (of Z), the type 7 last
    // synchronised, no log rows and no pending messages.
    void data_reset()
    {
        TADOConnection& c = fx->data();
        // Dependent rows go first: members before groups, memberships before working relations,
        // and those before persons. The seeded types and divisions are left alone.
        for (const char* t : { "SYS_LOG", "PrirazeniOsobDoPristSkup", "PristupovaSkupinaOsob", "RozdeleniOsob", "HierarchieRozdeleni",
                 "PracovniPomer", "Osoba" })
            c.Execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // The tests that follow choose 9, so a stored 7 shows that nothing was saved and a 9 that
        // it was.
        TDBPublicVariables::DBSetValue(&c, QStringLiteral("REFEKTA"), QStringLiteral("AccGrpSynSubDivType"), QStringLiteral("7"), {});
        TDBPublicVariables::DBSetValue(&c, QStringLiteral("REFEKTA"), QStringLiteral("AccGrpSynAppHierarchy"), QStringLiteral("0"), {});
        fx->insert(QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { QStringLiteral("1"), QStringLiteral("Novák") });
        fx->insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" },
            { QStringLiteral("1"), QStringLiteral("100"), QDate(2026, 1, 1), 1 });
        // No end date is given, so the membership in Z is open-ended.
        fx->insert(QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd" },
            { 9, QStringLiteral("Z"), QStringLiteral("1"), QStringLiteral("100"), QDate(2026, 1, 1), QDate(2026, 1, 1) });
        // Z is entered as its own subordinate, the only pair written here, so a run through the
        // hierarchy has a path from Z to its member.
        fx->insert(QStringLiteral("HierarchieRozdeleni"), { "TypNadrazene", "KodNadrazene", "TypPodrizene", "KodPodrizene" },
            { 9, QStringLiteral("Z"), 9, QStringLiteral("Z") });
        fx->insert(QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { QStringLiteral("OLD"), QStringLiteral("Stará") });
        fx->insert(QStringLiteral("PrirazeniOsobDoPristSkup"), { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd" },
            { QStringLiteral("OLD"), QStringLiteral("1"), QStringLiteral("100"), QDate(2026, 1, 1), QDate(2026, 1, 1) });
        // Cleared last, so that the message counts in the tests start from zero.
        fx->dialogs->messages.clear();
    }
};

// The test class is declared in a source file and not in a header, so its generated meta-object
// code has to be included after it.
QTEST_MAIN(TestAccessDialogs)
#include "tst_accessdialogs.moc"
