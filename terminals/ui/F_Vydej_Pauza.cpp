/*
 * Shows two large buttons on a modal dialog and returns, through its modal result, whether
 * dispensing goes on or the station closes; the caller compares that result with mrClose.
 */
#include "terminals/ui/F_Vydej_Pauza.h"

#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <memory>

TVydejPauzaDialog::TVydejPauzaDialog(QWidget* AOwner)
    : TAbstractTouchscreenDialog(TouchscreenDialogParent(AOwner))
{
    setObjectName(QStringLiteral("VydejPauzaDialog"));
    setWindowTitle(_(QStringLiteral("Výdej - pauza")));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(BorderWidth * 2);
    // Each button keeps its own copy of the result; done(result) ends the event loop that exec
    // started and becomes the value that Execute returns.
    auto button = [this, layout](const char* name, const QString& text, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(260, 160);
        b->setFont(TouchscreenFont(40, true));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        layout->addWidget(b);
        return b;
    };
    B_Vydej = button("B_Vydej", _(QStringLiteral("Výdej")), mrContinue);
    B_Konec = button("B_Konec", _(QStringLiteral("Konec")), mrClose);
    adjustSize();
}

TVydejPauzaDialog::~TVydejPauzaDialog() = default;

int TVydejPauzaDialog::Execute(QWidget* AOwner)
{
    auto dialog = std::make_unique<TVydejPauzaDialog>(AOwner);
    return dialog->exec();
}
