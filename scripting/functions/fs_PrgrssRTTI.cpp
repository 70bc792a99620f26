/*
 * Publishes the progress window to scripts as a class with constructors, methods and an indexed
 * property. Unlike a module of plain functions, it registers a callback for each member, so calls
 * do not pass through callMethod. A constructor callback creates the window and gives it to the
 * script engine, which holds it with a matching deleter; the other callbacks get the instance back
 * from the call helper and forward the converted arguments. The bars are handed out as separate
 * script objects tied to the window they belong to.
 */
#include "scripting/functions/fs_PrgrssRTTI.h"

#include "foundation/ui/GProgress.h"
#include "platform/script/forms/fsFormsRTTI.h"
#include "scripting/functions/fs_ModuleArgs.h"

#include <QProgressBar>

namespace {

TProgressObject& progress(TfsMethodHelper& h)
{
    return *h.InstanceAs<TProgressObject>();
}

// The script owns the window: Free, or the end of its run, hides it and
// enables again the window it disabled.
TfsVariant adopt(TfsMethodHelper& h, TProgressObject* p)
{
    // The deleter casts back to TProgressObject because the engine holds the object as a plain
    // void pointer; deleting through that pointer would not run the destructor.
    return TfsVariant::Object(
        h.Script->AddObject(p, h.Class, [](void* o) { delete static_cast<TProgressObject*>(o); }));
}

// A bar of the window, as the forms binding's TProgressBar; it goes with the
// window. Without a screen there is no bar: nil.
TfsVariant barObject(TfsMethodHelper& h, QProgressBar* bar)
{
    if (!bar)
        return TfsVariant::Object(0);
    // Reading the same bar twice gives the same script object: the handle made on the first read
    // is found by the bar's address. Without this lookup each read of ProgressBars would create
    // another wrapper for one widget.
    if (const qint64 known = h.Script->FindHandle(bar))
        return TfsVariant::Object(known);
    const TfsClassVariable* cls = h.Script->FindClass(QStringLiteral("TProgressBar"));
    // The script's object is a TfsWidget wrapper, and that is what the deleter removes. The
    // window's handle goes along as the owner, and the bar's own address is given so that
    // FindHandle can find this entry on the next read.
    return TfsVariant::Object(h.Script->AddObject(
        new TfsWidget(bar), cls, [](void* o) { delete static_cast<TfsWidget*>(o); }, h.Handle, bar));
}

// Turns a function on a progress window into the callback form the engine takes. The instance is
// looked up anew on each call, before the function runs. The function is moved into the returned
// lambda, so it lives as long as the registered member does. Constructors are registered without
// this wrapper, because they have no instance yet.
TfsCallMethod call(std::function<TfsVariant(TProgressObject&, TfsMethodHelper&)> f)
{
    return [f = std::move(f)](TfsMethodHelper& h) { return f(progress(h), h); };
}

} // namespace

TPrgrssRTTIModule::TPrgrssRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    using namespace fsargs;
    TfsClassVariable& c = AScript.AddClass(QStringLiteral("TProgressObject"), QStringLiteral("TObject"));
    c.AddConstructor(QStringLiteral("constructor CreateProgressBar(FormCaption: String; StornoVisible: Boolean; "
                                    "DisableAllOtherForms: Boolean)"),
        [](TfsMethodHelper& h) {
            // The last false has no counterpart in the script declaration, so a script cannot
            // choose it; the same holds for CreateProgressBars.
            return adopt(h, TProgressObject::CreateProgressBar(str(h, 0), boolean(h, 1), boolean(h, 2), false));
        });
    c.AddConstructor(QStringLiteral("constructor CreateProgressBars(FormCaption: String; NumberOfBars: Integer; "
                                    "StornoVisible: Boolean; DisableAllOtherForms: Boolean)"),
        [](TfsMethodHelper& h) {
            return adopt(h,
                TProgressObject::CreateProgressBars(str(h, 0), int32(h, 1), boolean(h, 2), boolean(h, 3), false));
        });
    // Methods declared as functions pass the window's Boolean back to the script, while procedures
    // return an empty variant.
    c.AddMethod(QStringLiteral("function SetBarPosition(APosition: LongInt): Boolean"),
        call([](TProgressObject& p, TfsMethodHelper& h) { return TfsVariant(p.SetBarPosition(int32(h, 0))); }));
    c.AddMethod(QStringLiteral("function SetOneBarPosition(IndexOfBar: Integer; APosition: LongInt): Boolean"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            return TfsVariant(p.SetOneBarPosition(int32(h, 0), int32(h, 1)));
        }));
    c.AddMethod(QStringLiteral("function Step(NumberOfSteps: LongInt): Boolean"),
        call([](TProgressObject& p, TfsMethodHelper& h) { return TfsVariant(p.Step(int32(h, 0))); }));
    c.AddMethod(QStringLiteral("function StepOneBar(IndexOfBar: Integer; NumberOfSteps: LongInt): Boolean"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            return TfsVariant(p.StepOneBar(int32(h, 0), int32(h, 1)));
        }));
    c.AddMethod(QStringLiteral("procedure SetDetailLabelCaption(ACaption: String)"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            p.SetDetailLabelCaption(str(h, 0));
            return TfsVariant();
        }));
    c.AddMethod(QStringLiteral("procedure SetOneDetailLabelCaption(IndexOfLabel: Integer; ACaption: String)"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            p.SetOneDetailLabelCaption(int32(h, 0), str(h, 1));
            return TfsVariant();
        }));
    c.AddMethod(QStringLiteral("procedure SetProgressFormCaption(ACaption: String)"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            p.SetProgressFormCaption(str(h, 0));
            return TfsVariant();
        }));
    c.AddMethod(QStringLiteral("procedure Show"), call([](TProgressObject& p, TfsMethodHelper&) {
        p.Show();
        return TfsVariant();
    }));
    c.AddMethod(QStringLiteral("procedure Hide"), call([](TProgressObject& p, TfsMethodHelper&) {
        p.Hide();
        return TfsVariant();
    }));
    c.AddMethod(QStringLiteral("procedure SetMaxValue(MaxValue: LongInt)"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            p.SetMaxValue(int32(h, 0));
            return TfsVariant();
        }));
    c.AddMethod(QStringLiteral("procedure SetOneMaxValue(IndexOfBar: Integer; MaxValue: LongInt)"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            p.SetOneMaxValue(int32(h, 0), int32(h, 1));
            return TfsVariant();
        }));
    c.AddIndexProperty(QStringLiteral("ProgressBars"), QStringLiteral("Integer"), QStringLiteral("TProgressBar"),
        call([](TProgressObject& p, TfsMethodHelper& h) {
            // Writing the property changes nothing, as the window's own property does.
            if (h.Kind != TfsMethodHelper::IndexRead)
                return TfsVariant();
            // The index goes to the window as the script gave it, and a null bar comes back to the
            // script as nil.
            return barObject(h, p.ProgressBars(int32(h, 0)));
        }));
}
