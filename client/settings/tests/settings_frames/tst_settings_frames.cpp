/*
 * Tests the settings frames that edit lists of columns, and the dialogs that pick records or a
 * number. Frames are fed a stored text such as "A:x;B:y", changed through their own widgets and
 * actions, and asked to write the text again, so each test compares text in with text out. Two
 * SQLite databases, created once for the whole run, supply the lookup tables or deliberately lack
 * them. Modal dialogs are answered by a scripted dialog service that is replaced before each test;
 * the answer must be queued before the call that opens the dialog.
 */
#include "client/settings/B_VyberZaznamuDoStringu.h"
#include "client/settings/FM_Nastaveni_VyberSloupcu.h"
#include "client/settings/F_SelectIntNumber.h"
#include "client/settings/F_VyberZaznamuDoRetezce.h"

#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The entries of a list as "caption|value|flag" ("caption|value" without a flag column).
QStringList rowsOf(const QTreeWidget* list)
{
    // Reads every column the widget has, so a frame that adds a flag column yields three parts per
    // row and the expected texts must include it.
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList headingsOf(const QTreeWidget* list)
{
    QStringList headings;
    for (int c = 0; c < list->columnCount(); ++c)
        headings << list->headerItem()->text(c);
    return headings;
}

// Makes the row current, which is what triggers the frames to load their edit fields. Selecting a
// row that is already current may signal nothing, so tests clear the selection first where that
// matters.
void select(QTreeWidget* list, int row)
{
    list->setCurrentItem(list->topLevelItem(row));
}

// A browser over a fixed table of keys whose rows are selected in the order asked.
class TFakeBrowser : public TRecordChoiceBrowser {
public:
    QStringList rows;
    QStringList selected;
    QString caption;
    // Plays the user: execute() calls it with the browser itself, so it can select more rows and
    // decide between OK (true) and cancel (false). It must be set before execute(), as calling an
    // empty std::function throws.
    std::function<bool(TFakeBrowser&)> answer;
    void setCaption(const QString& c) override { caption = c; }
    // Refuses unknown keys, as the callers expect. Selecting a key again moves it to the end: K1,
    // K2, K1 gives K2, K1. The real browser keeps the first place instead, so do not use this
    // class to check repeated keys.
    bool selectRow(const QString&, const QString& key) override
    {
        if (!rows.contains(key))
            return false;
        selected.removeAll(key);
        selected << key;
        return true;
    }
    bool execute() override { return answer(*this); }
    QStringList selectedKeys(const QString&) const override { return selected; }
};

} // namespace

class TestSettingsFrames : public QObject {
    Q_OBJECT

private:
    // Holds both database files and removes them when destroyed, so the connections are closed
    // first in cleanupTestCase().
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_c;
    std::unique_ptr<TADOConnection> m_bare; // a database without the tables
    // Shared with the global dialog service setting, while the tests keep their own pointer to
    // queue answers and inspect messages.
    std::shared_ptr<TScriptedDialogService> m_dialogs;

    QStringList messageTexts() const
    {
        return m_dialogs->messageTexts();
    }

    // Builds the frame for a member name used in the data tables and returns it as the common base
    // type, so one test body can run over all of them. Without a connection the filled database is
    // used; "base" and the frames that read no table ignore it.
    std::unique_ptr<TFrame_Nastaveni_VyberSloupcu> frame(const QString& member, TADOConnection* c = nullptr)
    {
        if (!c)
            c = m_c.get();
        if (member == "base")
            return std::make_unique<TFrame_Nastaveni_VyberSloupcu>();
        if (member == "denni" || member == "denni bez editace") {
            auto f = std::make_unique<TFrame_Nastaveni_DenniVysledky>(nullptr, c);
            // The two daily variants differ only here: with editing switched off the frame no
            // longer interprets the star in a value.
            if (member != "denni")
                f->NastavEditaci(false);
            return f;
        }
        if (member == "mesicni")
            return std::make_unique<TFrame_Nastaveni_MesicniVysledky>(nullptr, c);
        if (member == "pocty")
            return std::make_unique<TFrame_Nastaveni_PoctyOsob>(nullptr, c);
        if (member == "monitorovani")
            return std::make_unique<TFrame_Nastaveni_Monitorovani>();
        if (member == "osobni")
            return std::make_unique<TFrame_Nastaveni_OsobniUdaje>(nullptr, c);
        if (member == "uzivatelske")
            return std::make_unique<TFrame_Nastaveni_Uzivatelske>();
        // A misspelt name in a data table aborts the run at once, rather than returning a null
        // frame that would crash later.
        qFatal("unknown member");
    }

    // Answers the next dialog by pressing the button named `button` after `prepare`.
    void answerWith(const char* button, std::function<void(QDialog*)> prepare = {})
    {
        m_dialogs->answerDialog([button, prepare](QDialog* d) {
            if (prepare)
                prepare(d);
            d->findChild<QPushButton*>(QLatin1String(button))->click();
            return d->result();
        });
    }

private slots:
    // Runs once before all tests and fills the shared database, so tests must not change these
    // tables. The component codes are inserted as ODP, DOV, the reverse of their sorted order,
    // which makes the sorting in the grid visible.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = std::make_unique<TADOConnection>();
        m_c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath("f.db"));
        m_c->Open();
        m_c->Execute("create table TypCasoveSlozkyMzdy (kod varchar(10), popis varchar(40))");
        m_c->Execute("insert into TypCasoveSlozkyMzdy values ('ODP', 'Odpracováno')");
        m_c->Execute("insert into TypCasoveSlozkyMzdy values ('DOV', 'Dovolená')");
        // The column order matters, since personalDataFields() expects the fields to be listed in
        // it. The keys in RC are lower case, which the preselection test uses to check that case
        // is ignored.
        m_c->Execute("create table Osoba (ID integer, Prijmeni varchar(40), Jmeno varchar(40), Titul varchar(10), "
                     "RC varchar(12))");
        m_c->Execute("insert into Osoba values (1, 'Novák', 'Jan', 'Ing.', 'ab01')");
        m_c->Execute("insert into Osoba values (2, 'Dvořák', 'Petr', '', 'cd02')");
        m_c->Execute("insert into Osoba values (3, 'Svoboda', 'Eva', '', 'ef03')");
        // Left without rows, because only its column names are used.
        m_c->Execute("create table PracovniPomer (ID integer, OsobniCislo varchar(10))");
        m_bare = std::make_unique<TADOConnection>();
        m_bare->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath("bare.db"));
        m_bare->Open();
    }
    // A new service for each test keeps queued answers and recorded messages from leaking into the
    // next one.
    void init()
    {
        m_dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_dialogs);
    }
    void cleanup()
    {
        // An answer left over means that an expected dialog never opened, which the test body
        // itself might not notice.
        QCOMPARE(m_dialogs->pendingAnswers(), 0);
        SetDialogService(nullptr);
        TVyberZaznamuDoStringuBrowser::setBrowserFactory({});
    }
    void cleanupTestCase()
    {
        // The connections are closed here, while the temporary directory still exists, because an
        // open file can prevent its removal on some platforms.
        m_c.reset();
        m_bare.reset();
    }

    // ---- the list text of every member

    void roundTrip_data()
    {
        // Each row gives a stored text, the list it must produce and the text written back. The
        // last two differ where reading normalises: empty entries, surplus colons and anything
        // after a second colon are lost, so "A:x:y" is written as "A:x".
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("written");
        QTest::newRow("empty text, empty list") << "base"
                                                << "" << QStringList() << "";
        QTest::newRow("empty entries and a trailing separator skipped")
            << "base"
            << ";A:x;;B:y;" << QStringList { "A|x", "B|y" } << "A:x;B:y";
        QTest::newRow("a value is cut at its first colon") << "base"
                                                           << "A:x:y" << QStringList { "A|x" } << "A:x";
        QTest::newRow("runs of colons count as one") << "base"
                                                     << "A::x" << QStringList { "A|x" } << "A:x";
        QTest::newRow("a caption without a value") << "base"
                                                   << "A" << QStringList { "A|" } << "A:";
        // A leading star in the stored value means that the column may be edited. It is shown as
        // the third cell, "Ano" or "Ne", taken off the displayed value and put back on writing.
        QTest::newRow("daily: the star flag with editing on")
            << "denni"
            << "Práce:*#H_ODP;Dovolená:#D_DOV" << QStringList { "Práce|#H_ODP|Ano", "Dovolená|#D_DOV|Ne" }
            << "Práce:*#H_ODP;Dovolená:#D_DOV";
        QTest::newRow("daily: the units and the note")
            << "denni"
            << "H:#H_A;D:#D_B;K:#K_C;Poznámka:Poznamka"
            << QStringList { "H|#H_A|Ne", "D|#D_B|Ne", "K|#K_C|Ne", "Poznámka|Poznamka|Ne" }
            << "H:#H_A;D:#D_B;K:#K_C;Poznámka:Poznamka";
        // With editing off the star is treated as part of the value and the flag cell stays empty,
        // yet the text still survives unchanged, so no stored flag is lost.
        QTest::newRow("daily: editing off keeps the star in the value")
            << "denni bez editace"
            << "Práce:*#H_ODP" << QStringList { "Práce|*#H_ODP|" } << "Práce:*#H_ODP";
        QTest::newRow("monthly: values as typed")
            << "mesicni"
            << "Odpracováno:_ODP;Součet:_ODP+_DOV" << QStringList { "Odpracováno|_ODP", "Součet|_ODP+_DOV" }
            << "Odpracováno:_ODP;Součet:_ODP+_DOV";
        QTest::newRow("head counts") << "pocty"
                                     << "Dovolená:_DOV" << QStringList { "Dovolená|_DOV" } << "Dovolená:_DOV";
        // The list shows readable names while the text keeps codes. A code without a known name,
        // such as "nezname", is shown as it is and written back unchanged.
        QTest::newRow("monitoring: codes shown as names and written as codes")
            << "monitorovani"
            << "Jméno:jmeno;Foto:foto;Jiné:nezname" << QStringList { "Jméno|Jméno", "Foto|Fotografie", "Jiné|nezname" }
            << "Jméno:jmeno;Foto:foto;Jiné:nezname";
        QTest::newRow("monitoring: user data")
            << "monitorovani"
            << "U9:uzivatelska9" << QStringList { "U9|Uživatelská data 9" } << "U9:uzivatelska9";
        QTest::newRow("personal data: both tables")
            << "osobni"
            << "Příjmení:Osoba.Prijmeni;Číslo:PracovniPomer.OsobniCislo"
            << QStringList { "Příjmení|Osoba.Prijmeni", "Číslo|PracovniPomer.OsobniCislo" }
            << "Příjmení:Osoba.Prijmeni;Číslo:PracovniPomer.OsobniCislo";
    }
    // Reads and writes without touching a widget in between, so any difference comes from parsing
    // and writing alone.
    void roundTrip()
    {
        QFETCH(QString, member);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QString, written);
        auto f = frame(member);
        f->NaplnDataZRetezce(text);
        QCOMPARE(rowsOf(f->ListViewSloupce), rows);
        QCOMPARE(f->VytvorRetezecZListView(), written);
    }

    void secondReadAppends_data()
    {
        QTest::addColumn<QString>("member");
        // The user item frame is left out because it is read by NactiUzivatelske(), which clears
        // its list first.
        for (const char* m : { "base", "denni", "mesicni", "pocty", "monitorovani", "osobni" })
            QTest::newRow(m) << m;
    }
    void secondReadAppends()
    {
        QFETCH(QString, member);
        auto f = frame(member);
        f->NaplnDataZRetezce("A:_X");
        // Text left in the caption field between the reads must not be written into any entry; the
        // expected result contains only A and B.
        f->E_NadpisSloupce->setText("stale");
        f->NaplnDataZRetezce("B:_Y");
        QCOMPARE(f->ListViewSloupce->topLevelItemCount(), 2);
        QCOMPARE(f->VytvorRetezecZListView(), QString("A:_X;B:_Y"));
    }

    void userItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("written");
        // User items have three fields: an identifier, a caption and a PHP file. Here the empty
        // middle field must be kept, so "skryta::user/a.php" may not be read with the two colons
        // counted as one, unlike in the other frames.
        QTest::newRow("an empty menu item comes back unchanged")
            << "skryta::user/a.php;m2:Výkazy:user/b.php" << QStringList { "skryta||user/a.php", "m2|Výkazy|user/b.php" }
            << "skryta::user/a.php;m2:Výkazy:user/b.php";
        QTest::newRow("empty entries skipped") << ";;m1:A:a.php;" << QStringList { "m1|A|a.php" } << "m1:A:a.php";
        QTest::newRow("missing fields written empty") << "m1" << QStringList { "m1||" } << "m1::";
        QTest::newRow("empty") << "" << QStringList() << "";
    }
    void userItems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QString, written);
        TFrame_Nastaveni_Uzivatelske f;
        // Fills the list beforehand, so that an entry surviving the second read would show up in
        // the comparison.
        f.NactiUzivatelske("old:x:y.php");
        f.NactiUzivatelske(text); // clears the list first
        QCOMPARE(rowsOf(f.ListViewSloupce), rows);
        QCOMPARE(f.VratNastaveni(), written);
    }

    // Walks through editing a user item: fields are disabled with nothing selected, a new item is
    // selected and loaded into them at once, and clearing the selection empties and disables them
    // again.
    void userItemEditing()
    {
        TFrame_Nastaveni_Uzivatelske f;
        QVERIFY(!f.E_PHPSoubor->isEnabled());
        f.A_Novy->trigger();
        QCOMPARE(f.VratNastaveni(), QString("novapolozka::user/test.php"));
        QVERIFY(f.E_PHPSoubor->isEnabled());
        QCOMPARE(f.E_PHPSoubor->text(), QString("user/test.php"));
        f.E_NadpisSloupce->setText("vykazy");
        f.E_Hodnota->setText("Výkazy");
        f.E_PHPSoubor->setText("user/vykazy.php");
        // The typed texts reach the list item only through this call; VratNastaveni() reads the
        // list, not the edit fields.
        f.ZapisUzivatelske(false);
        QCOMPARE(f.VratNastaveni(), QString("vykazy:Výkazy:user/vykazy.php"));
        f.ListViewSloupce->clearSelection();
        QVERIFY(f.E_NadpisSloupce->text().isEmpty());
        QVERIFY(!f.E_NadpisSloupce->isEnabled());
    }

    // ---- picking values

    void addFromTimeComponents_data()
    {
        // The daily frame adds its edit flag, so its row has a third cell "Ne"; the other two
        // frames show only caption and value.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("row");
        QTest::newRow("daily") << "denni"
                               << "Dovolená|_DOV|Ne";
        QTest::newRow("monthly") << "mesicni"
                                 << "Dovolená|_DOV";
        QTest::newRow("head counts") << "pocty"
                                     << "Dovolená|_DOV";
    }
    // Picks a time component from the grid and adds it to the list: the description becomes the
    // caption and the code, with an underscore in front, the value. DOV with "Dovolená" thus
    // becomes "Dovolená:_DOV".
    void addFromTimeComponents()
    {
        QFETCH(QString, member);
        QFETCH(QString, row);
        auto f = frame(member);
        auto* grid = f->findChild<QTableWidget*>("DBGrid_CasoveSlozky");
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 2); // ordered by code: DOV, ODP
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Kód"));
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 60);
        QCOMPARE(grid->horizontalHeader()->sectionSize(1), 146);
        // Adding takes the current grid row, so one has to be set; row 0 is DOV because of the
        // sorting.
        grid->setCurrentCell(0, 0);
        f->A_Pridat->trigger();
        QCOMPARE(rowsOf(f->ListViewSloupce), QStringList { row });
        // selected and shown, but never edited: no unit prefix
        QCOMPARE(f->E_Hodnota->text(), QString("_DOV"));
        QCOMPARE(f->VytvorRetezecZListView(), QString("Dovolená:_DOV"));
    }

    // A database without the component table must give an empty grid rather than an error, and
    // adding with nothing to pick must do nothing.
    void timeComponentsMissing()
    {
        auto f = frame("denni", m_bare.get());
        auto* grid = f->findChild<QTableWidget*>("DBGrid_CasoveSlozky");
        QCOMPARE(grid->rowCount(), 0);
        f->A_Pridat->trigger();
        QCOMPARE(f->ListViewSloupce->topLevelItemCount(), 0);
    }

    void dailyUnits_data()
    {
        // The unit index stands for a prefix: 0 for #H, 1 for #D and 2 for #K. In the days row
        // "#D_ODP" shows unit 1 and "_ODP"; typing "_DOV" with the unit kept writes "#D_DOV".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("newUnit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("hours") << "#H_ODP" << 0 << "_ODP" << 0 << "_ODP"
                               << "#H_ODP";
        QTest::newRow("days") << "#D_ODP" << 1 << "_ODP" << 1 << "_DOV"
                              << "#D_DOV";
        QTest::newRow("calendar days") << "#K_ODP" << 2 << "_ODP" << 1 << "_ODP"
                                       << "#D_ODP";
        // A value without a prefix is shown as hours, but the choice becomes part of the text only
        // when the item is updated: unit 2 turns "_ODP" into "#K_ODP".
        QTest::newRow("no prefix shows hours and the whole value") << "_ODP" << 0 << "_ODP" << 2 << "_ODP"
                                                                   << "#K_ODP";
        // The note never takes a prefix, even with unit 1 chosen, and is recognised regardless of
        // letter case, as "poznamka" is typed here.
        QTest::newRow("the note keeps no unit") << "Poznamka" << 0 << "Poznamka" << 1 << "poznamka"
                                                << "poznamka";
    }
    void dailyUnits()
    {
        QFETCH(QString, stored);
        QFETCH(int, unit);
        QFETCH(QString, shown);
        QFETCH(int, newUnit);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        TFrame_Nastaveni_DenniVysledky f(nullptr, m_c.get());
        f.NaplnDataZRetezce("X:" + stored);
        // Clears the selection first so that selecting the row is a real change and loads the
        // fields from the item.
        f.ListViewSloupce->clearSelection();
        select(f.ListViewSloupce, 0);
        QCOMPARE(f.CB_Jednotka->currentIndex(), unit);
        QCOMPARE(f.E_Hodnota->text(), shown);
        f.CB_Jednotka->setCurrentIndex(newUnit);
        f.E_Hodnota->setText(typed);
        // Joins unit and value and writes them into the selected item. It is called by hand
        // because setting the widgets from code does not stand for a finished edit by the user.
        f.UpdateListViewItem();
        QCOMPARE(f.VytvorRetezecZListView(), "X:" + written);
    }

    // The check box follows the selected item: checked for B, which has the star, and unchecked
    // for A. It is disabled when nothing is selected.
    void dailyEditFlag()
    {
        TFrame_Nastaveni_DenniVysledky f(nullptr, m_c.get());
        f.NaplnDataZRetezce("A:#H_ODP;B:*#H_DOV");
        select(f.ListViewSloupce, 1);
        QVERIFY(f.CB_PovolitEditaci->isEnabled());
        QVERIFY(f.CB_PovolitEditaci->isChecked());
        select(f.ListViewSloupce, 0);
        QVERIFY(!f.CB_PovolitEditaci->isChecked());
        // A click changes the item immediately, with no separate update call, and only the
        // selected item A gains a star.
        f.CB_PovolitEditaci->click();
        QCOMPARE(f.VytvorRetezecZListView(), QString("A:*#H_ODP;B:*#H_DOV"));
        f.ListViewSloupce->clearSelection();
        QVERIFY(!f.CB_PovolitEditaci->isEnabled());
        QVERIFY(!f.E_Hodnota->isEnabled());
    }

    void dailyNote()
    {
        TFrame_Nastaveni_DenniVysledky f(nullptr, m_c.get());
        f.A_PridatPoznamku->trigger();
        QCOMPARE(f.VytvorRetezecZListView(), QString("Poznámka:Poznamka"));
    }

    void moves_data()
    {
        // All rows start from "A:1;B:2;C:3" with the given row selected. Moving past either end
        // leaves the order alone, and a new entry goes to the end of the list, not next to the
        // selected row.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("written");
        QTest::newRow("first") << 2 << "A_MoveFirst"
                               << "C:3;A:1;B:2";
        QTest::newRow("up") << 1 << "A_MoveUp"
                            << "B:2;A:1;C:3";
        QTest::newRow("up from the top") << 0 << "A_MoveUp"
                                         << "A:1;B:2;C:3";
        QTest::newRow("down") << 0 << "A_MoveDown"
                              << "B:2;A:1;C:3";
        QTest::newRow("down from the bottom") << 2 << "A_MoveDown"
                                              << "A:1;B:2;C:3";
        QTest::newRow("last") << 0 << "A_MoveLast"
                              << "B:2;C:3;A:1";
        QTest::newRow("delete") << 1 << "A_Smazat"
                                << "A:1;C:3";
        QTest::newRow("new") << 1 << "A_Novy"
                             << "A:1;B:2;C:3;Nový:";
    }
    void moves()
    {
        QFETCH(int, selected);
        QFETCH(QString, action);
        QFETCH(QString, written);
        TFrame_Nastaveni_VyberSloupcu f;
        f.NaplnDataZRetezce("A:1;B:2;C:3");
        select(f.ListViewSloupce, selected);
        // Remembers the caption before the action, because the row number of the item changes with
        // the move.
        const QString moved = f.selectedItem()->text(0);
        f.findChild<QAction*>(action)->trigger();
        QCOMPARE(f.VytvorRetezecZListView(), written);
        // After a move the same item must stay selected, so that repeated presses keep moving it.
        // Deleting and adding change the selection by nature and are left out.
        if (action.startsWith("A_Move"))
            QCOMPARE(f.selectedItem()->text(0), moved);
    }

    void monitoringItems()
    {
        TFrame_Nastaveni_Monitorovani f;
        // The counts fix the size of both lists, so adding an item to the frame means raising the
        // number here.
        QCOMPARE(f.LB_SeznamPolozek->count(), 27);
        QVERIFY(!f.LB_SeznamPolozek->findItems("Kod typu pracovního poměru", Qt::MatchExactly).isEmpty());
        QVERIFY(!f.LB_SeznamPolozek->findItems("Uživatelská data 1", Qt::MatchExactly).isEmpty());
        QCOMPARE(f.CB_Trideni->count(), 13);
        QCOMPARE(f.CB_Trideni->itemText(0), QString("Netřídit"));
        QCOMPARE(f.SE_PocetDnu->minimum(), 1);
        QCOMPARE(f.SE_PocetDnu->maximum(), 999);
        f.LB_SeznamPolozek->setCurrentItem(f.LB_SeznamPolozek->findItems("Fotografie", Qt::MatchExactly).first());
        f.A_Pridat->trigger();
        // The added entry takes the displayed name as its caption, while the value is written as
        // the code "foto".
        QCOMPARE(f.VytvorRetezecZListView(), QString("Fotografie:foto"));
    }

    void monitoringSort_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("returned");
        QTest::newRow("none") << ""
                              << "Netřídit"
                              << "";
        QTest::newRow("title") << "titul"
                               << "Titul"
                               << "titul";
        QTest::newRow("user data") << "uzivatelska5"
                                   << "Uživatelská data 5"
                                   << "uzivatelska5";
        // The code "jmeno" is valid for a column but is not offered for sorting, so the box shows
        // nothing and an empty code is returned.
        QTest::newRow("not a sort choice") << "jmeno"
                                           << ""
                                           << "";
    }
    void monitoringSort()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(QString, returned);
        TFrame_Nastaveni_Monitorovani f;
        // Sets a valid choice first, so that an unknown or empty code has to replace it; on a new
        // frame the same result could be just the initial state.
        f.NastavTrideni("titul");
        f.NastavTrideni(code);
        QCOMPARE(f.CB_Trideni->currentText(), shown);
        QCOMPARE(f.VratTrideni(), returned);
    }

    // The fields are read from the tables themselves and listed as table.column, persons first.
    // The table name is needed because both tables have an ID.
    void personalDataFields()
    {
        TFrame_Nastaveni_OsobniUdaje f(nullptr, m_c.get());
        QStringList fields;
        for (int i = 0; i < f.LB_PoleProOsobni->count(); ++i)
            fields << f.LB_PoleProOsobni->item(i)->text();
        QCOMPARE(fields,
            QStringList({ "Osoba.ID", "Osoba.Prijmeni", "Osoba.Jmeno", "Osoba.Titul", "Osoba.RC", "PracovniPomer.ID",
                "PracovniPomer.OsobniCislo" }));
    }

    void personalDataCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        QTest::newRow("accepted") << "Rodné číslo"
                                  << ""
                                  << "Rodné číslo:Osoba.RC";
        // A colon or semicolon would break the stored text, where they separate fields and
        // entries. The edit is refused with a message and the caption returns to what it was
        // before, "Osoba.RC".
        QTest::newRow("colon refused") << "RČ: osoby"
                                       << "Nadpis řádku nesmí obsahovat znak dvojtečka (\":\")!"
                                       << "Osoba.RC:Osoba.RC";
        QTest::newRow("semicolon refused") << "RČ;osoby"
                                           << "Nadpis řádku nesmí obsahovat znak středník (\";\")!"
                                           << "Osoba.RC:Osoba.RC";
    }
    void personalDataCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, written);
        TFrame_Nastaveni_OsobniUdaje f(nullptr, m_c.get());
        f.LB_PoleProOsobni->setCurrentItem(f.LB_PoleProOsobni->findItems("Osoba.RC", Qt::MatchExactly).first());
        // A newly added field uses its own name as the caption, which is why the refused rows
        // expect "Osoba.RC:Osoba.RC".
        f.A_Pridat->trigger();
        // edited in place, as the list's editor commits it
        f.ListViewSloupce->topLevelItem(0)->setText(0, caption);
        // An accepted caption must produce no message at all, so the whole list of messages is
        // compared and not just the last one.
        QCOMPARE(messageTexts(), message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(f.VytvorRetezecZListView(), written);
    }

    // ---- the check-list picker

    void pickerColumns_data()
    {
        // Captions come as "heading:width" parts matched to the visible fields by position. With
        // "Příjmení:120;Jméno" the first column is 120 wide, the second has only a heading, and
        // the last two fall back to the field labels Titul and RC.
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QList<int>>("widths"); // -1: the default width
        QTest::newRow("headings with widths")
            << "Příjmení:120;Jméno:100;Titul:50;RČ:80" << QStringList { "Příjmení", "Jméno", "Titul", "RČ" }
            << QList<int> { 120, 100, 50, 80 };
        QTest::newRow("a shorter list takes the display labels")
            << "Příjmení:120;Jméno" << QStringList { "Příjmení", "Jméno", "Titul", "RC" }
            << QList<int> { 120, -1, -1, -1 };
        QTest::newRow("an empty position takes the display label")
            << "Příjmení;;Titul" << QStringList { "Příjmení", "Jmeno", "Titul", "RC" } << QList<int> { -1, -1, -1, -1 };
        // A part after the colon is cut off only when it is a number, so "Příjmení:široký" and
        // "Jméno:" stay whole as headings.
        QTest::newRow("a width that is no number stays in the heading")
            << "Příjmení:široký;Jméno:" << QStringList { "Příjmení:široký", "Jméno:", "Titul", "RC" }
            << QList<int> { -1, -1, -1, -1 };
    }
    void pickerColumns()
    {
        QFETCH(QString, captions);
        QFETCH(QStringList, headings);
        QFETCH(QList<int>, widths);
        TVyberZaznamuFormular f(
            nullptr, captions, "Prijmeni;Jmeno;Titul;RC", "RC", "select * from Osoba order by ID", m_c.get());
        // A second picker without captions supplies the default column widths, which depend on the
        // style and font and so cannot be written as numbers in the table.
        const TVyberZaznamuFormular plain(
            nullptr, "", "Prijmeni;Jmeno;Titul;RC", "RC", "select * from Osoba", m_c.get());
        QCOMPARE(headingsOf(f.ListView), headings);
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(f.ListView->header()->sectionSize(c),
                widths[c] < 0 ? plain.ListView->header()->sectionSize(c) : widths[c]);
        // The keys are kept in the order of the query, one per row, whether or not the key field
        // is among the visible ones.
        QCOMPARE(f.values, QStringList({ "ab01", "cd02", "ef03" }));
        QCOMPARE(rowsOf(f.ListView).first(), QString("Novák|Jan|Ing.|ab01"));
    }

    void pickerPreselection_data()
    {
        // The expected text is in list order rather than in the order asked: "CD02;Ab01" checks
        // two rows and comes back as "ab01;cd02", in the spelling of the database.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("checked");
        QTest::newRow("a key twice checks one row") << "cd02;cd02"
                                                    << "cd02";
        QTest::newRow("letter case ignored") << "CD02;Ab01"
                                             << "ab01;cd02";
        QTest::newRow("accents matter") << "áb01"
                                        << "";
        QTest::newRow("runs of separators and unknown keys") << ";;ef03;;xx;"
                                                             << "ef03";
        QTest::newRow("none") << ""
                              << "";
    }
    void pickerPreselection()
    {
        QFETCH(QString, keys);
        QFETCH(QString, checked);
        TVyberZaznamuFormular f(nullptr, "", "Prijmeni", "RC", "select * from Osoba order by ID", m_c.get());
        // Checks everything first, so the result also shows that SelectRecords() unchecks the rows
        // it is not asked for. With an empty key list nothing may remain checked.
        f.SelectAll(true);
        f.SelectRecords(keys, QLatin1Char(';'));
        QCOMPARE(f.GetSelectRecords(QLatin1Char(';')), checked);
    }

    void pickerExecute_data()
    {
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("clicks"); // buttons pressed before the closing one
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("selected");
        QTest::newRow("confirmed unchanged, in list order") << "ef03;ab01"
                                                            << "B_OK"
                                                            << "" << true << "ab01;ef03";
        // The unknown key zz99 checks nothing, and confirming then empties the text. An empty
        // selection is a valid result and is not treated as a cancel.
        QTest::newRow("confirmed with nothing checked") << "zz99"
                                                        << "B_OK"
                                                        << "" << true << "";
        QTest::newRow("unchecked all and confirmed") << "ab01"
                                                     << "B_OK"
                                                     << "B_ZrusitVyber" << true << "";
        QTest::newRow("checked all and confirmed") << ""
                                                   << "B_OK"
                                                   << "B_VybratVse" << true << "ab01;cd02;ef03";
        // Everything is checked before cancelling, so an unchanged "ef03" shows that the changes
        // are discarded.
        QTest::newRow("cancelled leaves the text") << "ef03"
                                                   << "B_Storno"
                                                   << "B_VybratVse" << false << "ef03";
    }
    void pickerExecute()
    {
        QFETCH(QString, preselected);
        QFETCH(QString, button);
        QFETCH(QString, clicks);
        QFETCH(bool, result);
        QFETCH(QString, selected);
        QString caption;
        // Runs while Execute() is waiting. It presses real buttons, so the connection from button
        // to result is tested too, and it may capture locals by reference because it runs before
        // this function ends.
        m_dialogs->answerDialog([&](QDialog* d) {
            caption = d->windowTitle();
            if (!clicks.isEmpty())
                d->findChild<QPushButton*>(clicks)->click();
            d->findChild<QPushButton*>(button)->click();
            return d->result();
        });
        // Goes in as the preselection and comes out as the result, so a copy is passed and
        // compared afterwards.
        QString values = preselected;
        QCOMPARE(TVyberZaznamuFormular::Execute(nullptr, m_c.get(), "Osoby", values, "Příjmení", "Prijmeni;Jmeno", "RC",
                     "select * from Osoba order by ID"),
            result);
        QCOMPARE(values, selected);
        QCOMPARE(caption, QString("Osoby"));
    }

    void pickerFailures_data()
    {
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("sql");
        QTest::newRow("missing visible field") << "Prijmeni;Neni"
                                               << "RC"
                                               << "select * from Osoba";
        QTest::newRow("missing key field") << "Prijmeni"
                                           << "Neni"
                                           << "select * from Osoba";
        // A missing field must be reported even when the query returns no rows, so the check
        // cannot be left to the reading of the first row.
        QTest::newRow("missing field over no rows") << "Neni"
                                                    << "RC"
                                                    << "select * from Osoba where 0 = 1";
        QTest::newRow("bad SQL") << "Prijmeni"
                                 << "RC"
                                 << "select * from";
    }
    void pickerFailures()
    {
        QFETCH(QString, visible);
        QFETCH(QString, primary);
        QFETCH(QString, sql);
        QString values = "ab01";
        QVERIFY_THROWS_EXCEPTION(
            Exception, TVyberZaznamuFormular::Execute(nullptr, m_c.get(), "", values, "", visible, primary, sql));
        // The failure has to come before any dialog is shown, and the caller's text must be left
        // as it was.
        QVERIFY(m_dialogs->dialogs.isEmpty());
        QCOMPARE(values, QString("ab01"));
    }

    void defaultCaption()
    {
        QString caption;
        m_dialogs->answerDialog([&caption](QDialog* d) {
            caption = d->windowTitle();
            // Finishes with mrOk without pressing a button, as only the window title matters here.
            // An empty caption argument has to give the default title.
            return int(mrOk);
        });
        QString values;
        QVERIFY(TVyberZaznamuFormular::Execute(
            nullptr, m_c.get(), "", values, "", "Prijmeni", "RC", "select * from Osoba"));
        QCOMPARE(caption, QString("Výběr záznamů"));
    }

    // ---- the browser choice

    void browserChoice_data()
    {
        // In the first row K3 and K1 are preselected from "K3;;K1" and K2 is added by the user,
        // giving "K3;K1;K2". The unknown X is dropped on OK but kept on cancel, when the text is
        // not rewritten.
        QTest::addColumn<QString>("records");
        QTest::addColumn<QStringList>("picked"); // rows selected in the browser, in order
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("keys in selection order") << "K3;;K1" << QStringList { "K2" } << true << true << "K3;K1;K2";
        QTest::newRow("unknown keys skipped") << "X;K2" << QStringList() << true << true << "K2";
        QTest::newRow("nothing selected") << "" << QStringList() << true << true << "";
        QTest::newRow("cancelled leaves the text") << "K3;X" << QStringList { "K1" } << false << false << "K3;X";
    }
    void browserChoice()
    {
        QFETCH(QString, records);
        QFETCH(QStringList, picked);
        QFETCH(bool, ok);
        QFETCH(bool, result);
        QFETCH(QString, text);
        QString table, caption;
        // Replaces the real browser with the fake one, so no record table or grid is needed. The
        // factory also records the table name it is asked for, which shows that the argument is
        // passed on.
        TVyberZaznamuDoStringuBrowser::setBrowserFactory(
            [&](QWidget*, const QString& tableName,
                TGConfigurationContainer*) -> std::unique_ptr<TRecordChoiceBrowser> {
                table = tableName;
                auto b = std::make_unique<TFakeBrowser>();
                b->rows = QStringList { "K1", "K2", "K3" };
                // The row list and the flag are copied into the answer, while the caption is
                // written through a reference. The caption is read only now, as it is set after
                // the factory has returned the browser.
                b->answer = [&, picked, ok](TFakeBrowser& self) {
                    caption = self.caption;
                    for (const QString& k : picked)
                        self.selectRow("Kod", k);
                    return ok;
                };
                return b;
            });
        QCOMPARE(TVyberZaznamuDoStringuBrowser::VyberZaznamu(records, nullptr, "Kod", "Skupina", nullptr, "Skupiny"),
            result);
        QCOMPARE(records, text);
        QCOMPARE(table, QString("Skupina"));
        QCOMPARE(caption, QString("Skupiny"));
    }

    // No factory is registered at this point, since cleanup() empties it after each test. The call
    // must then throw and leave the text alone.
    void browserMissing()
    {
        QString records = "K1";
        QVERIFY_THROWS_EXCEPTION(Exception,
            TVyberZaznamuDoStringuBrowser::VyberZaznamu(records, nullptr, "Kod", "Skupina", nullptr, "Skupiny"));
        QCOMPARE(records, QString("K1"));
    }

    // ---- the integer dialog

    void integerDialog_data()
    {
        // An empty "typed" means that the field is not touched, so confirming has to return the
        // start value 7. On cancel the typed 12 is dropped and 5 stays.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("number");
        QTest::newRow("cancelled stays") << 5 << "12"
                                         << "B_Storno" << false << 5;
        QTest::newRow("confirmed gives the typed number") << 5 << "12"
                                                          << "B_OK" << true << 12;
        QTest::newRow("negative") << 0 << "-3"
                                  << "B_OK" << true << -3;
        QTest::newRow("confirmed untouched") << 7 << ""
                                             << "B_OK" << true << 7;
    }
    void integerDialog()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(bool, result);
        QFETCH(int, number);
        QString caption, label;
        int shown = 0;
        m_dialogs->answerDialog([&](QDialog* d) {
            caption = d->windowTitle();
            auto* f = qobject_cast<TForm_SelectIntNumber*>(d);
            label = f->L_FormLabel->text();
            // Read before typing, so it shows that the dialog opened with the caller's number.
            shown = f->SE_Number->value();
            if (!typed.isEmpty()) {
                auto* edit = f->SE_Number->findChild<QLineEdit*>();
                // Selects the old number so that the typing replaces it; otherwise 12 would be
                // added to the digits of the start value 5. Keys are used instead of setValue() to
                // cover input as the user makes it, including the minus sign.
                edit->selectAll();
                QTest::keyClicks(edit, typed);
            }
            d->findChild<QPushButton*>(button)->click();
            return d->result();
        });
        int value = start;
        QCOMPARE(TForm_SelectIntNumber::SelectIntNumber("Menu", "Pořadí položky:", value), result);
        QCOMPARE(value, number);
        QCOMPARE(shown, start);
        QCOMPARE(caption, QString("Menu"));
        QCOMPARE(label, QString("Pořadí položky:"));
    }

    // No answer is queued, so the dialog ends without either button being pressed. That has to
    // count as a cancel and leave the number at 5.
    void integerDialogClosed()
    {
        int value = 5;
        QVERIFY(!TForm_SelectIntNumber::SelectIntNumber("Menu", "Číslo", value));
        QCOMPARE(value, 5);
    }
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSettingsFrames)
#include "tst_settings_frames.moc"
