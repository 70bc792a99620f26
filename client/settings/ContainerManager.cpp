/*
 * Keeps named variants of a group of settings as child containers of one main container and
 * remembers which variant is current. The current one is recorded by name, as a string item beside
 * the variants, so the main container can hold items that are not variants, and counting and
 * listing skip them. Because the record is only text, the methods that create, rename or delete a
 * variant also have to keep it in step. When a default name is given, construction and deletion
 * make sure that at least one variant exists.
 */
#include "ContainerManager.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/NameCollation.h"

#include <algorithm>

// The name under which the choice is kept in stored settings; with another text, choices saved
// before would no longer be found.
const QString TContainerManager::CurrentContainerNameItem = QStringLiteral("*CurrentContainerName*");

namespace {

// This helper and the next one always throw, so callers use the pointer or index they checked
// without a return after the call.
[[noreturn]] void missing(const char* method, const QString& name)
{
    throw Exception(
        QStringLiteral("Chyba v metodě %1. Kontejner s názvem %2 neexistuje.").arg(QLatin1String(method), name));
}

[[noreturn]] void noneCurrent(const char* method)
{
    throw Exception(
        QStringLiteral("Chyba v metodě %1. Žádný kontejner není nastaven jako aktuální.").arg(QLatin1String(method)));
}

} // namespace

TContainerManager::TContainerManager(TGConfigurationContainer* _mainContainerCcf, const QString& _defaultContainerName,
    TGConfigurationContainer* _defaultValuesCcf)
    : mainContainerCcf(_mainContainerCcf)
    , defaultContainerName(_defaultContainerName)
    , defaultValuesCcf(_defaultValuesCcf)
{
    EnsureDefaultContainer();
}

// An item of another type under the name counts as no variant, so the string item with the current
// name is never handed out as one.
TGConfigurationContainer* TContainerManager::variant(const QString& name) const
{
    TGConfigurationContainer* e = mainContainerCcf->currentFindElement(name);
    return e && e->isContainer() ? e : nullptr;
}

void TContainerManager::storeCurrentName(const QString& name)
{
    // No current variant is expressed by the absence of the item, not by an empty string in it.
    if (name.isEmpty()) {
        if (mainContainerCcf->currentFindElement(CurrentContainerNameItem))
            mainContainerCcf->currentDeleteItem(CurrentContainerNameItem);
    } else {
        mainContainerCcf->currentSetString(CurrentContainerNameItem, name, true);
    }
}

QString TContainerManager::currentContainerName() const
{
    const TGConfigurationContainer* e = mainContainerCcf->currentFindElement(CurrentContainerNameItem);
    return e && e->isString() ? e->asString() : QString();
}

// Gives null both when no name is recorded and when the recorded name no longer belongs to a
// container.
TGConfigurationContainer* TContainerManager::currentContainerCcf() const
{
    const QString name = currentContainerName();
    return name.isEmpty() ? nullptr : variant(name);
}

int TContainerManager::containerCount() const
{
    int n = 0;
    for (qint32 i = 0; i < mainContainerCcf->currentCount(); ++i)
        if (mainContainerCcf->currentTypes(i) == ccContainer)
            ++n;
    return n;
}

// Acts only when no variant is left, and then also records the default one as current, replacing
// the recorded name. DeleteContainer relies on this.
void TContainerManager::EnsureDefaultContainer()
{
    if (!defaultContainerName.isEmpty() && containerCount() == 0)
        CreateContainer(defaultContainerName, true);
}

TGConfigurationContainer* TContainerManager::CreateContainer(const QString& _containerName, bool _createAsCurrent)
{
    if (variant(_containerName))
        throw Exception(QStringLiteral("Kontejner se stejným názvem již existuje."));
    const qint32 index = mainContainerCcf->currentAddItem(_containerName, TGConfigurationContainer::Create());
    TGConfigurationContainer* created = mainContainerCcf->currentItems(index);
    // A new variant starts with the default values, if the manager was given any.
    if (defaultValuesCcf)
        defaultValuesCcf->currentCopyTo(created, true);
    if (_createAsCurrent)
        storeCurrentName(_containerName);
    return created;
}

TGConfigurationContainer* TContainerManager::CreateContainerFromCopy(
    const QString& _copyFromContainerName, const QString& _newContainerName, bool _createAsCurrent)
{
    // The source is looked up before anything is made, so a wrong name leaves no empty variant
    // behind.
    const TGConfigurationContainer* source = variant(_copyFromContainerName);
    if (!source)
        missing("CreateContainerFromCopy", _copyFromContainerName);
    TGConfigurationContainer* created = CreateContainer(_newContainerName, _createAsCurrent);
    // The new variant already holds the default values when the source is copied into it.
    source->currentCopyTo(created, false);
    return created;
}

TGConfigurationContainer* TContainerManager::RenameContainer(
    const QString& _oldContainerName, const QString& _newContainerName)
{
    if (!mainContainerCcf->currentFindElement(_oldContainerName))
        missing("RenameContainer", _oldContainerName);
    // Any item with the new name blocks the rename, the renamed one included, so renaming a
    // variant to its own name throws.
    if (mainContainerCcf->currentFindElement(_newContainerName))
        throw Exception(QStringLiteral("Název %1 již existuje.").arg(_newContainerName));
    const QString current = currentContainerName();
    const qint32 index = mainContainerCcf->currentRenameItem(_oldContainerName, _newContainerName);
    // Without this the record would keep the old name, and currentContainerCcf would find no
    // variant.
    if (!current.isEmpty() && SameName(current, _oldContainerName))
        storeCurrentName(_newContainerName);
    return mainContainerCcf->currentItems(index);
}

TGConfigurationContainer* TContainerManager::RenameCurrentContainer(const QString& _newContainerName)
{
    const QString current = currentContainerName();
    if (current.isEmpty())
        noneCurrent("RenameCurrentContainer");
    return RenameContainer(current, _newContainerName);
}

// Deleting the current variant passes the choice to a neighbour: the next variant in item order,
// otherwise the nearest one before. With the name item at 0 and variants A, B and C at 1 to 3,
// deleting current B leaves C at position 2, and C is chosen. Deleting current C finds nothing
// from position 3 on, so the backward search starts at 2 and chooses B.
void TContainerManager::DeleteContainer(const QString& _containerName)
{
    const qint32 position = mainContainerCcf->currentIndexOf(_containerName);
    if (position < 0)
        missing("DeleteContainer", _containerName);
    const QString current = currentContainerName();
    // Has to be found out before the deletion, because EnsureDefaultContainer may record another
    // name.
    const bool wasCurrent = !current.isEmpty() && SameName(current, _containerName);
    mainContainerCcf->currentDelete(position);
    EnsureDefaultContainer();
    // the default variant, when it was just made again, is current already
    if (!wasCurrent || !SameName(currentContainerName(), current))
        return;
    // After the deletion the following item stands at the old position, so the search starts
    // there. Items that are not containers are passed over.
    const qint32 count = mainContainerCcf->currentCount();
    QString successor;
    for (qint32 i = position; i < count && successor.isEmpty(); ++i)
        if (mainContainerCcf->currentTypes(i) == ccContainer)
            successor = mainContainerCcf->currentNames(i);
    for (qint32 i = std::min(position, count) - 1; i >= 0 && successor.isEmpty(); --i)
        if (mainContainerCcf->currentTypes(i) == ccContainer)
            successor = mainContainerCcf->currentNames(i);
    // The successor is empty when no variant is left and there is no default name; the record is
    // then removed.
    storeCurrentName(successor);
}

void TContainerManager::DeleteCurrentContainer()
{
    const QString current = currentContainerName();
    if (current.isEmpty())
        noneCurrent("DeleteCurrentContainer");
    DeleteContainer(current);
}

TGConfigurationContainer* TContainerManager::SetCurrentContainer(const QString& _containerName)
{
    // An empty name is a valid request to have no current variant, while an unknown name throws
    // and leaves the earlier choice in place.
    if (_containerName.isEmpty()) {
        storeCurrentName(QString());
        return nullptr;
    }
    TGConfigurationContainer* found = variant(_containerName);
    if (!found)
        missing("SetCurrentContainer", _containerName);
    storeCurrentName(_containerName);
    return found;
}

void TContainerManager::GetContainerList(QStringList& _list) const
{
    _list.clear();
    for (qint32 i = 0; i < mainContainerCcf->currentCount(); ++i)
        if (mainContainerCcf->currentTypes(i) == ccContainer)
            _list.append(mainContainerCcf->currentNames(i));
}

// Counts items of every type, as RenameContainer does for a new name, whereas CreateContainer
// refuses only the name of an existing container.
bool TContainerManager::ContainerNameExists(const QString& _containerName) const
{
    return mainContainerCcf->currentFindElement(_containerName) != nullptr;
}

void TContainerManager::LoadContainerFromFile(
    const QString& _fileName, const QString& _newContainerName, bool _setAsCurrent)
{
    // Read before CreateContainer, which may overwrite the record. Creation stays outside the try
    // block: if the name is already taken, the existing variant must not be deleted by the
    // cleanup.
    const QString previous = currentContainerName();
    TGConfigurationContainer* created = CreateContainer(_newContainerName, _setAsCurrent);
    try {
        created->loadFromFile(_fileName);
    } catch (...) {
        // half a variant would be taken for a whole one
        mainContainerCcf->currentDeleteItem(_newContainerName);
        // Restores the earlier choice, or removes the record when there was none, before the
        // original exception goes on to the caller.
        storeCurrentName(previous);
        throw;
    }
}

void TContainerManager::SaveCurrentContainerToFile(const QString& _fileName) const
{
    const TGConfigurationContainer* current = currentContainerCcf();
    // Also true when a name is recorded but its container is gone.
    if (!current)
        throw Exception(QStringLiteral("Není nastaven žádný kontejner jako aktuální pro uložení do souboru."));
    current->saveToFile(_fileName);
}
