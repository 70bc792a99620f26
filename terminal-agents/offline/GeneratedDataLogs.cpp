// The logs of generated data: what a generation sent to a terminal, one file
// per kind in the folder the run names.
#include "terminal-agents/offline/OffLineTerminal.h"

#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "foundation/SafeFile.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include <QDir>
#include <QIODevice>

// Starts each list anew with its heading line. Assigning instead of appending drops the lines of
// an earlier generation.
void TOffLineTerminal::createGeneratedDataLogs()
{
    GLog_Menu = QStringList { QStringLiteral(
        "<Den>;<Typ denního jidla>;<Číslo nabídky>;<Kód typu v terminálu>;<Index tlačítka>;"
        "<Číslo nabídky v terminálu>;<Příjem objednávek do>;<Popis nabídky>") };
    GLog_DispenseTimes = QStringList { QStringLiteral("<Čas od>;<Čas do>;<Příloha 1>;<Příloha 2>") };
    GLog_Users = QStringList { QStringLiteral(
        "<Kód ID média>;<Index ID média>;<Jméno>;<Příjmení>;<Číslo kategorie>;<Implicitní počet porcí>;"
        "<Maximální počet porcí>;<Maximální denní počet výdejů>;<Povolen záporný kredit>;"
        "<Povoleno rušení objednávek>;<Povolen odběr bez objednávky>;<Povolena změna počtu>;<Kredit>;"
        "<Limit záporného kreditu>;<Velikost biometrické šablony>") };
    GLog_Orders = QStringList { QStringLiteral(
        "<Kód ID média>;<Index ID média>;<Den>;<Index tlačítka terminálu>;<Typ jídla>;<Číslo jídla>;<Počet>;"
        "<Pořadí výdeje>") };
}

// Writes four files when WriteGLog is set and does nothing otherwise. An Exception on the way, the
// refused code included, goes on to the caller with a common first line.
void TOffLineTerminal::saveGeneratedDataLogs()
{
    if (!WriteGLog)
        return;
    try {
        // The code comes from the database and names a file in the folder:
        // it may not lead anywhere else.
        const QString code = terminalCode();
        // An empty code is refused as well, as the file name would then begin with the infix. A
        // code such as "../T1" fails on the slash.
        if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\'))
            || code.contains(QStringLiteral("..")))
            throw Exception(Format(_("Kód terminálu \"%s\" nelze použít v názvu souboru."), { code }));
        QString folder = GLogDirName;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // In this format nn stands for minutes, as mm is the month: 5 March 2024, 12:01 gives
        // 20240305_1201. One stamp serves all four files, so they can be matched by name.
        const QString stamp = FormatDateTime(QStringLiteral("yyyymmdd_hhnn"), GLogTimestamp);
        // Holds pointers to the lists, so no lines are copied.
        const struct {
            const char* infix;
            const QStringList* lines;
        } logs[] = { { "_MENU_", &GLog_Menu }, { "_DTIMES_", &GLog_DispenseTimes }, { "_USERS_", &GLog_Users },
            { "_ORDERS_", &GLog_Orders } };
        for (const auto& log : logs) {
            QByteArray bytes;
            // Every line ends with CR LF, the last one too.
            for (const QString& line : *log.lines)
                bytes += ToCP1250(line) + QByteArrayLiteral("\r\n");
            // Code T1 gives names such as T1_MENU_20240305_1201.log.
            ReplaceFile(folder + code + QLatin1String(log.infix) + stamp + QStringLiteral(".log"),
                [&bytes](QIODevice& device) { device.write(bytes); });
        }
    } catch (const Exception& e) {
        throw Exception(_("Chyba při zápisu LOGu generovaných dat do terminálu!") + QLatin1Char('\r') + e.Message());
    }
}
