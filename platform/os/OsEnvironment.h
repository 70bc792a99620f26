#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the programs need to know about the machine, the user and the running
// program. Nothing here raises: a value that cannot be read comes back empty.

// Login name of the effective user.
QString OsUserName();
// Host name as the system reports it (may be a fully qualified name).
QString OsHostName();
// Tests stand in another host name; an empty one restores the system's.
void SetOsHostName(const QString& name);
// Value of an environment variable; empty when unset.
QString OsEnvironmentValue(const char* name);

// Folder of the running executable, without a trailing '/'.
QString OsProgramFolder();
// Full path of the running executable.
QString OsProgramFilePath();
// Tests put the program into a folder of their own: the path stands for the
// executable's (and so for its folder and the files named after it); an
// empty one restores the real one.
void SetOsProgramFilePath(const QString& path);
// The temporary folder (TMPDIR or /tmp), without a trailing '/'.
QString OsTempFolder();

// Folder for data shared by every user of the machine. It is the configured
// folder (SetOsCommonDataFolder, else the environment variable
// REFEKTA_COMMON_DATA, else /var/lib/refekta) when that folder is writable or
// can be created; otherwise the user's data folder (~/.local/share/refekta),
// so that a user without rights to the shared folder can still keep settings.
QString OsCommonDataFolder();
// The user's own data folder of the suite (~/.local/share/refekta).
QString OsUserDataFolder();
void SetOsCommonDataFolder(const QString& folder);
// The folder that would be used when it is writable, before any fallback.
QString OsConfiguredCommonDataFolder();

// Version of the running program: what the program set as its application
// version, else the version of the build, as four numbers joined by '.'.
QString OsProgramVersion();

// True when the effective user is root.
bool OsIsSuperUser();
// Whether the process belongs to the named group (primary or supplementary);
// false for a group that does not exist; no value when the group list cannot be
// read (errno tells why).
std::optional<bool> OsIsMemberOfGroup(const QString& groupName);
