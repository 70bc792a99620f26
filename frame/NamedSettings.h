#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QString>
#include <QStringList>

#include <functional>

// Named settings kept as the child containers of one container, with the name
// of the current one in a string item beside them. The orderings of a list
// and the column layouts of a grid both keep theirs so; each gives its own
// failure texts. The children keep the container's order (an unsorted
// container its order of insertion, a sorted one its names' order).
class TNamedSettings {
public:
    struct Texts {
        std::function<QString(const QString& name)> createTaken;
        std::function<QString(const QString& name)> setCurrentMissing;
        std::function<QString(const QString& oldName, const QString& newName)> renameTaken;
        QString renameNoCurrent;
        std::function<QString(const QString& name)> deleteMissing;
    };

    TNamedSettings(TGConfigurationContainer* ccf, QString currentItemName, Texts texts);

    TGConfigurationContainer* container() const { return m_ccf; }
    // Names of the child containers in the container's order.
    QStringList names() const;
    bool exists(const QString& name) const;
    // The setting's container; null when there is no child container of that name.
    TGConfigurationContainer* find(const QString& name) const;
    // Creates an empty setting and makes it current.
    TGConfigurationContainer* create(const QString& name);
    QString current() const;
    TGConfigurationContainer* currentCCF() const;
    // An empty name makes none current (and gives null).
    TGConfigurationContainer* setCurrent(const QString& name);
    TGConfigurationContainer* renameCurrent(const QString& newName);
    // The first remaining setting becomes current (whichever one was); null when none is left.
    TGConfigurationContainer* remove(const QString& name);

private:
    int indexOfName(const QString& name) const;

    TGConfigurationContainer* m_ccf;
    QString m_currentItem;
    Texts m_texts;
};
