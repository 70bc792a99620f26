/*
 * Sets up a running client with the terminal windows and gives the tests short ways to add
 * terminal rows, open the list or the form, and read what a driver or a dialog reported. A test
 * makes an Admin, calls open() and returns if that fails, and only then adds rows and opens
 * windows. Forms work over queries that the fixture owns, so both stay valid until it is
 * destroyed. The drivers folder and the class registry are shared by the whole process: the
 * destructor resets the folder, while the registry is left for the test class to clear.
 */
#pragma once

// The client over the canteen fixture with the terminal windows registered,
// for the terminal administration's tests.

#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "SkaldaSimulator.h"
#include "ZeltSimulator.h"

#include "domain/persons/divisions/B_Refekta.h"
#include "domain/persons/divisions/F_Refekta.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/ui/F_StringListViewer.h"
#include "platform/os/OsInstallation.h"
#include "terminals/DispenseTimeList.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/ui/BI_Terminal_Refekta.h"
#include "terminals/ui/B_Terminal.h"
#include "terminals/ui/F_Terminal.h"
#include "terminals/ui/F_TerminalPages.h"
#include "terminals/ui/TerminalClasses.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

namespace terminaladmintest {

using namespace personformtest;

inline const QString kMappingQuestion = QStringLiteral(
    "Pozor! Pokud provádíte změnu mapování, je vhodné nejdříve vyčíst z terminálu data! Přejete si pokračovat?");
inline const QString kPresetQuestion = QStringLiteral(
    "Pozor! Pokud provádíte změnu časů výdeje, je vhodné nejdříve vyčíst z terminálu data! Přejete si pokračovat?");
// Tests compare this text and the next one in full with the message raised, so a change of wording
// in the program has to be repeated here.
inline const QString kNoInsert = QStringLiteral("Nelze vkládat záznamy pro vybraný terminál. Není určen pro refektu!");
inline const QString kNoEdit = QStringLiteral("Nelze editovat vybraný terminál. Není určen pro refektu!");

// The path starts from the folder of the test executable, not from the working directory, so the
// application object must exist before the call.
inline QString testDrivers()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/drivers");
}

// The environment variable wins when it is set. Otherwise the folder is looked for beside the
// test's own folder, in ../bin/drivers.
inline QString realDrivers()
{
    return qEnvironmentVariable("REFEKTA_REAL_DRIVERS", QCoreApplication::applicationDirPath() + "/../bin/drivers");
}

// Port 0 lets the system choose a free one. The server closes when the function returns, so nobody
// listens on the port afterwards, though the system may hand it out again.
inline quint16 freeTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The client over the canteen fixture (ordering T1 and T2 of J1 are
// dispensing terminals) with the terminal windows registered and the tests'
// drivers folder.
struct Admin : Program {
    Admin() { TTerminalDriverInterface::setDriverFolder(testDrivers()); }
    ~Admin()
    {
        // The forms go first, while their queries and the drivers folder they were opened with are
        // still in place.
        forms.clear();
        TTerminalDriverInterface::setDriverFolder(QString());
    }
    // Hides Program::open(). The windows are registered only once the client itself is open; on
    // false nothing has been registered and the test should return.
    bool open()
    {
        if (!Program::open())
            return false;
        registerTerminalClasses(FrameClassRegistry());
        return true;
    }
    // Inserts a row straight into the table, past the form and its checks. Kind 3 is an ordering
    // terminal and 4 a dispensing one. With a division the row gets its code and type 8, without
    // one both columns stay null: terminal("T3", 3) gives "Terminál T3" with driver Scripted_R and
    // no division.
    void terminal(const QString& kod, int kind, const QString& driver = QStringLiteral("Scripted_R"),
        const QString& params = QString(), const QVariant& division = {})
    {
        canteen->insert(QStringLiteral("Terminal"),
            { { "Kod", kod }, { "Popis", QStringLiteral("Terminál ") + kod }, { "Driver", driver },
                { "KodUrceni", kind }, { "Parametry", params }, { "PouzitKodKarty2", 0 },
                { "ZapisovatDoLOGSouboru", 0 }, { "GenerovatNastaveniBezCasu", 0 },
                { "KodTypuRozdeleni", division.isValid() ? QVariant(8) : QVariant() }, { "KodRozdeleni", division },
                { "generovatMaxDnuDopredu", 3 } });
    }
    // The caller owns the window. Posted events are delivered before it is returned, because the
    // tests run no event loop of their own that would do it.
    std::unique_ptr<TCSB_Terminaly> list()
    {
        std::unique_ptr<TCSB_Terminaly> l(
            TAbstractBrowser::Create<TCSB_Terminaly>(nullptr, ccf.get(), QString(), nullptr));
        l->show();
        QCoreApplication::sendPostedEvents();
        return l;
    }
    // Leaves the dataset at its end, so a test must Locate a row again before it uses the current
    // one. The codes are sorted, which makes the result independent of the order of rows.
    static QStringList codes(TCustomADODataSet* ds)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("Kod")).AsString();
        out.sort();
        return out;
    }
    // The terminals' rows, for a form of its own.
    TADOQuery* terminals(const QString& where = QStringLiteral("1 = 1"))
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_Terminal"));
        q->setConnection(&c());
        q->SQL().setText(QStringLiteral("select * from Terminal where ") + where + QStringLiteral(" order by Kod"));
        q->Open();
        // The fixture keeps the query. The vector may move its unique_ptrs when it grows, but the
        // query itself stays put, so pointers handed out earlier remain valid.
        queries.push_back(std::move(q));
        return queries.back().get();
    }
    // The form belongs to the fixture and works on the given dataset, which has to outlive it; a
    // query from terminals() does.
    TForm_Terminal& form(TCustomADODataSet* ds)
    {
        forms.emplace_back(TAbstractBrowserForm::Create<TForm_Terminal>(nullptr, ccf.get(), ds));
        forms.back()->show();
        QCoreApplication::sendPostedEvents();
        return *forms.back();
    }
    // The form over the terminal, on the page.
    template <class T> T* page(TForm_Terminal& f, TTabSheet* sheet, QWidget* panel)
    {
        // The page is made active and its events are delivered before the panel is searched. The
        // result is null unless the panel holds exactly one nested browser and that one is a T, so
        // callers check it.
        f.SetActivePage(sheet);
        QCoreApplication::sendPostedEvents();
        const QList<TAbstractNestedBrowser*> lists = TAbstractNestedBrowser::DirectNestedBrowsers(panel);
        return lists.size() == 1 ? qobject_cast<T*>(lists[0]) : nullptr;
    }
    QString text(const QString& sql) { return scalar(sql).toString(); }
    // Takes the leading word of each line in the log, in the order written. A line that does not
    // start with a word gives an empty name, and a log that cannot be opened gives an empty list.
    QStringList calls(const QString& log) const
    {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList names;
        const QRegularExpression call(QStringLiteral("^(\\w+)"));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names << call.match(line).captured(1);
        return names;
    }
    // The viewer's caption and text of the next modal dialog.
    void catchViewer(QString& caption, QString& text)
    {
        // Both strings are captured by reference and must live until the dialog has been answered.
        // The caption is taken from whatever dialog comes; the text stays as it was unless that
        // dialog is the string list viewer.
        dialogs->answerDialog([&caption, &text](QDialog* dialog) {
            caption = dialog->windowTitle();
            if (auto* viewer = qobject_cast<TStringListViewerForm*>(dialog))
                text = viewer->Memo->toPlainText();
            return int(mrCancel);
        });
    }

    // Declared before the forms, because members are destroyed in reverse order and a form must
    // not outlive its dataset.
    std::vector<std::unique_ptr<TADOQuery>> queries;
    std::vector<std::unique_ptr<TForm_Terminal>> forms;
    QTemporaryDir dir;
};

} // namespace terminaladmintest
