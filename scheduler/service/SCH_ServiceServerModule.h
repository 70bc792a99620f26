#pragma once

#include "foundation/MultiReadSingleWriteLock.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QTcpSocket;
class TAbstractThreadedLogWriter;
class TGConfigurationContainer;
class TSchedulerServiceClientThread;
class TTasksScheduler;

// Who may command the service. Addresses are matched against the permitted
// peers (an IPv4-mapped address as its IPv4 form). A peer on this computer
// must also run as root, as the service's own user or as a member of the
// manager group, found from the owner of its socket in the kernel's table.
struct TSchedulerPeerRules {
    QList<QHostAddress> permittedPeers{QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1"))};
    QString managerGroup;

    // "PermittedPeers": addresses separated by ";"; an empty text keeps the default.
    static QList<QHostAddress> parsePeers(const QString& text);
    bool addressPermitted(const QHostAddress& peer) const;
    bool allLoopback() const;
    bool userPermitted(uid_t uid) const;
};

// The owner of the TCP connection whose local end is (address, port) and
// whose remote end is (remoteAddress, remotePort), from /proc/net/tcp and tcp6;
// false when it cannot be found.
bool FindSocketOwner(const QHostAddress& address, quint16 port, const QHostAddress& remoteAddress,
                     quint16 remotePort, uid_t& uid);
bool IsAddressOfThisHost(const QHostAddress& address);

// The command server: one listening thread, one thread per connection.
class TSchedulerServiceServerModule {
public:
    static constexpr int MaxConnections = 64;
    // Writes the schedule file; raises when it could not.
    using TSaveHook = std::function<void(const TGConfigurationContainer& content)>;

    TSchedulerServiceServerModule(TAbstractThreadedLogWriter* logWriter, TTasksScheduler* scheduler);
    ~TSchedulerServiceServerModule();
    TSchedulerServiceServerModule(const TSchedulerServiceServerModule&) = delete;
    TSchedulerServiceServerModule& operator=(const TSchedulerServiceServerModule&) = delete;

    void setPeerRules(const TSchedulerPeerRules& rules);
    void setSaveHook(TSaveHook hook);
    void setBlobTimeoutMs(int ms) { m_blobTimeoutMs = ms; }
    int blobTimeoutMs() const { return m_blobTimeoutMs; }

    // Raises when the port cannot be opened.
    void start(quint16 listeningPort);
    void stop();
    bool active() const;
    // The port listened on (the one chosen when 0 was asked).
    quint16 serverPort() const;

    // Saves the schedule and the SMTP settings when they changed.
    void saveShedulerIfModified();

    bool admits(QTcpSocket& socket) const;
    static QString peerText(const QHostAddress& address, quint16 port);

    TAbstractThreadedLogWriter* logWriter;
    TTasksScheduler* scheduler;

private:
    class Listener;
    friend class Listener;
    void accepted(qintptr descriptor);
    void reapFinished();

    TSchedulerPeerRules m_rules;
    TSaveHook m_saveHook;
    mutable std::mutex m_mutex;
    std::unique_ptr<Listener> m_listener;
    std::vector<std::unique_ptr<TSchedulerServiceClientThread>> m_connections;
    TMultiReadSingleWriteLock m_saveLock;
    int m_blobTimeoutMs = 60000;
};
