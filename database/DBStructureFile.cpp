/*
 * Finds the files shipped with the program, loads them as configuration containers and reads their
 * top level. Paths are derived from the name of the running executable. A load parses into a new
 * container and swaps it in afterwards, and the readers go through one lookup that checks name and
 * type together, so they share a single notion of absent. The two functions at the end reduce a
 * file to one comparable value: its stamp, or a hash of a copy with the stamp taken out.
 */
#include "database/DBStructureFile.h"

#include "database/DBStructureKeys.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"

#include <QCryptographicHash>
#include <QFileInfo>

QString FileNamedAfterExecutable(const QString& extension, const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place belongs to the name, so ".app" stays whole, and only the part from the
    // last dot on is replaced: "a.b.exe" gives the base "a.b".
    const QString base = dot > 0 ? name.left(dot) : name;
    // Cut from the given text, the folder keeps its separators as they were written; a bare
    // "app.exe" leaves it empty.
    const QString folder = executablePath.left(executablePath.size() - name.size());
    return folder + base + extension;
}

QString ShippedFileNamedAfterExecutable(const QString& extension)
{
    return OsShippedFilesFolder() + QLatin1Char('/')
        + QFileInfo(FileNamedAfterExecutable(extension, OsProgramFilePath())).fileName();
}

QString StructureFileName()
{
    return ShippedFileNamedAfterExecutable(QStringLiteral(".sdf"));
}

QString ReportsFileName()
{
    return ShippedFileNamedAfterExecutable(QStringLiteral(".rdf"));
}

TDBStructureFile::TDBStructureFile()
    : m_root(TGConfigurationContainer::Create())
{
}

void TDBStructureFile::loadFromFile(const QString& fileName)
{
    TGContainerPtr loaded = TGConfigurationContainer::Create();
    loaded->loadFromFile(fileName);
    m_root = std::move(loaded);
}

void TDBStructureFile::loadFromBytes(const QByteArray& bytes)
{
    TGContainerPtr loaded = TGConfigurationContainer::Create();
    loaded->loadFromBytes(bytes);
    m_root = std::move(loaded);
}

void TDBStructureFile::assign(TGContainerPtr root)
{
    // A null tree is ignored, which keeps m_root set from the constructor on; root() and the
    // readers dereference it unchecked.
    if (root)
        m_root = std::move(root);
}

namespace {
const TGConfigurationContainer* element(const TGConfigurationContainer& root, const QString& key,
    TGContainerElementType type)
{
    if (!root.isContainer())
        return nullptr;
    const TGConfigurationContainer* e = root.currentFindElement(key);
    return e && e->elementType() == type ? e : nullptr;
}
} // namespace

std::optional<QString> TDBStructureFile::applicationID() const
{
    if (const TGConfigurationContainer* e = element(*m_root, DBStructureKeys::ApplicationID, ccString))
        return e->asString();
    return std::nullopt;
}

QString TDBStructureFile::applicationTitle() const
{
    const TGConfigurationContainer* e = element(*m_root, DBStructureKeys::ApplicationTitle, ccString);
    return e ? e->asString() : QString();
}

std::optional<TDateTime> TDBStructureFile::versionTimeStamp() const
{
    if (const TGConfigurationContainer* e = element(*m_root, DBStructureKeys::VersionTimeStamp, ccDateTime))
        return e->asDateTime();
    return std::nullopt;
}

TGConfigurationContainer* TDBStructureFile::topContainer(const QString& key) const
{
    // The const was added only by element(); m_root points to a mutable tree, so the cast just
    // takes it off again.
    return const_cast<TGConfigurationContainer*>(element(*m_root, key, ccContainer));
}

TGConfigurationContainer* TDBStructureFile::databaseStructure() const
{
    return topContainer(DBStructureKeys::DatabaseStructure);
}

TGConfigurationContainer* TDBStructureFile::dbObjectList() const
{
    return topContainer(DBStructureKeys::DBObjectList);
}

TGConfigurationContainer* TDBStructureFile::defaultRecords() const
{
    return topContainer(DBStructureKeys::DefaultRecords);
}

TGConfigurationContainer* TDBStructureFile::dbObjectsDescriptions() const
{
    return topContainer(DBStructureKeys::DBObjectsDescriptions);
}

TGConfigurationContainer* TDBStructureFile::reportManagerStructure() const
{
    return topContainer(DBStructureKeys::ReportManagerStructure);
}

TGConfigurationContainer* TDBStructureFile::formReports() const
{
    return topContainer(DBStructureKeys::FormReports);
}

TGConfigurationContainer* TDBStructureFile::scripts() const
{
    return topContainer(DBStructureKeys::Scripts);
}

TDateTime VersionTimeStampOfFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return 0.0;
    try {
        TDBStructureFile file;
        file.loadFromFile(fileName);
        return file.versionTimeStamp().value_or(0.0);
    } catch (const Exception&) {
        return 0.0;
    }
}

QByteArray StructureChecksum(const TGConfigurationContainer& fileRoot)
{
    // The stamp is removed from a copy, so the caller's tree stays as it was. A tree without a
    // stamp is hashed whole and gives the same checksum as the same tree with one.
    TGContainerPtr copy = fileRoot.clone();
    if (copy->isContainer() && copy->currentFindElement(DBStructureKeys::VersionTimeStamp))
        copy->currentDeleteItem(DBStructureKeys::VersionTimeStamp);
    return QCryptographicHash::hash(copy->saveToBytes(), QCryptographicHash::Sha256).toHex();
}
