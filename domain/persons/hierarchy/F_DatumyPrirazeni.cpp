/*
 * Asks for a start day and an optional end day, with the settings container as the channel for the
 * result. The constructor loads the stored values, a click on the box stores its state at once,
 * and OK stores both dates before closing with mrOk. Storno undoes nothing, so a box clicked
 * before it stays stored while the dates do not. Without a container the form still opens on
 * today's date but keeps nothing.
 */
#include "domain/persons/hierarchy/F_DatumyPrirazeni.h"

#include "domain/persons/hierarchy/F_DatumOdDo.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The caller reads the result under these keys, so renaming one breaks the caller and loses values
// already stored.
const QString KeyOd = QStringLiteral("DTP_PlatnostOd");
const QString KeyDo = QStringLiteral("DTP_PlatnostDo");
const QString KeyCheck = QStringLiteral("CB_PlatnostDo");

} // namespace

bool TForm_DatumyPrirazeni::Execute(QWidget* AOwner, TGConfigurationContainer* ccf)
{
    std::unique_ptr<TForm_DatumyPrirazeni> form(new TForm_DatumyPrirazeni(AOwner, nullptr, QString(), ccf));
    return DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) == mrOk;
}

TForm_DatumyPrirazeni::TForm_DatumyPrirazeni(
    QWidget* AOwner, void* extraData, const QString& IDParameter, TGConfigurationContainer* _ccf)
    : TAbstractStatusSavingForm(AOwner, _ccf, IDParameter, extraData)
{
    setObjectName(QStringLiteral("Form_DatumyPrirazeni"));
    setWindowTitle(QStringLiteral("Nastavení datumů pro přiřazení"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Platnost od"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(Label1);
    DTP_PlatnostOd = NewDatePicker(this, "DTP_PlatnostOd");
    row->addWidget(DTP_PlatnostOd);
    CB_PlatnostDo = new QCheckBox(QStringLiteral("Platnost do"), this);
    CB_PlatnostDo->setObjectName(QStringLiteral("CB_PlatnostDo"));
    row->addWidget(CB_PlatnostDo);
    DTP_PlatnostDo = NewDatePicker(this, "DTP_PlatnostDo");
    row->addWidget(DTP_PlatnostDo);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    buttons->addWidget(B_OK);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_Storno);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The end picker comes before its check box, against their order in the row; Tab skips the
    // picker while it is disabled.
    setTabOrder(DTP_PlatnostOd, DTP_PlatnostDo);
    setTabOrder(DTP_PlatnostDo, CB_PlatnostDo);
    setTabOrder(CB_PlatnostDo, B_OK);
    setTabOrder(B_OK, B_Storno);

    const TDateTime today = Date();
    // This is the inherited member, not the parameter _ccf, and it may be null.
    const TGConfigurationContainer* node = ccf;
    DTP_PlatnostOd->setDate(DateOf(node ? node->currentGetDateTimeDefault(KeyOd, today) : today));
    DTP_PlatnostDo->setDate(DateOf(node ? node->currentGetDateTimeDefault(KeyDo, today) : today));
    CB_PlatnostDo->setChecked(node && node->currentGetBooleanDefault(KeyCheck, false));
    DTP_PlatnostDo->setEnabled(CB_PlatnostDo->isChecked());

    // clicked is not emitted by setChecked, so loading the stored state never writes to the
    // container.
    connect(CB_PlatnostDo, &QCheckBox::clicked, this, [this] { CB_PlatnostDoClick(); });
    connect(B_OK, &QPushButton::clicked, this, [this] {
        B_OKClick();
        done(mrOk);
    });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
    if (QWidget* main = ApplicationMainForm()) {
        adjustSize();
        move(main->geometry().center() - rect().center());
    }
}

void TForm_DatumyPrirazeni::CB_PlatnostDoClick()
{
    DTP_PlatnostDo->setEnabled(CB_PlatnostDo->isChecked());
    // A value equal to the default in the last argument leaves no element behind, so unticking
    // removes the key.
    if (ccf)
        ccf->currentSetBooleanDefault(KeyCheck, CB_PlatnostDo->isChecked(), false);
}

void TForm_DatumyPrirazeni::B_OKClick()
{
    if (!ccf)
        return;
    // Today is the default, so a start of today is not stored: confirmed on 10 March, the form
    // offers 11 March a day later.
    ccf->currentSetDateTimeDefault(KeyOd, EncodeDateTime(DTP_PlatnostOd->date()), Date());
    // Unticked writes 0, which equals the default and removes the stored end; the next opening
    // then offers today.
    ccf->currentSetDateTimeDefault(
        KeyDo, CB_PlatnostDo->isChecked() ? EncodeDateTime(DTP_PlatnostDo->date()) : TDateTime(0), 0);
}
