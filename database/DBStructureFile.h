#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The files that ship beside a program: the structure file (.sdf) with the
// description of the application's tables, and the file of shipped reports
// and scripts (.rdf). Both are configuration containers in stream form.

// The path of the executable with its extension replaced (or, having none,
// with the extension added): "/opt/refekta/REFEKTA" -> "/opt/refekta/REFEKTA.sdf".
QString FileNamedAfterExecutable(const QString& extension, const QString& executablePath);
// A shipped file named after the running executable, in the shipped-files
// folder (beside the program, or the data folder of an installed copy):
// ShippedFileNamedAfterExecutable(".VER") -> ".../REFEKTA.VER".
QString ShippedFileNamedAfterExecutable(const QString& extension);
// The files named after the running executable, in the shipped-files folder.
QString StructureFileName();
QString ReportsFileName();

// The top level of either file. Every reader returns "absent" for an element
// that is missing or of another type, so that the caller names what it
// expected; nothing here raises once the file has been loaded.
class TDBStructureFile {
public:
    TDBStructureFile();

    // The container stream's failures pass on; a failed load leaves the
    // previous content.
    void loadFromFile(const QString& fileName);
    void loadFromBytes(const QByteArray& bytes);
    // Takes over a tree built otherwise (from the text form).
    void assign(TGContainerPtr root);

    TGConfigurationContainer& root() { return *m_root; }
    const TGConfigurationContainer& root() const { return *m_root; }

    std::optional<QString> applicationID() const;
    // Empty when absent.
    QString applicationTitle() const;
    std::optional<TDateTime> versionTimeStamp() const;
    // A container of the top level; null when absent or not a container.
    TGConfigurationContainer* topContainer(const QString& key) const;

    // ---- of the structure file
    TGConfigurationContainer* databaseStructure() const;
    TGConfigurationContainer* dbObjectList() const;
    TGConfigurationContainer* defaultRecords() const;
    TGConfigurationContainer* dbObjectsDescriptions() const;

    // ---- of the file of reports and scripts
    TGConfigurationContainer* reportManagerStructure() const;
    TGConfigurationContainer* formReports() const;
    TGConfigurationContainer* scripts() const;

private:
    TGContainerPtr m_root;
};

// VersionTimeStamp of a structure file or a file of reports and scripts; 0
// when the file does not exist, cannot be loaded or lacks the stamp.
TDateTime VersionTimeStampOfFile(const QString& fileName);

// SHA-256 (in hexadecimal) of everything a file describes except its
// VersionTimeStamp. Programs restructure only when the stamp of their file is
// later than the database's, so a description that changes must change its
// stamp too; keeping this checksum beside the stamp lets a test notice a
// change made without one.
QByteArray StructureChecksum(const TGConfigurationContainer& fileRoot);
