#pragma once

#include <QString>

#include <functional>

// Where the programs of the suite find their files. A build-tree run keeps
// everything beside the program, as it always did. An installed copy (the
// programs in the install tree's binary folder, their shipped files in its
// data folder) follows the GNU install directories, each found from the
// program's own folder, so that a copy moved to another prefix as a whole,
// or put under a staging folder, still finds them.

// True when the running program is an installed copy: its shipped-files
// folder of the install tree exists.
bool OsIsInstalledCopy();

// REFEKTA.sdf, REFEKTA.rdf, REFEKTA.VER, the help and the translations:
// <datadir>/refekta of an installed copy, else the program folder.
QString OsShippedFilesFolder();
// The terminal driver libraries (lib<name>.so) and, below them, their
// parameter editors (ParamsEd/): <libdir>/refekta/drivers of an installed
// copy, else drivers/ beside the program.
QString OsDriverFolder();

// The suite's configuration folder: the environment's REFEKTA_CONFIG_DIR,
// else <sysconfdir>/refekta of an installed copy (/etc/refekta for the /usr
// prefix), else the program folder. Without a trailing '/'.
QString OsConfigurationFolder();

// The one answer to "where is this configuration file" (the main
// configuration REFEKTA.CCF of the client and the agents, the client's .CCF
// named after its program, the service's and the tray manager's ini): the
// file of that name in the configuration folder. For reading, a file of the
// name that is only beside the program (written there before the
// configuration moved out of the program folder) is still answered, so that
// an upgrade keeps its settings; for writing, always the configuration
// folder's.
QString OsConfigurationFile(const QString& fileName, bool forWriting = false);

// After the configuration folder's file was written: the old one beside a
// build-tree program is removed, so that it is moved rather than copied
// (an installed copy's program folder is the administrator's, left alone).
void OsRetireProgramFolderConfigurationFile(const QString& fileName);

// Whether files can be made in the folder: it is writable, or it is missing
// and the nearest existing folder above it is writable.
bool OsCanWriteInto(const QString& folder);
// Tests run as root, who may write anywhere: the probe answers for an
// existing folder (its clean absolute path) instead of the system's access
// check; an empty one restores the check.
using TOsFolderWritableProbe = std::function<bool(const QString& folder)>;
void SetOsFolderWritableProbe(TOsFolderWritableProbe probe);
