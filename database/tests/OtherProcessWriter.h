#pragma once

// A second program writing to the test's database: the test program starts
// itself again with "--other-writer <connection text>", sends it one SQL
// statement a line and waits for its answer, so that the writes come from
// another process at points the test chooses (no timed waits).

#include "platform/data/ADOConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace testdb {

// In main, before anything else: runs the writer and returns its exit code
// when the program was started as one, otherwise -1.
inline int runOtherWriterIfAsked(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--other-writer") != 0)
        return -1;
    QCoreApplication app(argc, argv);
    try {
        TADOConnection connection;
        connection.setConnectionString(QString::fromUtf8(argv[2]));
        connection.Open();
        std::string line;
        while (std::getline(std::cin, line)) {
            try {
                connection.Execute(QString::fromStdString(line)); // each statement commits on its own
                std::cout << "ok" << std::endl;
            } catch (const Exception& e) {
                std::cout << "error " << e.Message().simplified().toStdString() << std::endl;
            }
        }
        connection.Close();
    } catch (const Exception& e) {
        std::cout << "error " << e.Message().simplified().toStdString() << std::endl;
        return 1;
    }
    return 0;
}

class OtherProcessWriter {
public:
    explicit OtherProcessWriter(const QString& connectionString)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--other-writer"), connectionString});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        m_started = m_process.waitForStarted(30000);
    }
    ~OtherProcessWriter()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    bool started() const { return m_started; }

    // Runs the statement in the other process and returns "ok" or "error ...".
    QString execute(const QString& sql)
    {
        m_process.write(sql.toUtf8() + '\n');
        m_process.waitForBytesWritten(30000);
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("error no answer from the other process");
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace testdb
