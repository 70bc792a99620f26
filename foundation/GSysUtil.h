#pragma once

#include "foundation/Exceptions.h"

#include <QObject>
#include <QString>

#include <functional>

// A failed call of the operating system; the message is the system's text.
REFEKTA_DECLARE_EXCEPTION(EOSError, Exception)
// A file that cannot be opened, read or written.
REFEKTA_DECLARE_EXCEPTION(EInOutError, Exception)

// Colours: red in the low byte, then green, then blue. A value with bit 24 or
// higher set is a system colour whose low 24 bits index the window system's
// colour list (window, button face and so on).
using TColor = qint32;
inline constexpr TColor clSystemColor = TColor(0xFF000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnText = clSystemColor | 18;

constexpr TColor RGBColor(int red, int green, int blue)
{
    return TColor((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr bool IsSystemColor(TColor color)
{
    return (quint32(color) & 0xFF000000u) != 0;
}

// The 16 colours of the colour pickers, index 0 black to 15 white.
inline constexpr int StandardColorCount = 16;
TColor StandardColor(int index);
// Its Czech name, looked up again on every call so that a changed language shows.
QString StandardColorName(int index);
// The constant name by which program text spells a standard or system colour
// ("clRed", "clBtnFace"); empty for any other value.
QString ColorConstantName(TColor color);

// Wait cursor: a nesting counter of the window thread. The hourglass shows from
// the first BeginWait until the counter is back at 0; an EndWait without a
// BeginWait does nothing. Without a window system the calls only count; the
// window layer installs the hook that changes the screen cursor.
void BeginWait();
void EndWait();
int WaitCounter();
using TWaitCursorHook = std::function<void(bool hourglass)>;
void SetWaitCursorHook(TWaitCursorHook hook);

// Brackets a block with BeginWait/EndWait, also when it raises.
class TWaitCursor {
public:
    TWaitCursor() { BeginWait(); }
    ~TWaitCursor() { EndWait(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The temporary folder, ending in '/'.
QString SysTempPath();

// Folder kinds the programs ask for.
inline constexpr int CSIDL_COMMON_APPDATA = 35; // data shared by every user
inline constexpr int CSIDL_PROGRAM_FILES = 38;  // where the program lives: its own folder here
// Path of the folder of that kind, without a trailing delimiter; with create
// set a missing folder is created. Other kinds and failures raise EOSError.
QString GetSpecialFolderPath(int folderKind, bool create);

// Appends '/' unless the path is empty or already ends in '/' or '\'.
QString AddPathDelimiter(const QString& path);
// Deletes everything in the folder except entries whose name begins with '.'
// (and, with removeFolder, the folder itself); true when all of it went.
// A symbolic link is removed as a link, never followed.
bool ClearDirectory(const QString& folder, bool removeFolder);
// The first name made from the pattern (one integer placeholder) with 0..99
// that is not taken in the folder; with withFolder the folder is put in front.
// Empty when all hundred are taken.
QString GetUniqueFileName(const QString& folder, const QString& pattern, bool withFolder);
// The lines of a text file that people edit beside the program (UTF-8 when
// valid, else code page 1250; CR LF, LF or CR end a line; a last line break
// adds no empty line). Raises EInOutError when the file cannot be read.
QStringList ReadEditedTextFileLines(const QString& fileName);

// Version of the running program as four numbers joined by '.', empty when it has none.
QString GetOwnFileVersion();

// The user's login name; empty when unreadable or longer than 49 characters.
QString GetCurrentUserName();
// The host name up to its first '.'; empty when unreadable.
QString GetLocalComputerName();
// The environment variable USERDOMAIN, up to 200 characters.
QString GetUserDomain();
// Whether the directory accepts the user and password. 'DOMAIN\user' is the
// account user in DOMAIN, 'user@domain' is passed whole as a principal, a bare
// name takes GetUserDomain as its domain. Never raises.
bool CheckWindowsCredentials(const QString& user, const QString& password);

// True for root and for members of the administrators group (none unless set).
bool IsUserAdmin();
void SetAdministratorsGroup(const QString& groupName);
QString AdministratorsGroup();
// There is no elevation here: both answer false, and RunElevated starts
// nothing and answers false, so a save the folder refuses stays unsaved.
bool IsUACEnabled();
bool IsProcessElevated();
bool RunElevated(QObject* owner, const QString& program, const QString& parameters);

QString SystemErrorMessage(int code);

// Whether a Ctrl key is held; false without a window system.
bool IsCtrlKeyDown();
using TCtrlKeyHook = std::function<bool()>;
void SetCtrlKeyHook(TCtrlKeyHook hook);
