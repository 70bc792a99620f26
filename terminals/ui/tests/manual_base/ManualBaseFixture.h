/*
 * Gives the manual operation tests a running program and a dialog they can inspect. Manual opens
 * the program, then puts in a February 2024 period and a security object whose row restrictions a
 * test can fill. form() shows a TTestOperace, which writes each completed operation to done, and
 * readCard() joins a free port, a KeySender and a terminal row so that the card action reads a
 * scripted code. open() has to succeed before the other helpers of Manual are used, because they
 * work through its module and database.
 */
#pragma once

// The main data module of the person tests with a current period, row
// restrictions by table and the scripted driver at the reading terminal,
// and a small manual operation over the base dialog.

#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "client/core/RefektaPeriod.h"
#include "foundation/Exceptions.h"
#include "frame/LookBrws.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/tests/driver_binding/KeySender.h"
#include "terminals/ui/F_ManualniOperace.h"
#include "terminals/ui/TerminalClasses.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace personformtest;

namespace manualbasetest {

// Binds a UDP socket to port 0 on the loopback address, so the system picks an unused port, and
// asks which one it was. The socket is closed before returning so that another socket can bind the
// same number.
inline quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname takes size as the capacity of the buffer and overwrites it with the length it
    // used.
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The line break is reduced to a bare line feed because card() compares this text with the
// collected messages as a whole.
const QString kNoTerminal = QStringLiteral(
    "V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID média!\r\nTerminál je možno nastavit "
    "ve formuláři nastavení aplikace na záložce: Načítání ID média.")
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
const QString kNobody = QStringLiteral("Chyba - karta není přiřazena žádné osobě!");
const QString kNoDiner = QStringLiteral("Není zadána osoba!");

// A month of 2024 as the user's current period.
class MonthPeriod : public IRefektaPeriod {
public:
    explicit MonthPeriod(int month)
        : m_first(2024, month, 1)
    {
    }
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDateTime(m_first); }
    // The first of the next month less one day, so no table of month lengths is needed: month 2
    // gives 1 March less a day, 29 February 2024. December rolls into the next year in the same
    // way.
    TDateTime lastDay() const override { return EncodeDateTime(m_first.addMonths(1).addDays(-1)); }
    QString description() const override { return m_first.toString(QStringLiteral("MM/yyyy")); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // Both constants are written in the SQLite dialect whatever the connection is, so this period
    // suits only a program running on SQLite.
    QString firstDaySQLConst() const override { return DB_DateTimeToSQLConst(cdtSQLite, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateTimeToSQLConst(cdtSQLite, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    QDate m_first;
};

// A descendant of the tests: its operation takes the chosen employment, or
// refuses without one or when told to.
class TTestOperace : public TManualniOperaceForm {
public:
    // Only the three parts of the employment key go to the base dialog; the day and the meal
    // fields of the presets are not used here.
    TTestOperace(QWidget* owner, const TManualniOperacePresets& p)
        : TManualniOperaceForm(owner, p.RC, p.OsobniCislo, p.DatumNastupu)
    {
        // The last argument separates the two actions: after a successful operation A_OK closes
        // the dialog with mrOk, while A_Dalsi leaves it open for the next diner.
        A_OK = addOperationAction("A_OK", QStringLiteral("OK"), QString(), QKeySequence(Qt::Key_F12), true);
        A_Dalsi = addOperationAction("A_Dalsi", QStringLiteral("Další"), QString(), QKeySequence(Qt::Key_F11), false);
    }
    using TManualniOperaceForm::FormHide;
    using TManualniOperaceForm::ZmenaDne;
    QAction* A_OK = nullptr;
    QAction* A_Dalsi = nullptr;
    // One entry for each operation that went through, in the form employment() gives.
    QStringList done;
    // While not empty, ProvedOperaci throws this text instead of recording anything.
    QString refuse;

protected:
    // The missing diner is checked before the refusal, and done is extended last, so an operation
    // that throws leaves no entry behind.
    void ProvedOperaci() override
    {
        QString RC, OC;
        TDateTime entry = 0;
        if (!zvolenyZamestnanec(RC, OC, entry))
            throw Exception(kNoDiner);
        if (!refuse.isEmpty())
            throw Exception(refuse);
        done << QStringLiteral("%1/%2/%3").arg(RC, OC, DateOf(entry).toString(Qt::ISODate));
    }
};

inline QString employment(const TEmployment& e)
{
    return QStringLiteral("%1/%2/%3").arg(e.RC, e.OsobniCislo, e.DatumNastupu.toString(Qt::ISODate));
}

// Uses the dialog's own key function, so a test compares with the very form of key the lists hold.
inline QString keyOf(const TEmployment& e)
{
    return ZamestnanecKey(e.RC, e.OsobniCislo, t(e.DatumNastupu));
}

// Every right, with row restrictions by table.
class RestrictedSecurity : public FakeSecurity {
public:
    using FakeSecurity::FakeSecurity;
    // Maps a table name to an SQL condition; a table without an entry yields an empty text.
    QMap<QString, QString> restrictions;
    QString getTableRestrictionFilter(const QString& t) const override { return restrictions.value(t); }
};

struct Manual : Program {
    // The driver folder and the binding factory belong to the whole process, not to this object,
    // which is why the destructor resets both.
    Manual()
    {
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        InstallTerminalDriverBinding();
    }
    ~Manual()
    {
        SetTerminalDriverBindingFactory(nullptr);
        TTerminalDriverInterface::setDriverFolder(QString());
    }
    bool open()
    {
        if (!Program::open())
            return false;
        module->period = std::make_unique<MonthPeriod>(2);
        // The reference is good only until module->security is replaced below, so everything
        // needed from the old object is handed over before that.
        TSecurity& old = *module->security;
        auto restricted = std::make_unique<RestrictedSecurity>(old.connection, old.structure, old.userSettingCCF);
        restricted->userName = QStringLiteral("EVA");
        // Both plain pointers are taken before the move, which leaves restricted empty. The module
        // owns the object from then on.
        security = restricted.get();
        restrictedSecurity = restricted.get();
        module->security = std::move(restricted);
        return true;
    }
    // Deletes the T9 row before inserting it, so each call can replace the ports of the previous
    // one.
    void readingTerminal(quint16 keyPort, quint16 readyPort)
    {
        QString params = QStringLiteral("CallLog=%1\r\nKeyPort=%2\r\nReadyPort=%3\r\nTemplateSize=0")
                             .arg(dir.filePath(QStringLiteral("calls.log")))
                             .arg(keyPort)
                             .arg(readyPort);
        db->Execute(QStringLiteral("delete from Terminal where Kod = 'T9'"));
        canteen->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Čtečka") },
                { "Driver", QStringLiteral("Scripted_R") }, { "KodUrceni", 1 }, { "Parametry", params },
                { "generovatMaxDnuDopredu", 5 } });
        module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T9"));
    }
    // Returns an empty text when the log cannot be opened, for instance before any driver call was
    // logged.
    QString callLog() const
    {
        QFile f(dir.filePath(QStringLiteral("calls.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The card read at the reading terminal, then the action.
    void readCard(TTestOperace& f, const QByteArray& code)
    {
        // The sender comes first because its ready port goes into the terminal's parameters, and
        // it is started before the action that waits for the code.
        const quint16 port = freePort();
        KeySender sender(port, code);
        readingTerminal(port, sender.readyPort());
        sender.start();
        f.A_VyhledatPodleNacteneKarty->trigger();
    }
    std::unique_ptr<TTestOperace> form(const TManualniOperacePresets& presets = {})
    {
        auto f = std::make_unique<TTestOperace>(nullptr, presets);
        f->show();
        // Delivers the events that show() left in the queue, so the test meets a form that has
        // finished opening.
        QCoreApplication::sendPostedEvents();
        return f;
    }
    // Starts from the first row wherever the query stood and leaves it past the last one.
    QStringList column(TADOQuery& q, const QString& name)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(name).AsString();
        return out;
    }
    QTemporaryDir dir;
    // Not owned; null until open() has succeeded.
    RestrictedSecurity* restrictedSecurity = nullptr;
};

inline TManualniOperacePresets presetOf(const TEmployment& e)
{
    TManualniOperacePresets p;
    p.RC = e.RC;
    p.OsobniCislo = e.OsobniCislo;
    p.DatumNastupu = t(e.DatumNastupu);
    return p;
}

} // namespace manualbasetest
