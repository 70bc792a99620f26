#include "scripting/functions/fs_SplashRTTI.h"

#include "foundation/LivenessToken.h"
#include "foundation/ui/GProgress.h"
#include "platform/script/forms/fsFormsRTTI.h"
#include "platform/ui/DialogService.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// What a script holds of a wait window. In a program without a screen no
// widget may be made, so a stand-in keeps the text; its Cancel is never
// pressed, and Show, Hide and Free work on it as on the window.
class TScriptSplash : public TfsWidget {
public:
    explicit TScriptSplash(TSplashWindow* window) : TfsWidget(window), standIn(!window) {}
    ~TScriptSplash() override { delete Widget.data(); }

    void Show() override
    {
        if (standIn)
            shown = true;
        else
            TfsWidget::Show();
    }
    void Hide() override
    {
        if (standIn)
            shown = false;
        else
            TfsWidget::Hide();
    }
    TSplashWindow* window() const
    {
        auto* w = qobject_cast<TSplashWindow*>(Widget.data());
        if (!w)
            throw EfsScriptError(QStringLiteral("Okno bylo uvolněno"), 0, 0);
        return w;
    }

    const bool standIn;
    bool shown = false;
    QString text;
    TLivenessToken token;
};

TScriptSplash& splash(TfsMethodHelper& h)
{
    return *h.InstanceAs<TScriptSplash>();
}

// An owner the window stands over: a control of the script's forms; other
// components and 0 give none.
QWidget* ownerOf(TfsMethodHelper& h)
{
    const qint64 handle = h.GetVParam(0).i;
    if (h.GetVParam(0).type != TfsVType::Object || handle == 0)
        return nullptr;
    const TfsClassVariable* control = h.Script->FindClass(QStringLiteral("TControl"));
    const TfsClassVariable* cls = h.Script->ClassOf(handle);
    if (!control || !cls || !cls->InheritsFrom(control))
        return nullptr;
    return static_cast<TfsWidget*>(h.Script->ObjectOf(handle, cls))->Widget.data();
}

} // namespace

TSplashRTTIModule::TSplashRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    using namespace fsargs;
    TfsClassVariable& c = AScript.AddClass(QStringLiteral("TSplashWindow"), QStringLiteral("TForm"));
    // A stand-in has no widget to watch: it lives as long as the script holds it.
    c.SetLiveness([](void* o) {
        auto* s = static_cast<TScriptSplash*>(static_cast<TfsWidget*>(o));
        return s->standIn ? TfsLiveness(s->token.watch()) : TfsLiveness(s->Widget.data());
    });
    c.AddConstructor(QStringLiteral("constructor CreateSplashWindow(AOwner: TComponent; _textMessage:string; "
                                    "enableIterationImage:boolean = false; enableCancelButton:boolean = false)"),
        [](TfsMethodHelper& h) {
            TScriptSplash* s;
            if (ProgramHasScreen()) {
                CheckWindowThread();
                s = new TScriptSplash(
                    TSplashWindow::CreateSplashWindow(ownerOf(h), str(h, 1), boolean(h, 2), boolean(h, 3), false));
            } else {
                s = new TScriptSplash(nullptr);
                s->text = str(h, 1);
            }
            return TfsVariant::Object(h.Script->AddObject(static_cast<TfsWidget*>(s), h.Class,
                [](void* o) { delete static_cast<TfsWidget*>(o); }));
        });
    c.AddMethod(QStringLiteral("function nextIteration(nextIterationImage:boolean=true):boolean"),
        [](TfsMethodHelper& h) {
            TScriptSplash& s = splash(h);
            return TfsVariant(s.standIn ? false : s.window()->nextIteration(boolean(h, 0)));
        });
    c.AddProperty(
        QStringLiteral("TextMessage"), QStringLiteral("String"),
        [](TfsMethodHelper& h) {
            TScriptSplash& s = splash(h);
            return TfsVariant(s.standIn ? s.text : s.window()->TextMessage());
        },
        [](TfsMethodHelper& h) {
            TScriptSplash& s = splash(h);
            if (s.standIn)
                s.text = str(h, 0);
            else
                s.window()->setTextMessage(str(h, 0));
            return TfsVariant();
        });
}
