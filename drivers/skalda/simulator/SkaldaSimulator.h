#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

class QTcpServer;

// A stand-in for the Skalda terminal application on 127.0.0.1: it takes
// command lines ended by LF (a CR before it dropped), answers each from a
// script of lines sent with CR LF, sends the bytes of a byte command and
// closes, or misbehaves as its mode says. It runs its own event loop in a
// thread, since the driver blocks the test's thread while it waits.
class SkaldaSimulator : public QThread {
    Q_OBJECT
public:
    enum Mode {
        Scripted, // answers from the script; unknown commands get ERR
        Silent, // reads and never answers
        EndlessLines, // answers every command with lines that never end in "."
        EndlessLine, // answers with one line that never ends
        HalfAnswer, // one line, then closes without "."
        CloseAtOnce // closes every connection as soon as it is accepted
    };

    SkaldaSimulator();
    ~SkaldaSimulator() override;

    quint16 port() const { return m_port; }
    void setMode(Mode mode);
    // Lines without their line ends.
    void setAnswer(const QString& command, const QList<QByteArray>& lines);
    void setBinary(const QString& command, const QByteArray& bytes);
    QStringList received() const;
    int connections() const;

protected:
    void run() override;

private:
    void serve(class QTcpSocket* socket);

    mutable QMutex m_mutex;
    Mode m_mode = Scripted;
    QHash<QString, QList<QByteArray>> m_answers;
    QHash<QString, QByteArray> m_binary;
    QStringList m_received;
    int m_connections = 0;
    quint16 m_port = 0;
    QTcpServer* m_server = nullptr;
};
