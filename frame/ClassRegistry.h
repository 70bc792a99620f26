#pragma once

#include <QMap>
#include <QMetaClassInfo>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QWidget;
class TAbstractAppWindow;
class TAbstractBrowserForm;
class TAbstractNonModalForm;
class TGConfigurationContainer;

// Creates a non-modal form (owner, the class's settings node, ID parameter,
// extra data): the virtual constructor of the form's class.
using TNonModalFormFactory = std::function<TAbstractNonModalForm*(
    QWidget* owner, TGConfigurationContainer* ccf, const QString& IDParameter, void* extraData)>;

// Creates a record form (owner, settings node, extra data) made whole, as
// its class reference does.
using TBrowserFormFactory
    = std::function<TAbstractBrowserForm*(QWidget* owner, TGConfigurationContainer* ccf, void* extraData)>;

// A modal entry: a dialog's Execute, or a plain function, taking the owner
// window, the caller's settings context and an in/out argument map, and
// answering what the entry answers (a Boolean or a modal result).
using TModalEntry
    = std::function<QVariant(TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args)>;

// The classes and entries that windows open by name: restoring the windows
// open at the last end, the main window's commands. Names are the stored
// class names; each library registers its own through its registration
// function, which the program's main calls.
class TFrameClassRegistry {
public:
    // A name can be registered once; a second registration raises EListError.
    void registerNonModalForm(const QString& className, TNonModalFormFactory factory);
    void registerModalEntry(const QString& name, TModalEntry entry);
    // A record form that forms of other libraries open by its class name.
    void registerBrowserForm(const QString& className, TBrowserFormFactory factory);

    // The class name kept beside the form class.
    template <class T>
    void registerNonModalForm()
    {
        const QMetaObject& mo = T::staticMetaObject;
        const int info = mo.indexOfClassInfo("ClassName");
        registerNonModalForm(QString::fromLatin1(info >= 0 ? mo.classInfo(info).value() : mo.className()),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
                -> TAbstractNonModalForm* { return new T(owner, ccf, id, extra); });
    }

    bool isRegistered(const QString& name) const;
    // Empty when the name is not registered (or is the other kind).
    TNonModalFormFactory nonModalFormFactory(const QString& className) const;
    TModalEntry modalEntry(const QString& name) const;
    TBrowserFormFactory browserFormFactory(const QString& className) const;
    QStringList names() const;
    void clear();

private:
    void checkFree(const QString& name) const;
    QMap<QString, TNonModalFormFactory> m_forms;
    QMap<QString, TModalEntry> m_modals;
    QMap<QString, TBrowserFormFactory> m_browserForms;
};

// The registry of the process.
TFrameClassRegistry& FrameClassRegistry();

// The frame's own classes.
void registerFrameClasses(TFrameClassRegistry& registry);
