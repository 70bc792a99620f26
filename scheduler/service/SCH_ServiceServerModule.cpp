/*
 * Runs the TCP side of the service: opens the listening ports, decides which peers may use the
 * scheduler and keeps a thread for each connection. The listener thread hands accepted descriptors
 * to the module; the client thread made for one asks the module for admission and, after a
 * successful call, for a save of the changed schedule. m_mutex guards the listener, the
 * connections, the rules and the save hook. stop() releases it before waiting for the listener or
 * the clients, because those threads take it themselves.
 */
#include "SCH_ServiceServerModule.h"

#include "SCH_Scheduler.h"
#include "SCH_ServiceClientThread.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ThreadedLogWriter.h"

#include <QFile>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cstring>
#include <future>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// ---------------------------------------------------------------- peers

QList<QHostAddress> TSchedulerPeerRules::parsePeers(const QString& text)
{
    QList<QHostAddress> out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QHostAddress a;
        if (a.setAddress(part.trimmed()))
            out.append(a);
    }
    // An empty text, or one without a single readable address, falls back to the list of a newly
    // made rules object.
    if (out.isEmpty())
        out = TSchedulerPeerRules().permittedPeers;
    return out;
}

bool TSchedulerPeerRules::addressPermitted(const QHostAddress& peer) const
{
    for (const QHostAddress& a : permittedPeers)
        if (a.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

// start() uses this to choose between loopback and all interfaces. One entry outside loopback is
// enough for false; an empty list gives true.
bool TSchedulerPeerRules::allLoopback() const
{
    for (const QHostAddress& a : permittedPeers)
        if (!a.isLoopback())
            return false;
    return true;
}

bool TSchedulerPeerRules::userPermitted(uid_t uid) const
{
    // Root and the service's own account pass before the group is looked at, so they do not depend
    // on managerGroup being set or existing.
    if (uid == 0 || uid == ::geteuid())
        return true;
    if (managerGroup.isEmpty())
        return false;
    const QByteArray groupName = managerGroup.toLocal8Bit();
    group gr{};
    group* grp = nullptr;
    // The group entry points into this buffer and the user entry into the second one, so both must
    // live until the member loop ends. A lookup that fails, for instance because the entry does
    // not fit, counts as not permitted. An unknown name returns 0 with a null result, hence the
    // double check.
    std::vector<char> buffer(16384);
    if (getgrnam_r(groupName.constData(), &gr, buffer.data(), buffer.size(), &grp) != 0 || !grp)
        return false;
    passwd pw{};
    passwd* pwp = nullptr;
    std::vector<char> pwBuffer(16384);
    if (getpwuid_r(uid, &pw, pwBuffer.data(), pwBuffer.size(), &pwp) != 0 || !pwp)
        return false;
    // Compared separately because the member list usually leaves out users who have the group as
    // their primary one.
    if (pwp->pw_gid == grp->gr_gid)
        return true;
    for (char** m = grp->gr_mem; m && *m; ++m)
        if (strcmp(*m, pwp->pw_name) == 0)
            return true;
    return false;
}

namespace {
// The address as /proc/net/tcp writes it: 32-bit words in the host's order, in hex.
QByteArray procAddress(const QHostAddress& address, bool v6)
{
    QByteArray out;
    if (!v6) {
        const quint32 a = htonl(address.toIPv4Address());
        return QByteArray::number(a, 16).rightJustified(8, '0').toUpper();
    }
    const Q_IPV6ADDR a = address.toIPv6Address();
    for (int w = 0; w < 4; ++w) {
        quint32 word;
        // The bytes are copied unswapped, so the word takes the host's order: the last four bytes
        // of ::1 give "01000000" on a little-endian host.
        memcpy(&word, a.c + w * 4, 4);
        out += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return out;
}

QByteArray procEndpoint(const QHostAddress& address, quint16 port, bool v6)
{
    return procAddress(address, v6) + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

// Finds the row of one socket end and takes its user id. Row 0 holds the column titles. After
// simplified(), field 1 is the local endpoint, field 2 the remote one and field 7 the user id,
// hence the minimum of 8 fields. uid is meaningful only when the result is true.
bool findIn(const QString& file, const QByteArray& local, const QByteArray& remote, uid_t& uid)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        if (fields.at(1) == local && fields.at(2) == remote) {
            bool ok = false;
            uid = uid_t(fields.at(7).toULong(&ok));
            return ok;
        }
    }
    return false;
}
} // namespace

// A connection within this host has a row for each of its ends. The first address and port are
// matched as the local side, so a caller that passes the client's endpoint first gets the client's
// user and not the service's.
bool FindSocketOwner(const QHostAddress& address, quint16 port, const QHostAddress& remoteAddress, quint16 remotePort,
                     uid_t& uid)
{
    bool v4ok = false;
    const QHostAddress a4(address.toIPv4Address(&v4ok));
    bool r4ok = false;
    const QHostAddress r4(remoteAddress.toIPv4Address(&r4ok));
    if (v4ok && r4ok
        && findIn(QStringLiteral("/proc/net/tcp"), procEndpoint(a4, port, false), procEndpoint(r4, remotePort, false),
                  uid))
        return true;
    // A client of a dual-stack listener may appear in tcp6 with mapped addresses.
    QHostAddress a6 = address, r6 = remoteAddress;
    if (v4ok)
        a6 = QHostAddress(QStringLiteral("::ffff:") + a4.toString());
    if (r4ok)
        r6 = QHostAddress(QStringLiteral("::ffff:") + r4.toString());
    return findIn(QStringLiteral("/proc/net/tcp6"), procEndpoint(a6, port, true), procEndpoint(r6, remotePort, true),
                  uid);
}

// A client on this host may also connect through one of its network addresses, so a loopback test
// alone would miss it.
bool IsAddressOfThisHost(const QHostAddress& address)
{
    if (address.isLoopback())
        return true;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

// ---------------------------------------------------------------- the listener

class TSchedulerServiceServerModule::Listener : public QThread {
public:
    class Server : public QTcpServer {
    public:
        explicit Server(Listener* l) : m_listener(l) {}

    protected:
        // Passing on the raw descriptor, instead of letting QTcpServer build a socket, leaves the
        // client thread free to create the socket itself.
        void incomingConnection(qintptr descriptor) override { m_listener->m_module->accepted(descriptor); }

    private:
        Listener* m_listener;
    };

    Listener(TSchedulerServiceServerModule* module, quint16 port, QList<QHostAddress> addresses)
        : m_module(module), m_port(port), m_addresses(std::move(addresses))
    {
    }

    // Opens the ports; the error text when one cannot be opened.
    QString begin()
    {
        // Blocks until run() reports through the promise, which it does once: with an error text,
        // or with an empty one when every port is open.
        start();
        return m_ready.get_future().get();
    }
    void end()
    {
        m_stop = true;
        wait();
    }
    quint16 port() const { return m_boundPort; }

protected:
    void run() override
    {
        // Created here so that the servers belong to the thread that polls them. An early return
        // closes those already opened.
        std::vector<std::unique_ptr<Server>> servers;
        quint16 port = m_port;
        for (const QHostAddress& a : m_addresses) {
            auto s = std::make_unique<Server>(this);
            if (!s->listen(a, port)) {
                m_ready.set_value(s->errorString());
                return;
            }
            port = s->serverPort();
            servers.push_back(std::move(s));
        }
        // Stored before the promise is fulfilled, so port() is right as soon as begin() returns.
        m_boundPort = port;
        m_ready.set_value(QString());
        while (!m_stop) {
            // The servers are polled in turn. Two at 50 ms or one at 100 ms make an idle pass last
            // about 100 ms, which is roughly how long end() waits.
            for (auto& s : servers)
                s->waitForNewConnection(servers.size() > 1 ? 50 : 100);
        }
    }

private:
    TSchedulerServiceServerModule* m_module;
    quint16 m_port;
    QList<QHostAddress> m_addresses;
    std::promise<QString> m_ready;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_boundPort{0};
};

// ---------------------------------------------------------------- the module

TSchedulerServiceServerModule::TSchedulerServiceServerModule(TAbstractThreadedLogWriter* logWriter,
                                                             TTasksScheduler* scheduler)
    : logWriter(logWriter), scheduler(scheduler)
{
}

TSchedulerServiceServerModule::~TSchedulerServiceServerModule()
{
    if (active())
        stop();
}

void TSchedulerServiceServerModule::setPeerRules(const TSchedulerPeerRules& rules)
{
    std::lock_guard l(m_mutex);
    m_rules = rules;
}

void TSchedulerServiceServerModule::setSaveHook(TSaveHook hook)
{
    std::lock_guard l(m_mutex);
    m_saveHook = std::move(hook);
}

bool TSchedulerServiceServerModule::active() const
{
    std::lock_guard l(m_mutex);
    return m_listener != nullptr;
}

quint16 TSchedulerServiceServerModule::serverPort() const
{
    std::lock_guard l(m_mutex);
    return m_listener ? m_listener->port() : 0;
}

void TSchedulerServiceServerModule::start(quint16 listeningPort)
{
    QList<QHostAddress> addresses;
    {
        std::lock_guard l(m_mutex);
        if (m_listener)
            return;
        if (m_rules.allLoopback()) {
            addresses.append(QHostAddress(QHostAddress::LocalHost));
            // ::1 only where the host has IPv6.
            QTcpServer probe;
            if (probe.listen(QHostAddress(QHostAddress::LocalHostIPv6), 0))
                addresses.append(QHostAddress(QHostAddress::LocalHostIPv6));
        } else {
            // All interfaces are opened here whatever the list says; admits() applies the list to
            // each connection.
            addresses.append(QHostAddress(QHostAddress::Any));
        }
    }
    auto listener = std::make_unique<Listener>(this, listeningPort, addresses);
    const QString error = listener->begin();
    if (!error.isEmpty()) {
        // The error is reported just before run() returns, and a QThread must not be destroyed
        // while it is still running.
        listener->wait();
        throw Exception(error);
    }
    {
        std::lock_guard l(m_mutex);
        m_listener = std::move(listener);
    }
    if (logWriter)
        logWriter->addLogRecord(QStringLiteral("Service server started."), QString());
}

void TSchedulerServiceServerModule::stop()
{
    std::unique_ptr<Listener> listener;
    std::vector<std::unique_ptr<TSchedulerServiceClientThread>> connections;
    {
        std::lock_guard l(m_mutex);
        // From here on active() is false, and a second stop() finds no listener to end.
        listener = std::move(m_listener);
    }
    if (listener)
        listener->end();
    {
        std::lock_guard l(m_mutex);
        // Taken only after the listener has ended, so accepted() can no longer add a connection
        // that would be missed.
        connections.swap(m_connections);
    }
    // All are shut down before the first is waited for, so the threads finish side by side.
    for (auto& c : connections)
        c->shutdownConnection();
    connections.clear(); // each waits for its thread
    if (listener && logWriter)
        logWriter->addLogRecord(QStringLiteral("Service server stopped."), QString());
}

// Needs m_mutex held by the caller. The wait is short, since a thread reports finishedServing only
// as its last step.
void TSchedulerServiceServerModule::reapFinished()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if ((*it)->finishedServing()) {
            (*it)->wait();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void TSchedulerServiceServerModule::accepted(qintptr descriptor)
{
    std::lock_guard l(m_mutex);
    reapFinished();
    // Finished connections are already removed, so only those still being served count. A client
    // over the limit is disconnected without a reply.
    if (int(m_connections.size()) >= MaxConnections) {
        ::close(int(descriptor));
        return;
    }
    auto thread = std::make_unique<TSchedulerServiceClientThread>(descriptor, this, scheduler, logWriter);
    thread->start();
    m_connections.push_back(std::move(thread));
}

QString TSchedulerServiceServerModule::peerText(const QHostAddress& address, quint16 port)
{
    bool v4 = false;
    const quint32 a4 = address.toIPv4Address(&v4);
    return (v4 ? QHostAddress(a4).toString() : address.toString()) + QLatin1Char(':') + QString::number(port);
}

bool TSchedulerServiceServerModule::admits(QTcpSocket& socket) const
{
    TSchedulerPeerRules rules;
    {
        std::lock_guard l(m_mutex);
        rules = m_rules;
    }
    const QHostAddress peer = socket.peerAddress();
    if (!rules.addressPermitted(peer))
        return false;
    // A peer on another host has no socket in the local tables, so its address alone decides. For
    // a local one the user must be found and permitted, and a failed lookup refuses it.
    if (!IsAddressOfThisHost(peer))
        return true;
    uid_t uid = 0;
    if (!FindSocketOwner(peer, socket.peerPort(), socket.localAddress(), socket.localPort(), uid))
        return false;
    return rules.userPermitted(uid);
}

void TSchedulerServiceServerModule::saveShedulerIfModified()
{
    if (!scheduler || !scheduler->SchedulingModified())
        return;
    TSaveHook hook;
    {
        // The copy lets the hook run without m_mutex, so a slow save does not hold up new
        // connections.
        std::lock_guard l(m_mutex);
        hook = m_saveHook;
    }
    TWriteLocker lock(m_saveLock);
    // Another connection may have saved the change while this one waited for the lock.
    if (!scheduler->SchedulingModified())
        return;
    auto content = TGConfigurationContainer::Create();
    scheduler->saveSheduledTaskListToCCF(content.get());
    scheduler->saveSMTPSettingsToCCF(content.get());
    if (hook)
        hook(*content);
    // Reached only when the hook has returned. If it raises, the flag stays set and the next
    // successful call tries the save again.
    scheduler->resetSchedulingModifiedStatus();
}
