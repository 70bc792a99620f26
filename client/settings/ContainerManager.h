#pragma once

#include <QString>
#include <QStringList>

class TGConfigurationContainer;

// Several named variants of one group of settings in one configuration
// container: each variant is a child container named by the variant, and the
// string item "*CurrentContainerName*" beside them names the current one
// (absent when none is). The manager keeps no state of its own, so changes
// that others make to the container are seen at once; it owns neither
// container it is given, and saving the managed container is its owner's task.
// Failures raise Exception.
class TContainerManager {
public:
    static const QString CurrentContainerNameItem;

    // Creates the default variant, as current, when the container holds none
    // and a default name is given.
    TContainerManager(TGConfigurationContainer* _mainContainerCcf, const QString& _defaultContainerName,
        TGConfigurationContainer* _defaultValuesCcf);

    TGConfigurationContainer* mainContainerCcf;
    QString defaultContainerName;
    // Copied into every new variant; null for empty variants.
    TGConfigurationContainer* defaultValuesCcf;

    QString currentContainerName() const;
    // Null when no name is current or no variant of that name exists.
    TGConfigurationContainer* currentContainerCcf() const;
    int containerCount() const;

    TGConfigurationContainer* CreateContainer(const QString& _containerName, bool _createAsCurrent);
    TGConfigurationContainer* CreateContainerFromCopy(
        const QString& _copyFromContainerName, const QString& _newContainerName, bool _createAsCurrent);
    TGConfigurationContainer* RenameContainer(const QString& _oldContainerName, const QString& _newContainerName);
    TGConfigurationContainer* RenameCurrentContainer(const QString& _newContainerName);
    void DeleteContainer(const QString& _containerName);
    void DeleteCurrentContainer();
    // An empty name leaves no variant current; the result is then null.
    TGConfigurationContainer* SetCurrentContainer(const QString& _containerName);
    // The variant names in the container's order.
    void GetContainerList(QStringList& _list) const;
    // True for any element of that name, also one that is no variant.
    bool ContainerNameExists(const QString& _containerName) const;
    // A file that cannot be read leaves no variant behind.
    void LoadContainerFromFile(const QString& _fileName, const QString& _newContainerName, bool _setAsCurrent);
    void SaveCurrentContainerToFile(const QString& _fileName) const;

private:
    void EnsureDefaultContainer();
    TGConfigurationContainer* variant(const QString& name) const;
    void storeCurrentName(const QString& name);
};
