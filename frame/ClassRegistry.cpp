/*
 * Keeps three maps from a name to a factory, for non-modal forms, modal entries and record forms,
 * and adds the frame's own form. Registration passes through checkFree, which looks in all three
 * maps, so a name stands for one thing whichever map holds it. Lookups do not raise for an unknown
 * name but answer an empty function, which the caller must test before calling it.
 */
#include "ClassRegistry.h"

#include "foundation/Exceptions.h"
#include "frame/ADBApp.h"
#include "frame/ANestBrw.h"
#include "frame/BrwsrFlt.h"
#include "frame/UserBrowser.h"

TFrameClassRegistry& FrameClassRegistry()
{
    // Built on the first call, so it is ready whatever the order of static initialisation
    // elsewhere.
    static TFrameClassRegistry registry;
    return registry;
}

void TFrameClassRegistry::checkFree(const QString& name) const
{
    // Has to run before the insert: QMap::insert would silently replace a factory already held
    // under the name.
    if (isRegistered(name))
        throw EListError(QStringLiteral("Třída \"%1\" je již registrovaná!").arg(name));
}

void TFrameClassRegistry::registerNonModalForm(const QString& className, TNonModalFormFactory factory)
{
    checkFree(className);
    m_forms.insert(className, std::move(factory));
}

void TFrameClassRegistry::registerModalEntry(const QString& name, TModalEntry entry)
{
    checkFree(name);
    m_modals.insert(name, std::move(entry));
}

void TFrameClassRegistry::registerBrowserForm(const QString& className, TBrowserFormFactory factory)
{
    checkFree(className);
    m_browserForms.insert(className, std::move(factory));
}

bool TFrameClassRegistry::isRegistered(const QString& name) const
{
    return m_forms.contains(name) || m_modals.contains(name) || m_browserForms.contains(name);
}

TBrowserFormFactory TFrameClassRegistry::browserFormFactory(const QString& className) const
{
    // QMap::value answers a default-constructed std::function for a missing key; calling that
    // raises std::bad_function_call.
    return m_browserForms.value(className);
}

TNonModalFormFactory TFrameClassRegistry::nonModalFormFactory(const QString& className) const
{
    return m_forms.value(className);
}

TModalEntry TFrameClassRegistry::modalEntry(const QString& name) const
{
    return m_modals.value(name);
}

QStringList TFrameClassRegistry::names() const
{
    QStringList out = m_forms.keys();
    out += m_modals.keys();
    out += m_browserForms.keys();
    // Each map gives its keys in order, but the three runs joined are not ordered as a whole.
    out.sort();
    return out;
}

void TFrameClassRegistry::clear()
{
    m_forms.clear();
    m_modals.clear();
    m_browserForms.clear();
}

// A second call on a registry that has not been cleared raises EListError at the form's
// registration; the hooks above it have been installed again by then.
void registerFrameClasses(TFrameClassRegistry& registry)
{
    RegisterApplicationScriptEvents();
    // Every browser made from now on keeps its named filters in SYS_FLT.
    SetBrowserFilterFactory([](const QString& FiltersTableName, int TypeNumber, const QString& BrowserClassName,
                                TCustomADODataSet* DataSet, TGConfigurationContainer* UserSettingCcfFilter)
                                -> std::unique_ptr<IBrowserFilter> {
        return std::make_unique<TBrowserFilter>(
            FiltersTableName, TypeNumber, BrowserClassName, DataSet, UserSettingCcfFilter);
    });
    // Record forms send their shortcuts to the nested list that has the focus.
    TAbstractNestedBrowser::InstallNestedBrowserFinder();
    registry.registerNonModalForm(QStringLiteral("TUserConfigurableBrowser"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TUserConfigurableBrowser::CreateUserBrowser(owner, ccf, id, extra);
        });
    // The frame's registered windows (the log browsers, the SQL terminal)
    // are added here as they are built.
}
