/*
 * Opens TForm_UzavreniObjednavek over a seeded database, clicks in its tree and reads back what it
 * leaves: deadlines, log rows and started agents. setUpClosing seeds the data and publishes the
 * agent folder, so it has to come before initClosing, which resets the clock, the agents' plans
 * and the dialogs for a case. Fixture and agents talk through files in m_agentDir: plan writes
 * what an agent will report, and calls reads the arguments it received. terminal and processing
 * build the argument lists to compare with those.
 */
#pragma once

// The closing of orders over the canteen fixture: deadlines of 6 March set
// for the tree, a canteen whose code holds a blank, and two recording agents
// made the program's own.
#include "domain/ordering/ui/tests/ordering_form_layout/OrderingFormFixture.h"

#include "domain/ordering/ui/F_UzavreniObjednavek.h"
#include "domain/ordering/ui/OrderingClasses.h"
#include "foundation/ui/F_StringListViewer.h"
#include "frame/ClassRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace refektatest;

namespace closingtest {

// logRows compares this with GSrcDescription for equality, so it has to match the logged source
// text to the letter.
inline const QString kSource = QStringLiteral("Uzavření objednávek <TForm_UzavreniObjednavek>");

// Takes the first column of the direct children only, in tree order; deeper levels need a call of
// their own.
inline QStringList texts(QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

} // namespace closingtest

using namespace closingtest;

class TClosingOrdersTest : public TOrderingFormTest {
protected:

    // The folder is deleted together with this object, so its files outlive a single case;
    // initClosing therefore clears the recorded calls itself.
    QTemporaryDir m_agentDir;
    // Shared by the forms that open creates, so settings one form stores here are there for the
    // next one.
    TGContainerPtr m_settings;
    // IDs of the items in canteen J 4: index i holds offer i + 1, so m_j4Items[0] is offer 1.
    int m_j4Items[10] = {};

    TGConfigurationContainer* context()
    {
        m_settings->setContext(QStringLiteral("\\UzavreniObjednavek"), true);
        return m_settings.get();
    }
    // The key is set before the change handler is called by hand, and the day comes last, when the
    // canteen is already chosen. The caller owns the form, and it is returned without being shown.
    std::unique_ptr<TForm_UzavreniObjednavek> open(const QString& canteen, const QDate& day)
    {
        auto f = std::make_unique<TForm_UzavreniObjednavek>(nullptr, nullptr, QString(), context());
        f->DBLCB_Refekta->setKeyValue(canteen);
        f->DBLCB_RefektaChange();
        f->DTP_Den->setDate(day);
        return f;
    }
    // Null when the tree has no top-level item at that index.
    static QTreeWidgetItem* type(TForm_UzavreniObjednavek* f, int i) { return f->TreeView->topLevelItem(i); }
    // Clicks 4 pixels inside the left edge of the item, where pressText goes 60 pixels in: with
    // the edge at 20 they hit x = 24 and x = 80. The rectangle is in viewport coordinates, so the
    // click goes to the viewport and not to the tree, and the node must be visible.
    static void pressIcon(TForm_UzavreniObjednavek* f, QTreeWidgetItem* node)
    {
        const QRect r = f->TreeView->visualItemRect(node);
        QTest::mouseClick(f->TreeView->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 4, r.center().y()));
    }
    static void pressText(TForm_UzavreniObjednavek* f, QTreeWidgetItem* node)
    {
        const QRect r = f->TreeView->visualItemRect(node);
        QTest::mouseClick(f->TreeView->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
    }
    // Reads the database and not the form, so it shows only what was really written. The item has
    // to exist.
    QVariant deadline(int item)
    {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("SELECT prijemObjednavek_Do FROM PolozkaJidelnicku WHERE ID = :id"));
        q.Parameters().ParamByName(QStringLiteral("id")).Value = item;
        q.Open();
        return q.FieldByName(QStringLiteral("prijemObjednavek_Do")).Value();
    }
    // Finds an item's log rows by the statement text kept in the comment: for item 12 the pattern
    // is %WHERE ID = 12%.
    int logRows(int item)
    {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("SELECT COUNT(*) AS n FROM SYS_DB_LOG WHERE GSrcDescription = :s AND "
                                       "GComment LIKE :c"));
        q.Parameters().ParamByName(QStringLiteral("s")).Value = kSource;
        q.Parameters().ParamByName(QStringLiteral("c")).Value = QStringLiteral("%WHERE ID = %1%").arg(item);
        q.Open();
        return q.FieldByName(QStringLiteral("n")).AsInteger();
    }
    // Replaces the agent's earlier plan. The agent reads it by line, so neither text may hold a
    // line break; an empty log text makes it log nothing. Message and log are filled in by one arg
    // call, so a %3 inside the message stays as it is.
    void plan(const QString& agent, int result, const QString& message = QString(), const QString& log = QString())
    {
        QFile f(m_agentDir.filePath(agent + QStringLiteral(".plan")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("%1\n%2\n%3\n").arg(result).arg(message, log).toUtf8());
    }
    // One list per started agent, its name first and then its arguments. Splitting at the bar
    // keeps blanks, so -canteens:J 4 is a single element only if the agent received it as one
    // argument. Without the file the result is empty.
    QList<QStringList> calls()
    {
        QList<QStringList> out;
        QFile f(m_agentDir.filePath(QStringLiteral("calls.txt")));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                out << line.split(QLatin1Char('|'));
        return out;
    }
    // The order counts, as the list is meant to equal an entry of calls. The timeout is read from
    // the live connection, so it follows the module's setting.
    QStringList terminal(int task, const QString& canteen, const QString& user)
    {
        return { QStringLiteral("Refekta_Agent_Terminal"), QString::number(task), QStringLiteral("-canteens:") + canteen,
            QStringLiteral("-alwayslog"), QStringLiteral("-user:") + user,
            QStringLiteral("-ct:%1").arg(m_module->Connection->ConnectionTimeout), QStringLiteral("-master") };
    }
    QStringList processing(const QString& user)
    {
        return { QStringLiteral("Refekta_Agent_Processing"), QStringLiteral("0"), QStringLiteral("-alwayslog"),
            QStringLiteral("-user:") + user, QStringLiteral("-ct:%1").arg(m_module->Connection->ConnectionTimeout),
            QStringLiteral("-master") };
    }
    TScriptedDialogService& dialogs() { return *m_env->dialogs; }
    // A box shows a CR LF as one line break.
    static QString box(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }


    void setUpClosing()
    {
        setUpFixture();
        m_settings = TGConfigurationContainer::Create();
        // 6 March: PO 1 open, OB 1 until 10:30, OB 2 closed at 9:30, VE 1 not orderable.
        auto setDeadline = [&](const QString& t, int offer, const QDateTime& when) {
            c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
                { when, m_f->itemAt(QDate(2024, 3, 6), t, offer) });
        };
        setDeadline(QStringLiteral("OB"), 1, QDateTime(QDate(2024, 3, 6), QTime(10, 30)));
        setDeadline(QStringLiteral("OB"), 2, QDateTime(QDate(2024, 3, 6), QTime(9, 30)));
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET objednavkyNepovoleny = 1 WHERE ID = ?"),
            { m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("VE"), 1) });
        // A canteen whose code holds a blank, with ten open items.
        m_f->insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("J 4") }, { "Popis", QStringLiteral("Jídelna Čtyři") },
                { "DatumVytvoreni", QDate(2020, 1, 1) } });
        m_f->menu(QStringLiteral("J 4"), QDate(2024, 3, 6), true);
        // Offers are numbered from 1, hence i + 1.
        for (int i = 0; i < 10; ++i)
            m_j4Items[i] = m_f->item(QStringLiteral("J 4"), QDate(2024, 3, 6), QStringLiteral("OB"), i + 1, 60);
        // A failure returns from here, before the agents' folder is published and the classes are
        // registered.
        QVERIFY(m_agentDir.isValid());
        // The agents are separate programs and learn the folder from the inherited environment, so
        // it must be set before the first one starts.
        qputenv("CLOSING_ORDERS_AGENT_DIR", m_agentDir.path().toLocal8Bit());
        registerOrderingClasses(FrameClassRegistry());
    }
    void initClosing()
    {
        setUpCase();
        // Ten o'clock lies between the two deadlines seeded for OB: 10:30 is still ahead and 9:30
        // has passed. Moving the clock beyond either one changes which offers are open.
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 6), QTime(10, 0)); });
        SetOsProgramFilePath(QStringLiteral(REFEKTA_CLOSING_AGENTS_DIR "/REFEKTA"));
        // Agents append to this file, so calls of an earlier case would otherwise be counted in
        // this one.
        QFile::remove(m_agentDir.filePath(QStringLiteral("calls.txt")));
        // Both agents report 0 with no texts unless the case writes another plan afterwards.
        plan(QStringLiteral("Refekta_Agent_Terminal"), 0);
        plan(QStringLiteral("Refekta_Agent_Processing"), 0);
        dialogs().messages.clear();
        dialogs().dialogs.clear();
    }
    void cleanUpClosing()
    {
        // Takes back the program path set by initClosing, so that later code does not find the
        // recording agents.
        SetOsProgramFilePath(QString());
        cleanUpCase();
    }
    void tearDownClosing() { tearDownFixture(); }
};
