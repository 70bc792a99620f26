/*
 * Asks whether to insert a new menu item or overwrite the current one, and remembers the answer at
 * two levels. Execute first looks for a standing answer in setting 8, then builds the dialog,
 * preselects the last choice from the container and on OK writes the new one back. The constructor
 * only lays out widgets and connects the buttons, so a form created directly reads no settings.
 */
#include "domain/ordering/ui/F_DotazNoveJidlo.h"

#include "client/mainDM.h"
#include "client/settings/RefektaSettings.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kKey = QStringLiteral("PrepsatPolozkuCeleJidlo");

TRefektaApplicationSettings* settings()
{
    TMainDataModule* dm = MainDM();
    // Null without a main data module; Execute then still asks, but has nowhere to keep a standing
    // answer.
    return dm ? dm->settings.get() : nullptr;
}

} // namespace

TDotazNoveJidloFormular::TDotazNoveJidloFormular(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    setObjectName(QStringLiteral("DotazNoveJidloFormular"));
    setWindowTitle(QStringLiteral("Položka jídelníčku"));
    auto* main = new QVBoxLayout(this);
    RB_VlozitNovou = new QRadioButton(QStringLiteral("Vložit novou položku jídelníčku"), this);
    RB_VlozitNovou->setObjectName(QStringLiteral("RB_VlozitNovou"));
    RB_Prepsat = new QRadioButton(QStringLiteral("Přepsat položku jídelníčku"), this);
    RB_Prepsat->setObjectName(QStringLiteral("RB_Prepsat"));
    // Both radio buttons share one parent, so Qt makes them exclusive: checking one clears the
    // other, and Execute can decide by RB_Prepsat alone.
    RB_VlozitNovou->setChecked(true);
    main->addWidget(RB_VlozitNovou);
    main->addWidget(RB_Prepsat);
    CB_PristeSeNeptat = new QCheckBox(QStringLiteral("Příště se již neptat"), this);
    CB_PristeSeNeptat->setObjectName(QStringLiteral("CB_PristeSeNeptat"));
    main->addWidget(CB_PristeSeNeptat);
    LabelPoznamka = new QLabel(QStringLiteral("Zvolená volba se pak použije bez dotazu. Změnit ji lze v nastavení "
                                              "aplikace."),
        this);
    LabelPoznamka->setObjectName(QStringLiteral("LabelPoznamka"));
    LabelPoznamka->setWordWrap(true);
    main->addWidget(LabelPoznamka);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    main->addLayout(buttons);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

int TDotazNoveJidloFormular::Execute(QWidget* AOwner, TGConfigurationContainer* ACcf)
{
    TRefektaApplicationSettings* s = settings();
    // A standing answer ends the call before the form is built, and the container's value stays as
    // it was.
    if (s && s->getInteger(8) > 0)
        return s->getInteger(8);
    auto form = std::make_unique<TDotazNoveJidloFormular>(AOwner);
    // A stored 2 preselects overwriting; a missing value, a missing container or another number
    // preselects inserting.
    const int preset = ACcf ? ACcf->currentGetIntegerDefault(kKey, 1) : 1;
    (preset == 2 ? form->RB_Prepsat : form->RB_VlozitNovou)->setChecked(true);
    // Leaves before both writes below, so a cancelled dialog changes neither the container nor the
    // setting, even with the box ticked.
    if (DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) != mrOk)
        return 0;
    const int answer = form->RB_Prepsat->isChecked() ? 2 : 1;
    if (ACcf)
        ACcf->currentSetInteger(kKey, answer, true);
    // Overwriting with the box ticked stores 2, and the next call returns 2 at its top without a
    // dialog.
    if (form->CB_PristeSeNeptat->isChecked() && s)
        s->setInteger(8, answer);
    return answer;
}
