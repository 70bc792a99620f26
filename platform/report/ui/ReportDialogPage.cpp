/*
 * Shows a report's dialog page as a modal Qt window and returns its result code. Build walks the
 * page's components and Make creates a widget for each known class, filled from the stored
 * properties. User input goes back into the properties through Changed, and Fire then runs the
 * script handler named there. After a handler, Refresh copies properties back to the widgets. The
 * first failing handler leaves its message in m_error, which blocks further handlers and is raised
 * by Run once the window has closed.
 */
#include "platform/report/ui/ReportUI.h"

#include "foundation/DateTimeValue.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <optional>

namespace {

// A dialog page's window: one widget per control, each keeping its
// control's stored properties up to date.
class DialogPageWindow : public QDialog {
public:
    // Holds references to the report and the page, and the widgets' lambdas hold pointers to the
    // components, so these must outlive the window. A page without a size gets 300 x 200.
    DialogPageWindow(TfrxReport& report, TfrxComponent& page, QWidget* owner)
        : QDialog(owner)
        , m_rep(report)
        , m_page(page)
    {
        setObjectName(page.Name());
        setWindowTitle(page.Prop(QStringLiteral("Caption"), page.Name()));
        const int w = int(page.FloatProp(QStringLiteral("Width"), 300));
        const int h = int(page.FloatProp(QStringLiteral("Height"), 200));
        resize(w, h);
        Build(page, this);
    }

    // OnActivate runs before the window is shown; if it fails, the window does not open at all. A
    // handler's error is raised here, after the dialog loop has ended, and not from inside a Qt
    // signal.
    int Run()
    {
        Fire(m_page, QStringLiteral("OnActivate"));
        int result = m_error ? int(mrAbort) : DialogService().execDialog(this, mrCancel, windowTitle());
        if (m_error)
            throw ERepError(*m_error);
        return result;
    }

private:
    struct Control {
        TfrxComponent* C = nullptr;
        QWidget* W = nullptr;
    };

    // Uses Text where no Caption is stored.
    static QString Caption(const TfrxComponent& c)
    {
        return c.Prop(QStringLiteral("Caption"), c.Prop(QStringLiteral("Text")));
    }
    // Empty text gives no items, where a plain split would give one empty item. The pattern tries
    // \r\n first, so "A\r\nB" gives A and B without an empty item between them.
    static QStringList Items(const TfrxComponent& c)
    {
        const QString items = c.Prop(QStringLiteral("Items.Text"));
        return items.isEmpty() ? QStringList() : items.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    }

    // Positions are relative to the parent widget, so nested controls are built into their
    // container's widget. A component of an unknown class is skipped together with its children.
    void Build(TfrxComponent& parent, QWidget* into)
    {
        for (int i = 0; i < parent.ChildCount(); ++i) {
            TfrxComponent* c = parent.Child(i);
            QWidget* w = Make(*c, into);
            if (!w)
                continue;
            w->setObjectName(c->Name());
            w->setGeometry(int(c->FloatProp(QStringLiteral("Left"))), int(c->FloatProp(QStringLiteral("Top"))),
                int(c->FloatProp(QStringLiteral("Width"), 80)), int(c->FloatProp(QStringLiteral("Height"), 24)));
            w->setVisible(c->BoolProp(QStringLiteral("Visible"), true));
            w->setEnabled(c->BoolProp(QStringLiteral("Enabled"), true));
            m_controls.push_back({ c, w });
            // QLabel, QPlainTextEdit and QListWidget also derive from QFrame, so they pass this
            // test too; without child components the nested call ends at once.
            if (dynamic_cast<QGroupBox*>(w) || dynamic_cast<QFrame*>(w))
                Build(*c, w);
        }
    }

    // Each widget gets its stored value before its signal is connected, so the first fill neither
    // writes properties nor runs a handler. The lambdas capture the pointer cp because they run
    // long after this call. A null result tells Build to skip the component.
    QWidget* Make(TfrxComponent& c, QWidget* into)
    {
        const QString cls = c.ClassName();
        TfrxComponent* cp = &c;
        if (cls == QLatin1String("TfrxLabelControl"))
            return new QLabel(Caption(c), into);
        if (cls == QLatin1String("TfrxEditControl")) {
            auto* e = new QLineEdit(c.Prop(QStringLiteral("Text")), into);
            // Whatever character is stored, the edit only switches to Qt's own password display.
            if (!c.Prop(QStringLiteral("PasswordChar")).isEmpty())
                e->setEchoMode(QLineEdit::Password);
            connect(e, &QLineEdit::textChanged, this,
                [this, cp](const QString& t) { Changed(*cp, QStringLiteral("Text"), t); });
            return e;
        }
        if (cls == QLatin1String("TfrxMemoControl")) {
            auto* e = new QPlainTextEdit(c.Prop(QStringLiteral("Lines.Text"), c.Prop(QStringLiteral("Text"))), into);
            connect(e, &QPlainTextEdit::textChanged, this,
                [this, cp, e] { Changed(*cp, QStringLiteral("Lines.Text"), e->toPlainText()); });
            return e;
        }
        if (cls == QLatin1String("TfrxButtonControl")) {
            auto* b = new QPushButton(Caption(c), into);
            // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an
            // edit field would then click one.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, cp] {
                // ModalResult is read after the handler, so a script can set it during the click.
                // Zero leaves the window open, another value closes it with that result, and a
                // failed handler closes it with mrAbort.
                Fire(*cp, QStringLiteral("OnClick"));
                const int result = int(cp->IntProp(QStringLiteral("ModalResult")));
                if (m_error)
                    done(mrAbort);
                else if (result != 0)
                    done(result);
            });
            return b;
        }
        if (cls == QLatin1String("TfrxCheckBoxControl") || cls == QLatin1String("TfrxRadioButtonControl")) {
            QAbstractButton* b = cls == QLatin1String("TfrxCheckBoxControl")
                ? static_cast<QAbstractButton*>(new QCheckBox(Caption(c), into))
                : new QRadioButton(Caption(c), into);
            b->setChecked(c.BoolProp(QStringLiteral("Checked")));
            connect(b, &QAbstractButton::toggled, this, [this, cp](bool on) {
                // The new state is stored before OnClick runs, so the handler reads the current
                // value. The last argument keeps OnChange from firing as well.
                Changed(*cp, QStringLiteral("Checked"), on ? QStringLiteral("True") : QStringLiteral("False"), false);
                Fire(*cp, QStringLiteral("OnClick"));
            });
            return b;
        }
        if (cls == QLatin1String("TfrxListBoxControl")) {
            auto* l = new QListWidget(into);
            l->addItems(Items(c));
            l->setCurrentRow(int(c.IntProp(QStringLiteral("ItemIndex"), -1)));
            connect(l, &QListWidget::currentRowChanged, this,
                [this, cp](int row) { Changed(*cp, QStringLiteral("ItemIndex"), QString::number(row)); });
            return l;
        }
        if (cls == QLatin1String("TfrxComboBoxControl")) {
            auto* b = new QComboBox(into);
            b->setEditable(true);
            b->addItems(Items(c));
            const int index = int(c.IntProp(QStringLiteral("ItemIndex"), -1));
            b->setCurrentIndex(index);
            // Without a selected item the box shows the stored free text.
            if (index < 0)
                b->setEditText(c.Prop(QStringLiteral("Text")));
            connect(b, &QComboBox::currentTextChanged, this, [this, cp, b](const QString& t) {
                // ItemIndex is stored first because Changed runs OnChange, which then finds index
                // and text in step. Typed text that selects no item leaves the index the box
                // reports.
                cp->SetIntProp(QStringLiteral("ItemIndex"), b->currentIndex());
                Changed(*cp, QStringLiteral("Text"), t);
            });
            return b;
        }
        if (cls == QLatin1String("TfrxDateEditControl")) {
            auto* d = new TDateTimePicker(into);
            const double stored = c.FloatProp(QStringLiteral("Date"));
            // A stored date of 0 counts as not set and shows today; the property itself stays 0
            // until the user changes the date.
            d->setDate(stored != 0 ? QDateTimeFromDateTime(stored).date() : QDate::currentDate());
            connect(d, &TDateTimePicker::dateChanged, this, [this, cp](const QDate& date) {
                // Fifteen significant digits are asked for because the default of six would round
                // a longer number.
                Changed(
                    *cp, QStringLiteral("Date"), QString::number(DateTimeFromQDateTime(date.startOfDay()), 'g', 15));
            });
            return d;
        }
        if (cls == QLatin1String("TfrxGroupBoxControl"))
            return new QGroupBox(Caption(c), into);
        if (cls == QLatin1String("TfrxPanelControl")) {
            auto* f = new QFrame(into);
            f->setFrameShape(QFrame::Panel);
            f->setFrameShadow(QFrame::Raised);
            return f;
        }
        if (cls == QLatin1String("TfrxBevelControl")) {
            auto* f = new QFrame(into);
            f->setFrameShape(QFrame::Box);
            f->setFrameShadow(QFrame::Sunken);
            return f;
        }
        return nullptr;
    }

    // Common path for user input: store the property, then run OnChange. Signals that arrive while
    // Refresh is filling the widgets are dropped here.
    void Changed(TfrxComponent& c, const QString& prop, const QString& value, bool fireChange = true)
    {
        if (m_syncing)
            return;
        c.SetProp(prop, value);
        if (fireChange)
            Fire(c, QStringLiteral("OnChange"));
    }

    // A handler in the report's script; what it changed shows in the window.
    // A failure closes the window and fails the preparation.
    void Fire(TfrxComponent& c, const QString& event)
    {
        // The event property holds the name of the script procedure; an empty one means no
        // handler.
        const QString procedure = c.Prop(event).trimmed();
        TfrxScriptHost* script = m_rep.ScriptHost();
        if (procedure.isEmpty() || !script || m_error)
            return;
        try {
            // Exceptions are caught here because this runs inside Qt signal handlers, which they
            // must not leave.
            script->Event(c, procedure);
        } catch (const Exception& e) {
            m_error = e.Message();
        } catch (const std::exception& e) {
            m_error = QString::fromLocal8Bit(e.what());
        }
        Refresh();
    }

    // Brings the widgets in line with the properties after a handler: visibility and enabling for
    // every control, text for line edits, captions for labels and buttons, and the check state for
    // checkable buttons.
    void Refresh()
    {
        m_syncing = true;
        for (const Control& k : m_controls) {
            TfrxComponent& c = *k.C;
            k.W->setVisible(c.BoolProp(QStringLiteral("Visible"), true));
            k.W->setEnabled(c.BoolProp(QStringLiteral("Enabled"), true));
            // Setting equal text again would move the cursor to the end while the user is typing,
            // so only a difference is written.
            if (auto* e = qobject_cast<QLineEdit*>(k.W); e && e->text() != c.Prop(QStringLiteral("Text")))
                e->setText(c.Prop(QStringLiteral("Text")));
            else if (auto* l = qobject_cast<QLabel*>(k.W))
                l->setText(Caption(c));
            else if (auto* b = qobject_cast<QAbstractButton*>(k.W)) {
                b->setText(Caption(c));
                // Plain push buttons have a caption but no check state.
                if (b->isCheckable())
                    b->setChecked(c.BoolProp(QStringLiteral("Checked")));
            }
        }
        m_syncing = false;
    }

    TfrxReport& m_rep;
    TfrxComponent& m_page;
    // Filled by Build, parents before their children. The widgets belong to their Qt parents.
    std::vector<Control> m_controls;
    // Message of the first failed handler; Fire does nothing more once it is set.
    std::optional<QString> m_error;
    // Set while Refresh writes to the widgets, so that Changed ignores their signals.
    bool m_syncing = false;
};

} // namespace

// The window lives on the stack, so its widgets are destroyed both on return and when Run raises
// the handler's error.
int FrxShowDialogPage(TfrxReport& report, TfrxComponent& page, QWidget* owner)
{
    CheckWindowThread();
    DialogPageWindow window(report, page, owner);
    return window.Run();
}
