/*
 * Builds the fixed list of tasks that can be scheduled, each with the agent that runs it, its
 * parameter texts and a flag for repeating after an error. The parameter descriptions are put
 * together first, from translatable Czech text and literal option names, and are then placed in
 * the TTask entries. A new vector is returned on every call, so a caller may keep or copy the
 * entries as it likes.
 */
#include "RefektaTaskCatalogue.h"

#include "platform/os/Translation.h"

namespace {
// For text a user reads: it goes through _() for translation. The complete literal is what gets
// looked up, so editing or splitting one also changes its key.
QString t(const char16_t* text)
{
    return _(QString::fromUtf16(text));
}
// For text that must stay the same in any language, such as option names and sample paths. Passing
// "-terminals:" through t() could show the user an option that the agent does not know.
QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}
// Tabs line up the explanations behind the options. Most descriptions break lines with a lone CR,
// while the on-line server's text uses CR LF.
const QString TAB = QStringLiteral("\t");
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// Shared by the terminal tasks 20, 30, 40, 50 and 53, so a change here shows up in all of them.
QString terminalDescription()
{
    return s(u"-terminals:") + t(u"<seznam terminálů>") + TAB
        + t(u"- Seznam kódů terminálů, oddělených středníkem, pro které bude provedena úloha.") + CR + s(u"-lines:")
        + t(u"<seznam linek>") + TAB + TAB
        + t(u"- Seznam linek terminálů, oddělených středníkem, pro které bude provedena úloha.");
}

// Shared by tasks 60 and 70, which take a single division type. Task 80 works from a source to a
// target and has its own text.
QString subDivDescription()
{
    return s(u"-subDivType:") + t(u"<typ rozdělení>") + TAB
        + t(u"- Určuje kód typu rozdělení pro které bude úloha provedena.");
}
} // namespace

std::vector<TTask> RefektaTaskCatalogue()
{
    // Indents continuation lines so that they stand under the explanation and not under the option
    // name.
    const QString tab4 = TAB + TAB + TAB + TAB;
    // The quoted "<" and ">" and the sample paths go through s(), because they show the exact
    // syntax to type; just the sentences around them are translated.
    const QString backup = s(u"-destination:") + t(u"<sobor/adresář>")
        + t(u"  - Určuje cílový soubor zálohy databáze (pro SQL databázi), nebo cílový adresář pro MDB databázi.")
        + CR + TAB
        + t(u"   Do názvu souboru/adresáře je možno vkládat proměnné formátující aktuální datum a čas mezi znaky: ")
        + s(u"\"<\"") + t(u" a ") + s(u"\">\",") + CR + TAB + t(u"   např.: ")
        + s(u"\"c:\\backup\\date<yyyymmdd>.bak\", \"c:\\bak\\day<dd>_time<hhnnss>.bak\", "
            u"\"c:\\bak\\dayOfWeek<ddd>.bak\" .");
    // Describes four options: source type, source list, target type and target division. Without a
    // source list, all divisions of the source type are taken.
    const QString subDivSync = s(u"-subDivType:") + t(u"<typ rozdělení>") + TAB + TAB
        + t(u"- Určuje kód zdrojového typu rozdělení pro které bude úloha provedena.") + CR + s(u"-srcSubDivList:")
        + t(u"<seznam rozdělení>") + TAB
        + t(u"- Určuje zdrojový seznam kódů rozdělení, oddělený středníkem pro které bude úloha provedena.") + CR
        + tab4 + t(u"  Pokud není zadán zdrojový seznam rozdělení, pak jsou všechna rozdělení zdrojového typu") + CR
        + tab4 + t(u"  synchronizována do cílového typu.") + CR + s(u"-dstSubDivType:") + t(u"<typ rozdělení>") + TAB
        + t(u"- Určuje kód cílového typu rozdělení pro které bude úloha provedena.") + CR + s(u"-dstSubDiv:")
        + t(u"<rozdělení>") + TAB + TAB + t(u"- Určuje kód cílového rozdělení pro které bude úloha provedena.") + CR
        + tab4
        + t(u"  Pokud je dáno cílové rozdělení budou všichni členové zdrojových rozdělení přiřazeni na toto cílové "
            u"rozdělení.")
        + CR + tab4 + t(u"  Cílové rozdělení musí být předem vytvořeno při synchronizaci se nevytváří.");
    const QString sqlScript = s(u"-script:") + t(u"<SQL soubor>") + TAB
        + t(u"  - Určuje soubor s SQL skriptem který bude proveden. Jednotlivé SQL příkazy v souboru jsou oddělené "
            u"středníkem.");
    const QString script = s(u"-script:") + t(u"<Název kategorie>/<Název skriptu>")
        + t(u" - Určuje název kategorie a název skriptu který bude proveden.");
    // The defaults named in this text, such as 3 threads and port 15700, are plain words here;
    // nothing in this function sets them.
    const QString online = s(u"-UDPPort:") + t(u"<UDP port>") + TAB
        + t(u"- Určuje UDP port na kterém bude naslouchat on-line server.") + CRLF + s(u"-LOGLevel:")
        + t(u"<Log level>") + TAB
        + t(u"- Určuje úroveň logování údálostí. 0 - nic se neloguje, 1 - logují se důležité události (implicitní), "
            u"2 - loguje se vše")
        + CRLF + s(u"-ThreadCount:") + t(u"<Počet vláken>") + TAB
        + t(u"- Určuje počet vláken serveru které obsluhují požadavky terminálů (implicitně 3).") + CRLF
        + s(u"-DataLog:") + t(u"<Datový LOG Soubor>") + TAB + t(u"- Určuje cestu k Datovému log soboru.") + CRLF
        + s(u"-NSHost:") + t(u"<Hostitel notification serveru>") + TAB
        + t(u"- Určuje hostitele (IP adresu) notification serveru.") + CRLF + s(u"-NSPort:")
        + t(u"<TCP port notification serveru>") + TAB
        + t(u"- Určuje TCP port na kterém naslouchá notification server (implicitně 15700).");

    // These names occur in several entries, and a shared constant keeps the entries of one agent
    // the same.
    const QString db = QStringLiteral("Refekta_Agent_DB");
    const QString terminal = QStringLiteral("Refekta_Agent_Terminal");
    const QString utils = QStringLiteral("Refekta_Agent_Utils");
    // The arguments are id, agent name, agent default parameters, task name, parameter name,
    // parameter description, preset and the repeat flag. Tasks of one agent differ in the default
    // parameters: the database agent gets "1" for the backup (10) and "0" for an SQL script (90).
    // An empty parameter name, as in task 55, makes the form disable the parameter field. The flag
    // is true just for the five terminal tasks. The ids have gaps, so look tasks up by id and not
    // by position; the order here is the order in the form's combo.
    return {
        TTask(10, db, QStringLiteral("1"), t(u"Zálohování databáze"), t(u"Parametry zálohování"), backup,
              s(u"-destination:\"C:\\zaloha.bak\""), false),
        TTask(20, terminal, QStringLiteral("0"), t(u"Načítání objednávek z terminálů"),
              t(u"Parametry načítání objednávek z terminálů"), terminalDescription(), QString(), true),
        TTask(30, terminal, QStringLiteral("1"), t(u"Generování jídelníčku do terminálů"),
              t(u"Parametry generování jídelníčku do terminálů"), terminalDescription(), QString(), true),
        TTask(40, terminal, QStringLiteral("2"), t(u"Načítání vydaných jídel z terminálů"),
              t(u"Parametry načítání vydaných jídel z terminálů"), terminalDescription(), QString(), true),
        TTask(50, terminal, QStringLiteral("3"), t(u"Generování (příprava) výdeje do terminálů"),
              t(u"Parametry generování (příprava) výdeje do terminálů"), terminalDescription(), QString(), true),
        TTask(53, terminal, QStringLiteral("6"), t(u"Aktualizace objednávek burzy v terminálech"),
              t(u"Parametry aktualizace objednávek burzy v terminálech"), terminalDescription(), QString(), true),
        TTask(55, QStringLiteral("Refekta_Agent_Processing"), QStringLiteral("0"), t(u"Vyúčtování stravy"),
              QString(), QString(), QString(), false),
        TTask(60, utils, QStringLiteral("0"), t(u"Synchronizace přístupových skupin podle rozdělení osob"),
              t(u"Parametry synchronizace přístupových skupin podle rozdělení"), subDivDescription(),
              QStringLiteral("-subDivType:1"), false),
        TTask(70, utils, QStringLiteral("1"), t(u"Synchronizace skupin osob podle rozdělení osob"),
              t(u"Parametry synchronizace skupin osob podle rozdělení"), subDivDescription(),
              QStringLiteral("-subDivType:1"), false),
        TTask(80, utils, QStringLiteral("2"), t(u"Synchronizace rozdělení osob podle jiného typu rozdělení"),
              t(u"Parametry synchronizace rozdělení podle jiného typu rozdělení"), subDivSync,
              QStringLiteral("-subDivType:1\r-dstSubDivType:7"), false),
        TTask(90, db, QStringLiteral("0"), t(u"Provedení SQL skriptu"), t(u"Parametry provedení SQL skriptu"),
              sqlScript, s(u"-script:\"c:\\skript.sql\""), false),
        TTask(100, QStringLiteral("Refekta_Agent_Script"), QString(), t(u"Provedení skriptu"),
              t(u"Parametry provedení skriptu"), script, s(u"-script:\"KATEGORIE/SKRIPT\""), false),
        TTask(110, QString(), QString(), t(u"Provedení agenta"), t(u"Příkazový řádek agenta"),
              t(u" - Příkazový řádek pro spuštění agenta."), QString(), false),
        TTask(120, QStringLiteral("Refekta_Agent_ZeltOnline"), QString(), t(u"Zelt On-line server"),
              t(u"Parametry Zelt on-line serveru"), online,
              s(u"-UDPPort:12348\r\n-DataLog:\"c:\\zeltdatalog.txt\""), false),
    };
}
