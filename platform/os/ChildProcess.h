#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

// A child program started from an argument list (never from one command
// text), optionally with two pipes as its standard input and output.
// Standard error goes to /dev/null. The parent's pipe ends are
// close-on-exec, so children started by other threads never inherit them.
class TChildProcess {
public:
    static constexpr int StillActive = 259; // exit code while the child runs
    static constexpr int KilledExitCode = 4;

    TChildProcess();
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // False and the system's error text when the program cannot be started.
    bool start(const QString& program, const QStringList& arguments, bool withPipes, QString& error);
    // A tool that must neither read nor write the parent's standard handles
    // (an agent's are its pipes to the starting program): all three are
    // /dev/null. extraEnvironment ("NAME=value") is added to the parent's
    // environment, replacing variables of the same name.
    bool startDetached(const QString& program, const QStringList& arguments, const QStringList& extraEnvironment,
                       QString& error);
    // A program name without "/" is looked up in PATH (off: taken relative
    // to the current folder, as the agents' programs are).
    void setPathLookup(bool on) { m_pathLookup = on; }
    bool isStarted() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The exit code; StillActive while the child runs; with `wait`, first waits for its end.
    int exitCode(bool wait);
    // Ends the child; its exit code becomes KilledExitCode.
    bool kill(QString& error);

    int writeHandle() const { return m_writeFd; } // the child's standard input
    int readHandle() const { return m_readFd; }   // the child's standard output
    // Writes all bytes; false and the errno on failure (a dead child gives EPIPE).
    bool writeBytes(const char* data, qsizetype size, int& errorCode);
    // Closes the parent's pipe ends; false and the errno when a close fails.
    bool closePipes(int& errorCode);

private:
    enum class Handles { Inherited, Pipes, Null };
    bool spawn(const QString& program, const QStringList& arguments, Handles handles,
               const QStringList& extraEnvironment, QString& error);
    pid_t m_pid = -1;
    int m_writeFd = -1;
    int m_readFd = -1;
    bool m_reaped = false;
    int m_exitCode = 0;
    bool m_killed = false;
    bool m_pathLookup = false;
};

// Reaps the child on a thread of its own when it ends, so that a child that
// nobody waits for leaves no zombie behind.
void ReapWhenEnded(std::unique_ptr<TChildProcess> child);
// Waits until every child handed to ReapWhenEnded has ended and been reaped.
void JoinChildReapers();

// Reads a pipe with a time-out per wait, unbuffered, so that exactly what a
// reader asks for is taken from the pipe and the next answer stays in it.
class TPipeReadDevice : public QIODevice {
    Q_OBJECT
public:
    TPipeReadDevice(int fd, int timeoutMs, QObject* parent = nullptr);
    bool isSequential() const override { return true; }
    bool timedOut() const { return m_timedOut; }
    bool atEndOfPipe() const { return m_eof; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int m_fd;
    int m_timeoutMs;
    bool m_timedOut = false;
    bool m_eof = false;
};

// Writes to a file handle (an agent's standard output) without buffering.
class TFdWriteDevice : public QIODevice {
    Q_OBJECT
public:
    explicit TFdWriteDevice(int fd, QObject* parent = nullptr);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    int m_fd;
};

// A write to a pipe whose reader is gone must fail with EPIPE, not end the process.
void IgnoreBrokenPipeSignal();
QString SystemErrorText(int errorCode);
