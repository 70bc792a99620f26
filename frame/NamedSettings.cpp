/*
 * Keeps named child containers and a string item holding the current name side by side in one
 * container. Lookups by name go through indexOfName, which also sees value items; find then
 * accepts only a container. Methods that can refuse a name check it and throw the caller's text
 * before they write, so a refused call leaves the container as it was.
 */
#include "frame/NamedSettings.h"

TNamedSettings::TNamedSettings(TGConfigurationContainer* ccf, QString currentItemName, Texts texts)
    : m_ccf(ccf)
    , m_currentItem(std::move(currentItemName))
    , m_texts(std::move(texts))
{
}

QStringList TNamedSettings::names() const
{
    QStringList result;
    if (!m_ccf)
        return result;
    // The item with the current name sits in this container too; the isContainer test keeps it and
    // other value items out of the list.
    for (qint32 i = 0; i < m_ccf->currentCount(); ++i)
        if (m_ccf->currentItems(i)->isContainer())
            result << m_ccf->currentNames(i);
    return result;
}

int TNamedSettings::indexOfName(const QString& name) const
{
    return m_ccf && !name.isEmpty() ? m_ccf->currentIndexOf(name) : -1;
}

bool TNamedSettings::exists(const QString& name) const
{
    return find(name) != nullptr;
}

TGConfigurationContainer* TNamedSettings::find(const QString& name) const
{
    const int i = indexOfName(name);
    if (i < 0)
        return nullptr;
    TGConfigurationContainer* c = m_ccf->currentItems(i);
    return c->isContainer() ? c : nullptr;
}

TGConfigurationContainer* TNamedSettings::create(const QString& name)
{
    // A value item of the same name would be lost under a container, so it
    // counts as taken too.
    if (name.isEmpty() || indexOfName(name) >= 0)
        throw Exception(m_texts.createTaken(name));
    m_ccf->currentAddItem(name, TGConfigurationContainer::Create());
    m_ccf->currentSetString(m_currentItem, name, true);
    return find(name);
}

QString TNamedSettings::current() const
{
    return m_ccf ? m_ccf->currentGetStringDefault(m_currentItem, QString()) : QString();
}

TGConfigurationContainer* TNamedSettings::currentCCF() const
{
    // The stored name does not prove that the setting exists; when it leads to no container the
    // result is null, as with no current setting.
    const QString name = current();
    return name.isEmpty() ? nullptr : find(name);
}

TGConfigurationContainer* TNamedSettings::setCurrent(const QString& name)
{
    if (name.isEmpty()) {
        m_ccf->currentSetStringDefault(m_currentItem, QString(), QString());
        return nullptr;
    }
    TGConfigurationContainer* c = find(name);
    if (!c)
        throw Exception(m_texts.setCurrentMissing(name));
    m_ccf->currentSetString(m_currentItem, name, true);
    return c;
}

TGConfigurationContainer* TNamedSettings::renameCurrent(const QString& newName)
{
    const QString old = current();
    const int own = old.isEmpty() ? -1 : indexOfName(old);
    if (own < 0 || !m_ccf->currentItems(own)->isContainer())
        throw Exception(m_texts.renameNoCurrent);
    // The new name may lead back to the current setting itself, so renaming "A" to "A" passes. A
    // different item under it refuses, even a value item.
    const int other = indexOfName(newName);
    if (newName.isEmpty() || (other >= 0 && other != own))
        throw Exception(m_texts.renameTaken(old, newName));
    m_ccf->currentRenameItem(old, newName);
    m_ccf->currentSetString(m_currentItem, newName, true);
    return find(newName);
}

TGConfigurationContainer* TNamedSettings::remove(const QString& name)
{
    const int i = indexOfName(name);
    if (i < 0 || !m_ccf->currentItems(i)->isContainer())
        throw Exception(m_texts.deleteMissing(name));
    m_ccf->currentDelete(i);
    // Cleared first so that no deleted name stays current when nothing is left. With A, B and C,
    // removing B while C is current makes A current.
    m_ccf->currentSetStringDefault(m_currentItem, QString(), QString());
    const QStringList left = names();
    if (left.isEmpty())
        return nullptr;
    return setCurrent(left.first());
}
