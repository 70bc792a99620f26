/*
 * Shows a modal message and turns the way it ends into a yes or no answer. ZobrazZpravu puts the
 * form in one static slot and blocks in exec; code run by that nested event loop then calls
 * ZavriZpravu, or the timer fires, and either one stores fVysledek before closing the dialog. The
 * destructor empties the slot, which lets the next wait begin.
 */
#include "domain/ordering/ui/F_WaitMessage.h"

#include "foundation/Exceptions.h"
#include "platform/os/Translation.h"
#include "platform/ui/WinColors.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

TWaitMessageFormular*& instance()
{
    static TWaitMessageFormular* shown = nullptr;
    return shown;
}

constexpr TColor kPanelColor = 9858904;

} // namespace

TWaitMessageFormular::TWaitMessageFormular(QWidget* AOwner)
    : TAbstractTouchscreenDialog(AOwner)
{
    setObjectName(QStringLiteral("WaitMessageFormular"));
    resize(840, 144);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TextPanel = new QLabel(this);
    TextPanel->setObjectName(QStringLiteral("TextPanel"));
    TextPanel->setAlignment(Qt::AlignCenter);
    TextPanel->setWordWrap(true);
    TextPanel->setAutoFillBackground(true);
    TextPanel->setFont(TouchscreenFont(51, true));
    QPalette pal = TextPanel->palette();
    pal.setColor(QPalette::Window, WinColorToQColor(kPanelColor));
    pal.setColor(QPalette::WindowText, Qt::white);
    TextPanel->setPalette(pal);
    TextPanel->setText(QStringLiteral("Potvrďte objednávku kartou"));
    layout->addWidget(TextPanel);

    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    CloseTimer->setSingleShot(true);
    CloseTimer->setInterval(5000);
    connect(CloseTimer, &QTimer::timeout, this, &TWaitMessageFormular::CloseTimerTimer);
}

TWaitMessageFormular::~TWaitMessageFormular()
{
    // A form built directly through the public constructor is not in the slot, so its end must not
    // clear another form's entry.
    if (instance() == this)
        instance() = nullptr;
}

void TWaitMessageFormular::CloseTimerTimer()
{
    CloseTimer->stop();
    fVysledek = false;
    reject();
}

bool TWaitMessageFormular::ZobrazZpravu(QWidget* AOwner, const QString& text, int closetime)
{
    if (instance())
        throw Exception(_(QStringLiteral("Chyba v metodě TWaitMessageFormular.ZobrazZpravu!")));
    auto form = std::make_unique<TWaitMessageFormular>(TouchscreenDialogParent(AOwner));
    // The global goes with the form, errors included: a later wait must not
    // be refused for a message that is gone.
    instance() = form.get();
    form->TextPanel->setText(text);
    // Seconds become milliseconds: 5 gives 5000. Zero or a negative number leaves the timer
    // stopped, since the interval set in the constructor does not start it.
    if (closetime > 0) {
        form->CloseTimer->setInterval(closetime * 1000);
        form->CloseTimer->start();
    }
    form->exec();
    // The outcome is read before reset destroys the form that holds it. It starts as false, so a
    // dialog closed in some other way counts as not confirmed.
    const bool result = form->fVysledek;
    form.reset();
    return result;
}

void TWaitMessageFormular::ZavriZpravu(bool vysledek)
{
    TWaitMessageFormular* form = instance();
    if (!form)
        return;
    // Stopped first so that a late timeout cannot replace the given outcome with false.
    form->CloseTimer->stop();
    form->fVysledek = vysledek;
    form->done(vysledek ? Accepted : Rejected);
}

bool TWaitMessageFormular::ProbihaCekani()
{
    return instance() != nullptr;
}

TWaitMessageFormular* TWaitMessageFormular::Instance()
{
    return instance();
}
