/*
 * Lets the user set the start, the optional end and two options for memberships added in a batch,
 * and hands the choice on through the user's settings rather than through the dialog object.
 * Execute builds the dialog over settingsContext, the constructor fills the controls from it, and
 * a later NactiVolby reads the same keys back without any dialog. Ticks are stored at the moment
 * they are clicked, while the two dates are stored when OK is pressed. Without a settings context
 * the dialog still opens on defaults, but nothing is stored and NactiVolby returns those defaults.
 */
#include "domain/persons/divisions/F_RozdeleniDatumy.h"

#include "database/DBSecurity.h"
#include "domain/persons/hierarchy/F_DatumOdDo.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// These names are the stored form of the choice, shared by NactiVolby, the constructor and the
// click handlers. Changing one, even its spelling, makes values saved earlier unreachable, so the
// readers fall back to their defaults.
const QString KeyOd = QStringLiteral("DTP_PlatnostOd");
const QString KeyDo = QStringLiteral("DTP_PlatnostDo");
const QString KeyCheckDo = QStringLiteral("CB_PlatnostDo");
const QString KeyPokracovat = QStringLiteral("CB_PokracovatVZaznamu");
const QString KeyPrvni = QStringLiteral("CB_PvniZaznamDleNastupu");

QLabel* note(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

// Static, so that NactiVolby can reach the settings without a dialog. It returns null as soon as
// the data module, its security object or the user's settings container is absent, and callers
// must check for that.
TGConfigurationContainer* TForm_RozdeleniDatumy::settingsContext()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security || !dm->security->userSettingCCF)
        return nullptr;
    return NeedChildContainer(dm->security->userSettingCCF, Context);
}

// The defaults passed here match the initial values of the struct, apart from the start, which
// becomes today. A missing end reads as 0, meaning no end, whereas the dialog falls back to today
// for the same key because its picker has to show a real day.
TRozdeleniDatumyVolby TForm_RozdeleniDatumy::NactiVolby()
{
    TRozdeleniDatumyVolby v;
    const TDateTime today = Date();
    v.platnostOd = today;
    if (const TGConfigurationContainer* c = settingsContext()) {
        v.platnostOd = c->currentGetDateTimeDefault(KeyOd, today);
        v.platnostDo = c->currentGetDateTimeDefault(KeyDo, 0);
        v.sKoncem = c->currentGetBooleanDefault(KeyCheckDo, false);
        v.pokracovatVZaznamu = c->currentGetBooleanDefault(KeyPokracovat, true);
        v.prvniDleNastupu = c->currentGetBooleanDefault(KeyPrvni, true);
    }
    return v;
}

bool TForm_RozdeleniDatumy::Execute(QWidget* AOwner)
{
    // The unique_ptr destroys the dialog on return even though AOwner is its Qt parent; a deleted
    // child leaves its parent's list, so it is not deleted twice.
    std::unique_ptr<TForm_RozdeleniDatumy> form(new TForm_RozdeleniDatumy(AOwner, settingsContext()));
    return DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) == mrOk;
}

TForm_RozdeleniDatumy::TForm_RozdeleniDatumy(QWidget* AOwner, TGConfigurationContainer* _ccf)
    : TAbstractStatusSavingForm(AOwner, _ccf, QString(), nullptr)
{
    setObjectName(QStringLiteral("Form_RozdeleniDatumy"));
    setWindowTitle(_(QStringLiteral("Nastavení datumů pro přiřazení rozdělení")));
    auto* layout = new QVBoxLayout(this);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    L_PlatnostOd = new QLabel(_(QStringLiteral("Platnost od")), this);
    L_PlatnostOd->setObjectName(QStringLiteral("L_PlatnostOd"));
    grid->addWidget(L_PlatnostOd, 0, 0);
    DTP_PlatnostOd = NewDatePicker(this, "DTP_PlatnostOd");
    grid->addWidget(DTP_PlatnostOd, 0, 1);
    CB_PlatnostDo = new QCheckBox(_(QStringLiteral("Platnost do")), this);
    CB_PlatnostDo->setObjectName(QStringLiteral("CB_PlatnostDo"));
    grid->addWidget(CB_PlatnostDo, 1, 0);
    DTP_PlatnostDo = NewDatePicker(this, "DTP_PlatnostDo");
    grid->addWidget(DTP_PlatnostDo, 1, 1);
    CB_PokracovatVZaznamu = new QCheckBox(_(QStringLiteral("Pokračovat v posledním záznamu")), this);
    CB_PokracovatVZaznamu->setObjectName(QStringLiteral("CB_PokracovatVZaznamu"));
    grid->addWidget(CB_PokracovatVZaznamu, 2, 0, 1, 2);
    L_PokracovatVZaznamu = note(this, "L_PokracovatVZaznamu",
        _(QStringLiteral("Existuje-li poslední platný záznam, který nemá ukončenou platnost do, provede se jeho "
                         "ukončení předchozí den.")));
    grid->addWidget(L_PokracovatVZaznamu, 3, 0, 1, 2);
    CB_PvniZaznamDleNastupu = new QCheckBox(_(QStringLiteral("První záznam podle datumu nástupu")), this);
    CB_PvniZaznamDleNastupu->setObjectName(QStringLiteral("CB_PvniZaznamDleNastupu"));
    CB_PvniZaznamDleNastupu->setToolTip(_(QStringLiteral("Pokud zaměstnanec nemá ještě přiřazeno žádné rozdělení "
                                                         "daného typu, nastavit platnost od podle datumu nástupu.")));
    grid->addWidget(CB_PvniZaznamDleNastupu, 4, 0, 1, 2);
    L_PvniZaznamDleNastupu = note(this, "L_PvniZaznamDleNastupu",
        _(QStringLiteral("Nemá-li zaměstnanec žádný záznam pro daný typ rozdělení, vyplní se datum platnosti od podle "
                         "datumu nástupu.")));
    grid->addWidget(L_PvniZaznamDleNastupu, 5, 0, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_OK = new QPushButton(_(QStringLiteral("OK")), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    buttons->addWidget(B_OK);
    B_Storno = new QPushButton(_(QStringLiteral("Storno")), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_Storno);
    layout->addLayout(buttons);

    auto* ok = new QAction(this);
    ok->setShortcut(QKeySequence(Qt::Key_F12));
    addAction(ok);
    // F12 goes through the button's click, so it stores the dates and closes exactly as pressing
    // OK does.
    connect(ok, &QAction::triggered, B_OK, &QPushButton::click);

    const TDateTime today = Date();
    // The controls are filled before the handlers are connected, and setChecked does not emit
    // clicked in any case, so loading writes nothing back. With no context the end is unticked and
    // both options are ticked, as in the struct's defaults.
    const TGConfigurationContainer* c = ccf;
    DTP_PlatnostOd->setDate(DateOf(c ? c->currentGetDateTimeDefault(KeyOd, today) : today));
    DTP_PlatnostDo->setDate(DateOf(c ? c->currentGetDateTimeDefault(KeyDo, today) : today));
    CB_PlatnostDo->setChecked(c && c->currentGetBooleanDefault(KeyCheckDo, false));
    CB_PokracovatVZaznamu->setChecked(!c || c->currentGetBooleanDefault(KeyPokracovat, true));
    CB_PvniZaznamDleNastupu->setChecked(!c || c->currentGetBooleanDefault(KeyPrvni, true));
    DTP_PlatnostDo->setEnabled(CB_PlatnostDo->isChecked());

    connect(CB_PlatnostDo, &QCheckBox::clicked, this, [this] { CB_PlatnostDoClick(); });
    connect(CB_PokracovatVZaznamu, &QCheckBox::clicked, this, [this] { CB_PokracovatVZaznamuClick(); });
    connect(CB_PvniZaznamDleNastupu, &QCheckBox::clicked, this, [this] { CB_PvniZaznamDleNastupuClick(); });
    // The dates must be stored before done ends the dialog, because the caller of Execute may read
    // the settings as soon as it returns true.
    connect(B_OK, &QPushButton::clicked, this, [this] {
        B_OKClick();
        done(mrOk);
    });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// The tick governs whether the end picker can be edited and is stored at once, so Storno does not
// take it back. The last argument is the default, which has to agree with the one the readers of
// the key use.
void TForm_RozdeleniDatumy::CB_PlatnostDoClick()
{
    DTP_PlatnostDo->setEnabled(CB_PlatnostDo->isChecked());
    if (ccf)
        ccf->currentSetBooleanDefault(KeyCheckDo, CB_PlatnostDo->isChecked(), false);
}

void TForm_RozdeleniDatumy::CB_PokracovatVZaznamuClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyPokracovat, CB_PokracovatVZaznamu->isChecked(), true);
}

void TForm_RozdeleniDatumy::CB_PvniZaznamDleNastupuClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyPrvni, CB_PvniZaznamDleNastupu->isChecked(), true);
}

// Stores the dates alone, since the ticks were stored by their own clicks. An unticked end is
// written as 0 whatever day the disabled picker still shows, so NactiVolby then yields platnostDo
// 0.
void TForm_RozdeleniDatumy::B_OKClick()
{
    if (!ccf)
        return;
    ccf->currentSetDateTimeDefault(KeyOd, EncodeDateTime(DTP_PlatnostOd->date()), Date());
    ccf->currentSetDateTimeDefault(
        KeyDo, CB_PlatnostDo->isChecked() ? EncodeDateTime(DTP_PlatnostDo->date()) : TDateTime(0), 0);
}
