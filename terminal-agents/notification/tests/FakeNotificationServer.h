/*
 * Parses the client's byte stream on the server's thread, records each call and writes the
 * scripted reply. The listener, the sockets and the connection map belong to that thread, and
 * listen() and stop() reach them through run(), which blocks until the work is done. The script,
 * the recorded calls and the counters are shared with the test's thread under m_mutex, and
 * m_changed wakes a test that waits for them. A test calls listen(), sets a script if the default
 * answer will not do, lets the client work and then looks the calls up by index.
 */
#pragma once

// A notification server for the tests, written from the wire form: it reads
// "CALL <function>" lines with their parameter blob and answers each as the
// test scripts it; "EXIT" is answered "OK." unless told otherwise. It runs
// on a thread of its own, so that a test may block in a client meanwhile.

#include "foundation/ConfigurationContainer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace notificationtest {

struct FakeCall {
    QString function;
    TGContainerPtr params;
    int connection = 0; // 1 for the first connection accepted, and so on
};

// The kind decides which fields count: result for Ok, raw and closeAfter for Raw, none for Close
// and Silent. A default reply is Ok with an empty container, which is also the answer when no
// script is set.
struct FakeReply {
    enum Kind { Ok, Raw, Close, Silent } kind = Ok;
    TGContainerPtr result; // Ok: the result blob (null: an empty container)
    QByteArray raw;
    bool closeAfter = false; // Raw: the connection closed after the bytes

    static FakeReply ok(TGContainerPtr result = nullptr)
    {
        FakeReply r;
        r.result = std::move(result);
        return r;
    }
    static FakeReply bytes(const QByteArray& raw)
    {
        FakeReply r;
        r.kind = Raw;
        r.raw = raw;
        return r;
    }
    static FakeReply bytesThenClose(const QByteArray& raw)
    {
        FakeReply r = bytes(raw);
        r.closeAfter = true;
        return r;
    }
    static FakeReply close()
    {
        FakeReply r;
        r.kind = Close;
        return r;
    }
    static FakeReply silent()
    {
        FakeReply r;
        r.kind = Silent;
        return r;
    }
};

// The blob of the wire: a 4-byte big-endian length and the container's bytes.
inline QByteArray blobOf(const TGConfigurationContainer& c)
{
    const QByteArray body = c.saveToBytes();
    QByteArray out(4, '\0');
    // The length covers the body alone: a body of 16 bytes goes out as 00 00 00 10 and then the 16
    // bytes, 20 in all.
    qToBigEndian<qint32>(qint32(body.size()), out.data());
    return out + body;
}

// The root's keys and values as "key=value" ("key{...}" for a container),
// sorted, for hand-written expectations.
inline QString dumpContainer(const TGConfigurationContainer* c)
{
    QStringList items;
    for (qint32 i = 0; i < c->currentCount(); ++i) {
        const TGConfigurationContainer* e = c->currentItems(i);
        const QString name = c->currentNames(i);
        if (e->isContainer())
            items << name + QLatin1Char('{') + dumpContainer(e) + QLatin1Char('}');
        else if (e->isBoolean())
            items << name + (e->asBoolean() ? QStringLiteral("=true") : QStringLiteral("=false"));
        else
            items << name + QLatin1Char('=') + e->asString();
    }
    // Sorting at each level makes the text independent of the order of the keys. Names with an
    // underscore come before lower-case ones, as in "_Kind=1,n=5".
    items.sort();
    return items.join(QLatin1Char(','));
}

class FakeNotificationServer {
public:
    using Script = std::function<FakeReply(const FakeCall&)>;

    FakeNotificationServer()
    {
        // Slots connected with m_context as their receiver, and the work given to run(), are
        // executed on the thread it lives on.
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~FakeNotificationServer()
    {
        // Must come before quit(): the sockets are closed through the thread's event loop, and
        // run() would block without it.
        stop();
        m_thread.quit();
        m_thread.wait();
    }

    bool listen(quint16 port = 0)
    {
        // Port 0 lets the system choose a free port; port() then tells which one. The result can
        // be read after run() because the work is finished by then.
        bool ok = false;
        run([&] {
            m_server = new QTcpServer(&m_context);
            QObject::connect(m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
            ok = m_server->listen(QHostAddress(QHostAddress::LocalHost), port);
            m_port = m_server->serverPort();
        });
        return ok;
    }
    quint16 port() const { return m_port; }

    // Closes the listener and every connection.
    void stop()
    {
        run([&] {
            // abort() reports the disconnection at once, which would edit the map
            std::map<QTcpSocket*, Connection> connections;
            // With m_connections empty, the disconnected slot finds nothing to erase and leaves
            // the socket to this loop. A second stop(), as from the destructor, meets an empty map
            // and a null listener.
            connections.swap(m_connections);
            for (auto& [socket, connection] : connections) {
                socket->abort();
                socket->deleteLater();
            }
            delete m_server;
            m_server = nullptr;
        });
    }

    // The script is called on the server's thread with m_mutex held, so it must not call methods
    // of this class that lock it, such as callCount().
    void setScript(Script script)
    {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }
    void setAnswerExit(bool answer)
    {
        std::lock_guard lock(m_mutex);
        m_answerExit = answer;
    }

    // Waits (at most ms) until count calls have come.
    bool waitForCalls(int count, int ms = 8000)
    {
        std::unique_lock lock(m_mutex);
        // The count covers all calls since construction, so calls that came earlier satisfy it at
        // once. False means the time ran out.
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return int(m_calls.size()) >= count; });
    }
    bool waitForExits(int count, int ms = 8000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_exits >= count; });
    }
    int callCount()
    {
        std::lock_guard lock(m_mutex);
        return int(m_calls.size());
    }
    QString function(int index)
    {
        std::lock_guard lock(m_mutex);
        // Indexes start at 0 in order of arrival; at() throws for a call that has not come.
        return m_calls.at(size_t(index)).function;
    }
    QString params(int index)
    {
        std::lock_guard lock(m_mutex);
        return dumpContainer(m_calls.at(size_t(index)).params.get());
    }
    TGContainerPtr paramsCopy(int index)
    {
        std::lock_guard lock(m_mutex);
        // A copy, so the test can keep or change it without touching the record.
        return m_calls.at(size_t(index)).params->clone();
    }
    int connectionOf(int index)
    {
        std::lock_guard lock(m_mutex);
        return m_calls.at(size_t(index)).connection;
    }
    int exits()
    {
        std::lock_guard lock(m_mutex);
        return m_exits;
    }
    QStringList otherLines()
    {
        std::lock_guard lock(m_mutex);
        return m_otherLines;
    }

private:
    // The parsing state of one socket. The buffer holds bytes not yet used, wantBlob tells whether
    // a line or a blob comes next, and function carries the name from the CALL line to its blob.
    struct Connection {
        QByteArray buffer;
        bool wantBlob = false;
        QString function;
        int number = 0;
    };

    // Blocks the caller until f has run, so f may capture locals by reference. Calling it on the
    // server's own thread would deadlock.
    template <typename F> void run(F&& f)
    {
        QMetaObject::invokeMethod(&m_context, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    void accept()
    {
        // One signal may stand for several waiting connections, so all are taken.
        while (QTcpSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
            m_connections[socket].number = ++m_accepted;
            QObject::connect(socket, &QTcpSocket::readyRead, &m_context, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, &m_context, [this, socket] {
                // A socket already taken out of the map by stop() or read() is left alone here.
                if (m_connections.erase(socket))
                    socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket* socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        Connection& c = it->second;
        c.buffer += socket->readAll();
        // Data may arrive in pieces or with several calls at once. The loop uses up every complete
        // line and blob and returns when the rest is incomplete, keeping it in the buffer for the
        // next readyRead.
        for (;;) {
            if (!c.wantBlob) {
                const qsizetype lf = c.buffer.indexOf('\n');
                if (lf < 0)
                    return;
                QByteArray line = c.buffer.left(lf);
                c.buffer.remove(0, lf + 1);
                // Lines ending in LF alone are accepted as well as CR LF.
                if (line.endsWith('\r'))
                    line.chop(1);
                if (line.left(5).compare("CALL ", Qt::CaseInsensitive) == 0) {
                    c.function = QString::fromLatin1(line.mid(5));
                    c.wantBlob = true;
                } else if (line.compare("EXIT", Qt::CaseInsensitive) == 0) {
                    bool answer = false;
                    {
                        std::lock_guard lock(m_mutex);
                        // Counted even when the answer is withheld. The socket stays open either
                        // way, so closing it is left to the client.
                        ++m_exits;
                        answer = m_answerExit;
                    }
                    m_changed.notify_all();
                    if (answer)
                        socket->write("OK.\r\n");
                } else {
                    std::lock_guard lock(m_mutex);
                    // Kept so that a test can check that the client sent nothing but calls and
                    // EXIT.
                    m_otherLines << QString::fromLatin1(line);
                }
                continue;
            }
            if (c.buffer.size() < 4)
                return;
            const qint32 length = qFromBigEndian<qint32>(c.buffer.constData());
            // For a length of 16 the buffer must hold 20 bytes before anything is removed.
            if (c.buffer.size() < 4 + qsizetype(length))
                return;
            FakeCall call;
            call.function = c.function;
            call.connection = c.number;
            call.params = TGConfigurationContainer::Create();
            call.params->loadFromBytes(c.buffer.mid(4, length));
            c.buffer.remove(0, 4 + length);
            c.wantBlob = false;
            FakeReply reply;
            {
                std::lock_guard lock(m_mutex);
                if (m_script)
                    reply = m_script(call);
            }
            const QString function = c.function;
            {
                std::lock_guard lock(m_mutex);
                // Recorded before the reply is written, so a client that has its answer can look
                // the call up without waitForCalls().
                m_calls.push_back(std::move(call));
            }
            m_changed.notify_all();
            switch (reply.kind) {
            case FakeReply::Ok: {
                const TGContainerPtr empty = TGConfigurationContainer::Create();
                socket->write("OK " + function.toLatin1() + "\r\n" + blobOf(reply.result ? *reply.result : *empty));
                break;
            }
            case FakeReply::Raw:
                socket->write(reply.raw);
                if (reply.closeAfter) {
                    m_connections.erase(socket);
                    socket->disconnectFromHost(); // after the bytes are out
                    // c refers to the entry just erased, so the loop must not go on.
                    return;
                }
                break;
            case FakeReply::Close:
                m_connections.erase(socket); // before abort(), which reports at once
                socket->abort();
                socket->deleteLater();
                return;
            case FakeReply::Silent:
                // Nothing is written and the connection stays open, which makes the client run
                // into its own timeout.
                break;
            }
        }
    }

    QThread m_thread;
    QObject m_context;
    QTcpServer* m_server = nullptr; // on the server's thread
    std::map<QTcpSocket*, Connection> m_connections;
    int m_accepted = 0;
    quint16 m_port = 0;

    // Guards the members below it, which both threads use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Script m_script;
    bool m_answerExit = true;
    std::vector<FakeCall> m_calls;
    int m_exits = 0;
    QStringList m_otherLines;
};

} // namespace notificationtest
