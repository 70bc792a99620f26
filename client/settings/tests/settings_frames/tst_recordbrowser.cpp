/*
 * Tests the record browser that turns selected rows into a semicolon-separated list of keys, using
 * the real browser over a real database table. One test drives the browser directly; the other
 * goes through the static VyberZaznamu() call, with a scripted dialog answer acting as the user.
 * Both rely on the rows inserted by Started, and the order of selection decides the order of the
 * keys.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/settings/B_VyberZaznamuDoStringu.h"
#include "foundation/Exceptions.h"
#include "platform/ui/DBGrids.h"

#include <QtTest>

using namespace dmtest;

namespace {

// A started module over a database whose table DRUH holds the kinds 1 to 4.
struct Started {
    // The rows go in before the module is created, so they are there for every browser opened
    // through it.
    Started()
    {
        f.makeDatabase();
        f.useDatabase();
        for (int kod = 1; kod <= 4; ++kod)
            f.execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (?, ?)"),
                { kod, QStringLiteral("Druh %1").arg(kod) });
        module = TAbstractDataModule::Create();
    }
    Fixture f;
    std::unique_ptr<TAbstractDataModule> module;
};

} // namespace

class TestRecordBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The browser factory is static and outlives a test, so it is emptied after each one; a later
    // test then depends only on what it registers itself.
    void cleanup() { TVyberZaznamuDoStringuBrowser::setBrowserFactory({}); }

    void browserSelectsSeveralRows()
    {
        Started s;
        TGContainerPtr state = TGConfigurationContainer::Create();
        std::unique_ptr<TVyberZaznamuDoStringuBrowser> b(
            TVyberZaznamuDoStringuBrowser::createCustom(nullptr, state.get(), QStringLiteral("DRUH")));
        QVERIFY(b->DBGrid->Options() & dgMultiSelect);
        QVERIFY(b->resultFields.isEmpty());
        QVERIFY(!b->getBrowserFormClass());
        // The key field must be named before selecting, since selectRecord() is given only a key
        // value and no column.
        b->fPrimaryFieldName = QStringLiteral("Kod");
        QVERIFY(b->selectRecord(QStringLiteral("4")));
        QVERIFY(b->selectRecord(QStringLiteral("2")));
        // A key without a row returns false and leaves the selection as it was.
        QVERIFY(!b->selectRecord(QStringLiteral("9")));
        // Selecting a row twice keeps its first place.
        QVERIFY(b->selectRecord(QStringLiteral("4")));
        QCOMPARE(b->DBGrid->SelectedRows().Count(), 2);
        QCOMPARE(b->selectedRecords(), (QStringList { "4", "2" }));
    }

    // In the first row "3;;1" is preselected and 2 is picked, giving "3;1;2": the empty part is
    // dropped and the order is that of selection, not of the table. On cancel even the unknown key
    // 7 stays in the text, as the text is not rewritten at all.
    void choiceReturnsTheKeysInSelectionOrder_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QStringList>("picked"); // rows added in the browser, in order
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("preselection then a pick") << "3;;1" << QStringList { "2" } << true << true << "3;1;2";
        QTest::newRow("unknown keys skipped") << "7;4" << QStringList() << true << true << "4";
        QTest::newRow("nothing selected") << "" << QStringList() << true << true << "";
        QTest::newRow("cancelled leaves the text") << "3;7" << QStringList { "1" } << false << false << "3;7";
    }
    void choiceReturnsTheKeysInSelectionOrder()
    {
        QFETCH(QString, records);
        QFETCH(QStringList, picked);
        QFETCH(bool, ok);
        QFETCH(bool, result);
        QFETCH(QString, text);
        Started s;
        TVyberZaznamuDoStringuBrowser::registerBrowser();
        QString caption;
        // The answer is queued before the call because VyberZaznamu() returns only once the dialog
        // is finished. An unexpected dialog type is cancelled and leaves the caption empty, which
        // the final comparison catches.
        s.f.dialogs->answerDialog([&](QDialog* d) {
            auto* b = dynamic_cast<TVyberZaznamuDoStringuBrowser*>(d);
            if (!b)
                return int(mrCancel);
            caption = b->windowTitle();
            for (const QString& k : picked)
                b->selectRecord(k);
            // The browser's own actions are run, so its handling of OK and Cancel is tested and
            // not just the returned code.
            if (!ok) {
                b->A_CancelExecute();
                return int(mrCancel);
            }
            b->A_OKExecute();
            return int(b->result());
        });
        TGContainerPtr state = TGConfigurationContainer::Create();
        // The text is passed by reference and serves as both preselection and result, so it is
        // compared again after the call.
        QCOMPARE(TVyberZaznamuDoStringuBrowser::VyberZaznamu(records, nullptr, QStringLiteral("Kod"),
                     QStringLiteral("DRUH"), state.get(), QStringLiteral("Druhy")),
            result);
        QCOMPARE(records, text);
        QCOMPARE(caption, QStringLiteral("Druhy"));
    }
};

QTEST_MAIN(TestRecordBrowser)
#include "tst_recordbrowser.moc"
