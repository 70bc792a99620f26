// Writes a file that ships beside the programs (a structure file, a file of
// reports and scripts) from its text form in the source tree.
//
//   sdfgen <source text> <output file>   writes the stream form
//   sdfgen --checksum <source text>      prints the stamp line of the source
//   sdfgen --text <file>                 prints a shipped file as text

#include "database/ContainerText.h"
#include "database/DBStructureFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTextStream>
#include <QTime>

#include <cstdio>

namespace {

QString readSource(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

QString stampText(TDateTime stamp)
{
    QDate d;
    QTime t;
    DecodeDateTime(stamp, d, t);
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

int run(const QStringList& args)
{
    QTextStream out(stdout);
    if (args.size() == 2 && args[0] == QLatin1String("--checksum")) {
        TGContainerPtr root = ReadContainerText(readSource(args[1]), args[1]);
        TDBStructureFile file;
        file.assign(std::move(root));
        const auto stamp = file.versionTimeStamp();
        out << (stamp ? stampText(*stamp) : QStringLiteral("?")) << ' '
            << QString::fromLatin1(StructureChecksum(file.root())) << '\n';
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--text")) {
        TDBStructureFile file;
        file.loadFromFile(args[1]);
        out << WriteContainerText(file.root());
        return 0;
    }
    if (args.size() == 2 && !args[0].startsWith(QLatin1Char('-'))) {
        TGContainerPtr root = ReadContainerText(readSource(args[0]), args[0]);
        TDBStructureFile file;
        file.assign(std::move(root));
        if (!file.applicationID() || !file.versionTimeStamp())
            throw Exception(QStringLiteral("%1: ApplicationID (a text) and VersionTimeStamp (a datetime) are required")
                                .arg(args[0]));
        file.root().saveToFile(args[1]);
        return 0;
    }
    std::fputs("usage: sdfgen <source> <output> | --checksum <source> | --text <file>\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    try {
        return run(args);
    } catch (const Exception& e) {
        std::fprintf(stderr, "sdfgen: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
}
