/*
 * Runs a dialog that asks for a first and a last day, and supplies the date picker factory that
 * F_DatumyPrirazeni.cpp uses as well. VratDatumOdDo creates the form for one run, the constructor
 * turns the incoming dates into shown days, and the picked days are read back only after mrOk. The
 * buttons trigger actions and the actions close the form through done(), so the result code alone
 * tells confirming from cancelling.
 */
#include "domain/persons/hierarchy/F_DatumOdDo.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

// The picker is a child of parent, so callers keep a plain pointer and never delete it. The name
// is read as Latin-1 and becomes the object name.
TDateTimePicker* NewDatePicker(QWidget* parent, const char* name)
{
    auto* picker = new TDateTimePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    return picker;
}

bool TDatumOdOdForm::VratDatumOdDo(
    QWidget* AOwner, TDateTime& datumod, TDateTime& datumdo, const QString& caption, const QString& btncaption)
{
    // The form is deleted on leaving this function, also on the early return, so the pickers have
    // to be read before that.
    std::unique_ptr<TDatumOdOdForm> form(new TDatumOdOdForm(AOwner, datumod, datumdo, caption, btncaption));
    if (DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) != mrOk)
        return false;
    // Only the day comes back; a time of day in the caller's values is lost on confirming.
    datumod = EncodeDateTime(form->DTP_DatumOd->date());
    datumdo = EncodeDateTime(form->DTP_DatumDo->date());
    return true;
}

TDatumOdOdForm::TDatumOdOdForm(
    QWidget* AOwner, TDateTime datumod, TDateTime datumdo, const QString& caption, const QString& btncaption)
    : TAbstractDBForm(AOwner)
{
    setObjectName(QStringLiteral("DatumOdOdForm"));
    setWindowTitle(QStringLiteral("Refekta"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(0, 0, 0, 0);
    TopPanel = new QLabel(QStringLiteral("Zadání data od - do ..."), this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setAlignment(Qt::AlignCenter);
    TopPanel->setMinimumHeight(32);
    TopPanel->setStyleSheet(QStringLiteral("background-color: rgb(147, 165, 195); color: white; font-family: Tahoma; "
                                           "font-weight: bold; font-size: 13px;"));
    layout->addWidget(TopPanel);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    L_Od = new QLabel(QStringLiteral("Datum od"), Panel1);
    DTP_DatumOd = NewDatePicker(Panel1, "DTP_DatumOd");
    L_Do = new QLabel(QStringLiteral("do"), Panel1);
    DTP_DatumDo = NewDatePicker(Panel1, "DTP_DatumDo");
    grid->addWidget(L_Od, 0, 0);
    grid->addWidget(DTP_DatumOd, 0, 1);
    grid->addWidget(L_Do, 0, 2);
    grid->addWidget(DTP_DatumDo, 0, 3);

    A_Provest = new QAction(QStringLiteral("Provést"), this);
    A_Provest->setObjectName(QStringLiteral("A_Provest"));
    A_Storno = new QAction(QStringLiteral("Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setToolTip(QStringLiteral("Zavřít formulář"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_Provest);
    // A shortcut works only while its action belongs to a widget, so Esc on A_Storno depends on
    // this call.
    addAction(A_Storno);
    connect(A_Provest, &QAction::triggered, this, [this] { A_ProvestExecute(); });
    connect(A_Storno, &QAction::triggered, this, [this] { A_StornoExecute(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_Provest = new QPushButton(A_Provest->text(), Panel1);
    B_Provest->setObjectName(QStringLiteral("B_Provest"));
    B_Provest->setDefault(true);
    B_Zavrit = new QPushButton(A_Storno->text(), Panel1);
    B_Zavrit->setObjectName(QStringLiteral("B_Zavrit"));
    B_Zavrit->setToolTip(A_Storno->toolTip());
    connect(B_Provest, &QPushButton::clicked, A_Provest, &QAction::trigger);
    connect(B_Zavrit, &QPushButton::clicked, A_Storno, &QAction::trigger);
    buttons->addWidget(B_Provest);
    buttons->addWidget(B_Zavrit);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 0, 1, 4);
    layout->addWidget(Panel1);

    // The start has to be settled first, because an end of 0 copies it below: 0 and 0 on 10 March
    // show 10 and 10, while 3 March and 0 show 3 and 3.
    if (datumod == 0)
        datumod = Date();
    DTP_DatumOd->setDate(DateOf(datumod));
    DTP_DatumDo->setDate(DateOf(datumdo != 0 ? datumdo : datumod));
    // The heading takes even an empty caption, whereas an empty btncaption leaves "Provést" on the
    // button.
    TopPanel->setText(caption);
    if (!btncaption.isEmpty())
        B_Provest->setText(btncaption);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without this the form would be centred by the size it had before its layout was applied.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TDatumOdOdForm::A_ProvestExecute()
{
    done(mrOk);
}

void TDatumOdOdForm::A_StornoExecute()
{
    done(mrCancel);
}

// Esc and the window's close button cancel like "Storno".
void TDatumOdOdForm::reject()
{
    A_StornoExecute();
}
