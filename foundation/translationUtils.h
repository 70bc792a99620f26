#pragma once

#include <QStringList>

// Chooses the catalogue language from the command line: the first parameter
// that starts with "/LANG:" or "-LANG:" (any letter case) decides; its next
// two characters are the code, and a code shorter than two characters keeps
// the default language. The program's own name (first entry) is not examined.
void SetLanguageFromCommandLine(const QStringList& arguments);
void SetLanguageFromCommandLine(); // the application's arguments

// Qt follows the programs: its default locale is the one of the regional
// settings in force, and its own texts (standard buttons, calendars, file
// dialogs, edit menus) come from its catalogue of the language in use. The
// language switch calls it; a program that changes its regional settings
// calls it again.
void ApplyQtLocale();
// Where Qt's catalogues are looked for: the "translations" folder beside the
// program first, then Qt's own.
QStringList QtTranslationFolders();
