/*
 * Checks the dialog that lists named database connections: opening, adding, copying, renaming,
 * removing, editing and connecting entries, and finally the same dialog as the data module opens
 * it. Most cases build an Env, whose configuration tree holds the "ListOfDatabases" entries and
 * the "selectedDatabase" name, fill it with add() and then open the form over it. Answers to
 * nested dialogs are queued before an action is triggered, since trigger() returns after they have
 * closed. Cases compare both the rows shown and the tree beneath, as the two can differ. The cases
 * on the typed connection text and on the frame use a Fixture with a real data module instead.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "admin/AdminClasses.h"
#include "admin/DBConnectionParametersDialog.h"
#include "admin/DatabaseSelectorDialogForm.h"
#include "database/DBUtils.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QTreeWidget>
#include <QtTest>

using namespace dmtest;

namespace {

const QString Exists = QStringLiteral("Databáze s takovým názvem již v seznamu existuje, zadejte jiný název!");
const QString EmptyName = QStringLiteral("Databáze nesmí mít prázdný název!");

// A list container of its own, a scripted dialog service and a folder.
struct Env {
    // SetDialogService replaces the service for the whole process, so two Envs must not be alive
    // at the same time.
    Env()
    {
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    // Takes the service away again, so answers left over in one case cannot serve the next.
    ~Env() { SetDialogService(nullptr); }

    // The list is made at its first use. A case that adds nothing, such as actionsAndColumns(),
    // therefore opens the form over a tree without a list.
    TGConfigurationContainer* list()
    {
        if (!ccf->currentFindElement(QStringLiteral("ListOfDatabases")))
            ccf->currentAddItem(QStringLiteral("ListOfDatabases"), TGConfigurationContainer::Create());
        return ccf->currentFindElement(QStringLiteral("ListOfDatabases"));
    }
    // Gives null for a name not in the list; renaming() relies on this to see that the old name is
    // gone.
    TGConfigurationContainer* entry(const QString& name) { return list()->currentFindElement(name); }
    // An entry of type 0 over a file, or of another type over a text.
    void add(const QString& name, int type, const QString& value)
    {
        list()->currentAddItem(name, TGConfigurationContainer::Create());
        // The parameters are laid over the element found in the list, so what is set below ends up
        // in ccf, where the form finds it.
        auto p = TDatabaseConnectionParameters::Create(entry(name), {});
        p->setConnectionType(type);
        if (type == 0)
            p->SetMDBDatabasePath(value);
        else
            p->SetSQLConnectionString(value);
    }
    void select(const QString& name) { ccf->currentSetString(QStringLiteral("selectedDatabase"), name, true); }
    // An empty string stands for no selection stored.
    QString selected() const { return ccf->currentGetStringDefault(QStringLiteral("selectedDatabase"), QString()); }

    // The form gets a bare pointer to ccf and a callback that holds this Env, so it has to be
    // destroyed first. The cases ensure that by declaring the Env before the form, as locals go in
    // reverse order.
    std::unique_ptr<TDatabaseSelectorDialogForm> dialog(bool allowCreate = true, bool allowEdit = true)
    {
        return std::unique_ptr<TDatabaseSelectorDialogForm>(TDatabaseSelectorDialogForm::CreateCustom(
            nullptr, allowCreate, allowEdit, ccf.get(), [this](TDatabaseConnectionParameters* p) {
                // Notes what the form hands over on connecting: the path for type 0, the
                // connection string for other types. An empty list afterwards shows that the
                // callback did not run.
                stored << (p->connectionType() == 0 ? p->MDBDatabasePath() : p->GetSQLConnectionString());
            }));
    }
    // Names in the order of the rows, which can differ from the order in the configuration; see
    // newEntryStaysLastUntilReopened().
    static QStringList names(const TDatabaseSelectorDialogForm& d)
    {
        QStringList n;
        for (int i = 0; i < d.rowCount(); ++i)
            n << d.item(i)->text(0);
        return n;
    }
    static void choose(TDatabaseSelectorDialogForm& d, int row)
    {
        // Clearing first leaves no other row selected. The row is then made both current and
        // selected, so an action finds it whichever of the two it reads.
        d.LV_Databases->clearSelection();
        d.LV_Databases->setCurrentItem(d.item(row));
        d.item(row)->setSelected(true);
    }
    // The messages add up over the case: removing() asks twice and finds its question here twice.
    QStringList texts() const
    {
        return dialogs->messageTexts();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Deleted with its content when the Env goes, so files made under path() need no cleaning up.
    QTemporaryDir dir;
    std::shared_ptr<TScriptedDialogService> dialogs;
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    QStringList stored;
};

// An input answer that records what the box offered.
TScriptedDialogService::DialogAnswer typeName(const QString& text, QStringList* offered, int result = mrOk)
{
    // The lambda runs later, when the box opens. It has its own copy of text but just the pointer
    // to offered, so that list must outlive the triggered action.
    return [=](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"));
        // Recorded before the text is replaced, as "title|text", for instance "Vytvoření nové
        // databáze|JÍDELNA". A question mark in place of the text means that the box has no field
        // named "Edit".
        if (offered)
            *offered << d->windowTitle() + QLatin1Char('|') + (edit ? edit->text() : QStringLiteral("?"));
        if (edit)
            edit->setText(text);
        // Becomes the outcome of the box; with mrCancel the typed text has to be ignored.
        return result;
    };
}

// Runs f and returns a copy of the Exception it throws. If nothing is thrown the result is a
// default Exception, so the caller has to check the message to tell the two apart. Exceptions of
// other types pass through.
Exception raisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e;
    }
    return Exception();
}

} // namespace

// A slot ending in _data fills the table for the case of the same name, which then runs once per
// row.
class TestDatabaseSelector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opening_data()
    {
        QTest::addColumn<QString>("selected");
        // The row expected to be selected after opening; -1 stands for none.
        QTest::addColumn<int>("row");
        QTest::newRow("no selection stored") << QString() << -1;
        QTest::newRow("selection names no entry") << QStringLiteral("Jiná") << -1;
        // The list keeps its names in collation order: "Druhá" comes first.
        QTest::newRow("selection names an entry") << QStringLiteral("Druhá") << 0;
    }
    void opening()
    {
        QFETCH(QString, selected);
        QFETCH(int, row);
        Env e;
        e.add(QStringLiteral("První"), 0, e.path(QStringLiteral("a.db")));
        e.add(QStringLiteral("Druhá"), 0, e.path(QStringLiteral("b.db")));
        // With an empty name the setting is left out altogether, so the first row of the table
        // tests a missing value and not an empty one.
        if (!selected.isEmpty())
            e.select(selected);
        auto d = e.dialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("Výběr akt. databáze"));
        QCOMPARE(d->rowCount(), 2);
        // selectedItem() gives null without a selection. For "Druhá" it must be item(0), although
        // that entry was added second.
        QCOMPARE(d->selectedItem(), row < 0 ? nullptr : d->item(row));
    }

    void actionsAndColumns()
    {
        Env e;
        auto d = e.dialog();
        QStringList headers;
        for (int c = 0; c < d->LV_Databases->columnCount(); ++c)
            headers << d->LV_Databases->headerItem()->text(c);
        // The order is part of the check: other cases read the cells by index, with 1 for the
        // provider, 2 for the data source, 3 for the catalog and 4 for the location.
        QCOMPARE(headers, (QStringList { "Název", "Provider", "Data Source", "Initial Catalog", "Location" }));
        QCOMPARE(d->A_New->text(), QStringLiteral("&Nová databáze"));
        // The blank at the end belongs to the expected text.
        QCOMPARE(d->A_Connect->statusTip(), QStringLiteral("Zavřít formulář a připojit aktuální databázi "));
        QCOMPARE(d->B_SetupDatabase->text(), QStringLiteral("Parametry &databáze"));
        QCOMPARE(d->A_SetupDatabase->text(), QStringLiteral("Cesta k &databázi"));
        QCOMPARE(d->A_Cancel->shortcut(), QKeySequence(Qt::Key_Escape));
        // The lists are compared in order, so Ctrl+Alt+C has to stay the first shortcut.
        QCOMPARE(d->A_SetConnectionString->shortcuts(),
            (QList<QKeySequence> {
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D) }));
        QVERIFY(d->windowFlags() & Qt::Tool);
        d->A_Cancel->trigger();
        QCOMPARE(d->result(), int(mrCancel));
    }

    void editingForbidden()
    {
        Env e;
        e.add(QStringLiteral("A"), 0, e.path(QStringLiteral("a.db")));
        // Creation is allowed and just editing is forbidden, yet A_New has to be disabled too:
        // changes to the list depend on the second flag. Connecting stays possible.
        auto d = e.dialog(true, false);
        for (QAction* a : { d->A_New, d->A_NewAsCopy, d->A_SetupDatabase, d->A_Delete, d->A_Rename })
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        for (QPushButton* b : { d->B_New, d->B_NewAsCopy, d->B_SetupDatabase, d->B_Delete, d->B_Rename })
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(d->A_Connect->isEnabled());
    }

    // ---- the name loop

    void newEntryNameLoop()
    {
        // Three answers go through one call of the action. The empty name is refused with
        // EmptyName, "JÍDELNA" with Exists because it differs from "Jídelna" in letter case alone,
        // and "Nová" is accepted.
        Env e;
        e.add(QStringLiteral("Jídelna"), 0, e.path(QStringLiteral("a.db")));
        auto d = e.dialog();
        QStringList offered;
        e.dialogs->answerDialog(typeName(QString(), &offered));
        e.dialogs->answerDialog(typeName(QStringLiteral("JÍDELNA"), &offered));
        e.dialogs->answerDialog(typeName(QStringLiteral("Nová"), &offered));
        d->A_New->trigger();
        // After a refusal the box opens again with the refused text, so the third one starts from
        // "JÍDELNA".
        QCOMPARE(offered,
            (QStringList {
                "Vytvoření nové databáze|", "Vytvoření nové databáze|", "Vytvoření nové databáze|JÍDELNA" }));
        QCOMPARE(e.texts(), (QStringList { EmptyName, Exists }));
        QCOMPARE(Env::names(*d), (QStringList { "Jídelna", "Nová" }));
        // The new row is selected, so the next action works on the new entry.
        QCOMPARE(d->selectedItem(), d->item(1));
        // Only its creation time.
        TGConfigurationContainer* made = e.entry(QStringLiteral("Nová"));
        QVERIFY(made);
        QCOMPARE(made->currentCount(), 1);
        QCOMPARE(made->currentNames(0), QStringLiteral("creationDateTime"));
        // The times count in days, so 1.0 / 24 allows a difference of one hour.
        QVERIFY(qAbs(made->currentGetDateTime(QStringLiteral("creationDateTime")) - Now()) < 1.0 / 24);
    }

    void cancelledNameChangesNothing()
    {
        Env e;
        e.add(QStringLiteral("A"), 0, e.path(QStringLiteral("a.db")));
        auto d = e.dialog();
        // "B" is free and would be accepted, so the cancelled result is the one thing that stops
        // it. The same holds for the renaming below.
        e.dialogs->answerDialog(typeName(QStringLiteral("B"), nullptr, mrCancel));
        d->A_New->trigger();
        e.dialogs->answerDialog(typeName(QStringLiteral("B"), nullptr, mrCancel));
        Env::choose(*d, 0);
        d->A_Rename->trigger();
        QCOMPARE(Env::names(*d), QStringList { "A" });
        // The configuration is checked besides the rows: neither an added "B" nor a changed "A"
        // may be left in it.
        QCOMPARE(e.list()->currentCount(), 1);
        QCOMPARE(e.list()->currentNames(0), QStringLiteral("A"));
    }

    void newEntryStaysLastUntilReopened()
    {
        Env e;
        e.add(QStringLiteral("B"), 0, e.path(QStringLiteral("b.db")));
        e.add(QStringLiteral("C"), 0, e.path(QStringLiteral("c.db")));
        auto d = e.dialog();
        e.dialogs->answerText(QStringLiteral("A"));
        d->A_New->trigger();
        // The new row is appended and not sorted in, so the open form shows B, C, A. A second form
        // over the same ccf reads the list in name order and shows A, B, C.
        QCOMPARE(Env::names(*d), (QStringList { "B", "C", "A" }));
        QCOMPARE(Env::names(*e.dialog()), (QStringList { "A", "B", "C" }));
    }

    void copyOfAnEntry()
    {
        Env e;
        e.add(QStringLiteral("Zdroj"), 3, QStringLiteral("Provider=LCPI.IBProvider.3;Location=srv:/db/a.fdb"));
        // A time far in the past. A copy that took it over would hold exactly 100.0 and fail the
        // comparison below, which wants a later one.
        e.entry(QStringLiteral("Zdroj"))->currentSetDateTime(QStringLiteral("creationDateTime"), 100.0, true);
        // A value that add() does not set, to see that the copy takes the entry's other content
        // along with the connection.
        e.entry(QStringLiteral("Zdroj"))->currentSetString(QStringLiteral("Poznamka"), QStringLiteral("x"), true);
        auto d = e.dialog();
        Env::choose(*d, 0);
        e.dialogs->answerText(QStringLiteral("Kopie"));
        d->A_NewAsCopy->trigger();
        TGConfigurationContainer* copy = e.entry(QStringLiteral("Kopie"));
        QVERIFY(copy);
        QCOMPARE(copy->currentGetString(QStringLiteral("Poznamka")), QStringLiteral("x"));
        QCOMPARE(copy->currentGetInteger(QStringLiteral("ConnectionType")), 3);
        QVERIFY(copy->currentGetDateTime(QStringLiteral("creationDateTime")) > 100.0);
        // The copy's row is selected and already shows its details; column 4 is the Location out
        // of the connection string.
        QCOMPARE(d->selectedItem()->text(4), QStringLiteral("srv:/db/a.fdb"));
        // With no row selected a copy is an empty entry.
        d->LV_Databases->clearSelection();
        e.dialogs->answerText(QStringLiteral("Prázdná"));
        d->A_NewAsCopy->trigger();
        // One value, the same count as for an entry made by A_New in newEntryNameLoop().
        QCOMPARE(e.entry(QStringLiteral("Prázdná"))->currentCount(), 1);
    }

    void renaming()
    {
        Env e;
        e.add(QStringLiteral("Stará"), 0, e.path(QStringLiteral("a.db")));
        e.select(QStringLiteral("Stará"));
        auto d = e.dialog();
        QCOMPARE(d->selectedItem(), d->item(0));
        QStringList offered;
        // The entry's own name counts as taken, in any letter case.
        e.dialogs->answerDialog(typeName(QStringLiteral("STARÁ"), &offered));
        e.dialogs->answerDialog(typeName(QStringLiteral("Nová"), &offered));
        // One call of the action uses both answers: "STARÁ" is refused, then "Nová" goes through.
        d->A_Rename->trigger();
        // The box starts with the entry's present name and, after the refusal, with the text that
        // was refused.
        QCOMPARE(offered, (QStringList { "Přejmenování databáze|Stará", "Přejmenování databáze|STARÁ" }));
        QCOMPARE(e.texts(), QStringList { Exists });
        QCOMPARE(d->item(0)->text(0), QStringLiteral("Nová"));
        QVERIFY(e.entry(QStringLiteral("Nová")));
        QVERIFY(!e.entry(QStringLiteral("Stará")));
        // The connected entry's name stays; the next opening selects nothing.
        QCOMPARE(e.selected(), QStringLiteral("Stará"));
        QVERIFY(!e.dialog()->selectedItem());
    }

    // ---- removing

    void removing_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("left");
        // The row selected after the removal: the one that moved into the gap, or else the new
        // last one. Removing row 1 of A, B, C selects row 1, now C; removing row 2 selects row 1,
        // B; an emptied list gives -1.
        QTest::addColumn<int>("selected");
        QTest::newRow("the only entry") << QStringList { "A" } << 0 << QStringList {} << -1;
        QTest::newRow("the last row") << QStringList { "A", "B", "C" } << 2 << QStringList { "A", "B" } << 1;
        QTest::newRow("a middle row") << QStringList { "A", "B", "C" } << 1 << QStringList { "A", "C" } << 1;
    }
    void removing()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, removed);
        QFETCH(QStringList, left);
        QFETCH(int, selected);
        Env e;
        const QString file = e.path(QStringLiteral("zustane.db"));
        // A real file behind the entries, so that the last check can show that removing takes the
        // connection off the list and leaves the data.
        CreateJetDatabase(file, {}, false);
        for (const QString& n : entries)
            e.add(n, 0, file);
        auto d = e.dialog();
        Env::choose(*d, removed);
        // The first round answers No and must change nothing. The second answers Yes on the same
        // row, which is still selected.
        e.dialogs->answerMessage(mrNo);
        d->A_Delete->trigger();
        QCOMPARE(Env::names(*d), entries);
        e.dialogs->answerMessage(mrYes);
        d->A_Delete->trigger();
        const QString name = entries[removed];
        const QString question = QStringLiteral("Rušení datového spojení ze seznamu, data v databázi zůstanou "
                                                "zachována.\nOpravdu si přejete zrušit spojení k databázi s "
                                                "názvem: \"")
            + name + QStringLiteral("\" ?");
        QCOMPARE(e.texts(), (QStringList { question, question }));
        // No is the default, so a hasty Enter does not remove the entry.
        QCOMPARE(e.dialogs->messages.value(0).defaultResult, mrNo);
        QCOMPARE(Env::names(*d), left);
        // The entry has to be gone from the configuration too, not just from the view.
        QCOMPARE(e.list()->currentCount(), left.size());
        QCOMPARE(d->selectedItem(), selected < 0 ? nullptr : d->item(selected));
        QVERIFY(QFileInfo::exists(file));
    }

    // ---- details

    void details_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        // The kind that iconKind() gives for the row; an empty text means a row without an icon.
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("columns");
        // The icon kind and the provider cell are separate: a file database has the kind "Access"
        // but shows "SQLite" as its provider.
        QTest::newRow("file database") << 0 << QStringLiteral("/srv/data.db") << "Access"
                                       << QStringList { "SQLite", "/srv/data.db", "", "" };
        QTest::newRow("Firebird") << 3 << QStringLiteral("Provider=LCPI.IBProvider.3;Location=srv:/db/a.fdb;User ID=A")
                                  << "Firebird" << QStringList { "LCPI.IBProvider.3", "", "", "srv:/db/a.fdb" };
        QTest::newRow("MS SQL") << 1 << QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=Jidelna;Data Source=srv")
                                << "Common" << QStringList { "SQLOLEDB.1", "srv", "Jidelna", "" };
        QTest::newRow("Oracle") << 2 << QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=orcl") << "Oracle"
                                << QStringList { "OraOLEDB.Oracle", "orcl", "", "" };
        // The type is 2, as for Oracle above, yet there is no icon: the icon follows the provider
        // named in the text and not the stored type. The cells are still filled in.
        QTest::newRow("unknown provider")
            << 2 << QStringLiteral("Provider=Nikdo;Data Source=x") << "" << QStringList { "Nikdo", "x", "", "" };
        // Type 0 without a path leaves the provider cell empty as well, so "SQLite" appears just
        // when a path is set.
        QTest::newRow("nothing set") << 0 << QString() << "" << QStringList { "", "", "", "" };
    }
    void details()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, icon);
        QFETCH(QStringList, columns);
        Env e;
        e.add(QStringLiteral("X"), type, value);
        auto d = e.dialog();
        const TDatabaseListItem* row = d->item(0);
        QCOMPARE((QStringList { row->text(1), row->text(2), row->text(3), row->text(4) }), columns);
        QCOMPARE(TDatabaseSelectorDialogForm::iconKind(row), icon);
        // Ties the two together: the icon is missing exactly when the kind is empty.
        QCOMPARE(row->icon(0).isNull(), icon.isEmpty());
        // Listing an entry raises no message, not even for an unknown provider; that comes up on
        // connecting.
        QVERIFY(e.texts().isEmpty());
    }

    void editingRefreshesTheRow()
    {
        Env e;
        e.add(QStringLiteral("X"), 0, e.path(QStringLiteral("a.db")));
        auto d = e.dialog();
        Env::choose(*d, 0);
        const QString other = e.path(QStringLiteral("b.db"));
        // Runs while the parameters dialog is open inside trigger(). If another dialog came up,
        // the cast would give null, nothing would be set and the comparisons below would fail.
        e.dialogs->answerDialog([&](QDialog* dialog) {
            auto* p = qobject_cast<TDatabaseConnectionParametersDialog*>(dialog);
            if (!p)
                return int(mrCancel);
            // The dialog works on the row's own description.
            p->DBConnectionParams->SetMDBDatabasePath(other);
            return int(mrCancel);
        });
        d->A_SetupDatabase->trigger();
        QCOMPARE(e.dialogs->dialogs, QStringList { QStringLiteral("Parametry připojení") });
        // The row is read again even though the dialog was cancelled, because the description had
        // already changed beneath it.
        QCOMPARE(d->item(0)->text(2), other);
        // The change went through to the configuration as well, so a later form would show the
        // same path.
        QCOMPARE(e.entry(QStringLiteral("X"))->currentGetString(QStringLiteral("MDBDatabasePath")), other);
    }

    // ---- connecting

    void connectingWithoutParameters()
    {
        Env e;
        // An entry of type 0 with an empty path counts as one without parameters, so the message
        // is about them and not about a missing file.
        e.add(QStringLiteral("Prázdná"), 0, QString());
        auto d = e.dialog();
        Env::choose(*d, 0);
        d->A_Connect->trigger();
        QCOMPARE(e.texts(),
            QStringList {
                QStringLiteral("K databázi : \"Prázdná\" se nelze připojit, nejsou nastaveny parametry databáze!") });
        // 0 is the result of a QDialog that has not been closed, so the user can go on to choose
        // another entry.
        QCOMPARE(d->result(), 0);
        QVERIFY(e.stored.isEmpty());
    }

    void connectingAMissingFile_data()
    {
        QTest::addColumn<bool>("allowed");
        // The answer to the question about creating the file; 0 means that no question is
        // expected.
        QTest::addColumn<int>("answer");
        QTest::newRow("creation not allowed") << false << 0;
        QTest::newRow("No") << true << int(mrNo);
        QTest::newRow("Yes") << true << int(mrYes);
    }
    void connectingAMissingFile()
    {
        QFETCH(bool, allowed);
        QFETCH(int, answer);
        Env e;
        // The folders a and b do not exist either, so after Yes they have to be made along with
        // the file.
        const QString file = e.path(QStringLiteral("a/b/data.db"));
        e.add(QStringLiteral("Nová"), 0, file);
        // A selection stored earlier, which must survive a refused or declined connection.
        e.select(QStringLiteral("Předchozí"));
        auto d = e.dialog(allowed);
        Env::choose(*d, 0);
        // An answer is queued just where a question is due. Without permission to create, the form
        // reports the missing file and asks nothing.
        if (answer)
            e.dialogs->answerMessage(TModalResult(answer));
        d->A_Connect->trigger();
        if (!allowed)
            QCOMPARE(e.texts(),
                QStringList { QStringLiteral("K databázi : \"Nová\" se nelze připojit, Soubor databáze: \"") + file
                    + QStringLiteral("\" neexistuje!") });
        else
            QCOMPARE(e.texts(),
                QStringList {
                    QStringLiteral("Soubor databáze: \"") + file + QStringLiteral("\" neexistuje, má být vytvořen?") });
        // Covers both the forbidden creation and the answer No: the form stays open, the stored
        // selection is kept, no file appears and the callback is not run.
        if (answer != mrYes) {
            QCOMPARE(d->result(), 0);
            QCOMPARE(e.selected(), QStringLiteral("Předchozí"));
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(e.stored.isEmpty());
            return;
        }
        QCOMPARE(d->result(), int(mrOk));
        QCOMPARE(e.selected(), QStringLiteral("Nová"));
        // For type 0 the callback gets the path itself, not a connection string.
        QCOMPARE(e.stored, QStringList { file });
        TADOConnection c;
        c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(file));
        // No comparison follows: the check is that the new file opens as a database without an
        // error.
        c.Open();
        c.Close();
    }

    void connectingAnExistingFileByDoubleClick()
    {
        Env e;
        const QString file = e.path(QStringLiteral("data.db"));
        CreateJetDatabase(file, {}, false);
        e.add(QStringLiteral("A"), 0, file);
        // Creation is not allowed here, which must not matter for a file that exists.
        auto d = e.dialog(false);
        Env::choose(*d, 0);
        // The signal is sent by hand in place of a mouse event, so the case depends on neither the
        // layout nor the position of the row. It has to do the same as A_Connect.
        emit d->LV_Databases->itemDoubleClicked(d->item(0), 0);
        QCOMPARE(d->result(), int(mrOk));
        QCOMPARE(e.selected(), QStringLiteral("A"));
        QVERIFY(e.texts().isEmpty());
    }

    void connectingFirebird()
    {
        const QString work = qEnvironmentVariable("FB_WORKDIR");
        if (qEnvironmentVariable("FB_HOST").isEmpty() || work.isEmpty()) {
            testdb::skipOrFail(
                QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)"), __FILE__, __LINE__);
            return;
        }
        Env e;
        // A new folder name per run, so the file is certain to be missing when the local entry is
        // connected.
        const QString file = QDir(work).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("/s.fdb"));
        // The password is quoted because a semicolon or a quotation mark in it would otherwise
        // break the connection string apart.
        const QString account = QStringLiteral(";User ID=") + qEnvironmentVariable("FB_USER")
            + QStringLiteral(";Password=") + QuoteConnectionStringValue(qEnvironmentVariable("FB_PASSWORD"));
        e.add(QStringLiteral("Místní"), 3, QStringLiteral("Provider=LCPI.IBProvider.3;Location=") + file + account);
        // The same provider with a host before the path. The file nikde.fdb was not made, which
        // has to pass unnoticed here.
        e.add(QStringLiteral("Server"), 3,
            QStringLiteral("Provider=LCPI.IBProvider.3;Location=127.0.0.1:") + e.path(QStringLiteral("nikde.fdb"))
                + account);
        auto d = e.dialog();
        // Rows are in name order: "Místní" is row 0 and "Server" is row 1.
        Env::choose(*d, 1);
        // A server's file is not looked at.
        d->A_Connect->trigger();
        QCOMPARE(d->result(), int(mrOk));
        QVERIFY(e.texts().isEmpty());
        QCOMPARE(e.selected(), QStringLiteral("Server"));
        // The first form has closed with mrOk, so the local entry is connected from a second one
        // over the same configuration.
        auto again = e.dialog();
        Env::choose(*again, 0);
        // The local file is missing, so this time the question about creating it comes up and
        // takes Yes.
        e.dialogs->answerMessage(mrYes);
        again->A_Connect->trigger();
        QCOMPARE(again->result(), int(mrOk));
        QVERIFY(QFileInfo::exists(file));
        TADOConnection c;
        // The local file is opened with the same account that stood in the entry, outside the
        // form.
        c.setConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=") + file + account);
        c.Open();
        c.Close();
    }

    void connectingAnUnsupportedProvider()
    {
        Env e;
        e.add(QStringLiteral("Cizí"), 2, QStringLiteral("Provider=Nikdo;Data Source=x"));
        auto d = e.dialog();
        Env::choose(*d, 0);
        // Called directly and not through trigger(), so the exception reaches raisedBy without
        // passing through Qt's signal delivery.
        const Exception failure = raisedBy([&] { d->A_ConnectExecute(); });
        // Just the start is compared, which leaves the message free to go on with details.
        QVERIFY2(failure.Message().startsWith(QStringLiteral("Nepodporovaná DB platforma, nebo řetězec spojení!")),
            qPrintable(failure.Message()));
        QCOMPARE(d->result(), 0);
        QVERIFY(e.stored.isEmpty());
    }

    // ---- typing the connection text

    void setConnectionString()
    {
        // One module serves the cases: the switch and the administrator are
        // read when the action runs.
        Fixture f;
        // The order is needed: the database has to exist and be set as the one in use before the
        // module is created, because the module is expected to be connected straight away.
        f.makeDatabase();
        f.useDatabase();
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->Connection->Connected());
        // The action needs both the maintenance switch and an administrator. The first two rows
        // leave out one of them each and expect nothing to happen.
        const struct {
            const char* name;
            bool maintenance, admin, changed;
        } cases[] = {
            { "without maintenance", false, true, false },
            { "not an administrator", true, false, false },
            { "maintenance and administrator", true, true, true },
        };
        for (const auto& c : cases) {
            SetLoginCommandLine(c.maintenance ? QStringList { QStringLiteral("/maintenance") } : QStringList {});
            m->security->admin = c.admin;
            // The fixture is shared by the rows, so the recorded dialogs are cleared to let
            // isEmpty() below speak for this row alone.
            f.dialogs->dialogs.clear();
            // A new tree per row, so that the text changed in one cannot show up in another.
            TGContainerPtr ccf = TGConfigurationContainer::Create();
            ccf->currentAddItem(QStringLiteral("ListOfDatabases"), TGConfigurationContainer::Create());
            TGConfigurationContainer* list = ccf->currentFindElement(QStringLiteral("ListOfDatabases"));
            list->currentAddItem(QStringLiteral("A"), TGConfigurationContainer::Create());
            // Kept by the case and laid over the same element as the form's row, so it shows what
            // the action has changed.
            auto p = TDatabaseConnectionParameters::Create(list->currentFindElement(QStringLiteral("A")), {});
            p->setConnectionType(1);
            p->SetSQLConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=stary"));
            std::unique_ptr<TDatabaseSelectorDialogForm> d(
                TDatabaseSelectorDialogForm::CreateCustom(nullptr, true, true, ccf.get(), nullptr));
            d->LV_Databases->setCurrentItem(d->item(0));
            d->item(0)->setSelected(true);
            QStringList offered;
            // Queued just for the row that opens the box; an answer nobody takes would wait for a
            // later dialog.
            if (c.changed)
                f.dialogs->answerDialog(typeName(QStringLiteral("Provider=SQLOLEDB.1;Data Source=novy"), &offered));
            d->A_SetConnectionString->trigger();
            if (!c.changed) {
                // Without the rights the box must not even open, and the text below has to stay as
                // it was.
                QVERIFY2(f.dialogs->dialogs.isEmpty(), c.name);
                QCOMPARE(p->GetSQLConnectionString(), QStringLiteral("Provider=SQLOLEDB.1;Data Source=stary"));
                continue;
            }
            // The box starts with the present connection string, so the user edits it and need not
            // type it anew.
            QCOMPARE(offered,
                QStringList {
                    QStringLiteral("Nastavení parametrů aktuální databáze|Provider=SQLOLEDB.1;Data Source=stary") });
            QCOMPARE(p->GetSQLConnectionString(), QStringLiteral("Provider=SQLOLEDB.1;Data Source=novy"));
            // The connection string is kept in the configuration as a binary object, not as a
            // plain text value.
            QVERIFY(list->currentFindElement(QStringLiteral("A"))
                        ->currentFindElement(QStringLiteral("ConnectionStr"))
                        ->isBinaryObject());
            // Typing a new text leaves the stored type alone, while the row's data source changes
            // from "stary" to "novy".
            QCOMPARE(p->connectionType(), 1);
            QCOMPARE(d->item(0)->text(2), QStringLiteral("novy"));
        }
    }

    // ---- through the frame

    void emptyDatabaseSwitchOpensTheSelector()
    {
        // The switch is given without a database name, which makes the module ask for one through
        // the selector.
        Fixture f({ QStringLiteral("/DB:") });
        f.makeDatabase();
        TFrameClassRegistry registry;
        // The module gets the selector form by way of the registry, so the classes are registered
        // before it is created.
        registerAdminClasses(registry);
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        TGConfigurationContainer* entry
            = main->setContext(QStringLiteral("\\DatabasesSelectionList\\ListOfDatabases\\Druhá"), true);
        // The context is set back to the root before the module is created, so that the module
        // does not start inside the new entry.
        main->setContext(QStringLiteral("\\"), false);
        auto listed = TDatabaseConnectionParameters::Create(entry, {});
        listed->setConnectionType(0);
        listed->SetMDBDatabasePath(f.databasePath());
        // Has to be queued before Create(), as the selector opens inside it.
        f.dialogs->answerDialog([](QDialog* dialog) {
            auto* d = qobject_cast<TDatabaseSelectorDialogForm*>(dialog);
            // The form must be the selector, show the one listed entry and have editing turned
            // off, as A_New shows. Otherwise the answer is Cancel and the comparisons after
            // Create() fail.
            if (!d || d->rowCount() != 1 || d->A_New->isEnabled())
                return int(mrCancel);
            d->LV_Databases->setCurrentItem(d->item(0));
            d->item(0)->setSelected(true);
            d->A_Connect->trigger();
            // Hands on the result that A_Connect has set, so a refused connection is not passed
            // off as a success.
            return d->result();
        });
        auto m = TAbstractDataModule::Create();
        QCOMPARE(f.dialogs->dialogs.value(0), QStringLiteral("Výběr akt. databáze"));
        QVERIFY(m->Connection->Connected());
        QCOMPARE(m->getSelectedDatabaseName(), QStringLiteral("Druhá"));
        // Read back from the file on disk, to show that the choice was saved and not just held in
        // memory. Both the path under \\Database and the selected name have to be there.
        TGConfigurationContainer saved;
        saved.loadFromFile(f.programFile(QStringLiteral(".CCF")));
        QCOMPARE(saved.setContext(QStringLiteral("\\Database"), false)->getString(QStringLiteral("MDBDatabasePath")),
            f.databasePath());
        QCOMPARE(saved.setContext(QStringLiteral("\\DatabasesSelectionList"), false)
                     ->getString(QStringLiteral("selectedDatabase")),
            QStringLiteral("Druhá"));
    }

    // ---- how it looks

    void screenshot()
    {
        // Runs just on request: without the variable the case is skipped and not failed.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        // Made-up entries of three types, so the picture shows several icons and filled columns.
        // Nothing is connected, so the paths and servers need not exist.
        e.add(QStringLiteral("Jídelna"), 0, QStringLiteral("/var/lib/refekta/REFEKTA/data.db"));
        e.add(QStringLiteral("Závod Brno"), 3,
            QStringLiteral("Provider=LCPI.IBProvider.3;Location=server:/srv/db/brno.fdb;User ID=SYSDBA"));
        e.add(QStringLiteral("Ústředí"), 1,
            QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=Refekta;Data Source=sql01\\PROD"));
        e.select(QStringLiteral("Závod Brno"));
        auto d = e.dialog();
        d->show();
        // The folder has to exist already: save() does not make it, and its false fails the case.
        QVERIFY(d->grab().save(folder + QStringLiteral("/database_selector.png")));
    }
};

QTEST_MAIN(TestDatabaseSelector)
#include "tst_database_selector.moc"
