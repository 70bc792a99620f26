/*
 * Plays the terminal application on a local port the system picks, in a thread of its own. run()
 * listens and hands each accepted socket to serve(), which cuts the incoming bytes into command
 * lines and answers each as the connection's mode and the script say. The test's thread fills the
 * script and reads the log through the public methods while connections are served, so the script,
 * the mode, the log and the connection count are accessed under m_mutex.
 */
#include "SkaldaSimulator.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
QSemaphore* g_started = nullptr;
}

SkaldaSimulator::SkaldaSimulator()
{
    QSemaphore started;
    g_started = &started;
    start();
    // Waits until run() has stored the port, so port() is valid once the constructor returns. The
    // semaphore is on this stack and g_started is one per process, so two simulators must not be
    // constructed at the same time.
    started.acquire();
    g_started = nullptr;
}

SkaldaSimulator::~SkaldaSimulator()
{
    quit();
    wait();
}

void SkaldaSimulator::setMode(Mode mode)
{
    // serve() copies the mode once per connection, so a change reaches only connections accepted
    // later.
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

void SkaldaSimulator::setAnswer(const QString& command, const QList<QByteArray>& lines)
{
    QMutexLocker lock(&m_mutex);
    m_answers.insert(command, lines);
}

void SkaldaSimulator::setBinary(const QString& command, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_binary.insert(command, bytes);
}

QStringList SkaldaSimulator::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

int SkaldaSimulator::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void SkaldaSimulator::run()
{
    QTcpServer server;
    m_server = &server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            serve(socket);
    });
    g_started->release();
    exec();
    m_server = nullptr;
}

void SkaldaSimulator::serve(QTcpSocket* socket)
{
    Mode mode;
    {
        QMutexLocker lock(&m_mutex);
        ++m_connections;
        mode = m_mode;
    }
    // Connected before any close below, so that a socket closed at once is freed too; its
    // destruction frees the pending bytes.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (mode == CloseAtOnce) {
        socket->close();
        return;
    }
    auto* pending = new QByteArray;
    connect(socket, &QObject::destroyed, [pending] { delete pending; });
    // Keeps an endless answer flowing while the peer still reads.
    auto flood = [socket, mode] {
        // Adds a chunk only while under 64 KiB is unsent, so a slow reader cannot make the buffer
        // grow without end.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 65536)
            socket->write(mode == EndlessLines ? QByteArray("Parametr=hodnota\r\n") : QByteArray(4096, 'x'));
    };
    if (mode == EndlessLines || mode == EndlessLine)
        connect(socket, &QTcpSocket::bytesWritten, socket, flood);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending, mode, flood] {
        pending->append(socket->readAll());
        qsizetype lf;
        while ((lf = pending->indexOf('\n')) >= 0) {
            QByteArray line = pending->left(lf);
            pending->remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            const QString command = QString::fromUtf8(line);
            QList<QByteArray> answer;
            QByteArray binary;
            bool isBinary = false;
            {
                // The script is looked up anew for each command, so a test may change an answer
                // while the connection stays open.
                QMutexLocker lock(&m_mutex);
                m_received << command;
                isBinary = m_binary.contains(command);
                binary = m_binary.value(command);
                answer = m_answers.value(command, { "ERR", "Neznámý příkaz: " + line, "." });
            }
            switch (mode) {
            case Silent:
                break;
            case EndlessLines:
            case EndlessLine:
                flood();
                break;
            case HalfAnswer:
                socket->write("OK\r\n");
                socket->disconnectFromHost();
                return;
            default:
                if (isBinary) {
                    socket->write(binary);
                    socket->disconnectFromHost();
                    return;
                }
                for (const QByteArray& l : answer)
                    socket->write(l + "\r\n");
            }
        }
    });
}
