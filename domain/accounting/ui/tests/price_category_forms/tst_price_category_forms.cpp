/*
 * Tests the price category list, the category form and its nested property browser against a
 * database: the chain of validity periods, the copy of a category, the display of rules and the
 * rights. init() opens a new program and seeds category K1, and openProperties() goes from the
 * list through the form to the property browser. Results are read back by SQL as "a|b" lines, and
 * a refused or failing step is checked by comparing such lines from before and after. The form,
 * the list and the program are shared members and have to be released in that order.
 */
#include "../AccountingUiFixture.h"

#include "client/mainWin.h"
#include "domain/accounting/CenoveKategorie.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/BI_VlastnostCenoveKategorie.h"
#include "domain/accounting/ui/B_CenoveKategorie.h"
#include "domain/accounting/ui/F_CenovaKategorie.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ANestBrw.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace accuitest;

namespace {

using TProps = TCSBI_VlastnostCenoveKategorie_CenovaKategorie;

// Ends with an open colon because the refusal goes on with the earliest accepted date and an
// exclamation mark. The \r separates the lines of the message.
const QString LaterStart = QStringLiteral("Platnost od akt. záznamu musí být až od následujícího dne \"platnosti od\", "
                                          "posledního záznamu !\rTzn. že hodnota platnosti musí být od data: ");
const QString PeriodText = QStringLiteral("Pole: Platnost od má chybně nastaveno období!");
// This text and the next two are only the first line of a message; the text of the caught
// exception follows after \r.
const QString ChainText = QStringLiteral("Chyba při zápisu pole: \"Platnost do\" předcházejícího záznamu!");
const QString ReopenText = QStringLiteral("Chyba při mazání pole: \"Platnost do\" posledního záznamu!");
const QString CopyText = QStringLiteral("Chyba při kopírování cenové kategorie!");

// A failing QCOMPARE returns from the test at once. The destructor still removes the hook then, so
// it cannot throw in later steps.
struct SeamGuard {
    ~SeamGuard() { SetPriceCategorySeamForTests(nullptr); }
};

} // namespace

class TestPriceCategoryForms : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;
    // The list and the form are declared after the program, and the form after the list, so that
    // implicit destruction also runs from the form back to the program.
    std::unique_ptr<TCSB_CenoveKategorie> list;
    std::unique_ptr<TFormMP_CenovaKategorie> form;

    // Category K1: a property row from January 2014 with groups 5 and 7 and
    // rules of PO (naming group 5) and OB (groups 7 and 5); another
    // category's group holds the largest ID, 40.
    void seed()
    {
        TCanteenFixture& f = *p->canteen;
        f.insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("K1") }, { "Popis", QStringLiteral("Kategorie 1") },
                { "DatumVytvoreni", QDate(2014, 1, 1) } });
        property(QStringLiteral("K1"), QDate(2014, 1, 1));
        group(5, QStringLiteral("K1"), QDate(2014, 1, 1), QStringLiteral("G5"));
        group(7, QStringLiteral("K1"), QDate(2014, 1, 1), QStringLiteral("G7"));
        group(40, QStringLiteral("ZAL"), QDate(2024, 4, 1), QStringLiteral("G40"));
        // In this call 5 is the amount: kind 2 puts it into Dotace_Castka and both group columns
        // stay null. In the OB call 30 is the fixed price, and 7 and 5 are group IDs for
        // IDDotacniSkup_OmezeniDot and IDDotacniSkup_DotaceAno.
        rule(QStringLiteral("K1"), QDate(2014, 1, 1), QStringLiteral("PO"), 2, 5, QVariant(), QVariant());
        rule(QStringLiteral("K1"), QDate(2014, 1, 1), QStringLiteral("OB"), 1, 30, 7, 5);
    }
    // Writes straight to the table, past the browser, so an earlier row of the category keeps its
    // end. A test that needs a proper chain has to set that end itself. Without a value for "to"
    // the row is open-ended.
    void property(const QString& category, const QDate& from, const QVariant& to = {}, const QVariant& limit = 1)
    {
        p->canteen->insert(QStringLiteral("VlastnostCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", category }, { "PlatnostOd", from }, { "PlatnostDo", to },
                { "ZpusobUctovani", 0 }, { "PravidloDotace", 1 }, { "CastkaZaokrouhleni", 1.0 },
                { "Pokladna_DoLimituVse", limit } });
    }
    // The ID is given by the caller, because the copy and the new-group test calculate with the
    // IDs already in the table.
    void group(int id, const QString& category, const QDate& from, const QString& code)
    {
        p->canteen->insert(QStringLiteral("DotacniSkupina"),
            { { "ID", id }, { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", category }, { "PlatnostOd", from },
                { "kod", code }, { "omezit_maxPocetDotaci", 1 }, { "maxPocetDotaciDotacniSkup", 2 },
                { "omezit_maxPocetInstanci", 0 } });
    }
    // The kind decides which column takes the value: 1 PevnaCenaJidla, 2 Dotace_Castka, 3
    // Dotace_Procentni. The other two stay null, and with kind 0 all three do, whatever value is
    // passed.
    void rule(const QString& category, const QDate& from, const QString& type, int kind, double value,
        const QVariant& group, const QVariant& groupYes)
    {
        p->canteen->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", category }, { "PlatnostOd", from },
                { "TypDennihoJidla", type }, { "PravidloVypoctuDotace", kind },
                { "PevnaCenaJidla", kind == 1 ? QVariant(value) : QVariant() },
                { "Dotace_Castka", kind == 2 ? QVariant(value) : QVariant() },
                { "Dotace_Procentni", kind == 3 ? QVariant(value) : QVariant() },
                { "IDDotacniSkup_OmezeniDot", group }, { "IDDotacniSkup_DotaceAno", groupYes },
                { "TypZobrazeniCenObjednavek", 3 } });
    }

    // "from|to" of the category's property rows, oldest first.
    QStringList chain(const QString& category = QStringLiteral("K1"))
    {
        // A null end reads as empty text, so an open row looks like "2014-04-01|".
        return p->rows(QStringLiteral("SELECT PlatnostOd, PlatnostDo FROM VlastnostCenoveKategorie WHERE "
                                      "KodTypuRozdeleni = 10 AND CenovaKategorie = :p0 ORDER BY PlatnostOd"),
            { category });
    }
    // Sorted by ID, so the expected lists show directly which ID a copied or new group received.
    QStringList groups(const QString& category)
    {
        return p->rows(QStringLiteral("SELECT ID, PlatnostOd, kod FROM DotacniSkupina WHERE CenovaKategorie = :p0 "
                                      "ORDER BY ID"),
            { category });
    }
    // Within one start date the order is by meal type, so OB comes before PO although seed()
    // inserts PO first. Null group columns read as empty text, as in "2014-01-01|PO|2||".
    QStringList rules(const QString& category)
    {
        return p->rows(QStringLiteral("SELECT PlatnostOd, TypDennihoJidla, PravidloVypoctuDotace, "
                                      "IDDotacniSkup_OmezeniDot, IDDotacniSkup_DotaceAno FROM PravidlaCenoveKategorie "
                                      "WHERE CenovaKategorie = :p0 ORDER BY PlatnostOd, TypDennihoJidla"),
            { category });
    }
    // Every row of the three tables and the categories, to compare before and after.
    QStringList everything()
    {
        QStringList all;
        // The "--" after each result keeps the tables apart, so a difference in a comparison can
        // be traced to its table.
        for (const char* sql : { "SELECT Kod FROM Rozdeleni WHERE KodTypuRozdeleni = 10 ORDER BY Kod",
                 "SELECT CenovaKategorie, PlatnostOd, PlatnostDo FROM VlastnostCenoveKategorie ORDER BY 1, 2",
                 "SELECT ID, CenovaKategorie, PlatnostOd FROM DotacniSkupina ORDER BY ID",
                 "SELECT CenovaKategorie, PlatnostOd, TypDennihoJidla, IDDotacniSkup_OmezeniDot FROM "
                 "PravidlaCenoveKategorie ORDER BY 1, 2, 3" })
            all << p->rows(QString::fromLatin1(sql)) << QStringLiteral("--");
        return all;
    }

    // The open form was built on the old list, so it goes before the list is replaced.
    void openList()
    {
        form.reset();
        list.reset(TAbstractBrowser::Create<TCSB_CenoveKategorie>(nullptr, p->ccf.get(), QString(), nullptr));
    }
    // The form is created on the list's own dataset, so the row found by Locate() decides which
    // category it shows. An unknown category gives null, which the tests catch with QVERIFY.
    TFormMP_CenovaKategorie* openForm(const QString& category)
    {
        openList();
        if (!list->mainDataSet()->Locate(QStringLiteral("Kod"), category))
            return nullptr;
        form.reset(TAbstractBrowserForm::Create<TFormMP_CenovaKategorie>(list.get(), p->ccf.get(), list->mainDataSet()));
        form->show();
        // Delivers the events queued while the form was shown, so that the caller gets a form
        // which has already handled them.
        QCoreApplication::sendPostedEvents();
        return form.get();
    }
    // Changes the page through userChange() instead of setting it directly. The nested parts
    // appear with such a change: the members page, for one, has no shift form before it and has
    // one afterwards.
    void choosePage(QWidget* page)
    {
        form->PageControl->userChange([&] { form->PageControl->setCurrentWidget(page); });
    }
    // The nested browser is looked up only after its page was chosen. The cast gives null when
    // there is none or it is of another class. The result lives inside the form, so it must not be
    // used after the next openForm() or openList().
    TProps* openProperties(const QString& category = QStringLiteral("K1"))
    {
        if (!openForm(category))
            return nullptr;
        choosePage(form->TabSheetVlastnosti);
        return qobject_cast<TProps*>(form->findFirstNestedBrowser(form->PanelVlastnosti));
    }
    // Posts a new property row typed as month and year.
    void postRow(TProps& props, const QString& start)
    {
        TCustomADODataSet* ds = props.mainDataSet();
        ds->Insert();
        // setText() runs the conversion of typed text, which turns "4.2014" into 2014-04-01.
        // Errors from here or from Post() reach the caller, where failureOf() can catch them.
        ds->FieldByName(QStringLiteral("PlatnostOd")).setText(start);
        ds->Post();
    }

private slots:
    void init()
    {
        p = std::make_unique<Program>();
        FrameClassRegistry().clear();
        registerAccountingClasses(FrameClassRegistry());
        // A skip in init() also keeps the test function from running, so no test works on an
        // unopened database. seed() has to wait for open() because it inserts through that
        // connection.
        if (!p->open())
            QSKIP("no database");
        seed();
    }
    void cleanup()
    {
        // The form stands on the list, and both were created with the program's context, so the
        // program is released after them.
        form.reset();
        list.reset();
        SetPriceCategorySeamForTests(nullptr);
        p.reset();
        FrameClassRegistry().clear();
    }

    // ---- the chain

    void insertEndsThePreviousRowAndDeleteReopensIt()
    {
        TProps* props = openProperties();
        QVERIFY(props);
        // The row starting 1 April ends the January row one day earlier, on 31 March, so the
        // periods neither overlap nor leave a gap. Deleting the April row sets that end back to
        // null.
        postRow(*props, QStringLiteral("4.2014"));
        QCOMPARE(chain(), (QStringList { "2014-01-01|2014-03-31", "2014-04-01|" }));
        // The list shows the new row, the latest, first.
        TCustomADODataSet* ds = props->mainDataSet();
        QCOMPARE(ds->FieldByName(QStringLiteral("PlatnostOd")).Text(), QStringLiteral("04.2014"));
        QVERIFY(props->A_DeleteRecord->isEnabled());
        ds->Delete();
        QCOMPARE(chain(), (QStringList { "2014-01-01|" }));
    }

    void onlyTheLatestRowCanBeDeleted()
    {
        TProps* props = openProperties();
        QVERIFY(props);
        postRow(*props, QStringLiteral("4.2014"));
        TCustomADODataSet* ds = props->mainDataSet();
        // Moving to the older row disables the action. The dataset is then asked directly, past
        // the button, and has to refuse the delete as well.
        QVERIFY(ds->Locate(QStringLiteral("PlatnostOd"), QDateTime(QDate(2014, 1, 1), QTime(0, 0))));
        QVERIFY(!props->A_DeleteRecord->isEnabled());
        QCOMPARE(failureOf([&] { ds->Delete(); }), QStringLiteral("Zrušit lze jen časově poslední záznam!"));
        QCOMPARE(chain(), (QStringList { "2014-01-01|2014-03-31", "2014-04-01|" }));
        // The latest row stands first in the list, so First() moves to the one that may be
        // deleted.
        ds->First();
        QVERIFY(props->A_DeleteRecord->isEnabled());
        // Without the delete right the latest row cannot be deleted either.
        p->security->noDelete << QStringLiteral("VlastnostCenoveKategorie");
        // The right was withdrawn without the browser's knowledge, so it has to evaluate its
        // actions again.
        props->updateControls();
        QVERIFY(!props->A_DeleteRecord->isEnabled());
        QCOMPARE(props->A_DeleteRecord->text(), QStringLiteral("&Zrušit"));
    }

    void validityIsTypedAsMonthAndYear_data()
    {
        // An empty error means that the text is accepted. "stored" is then the resulting date, or
        // empty when the field becomes null.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("month and year") << "4.2014" << "2014-04-01" << "";
        QTest::newRow("two digits") << "12.2015" << "2015-12-01" << "";
        QTest::newRow("empty clears") << "" << "" << "";
        QTest::newRow("one number") << "4" << "" << PeriodText;
        QTest::newRow("month 13") << "13.2014" << "" << PeriodText;
        QTest::newRow("month 0") << "0.2014" << "" << PeriodText;
        QTest::newRow("letters") << "IV.2014" << "" << PeriodText;
        QTest::newRow("three words") << "1.4.2014" << "" << PeriodText;
    }
    void validityIsTypedAsMonthAndYear()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        TProps* props = openProperties();
        QVERIFY(props);
        TCustomADODataSet* ds = props->mainDataSet();
        ds->Insert();
        TField& od = ds->FieldByName(QStringLiteral("PlatnostOd"));
        // The earlier value makes both outcomes visible: an accepted empty text has to clear it,
        // and a refused text has to leave May 2020 in place.
        od.setAsDateTime(EncodeDate(2020, 5, 1));
        const QString failure = failureOf([&] { od.setText(typed); });
        if (error.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("none"));
            QCOMPARE(od.IsNull() ? QString() : DateOf(od.AsDateTime()).toString(Qt::ISODate), stored);
        } else {
            // Only the first line is fixed here. The \r in the comparison makes sure that it is
            // complete and that more text follows.
            QVERIFY2(failure.startsWith(error + QLatin1Char('\r')), qPrintable(failure));
            QCOMPARE(DateOf(od.AsDateTime()), QDate(2020, 5, 1));
        }
        ds->Cancel();
        // The way back from date to text writes the month with two digits, even where a single
        // digit was typed.
        QCOMPARE(PlatnostOdText(EncodeDate(2014, 4, 1)), QStringLiteral("04.2014"));
    }

    void aRowBeforeTheLatestIsRefused()
    {
        TProps* props = openProperties();
        QVERIFY(props);
        postRow(*props, QStringLiteral("4.2014"));
        const QStringList before = everything();
        TCustomADODataSet* ds = props->mainDataSet();
        // February lies before the latest row and April equals it. The latest row starts on
        // 1.4.2014, so the earliest accepted date is 2.4.2014, and "4.2014", which means 1.4.,
        // falls one day short.
        for (const QString& start : { QStringLiteral("2.2014"), QStringLiteral("4.2014") }) {
            ds->Insert();
            ds->FieldByName(QStringLiteral("PlatnostOd")).setText(start);
            QCOMPARE(failureOf([&] { ds->Post(); }), LaterStart + QStringLiteral("2.4.2014!"));
            // The refused row is still being inserted and has to be dropped before the next round.
            ds->Cancel();
        }
        QCOMPARE(everything(), before);
        // A refusal must not leave a transaction open, or later writes on this connection would
        // become part of it.
        QVERIFY(!p->c().InTransaction());
    }

    void deletingTheLatestRowRemovesItsRulesAndGroups()
    {
        // This version is written past the browser, so the end of the January row is set by hand
        // in the next statement.
        property(QStringLiteral("K1"), QDate(2014, 4, 1));
        p->c().Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PlatnostDo = '2014-03-31 00:00:00' WHERE "
                                      "CenovaKategorie = 'K1' AND PlatnostOd = '2014-01-01 00:00:00'"));
        // The group and the rule carry the start date of the April version, and the rule refers to
        // group 8. Both have to disappear with the version, while the groups and rules of January
        // stay.
        group(8, QStringLiteral("K1"), QDate(2014, 4, 1), QStringLiteral("G8"));
        rule(QStringLiteral("K1"), QDate(2014, 4, 1), QStringLiteral("VE"), 3, 10, 8, QVariant());
        TProps* props = openProperties();
        QVERIFY(props);
        TCustomADODataSet* ds = props->mainDataSet();
        ds->First();
        QCOMPARE(DateOf(ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()), QDate(2014, 4, 1));
        ds->Delete();
        QCOMPARE(chain(), (QStringList { "2014-01-01|" }));
        QCOMPARE(groups(QStringLiteral("K1")), (QStringList { "5|2014-01-01|G5", "7|2014-01-01|G7" }));
        QCOMPARE(rules(QStringLiteral("K1")), (QStringList { "2014-01-01|OB|1|7|5", "2014-01-01|PO|2||" }));
        // A new version of the same month inherits nothing.
        postRow(*props, QStringLiteral("4.2014"));
        // Groups and rules are tied to a version by category and start date. Had the old April
        // rows survived, the new April row would have picked them up and the counts would be 3
        // instead of 2.
        QCOMPARE(rules(QStringLiteral("K1")).size(), 2);
        QCOMPARE(groups(QStringLiteral("K1")).size(), 2);
    }

    void aFailingChainStepLeavesEverythingAsItWas_data()
    {
        // "step" names the point at which the hook throws, and "deleting" chooses between deleting
        // and inserting. Both steps of a delete report the same first line.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("end of the previous row") << "chain" << false << ChainText;
        QTest::newRow("clean-up after a delete") << "cleanup" << true << ReopenText;
        QTest::newRow("reopening after a delete") << "reopen" << true << ReopenText;
    }
    void aFailingChainStepLeavesEverythingAsItWas()
    {
        QFETCH(QString, step);
        QFETCH(bool, deleting);
        QFETCH(QString, prefix);
        TProps* props = openProperties();
        QVERIFY(props);
        // A delete needs a second version to remove. It is posted before the hook is set, so that
        // the failure can only hit the delete under test.
        if (deleting)
            postRow(*props, QStringLiteral("4.2014"));
        const QStringList before = everything();
        SeamGuard guard;
        // The code under test calls the hook with the name of the step it has reached, and the
        // exception is thrown only at the matching name. The name is captured by value, so the
        // hook holds no reference to a local variable of the test.
        SetPriceCategorySeamForTests([step](const char* at) {
            if (step == QLatin1String(at))
                throw Exception(QStringLiteral("disk plný"));
        });
        const QString failure = deleting ? failureOf([&] { props->mainDataSet()->Delete(); })
                                         : failureOf([&] { postRow(*props, QStringLiteral("4.2014")); });
        // The message joins the fixed text and the text of the exception, so the user learns both
        // what failed and why.
        QCOMPARE(failure, prefix + QStringLiteral("\rdisk plný"));
        QCOMPARE(everything(), before);
        // The rows being equal is not enough: the transaction has to be finished too.
        QVERIFY(!p->c().InTransaction());
        // The list shows the rows as stored.
        QCOMPARE(props->mainDataSet()->RecordCount(), deleting ? 2 : 1);
    }

    // ---- the copy of a category

    void copyWithPropertiesShiftsTheGroups()
    {
        // Adds an older version from 2013-01-01, so that the copy has two versions to choose from.
        // It is inserted directly and stays open-ended.
        property(QStringLiteral("K1"), QDate(2014, 1, 1).addMonths(-12));
        QVERIFY(openForm(QStringLiteral("K1")));
        // The answer has to be given in advance, because newRecordFromCopy() asks its question
        // while it runs.
        p->dialogs->answerMessage(mrYes);
        form->newRecordFromCopy();
        QCOMPARE(p->dialogs->messages.constLast().text,
            QStringLiteral("Vytvořit kopii skupiny včetně posledních vlastností?"));
        // With the properties the copy is stored at once: the list is back in browse state and
        // stands on the new category, whose code is the old one with "#" in front.
        QCOMPARE(list->mainDataSet()->State(), dsBrowse);
        QCOMPARE(list->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("#K1"));
        QCOMPARE(p->scalar(QStringLiteral("SELECT Popis FROM Rozdeleni WHERE KodTypuRozdeleni = 10 AND Kod = '#K1'")),
            QVariant(QStringLiteral("Kategorie 1")));
        // The latest row only.
        QCOMPARE(chain(QStringLiteral("#K1")), (QStringList { "2014-01-01|" }));
        // Groups 5 and 7 after the largest ID 40: offset 36.
        QCOMPARE(groups(QStringLiteral("#K1")), (QStringList { "41|2014-01-01|G5", "43|2014-01-01|G7" }));
        // The group references move by the same offset, 40 + 1 - 5 = 36: 7 becomes 43 and 5
        // becomes 41. Left as they were, they would point to the groups of K1. The null references
        // of PO stay null.
        QCOMPARE(rules(QStringLiteral("#K1")), (QStringList { "2014-01-01|OB|1|43|41", "2014-01-01|PO|2||" }));
        // The source stays.
        QCOMPARE(groups(QStringLiteral("K1")), (QStringList { "5|2014-01-01|G5", "7|2014-01-01|G7" }));
    }

    void copyWithoutPropertiesIsThePlainCopy()
    {
        QVERIFY(openForm(QStringLiteral("K1")));
        const QStringList before = everything();
        // With the answer No the copy is only a prefilled new record in insert state. Nothing is
        // stored before a post, so Cancel() leaves the tables as they were.
        p->dialogs->answerMessage(mrNo);
        form->newRecordFromCopy();
        TCustomADODataSet* ds = list->mainDataSet();
        QCOMPARE(ds->State(), dsInsert);
        QCOMPARE(ds->FieldByName(QStringLiteral("Popis")).AsString(), QStringLiteral("Kategorie 1"));
        ds->Cancel();
        QCOMPARE(everything(), before);
    }

    void aFailingCopyStepLeavesEverythingAsItWas_data()
    {
        // The copy is broken off at either of these steps. No part of it may stay in any table,
        // nor the new category itself, which everything() lists as well.
        QTest::addColumn<QString>("step");
        QTest::newRow("groups") << "groups";
        QTest::newRow("rules") << "rules";
    }
    void aFailingCopyStepLeavesEverythingAsItWas()
    {
        QFETCH(QString, step);
        QVERIFY(openForm(QStringLiteral("K1")));
        const QStringList before = everything();
        SeamGuard guard;
        SetPriceCategorySeamForTests([step](const char* at) {
            if (step == QLatin1String(at))
                throw Exception(QStringLiteral("disk plný"));
        });
        p->dialogs->answerMessage(mrYes);
        QCOMPARE(failureOf([&] { form->newRecordFromCopy(); }), CopyText + QStringLiteral("\rdisk plný"));
        QCOMPARE(everything(), before);
        QVERIFY(!p->c().InTransaction());
        // The list has to stand on the source category again, not on a copy that does not exist.
        QCOMPARE(list->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("K1"));
    }

    // ---- what the property browser shows

    void ruleDisplay_data()
    {
        // VE has no rule at all and ZB has one of kind 0; in both cases the value and its label
        // are hidden and the explanation is empty. Kinds 1 to 3 each bind the same edit to another
        // column.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("no rule") << "VE" << false << "" << "" << "";
        QTest::newRow("0 none") << "ZB" << false << "" << "" << "";
        QTest::newRow("1 fixed price") << "OB" << true << "účtovaná cena =" << "PevnaCenaJidla"
                                       << "[Kč] ---> je účtována pevná cena bez ohledu na cenu v jídelníčku)";
        QTest::newRow("2 amount") << "PO" << true << "výše dotace =" << "Dotace_Castka"
                                  << "[Kč] ---> účtovaná cena = ( cena jídla - peněžní dotace )";
        QTest::newRow("3 percentage") << "X3" << true << "výše dotace =" << "Dotace_Procentni"
                                      << "[%] ---> účtovaná cena = ( cena jídla - % z ceny jídla )";
    }
    void ruleDisplay()
    {
        QFETCH(QString, type);
        QFETCH(bool, shown);
        QFETCH(QString, label);
        QFETCH(QString, field);
        QFETCH(QString, explanation);
        // The seed has no rule with a percentage, so the meal type X3 is added to carry one. These
        // rows are written before the browser is opened, so that it finds them when it loads.
        p->canteen->insert(QStringLiteral("TypDennihoJidla"),
            { { "Kod", QStringLiteral("X3") }, { "Popis", QStringLiteral("Svačina") }, { "Poradi", 5 } });
        rule(QStringLiteral("K1"), QDate(2014, 1, 1), QStringLiteral("ZB"), 0, 0, QVariant(), QVariant());
        rule(QStringLiteral("K1"), QDate(2014, 1, 1), QStringLiteral("X3"), 3, 15, QVariant(), QVariant());
        TProps* props = openProperties();
        QVERIFY(props);
        // The rules page has to be the current one: isVisibleTo() also counts a control as hidden
        // when the page it stands on is hidden, so the shown cases would fail on another page.
        props->PageControl->setCurrentWidget(props->TabPravidla);
        props->DBLCB_TypDennihoJidla->setKeyValue(type);
        // The picker is set from code here, so the display is refreshed by a direct call before it
        // is checked.
        props->zobrazPravidlo();
        QCOMPARE(props->DBE_Hodnota->isVisibleTo(props), shown);
        QCOMPARE(props->L_Hodnota->isVisibleTo(props), shown);
        QCOMPARE(props->L_Vysvetleni->text(), explanation);
        // In the hidden cases the caption and the bound field do not matter, so they are not
        // compared.
        if (shown) {
            QCOMPARE(props->L_Hodnota->text(), label);
            QCOMPARE(props->DBE_Hodnota->DataField(), field);
        }
    }

    void cardPaymentShowsTheLimitItem_data()
    {
        // The stored number is also the index of the item. A null selects no item, which a combo
        // box reports as -1.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("item");
        QTest::newRow("goods only") << QVariant(0) << 0;
        QTest::newRow("all movements") << QVariant(1) << 1;
        QTest::newRow("all pick-ups") << QVariant(2) << 2;
        QTest::newRow("empty") << QVariant() << -1;
    }
    void cardPaymentShowsTheLimitItem()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, item);
        // The value is bound as a parameter, so the null case goes through the same statement.
        p->c().Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET Pokladna_DoLimituVse = ? WHERE "
                                      "CenovaKategorie = 'K1'"),
            { stored });
        TProps* props = openProperties();
        QVERIFY(props);
        QCOMPARE(props->CB_DoLimituVse->currentIndex(), item);
        // The limit is only shown here; it cannot be changed in this browser.
        QCOMPARE(props->CB_DoLimituVse->isEnabled(), false);
    }

    void pagesAndTabs()
    {
        TProps* props = openProperties();
        QVERIFY(props);
        QStringList tabs;
        for (int i = 0; i < props->PageControl->count(); ++i)
            tabs << props->PageControl->tabText(i);
        QCOMPARE(tabs, (QStringList { "Základní nastavení", "Platba kartou", "Dotační skupiny",
                           "Pravidla pro typy denních jídel" }));
        QCOMPARE(props->PageControl->currentWidget(), props->TabZakladni);
        // Visible as long as the rules may be read; withoutTheRulesRightTheRulesTabIsHidden()
        // checks the opposite case.
        QVERIFY(props->PageControl->isTabVisible(props->PageControl->indexOf(props->TabPravidla)));
        // Every property control is read-only.
        for (TDBEdit* e : props->findChildren<TDBEdit*>())
            QVERIFY2(e->ReadOnly(), qPrintable(e->objectName()));
        QStringList captions;
        for (QAction* a : { props->A_NewRecord, props->A_NewRecordFromCopy, props->A_EditRecord })
            captions << a->text();
        QCOMPARE(captions, (QStringList { "&Nové ...", "&Kopie ...", "&Editace ..." }));
        // The picker starts on the first meal type.
        QCOMPARE(props->zvolenyTypDennihoJidla(), QStringLiteral("PO"));
        props->PageControl->setCurrentWidget(props->TabPlatbaKartou);
        // The help number follows the chosen tab.
        QCOMPARE(props->HelpContext, 14530);
        // The form opens on the record page again.
        form->hide();
        form->show();
        QCOMPARE(form->PageControl->currentWidget(), form->TabSheetForm);
    }

    void withoutTheRulesRightTheRulesTabIsHidden()
    {
        // The right is taken away before the browser is created. Only the tab with the rules
        // disappears; the property row itself is still loaded.
        p->security->noRead << QStringLiteral("PravidlaCenoveKategorie");
        TProps* props = openProperties();
        QVERIFY(props);
        QVERIFY(!props->PageControl->isTabVisible(props->PageControl->indexOf(props->TabPravidla)));
        QCOMPARE(props->mainDataSet()->RecordCount(), 1);
    }

    // ---- subsidy groups

    void aNewGroupTakesThePropertyRowsKey()
    {
        TProps* props = openProperties();
        QVERIFY(props);
        props->PageControl->setCurrentWidget(props->TabDotacniSkupiny);
        auto* groupList = qobject_cast<TCSBI_DotacniSkupina*>(TAbstractNestedBrowser::FindFirstNestedBrowser(props->PanelDotacniSkupiny));
        QVERIFY(groupList);
        TCustomADODataSet* ds = groupList->mainDataSet();
        // Groups 5 and 7 only: group 40 belongs to another category and must not be listed.
        QCOMPARE(ds->RecordCount(), 2);
        QStringList shown;
        for (int i = 0; i < groupList->DBGrid->Columns().Count(); ++i)
            shown << groupList->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(shown, (QStringList { "kod", "omezit_maxPocetDotaciText", "maxPocetDotaciDotacniSkup",
                            "omezit_maxPocetInstanciText", "maxPocetInstanciDotSkup" }));
        ds->First();
        // The seed stores 1 in omezit_maxPocetDotaci and 0 in omezit_maxPocetInstanci; the text
        // fields turn them into Ano and Ne for the grid.
        QCOMPARE(ds->FieldByName(QStringLiteral("omezit_maxPocetDotaciText")).AsString(), QStringLiteral("Ano"));
        QCOMPARE(ds->FieldByName(QStringLiteral("omezit_maxPocetInstanciText")).AsString(), QStringLiteral("Ne"));
        groupList->newRecord();
        QCOMPARE(ds->State(), dsInsert);
        // The three key fields come from the property row the list belongs to, so the user cannot
        // attach the group to another version by mistake. The grid then waits in "kod", the first
        // column to be filled in.
        QCOMPARE(ds->FieldByName(QStringLiteral("CenovaKategorie")).AsString(), QStringLiteral("K1"));
        QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 10);
        QCOMPARE(DateOf(ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()), QDate(2014, 1, 1));
        QCOMPARE(groupList->DBGrid->SelectedField() ? groupList->DBGrid->SelectedField()->FieldName() : QString(),
            QStringLiteral("kod"));
        ds->FieldByName(QStringLiteral("kod")).setAsString(QStringLiteral("G9"));

        // Meanwhile another writer takes the next ID.
        TADOConnection other;
        other.setConnectionString(p->canteen->database().connectionString());
        other.Open();
        other.Execute(QStringLiteral("INSERT INTO DotacniSkupina (ID, KodTypuRozdeleni, CenovaKategorie, PlatnostOd, "
                                     "kod) VALUES (41, 10, 'ZAL', '2024-04-01 00:00:00', 'CIZI')"));
        // When the insert began the largest ID was 40, so an ID fixed at that time would be 41 and
        // would collide with the other writer's row. The ID 42 shows that it is determined while
        // posting.
        groupList->postCurrentRecord();
        QCOMPARE(groups(QStringLiteral("K1")), (QStringList { "5|2014-01-01|G5", "7|2014-01-01|G7", "42|2014-01-01|G9" }));
    }

    // ---- the category list and form

    void aNewCategoryAndItsMembersPage()
    {
        openList();
        TCustomADODataSet* ds = list->mainDataSet();
        // Insert() has to fill in the type 10 and today's date by itself. The record is cancelled
        // afterwards, since only these defaults are of interest.
        ds->Insert();
        QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 10);
        QCOMPARE(DateOf(ds->FieldByName(QStringLiteral("DatumVytvoreni")).AsDateTime()), kToday);
        ds->Cancel();
        QCOMPARE(list->windowTitle(), QStringLiteral("Cenové kategorie"));
        QCOMPARE(list->HelpContext, 14200);
        QStringList columns;
        for (int i = 0; i < list->DBGrid->Columns().Count(); ++i)
            columns << list->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(columns, (QStringList { "Kod", "Popis", "DatumVytvoreni", "DatumZruseni" }));

        QVERIFY(openForm(QStringLiteral("K1")));
        QStringList pages;
        QList<int> help;
        for (int i = 0; i < form->PageControl->count(); ++i) {
            pages << form->PageControl->tabText(i);
            // The help number belongs to TTabSheet, while widget() returns a plain QWidget, so
            // this cast relies on the pages of the control being TTabSheet objects.
            help << static_cast<TTabSheet*>(form->PageControl->widget(i))->HelpContext;
        }
        QCOMPARE(pages, (QStringList { "Formulář záznamu", "Členové kategorie", "Vlastnosti cenové kategorie" }));
        QCOMPARE(help, (QList<int> { 14300, 14400, 14500 }));
        QCOMPARE(form->windowTitle(), QStringLiteral("Cenová kategorie"));
        // The members form is created only when its page is chosen, so there must be none yet.
        QVERIFY(!form->findFirstNestedShiftForm(form->PanelClenove));
        choosePage(form->TabSheetClenove);
        TAbstractShiftForm* members = form->findFirstNestedShiftForm(form->PanelClenove);
        QVERIFY(qobject_cast<TSForm_ClenoveRozdeleni*>(members));
        // The nested form gets a configuration of its own, which has to contain a child named
        // "Clenove". If it is missing, the failure lists the names that were found.
        TGConfigurationContainer* context = form->shiftFormCCF(QStringLiteral("TSForm_ClenoveRozdeleni"));
        QStringList children;
        for (qint32 i = 0; i < context->count(); ++i)
            children << context->names(i);
        QVERIFY2(children.contains(QStringLiteral("Clenove")), qPrintable(children.join(QLatin1Char(','))));
    }

    void theRegistryOpensTheListAndTheForm()
    {
        TMainWindow w;
        // The menu action carries the name of a registered class, and triggering it has to open a
        // window of that class.
        QCOMPARE(w.registeredNameOf(w.A_CenoveKategorie), QStringLiteral("TCSB_CenoveKategorie"));
        QVERIFY(w.A_CenoveKategorie->isVisible());
        w.A_CenoveKategorie->trigger();
        TAbstractNonModalForm* opened = w.findNonModalForm(QStringLiteral("TCSB_CenoveKategorie"), QString());
        QVERIFY(qobject_cast<TCSB_CenoveKategorie*>(opened));
        // The person wizard's "Výběr cenové kategorie" offers the form for a new entry.
        const TBrowserFormClass record = RegisteredBrowserFormClass(QStringLiteral("TFormMP_CenovaKategorie"));
        QVERIFY(record);
        openList();
        // The created form is owned here and built on the list. As a local object it is gone
        // before cleanup() releases the list.
        std::unique_ptr<TAbstractBrowserForm> made(record.create(list.get(), p->ccf.get(), list->mainDataSet()));
        QVERIFY(qobject_cast<TFormMP_CenovaKategorie*>(made.get()));
    }

    void screenshotOfThePropertiesPage()
    {
        // Runs only when the variable names a folder. The picture is meant for the eye; the test
        // checks no more than that it could be saved.
        const QString target = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (target.isEmpty())
            QSKIP("REFEKTA_SCREENSHOT_DIR is not set");
        TProps* props = openProperties();
        QVERIFY(props);
        form->resize(900, 620);
        // Lets the new size reach the layout before the picture is taken.
        QCoreApplication::processEvents();
        QVERIFY(form->grab().save(target + QStringLiteral("/price_category_properties.png")));
    }
};

// The class is declared in a source file, so the moc output included below has to follow its
// definition.
QTEST_MAIN(TestPriceCategoryForms)
#include "tst_price_category_forms.moc"
