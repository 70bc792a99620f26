#include "domain/persons/PersonDetailClasses.h"

#include "domain/persons/BI_ObjednaneJidlo_Osoba.h"
#include "domain/persons/BI_PohybNaUctu_Osoba.h"
#include "domain/persons/BI_PuvodniOdber_Osoba.h"
#include "domain/persons/BI_UcetStravnikaZaObdobi_Osoba.h"
#include "domain/persons/F_PohybNaUctu.h"
#include "domain/persons/F_PuvodniOdber.h"
#include "frame/AAppMain.h"
#include "frame/ClassRegistry.h"

#include <memory>

namespace {

template <class T>
void registerBrowser(TFrameClassRegistry& registry)
{
    const TNestedBrowserClass c = TNestedBrowserClass::of<T>();
    registry.registerNonModalForm(c.ClassName,
        [create = c.create](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
            -> TAbstractNonModalForm* { return create(owner, ccf, id, extra); });
}

template <class T>
void registerRecordForm(TFrameClassRegistry& registry)
{
    const TBrowserFormClass c = TBrowserFormClass::of<T>();
    registry.registerModalEntry(c.ClassName,
        [create = c.create](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) {
            QWidget* parent = qobject_cast<QWidget*>(args.value(QStringLiteral("parent")).value<QObject*>());
            if (!parent)
                parent = owner;
            void* extra = args.value(QStringLiteral("extraData")).value<void*>();
            if (!args.contains(QStringLiteral("operation"))) {
                args[QStringLiteral("form")] = QVariant::fromValue<QObject*>(create(parent, context, extra));
                return QVariant(true);
            }
            std::unique_ptr<TAbstractBrowserForm> form(create(parent, context, extra));
            form->FRecordPosted = false;
            const int result = form->showBrowserForm(args.value(QStringLiteral("operation")).toInt());
            args[QStringLiteral("recordPosted")] = form->RecordPosted();
            return QVariant(result);
        });
}

} // namespace

void registerPersonDetailClasses(TFrameClassRegistry& registry)
{
    registerBrowser<TCSBI_ObjednaneJidlo_Osoba>(registry);
    registerBrowser<TCSBI_PohybNaUctu_Osoba>(registry);
    registerBrowser<TCSBI_PuvodniOdber_Osoba>(registry);
    registerBrowser<TCSBI_UcetStravnikaZaObdobi>(registry);
    registerRecordForm<TForm_PohybNaUctu>(registry);
    registerRecordForm<TForm_PuvodniOdber>(registry);
}

TBrowserFormClass RegisteredBrowserFormClass(const QString& className)
{
    const TModalEntry entry = FrameClassRegistry().modalEntry(className);
    if (!entry)
        return {};
    return { className, [entry](QWidget* owner, TGConfigurationContainer* ccf, void* extra) -> TAbstractBrowserForm* {
                QVariantMap args { { QStringLiteral("parent"), QVariant::fromValue<QObject*>(owner) },
                    { QStringLiteral("extraData"), QVariant::fromValue<void*>(extra) } };
                entry(nullptr, ccf, args);
                return qobject_cast<TAbstractBrowserForm*>(args.value(QStringLiteral("form")).value<QObject*>());
            } };
}
