/*
 * Gives scripts forms, progress bars and the common properties of controls, built on Qt widgets. A
 * script object is a TfsWidget, a small holder that tracks its widget, because Qt may delete a
 * child together with its parent while the script still has a handle. Handlers go through widget()
 * or as(), which raise a script error when the widget is gone or of another kind. The base classes
 * must already be in the unit when the form classes are registered, and constructors first check
 * that the program has a screen.
 */
#include "platform/script/forms/fsFormsRTTI.h"

#include "platform/script/fsScript.h"
#include "platform/ui/DialogService.h"
#include "platform/os/Translation.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>

namespace {

// Raises if the tracked widget has been deleted, so callers can use the result without a null
// check.
QWidget* widget(TfsMethodHelper& h)
{
    QWidget* w = h.InstanceAs<TfsWidget>()->Widget.data();
    if (!w)
        throw EfsScriptError(_(QStringLiteral("Okno bylo uvolněno")), 0, 0);
    return w;
}

// Narrows the widget to the Qt class that a member needs. The script's class says nothing certain
// about the widget, so a mismatch such as ShowModal on something that is no QDialog ends in a
// script error and not in a null pointer.
template <class T>
T* as(TfsMethodHelper& h)
{
    auto* w = qobject_cast<T*>(widget(h));
    if (!w)
        throw EfsScriptError(_(QStringLiteral("Prvek okna není očekávaného druhu")), 0, 0);
    return w;
}

// Script-created controls belong to the script, unless Qt deleted them with
// their parent already.
TfsVariant adopt(TfsMethodHelper& h, QWidget* w)
{
    auto* holder = new TfsWidget(w);
    return TfsVariant::Object(h.Script->AddObject(holder, h.Class, [](void* p) {
        auto* t = static_cast<TfsWidget*>(p);
        // The tracked pointer is null once Qt has deleted the control, and deleting null does
        // nothing, so the control is not deleted twice. The holder itself still has to go.
        delete t->Widget.data();
        delete t;
    }));
}

// The forms that scripts build are dialogs, so that ShowModal can run them
// through the dialog service.
class TScriptForm : public QDialog {
public:
    TScriptForm() : QDialog(nullptr) {}
};

// Routes a script's ShowMessage to the program's dialog service as an information box with a
// single OK button.
class DialogMessages : public TfsDialogService {
public:
    void ShowMessage(const QString& text) override
    {
        TMessageRequest r;
        r.caption = ApplicationTitle();
        r.text = text;
        r.type = TMsgDlgType::mtInformation;
        r.buttons = mbOK;
        DialogService().messageBox(r);
    }
};

TfsVariant intValue(int v) { return TfsVariant(qint64(v)); }

void geometry(TfsClassVariable& c)
{
    // The setter is a plain function pointer, so the lambdas passed below must capture nothing.
    auto prop = [&c](const char* name, int (QWidget::*get)() const, void (*set)(QWidget*, int)) {
        c.AddProperty(
            QString::fromLatin1(name), QStringLiteral("Integer"),
            [get](TfsMethodHelper& h) { return intValue((widget(h)->*get)()); },
            [set](TfsMethodHelper& h) {
                set(widget(h), int(h.GetVParam(0).toInt()));
                return TfsVariant();
            });
    };
    // Qt moves and resizes by pairs, so each setter reads the other coordinate and passes it back.
    // For a control at (10, 20), setting Left to 50 moves it to (50, 20).
    prop("Left", &QWidget::x, [](QWidget* w, int v) { w->move(v, w->y()); });
    prop("Top", &QWidget::y, [](QWidget* w, int v) { w->move(w->x(), v); });
    prop("Width", &QWidget::width, [](QWidget* w, int v) { w->resize(v, w->height()); });
    prop("Height", &QWidget::height, [](QWidget* w, int v) { w->resize(w->width(), v); });
    c.AddProperty(
        QStringLiteral("Visible"), QStringLiteral("Boolean"),
        [](TfsMethodHelper& h) { return TfsVariant(widget(h)->isVisible()); },
        [](TfsMethodHelper& h) {
            widget(h)->setVisible(h.GetVParam(0).toBool());
            return TfsVariant();
        });
    c.AddProperty(
        QStringLiteral("Parent"), QStringLiteral("TWinControl"),
        [](TfsMethodHelper& h) {
            QWidget* p = widget(h)->parentWidget();
            if (!p)
                return TfsVariant::Object(0);
            // Each read makes a new holder around the parent. Its deleter removes only the holder
            // and, unlike the one in adopt, leaves the widget alone, because the script did not
            // create it through this handle.
            return h.Script->ObjectValue(new TfsWidget(p), QStringLiteral("TWinControl"),
                                         [](void* o) { delete static_cast<TfsWidget*>(o); });
        },
        [](TfsMethodHelper& h) {
            auto* p = static_cast<TfsWidget*>(h.ObjectParam(0, QStringLiteral("TWinControl")));
            QWidget* w = widget(h);
            // Qt hides a widget when its parent changes, which is why show() has to follow. With
            // nil the control becomes a window of its own and stays hidden until it is shown.
            w->setParent(p ? p->Widget.data() : nullptr);
            // A control placed on a form shows with it.
            if (p)
                w->show();
            return TfsVariant();
        });
}

// Must come before any widget is constructed: Qt aborts the program when a QWidget is made without
// a QApplication, whereas this gives the script an error it can catch.
void requireScreen()
{
    if (!ProgramHasScreen())
        throw EfsScriptError(_(QStringLiteral("Program běží bez obrazovky, okno skriptu nelze vytvořit.")), 0, 0);
    CheckWindowThread();
}

TfsWidget* holder(TfsMethodHelper& h)
{
    return h.InstanceAs<TfsWidget>();
}

} // namespace

void TfsWidget::Show()
{
    if (!Widget)
        throw EfsScriptError(_(QStringLiteral("Okno bylo uvolněno")), 0, 0);
    Widget->show();
}

void TfsWidget::Hide()
{
    if (!Widget)
        throw EfsScriptError(_(QStringLiteral("Okno bylo uvolněno")), 0, 0);
    Widget->hide();
}

// The cast fails for a plain QCoreApplication and also when there is no application object yet;
// both count as having no screen.
bool ProgramHasScreen()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void fsRegisterFormClasses(TfsScript& u)
{
    // TForm serves as the mark that registration has been done, so a second call changes nothing.
    if (u.FindClass(QStringLiteral("TForm")))
        return;
    // Static because the script engine keeps the pointer after this function returns.
    static DialogMessages messages;
    TfsScript::SetDefaultDialogService(&messages);

    // TControl and TCustomForm are looked up and extended, not added, and are used without a
    // check, so the unit has to contain them beforehand.
    TfsClassVariable* control = u.FindClass(QStringLiteral("TControl"));
    // A control dies with its window, whoever deletes that: Qt's parent or the script.
    control->SetLiveness([](void* object) { return TfsLiveness(static_cast<TfsWidget*>(object)->Widget.data()); });
    geometry(*control);

    TfsClassVariable* form = u.FindClass(QStringLiteral("TCustomForm"));
    form->AddMethod(QStringLiteral("procedure Show"), [](TfsMethodHelper& h) {
        holder(h)->Show();
        return TfsVariant();
    });
    form->AddMethod(QStringLiteral("procedure Hide"), [](TfsMethodHelper& h) {
        holder(h)->Hide();
        return TfsVariant();
    });
    form->AddMethod(QStringLiteral("procedure Close"), [](TfsMethodHelper& h) {
        widget(h)->close();
        return TfsVariant();
    });
    form->AddMethod(QStringLiteral("function ShowModal: Integer"), [](TfsMethodHelper& h) {
        auto* d = as<QDialog>(h);
        return intValue(DialogService().execDialog(d, mrCancel, d->windowTitle()));
    });
    form->AddProperty(
        QStringLiteral("Caption"), QStringLiteral("String"),
        [](TfsMethodHelper& h) { return TfsVariant(widget(h)->windowTitle()); },
        [](TfsMethodHelper& h) {
            widget(h)->setWindowTitle(h.GetVParam(0).toString());
            return TfsVariant();
        });
    form->AddProperty(
        QStringLiteral("ModalResult"), QStringLiteral("TModalResult"),
        [](TfsMethodHelper& h) { return intValue(as<QDialog>(h)->result()); },
        [](TfsMethodHelper& h) {
            auto* d = as<QDialog>(h);
            // With mrNone, or while the form is hidden, the value is only stored. For a visible
            // form done() stores the result and also ends the dialog.
            const int r = int(h.GetVParam(0).toInt());
            // A result set while the form runs modally closes it, as forms do.
            if (r != mrNone && d->isVisible())
                d->done(r);
            else
                d->setResult(r);
            return TfsVariant();
        });

    TfsClassVariable& tform = u.AddClass(QStringLiteral("TForm"), QStringLiteral("TCustomForm"));
    // Shared by Create and CreateNew; the Dummy argument is not read. The form gets no Qt parent,
    // so the script's deleter is what frees it unless a parent is set later.
    auto create = [](TfsMethodHelper& h) {
        requireScreen();
        (void)h.ObjectParam(0, QStringLiteral("TComponent"));
        return adopt(h, new TScriptForm);
    };
    tform.AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), create);
    tform.AddConstructor(QStringLiteral("constructor CreateNew(AOwner: TComponent; Dummy: Integer = 0)"), create);

    TfsClassVariable& bar = u.AddClass(QStringLiteral("TProgressBar"), QStringLiteral("TWinControl"));
    bar.AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](TfsMethodHelper& h) {
        requireScreen();
        (void)h.ObjectParam(0, QStringLiteral("TComponent"));
        auto* b = new QProgressBar;
        b->setRange(0, 100);
        // A new QProgressBar starts at -1, not 0. Without this line the first StepIt with the
        // default step would land on 9 and not on 10.
        b->setValue(0);
        // QProgressBar has no notion of a step, so it is kept as a dynamic property on the widget,
        // where Step and StepIt read it.
        b->setProperty("fsStep", 10);
        return adopt(h, b);
    });
    auto barProp = [&bar](const char* name, int (QProgressBar::*get)() const, void (*set)(QProgressBar*, int)) {
        bar.AddProperty(
            QString::fromLatin1(name), QStringLiteral("Integer"),
            [get](TfsMethodHelper& h) { return intValue((as<QProgressBar>(h)->*get)()); },
            [set](TfsMethodHelper& h) {
                set(as<QProgressBar>(h), int(h.GetVParam(0).toInt()));
                return TfsVariant();
            });
    };
    barProp("Min", &QProgressBar::minimum, [](QProgressBar* b, int v) { b->setMinimum(v); });
    barProp("Max", &QProgressBar::maximum, [](QProgressBar* b, int v) { b->setMaximum(v); });
    // QProgressBar ignores a value outside its range, so the value is clamped first: 150 on a bar
    // from 0 to 100 gives 100 and does not leave the old position.
    barProp("Position", &QProgressBar::value,
            [](QProgressBar* b, int v) { b->setValue(std::clamp(v, b->minimum(), b->maximum())); });
    bar.AddProperty(
        QStringLiteral("Step"), QStringLiteral("Integer"),
        [](TfsMethodHelper& h) { return intValue(as<QProgressBar>(h)->property("fsStep").toInt()); },
        [](TfsMethodHelper& h) {
            as<QProgressBar>(h)->setProperty("fsStep", int(h.GetVParam(0).toInt()));
            return TfsVariant();
        });
    bar.AddMethod(QStringLiteral("procedure StepIt"), [](TfsMethodHelper& h) {
        auto* b = as<QProgressBar>(h);
        // At 95 with step 10 and maximum 100, next is 105, which is 5 too far, so the bar
        // continues at minimum + 5. Reaching exactly 100 does not wrap.
        const int next = b->value() + b->property("fsStep").toInt();
        // Past the end the bar starts again, as the class library's StepIt does.
        b->setValue(next > b->maximum() ? b->minimum() + (next - b->maximum()) : next);
        return TfsVariant();
    });
    // Unlike StepIt this stops at the ends: 95 plus 10 gives 100, and a negative Delta goes no
    // lower than the minimum.
    bar.AddMethod(QStringLiteral("procedure StepBy(Delta: Integer)"), [](TfsMethodHelper& h) {
        auto* b = as<QProgressBar>(h);
        b->setValue(std::clamp(b->value() + int(h.GetVParam(0).toInt()), b->minimum(), b->maximum()));
        return TfsVariant();
    });
}
