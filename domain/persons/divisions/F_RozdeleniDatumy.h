#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ASSForm.h"

class QCheckBox;
class TDateTimePicker;
class QLabel;
class QPushButton;
class TGConfigurationContainer;

// The dates and options of memberships about to be added in a batch. They
// live in the user's settings, so that the next batch starts from them.
struct TRozdeleniDatumyVolby {
    TDateTime platnostOd = 0;
    TDateTime platnostDo = 0; // 0 without an end
    bool sKoncem = false;
    bool pokracovatVZaznamu = true;
    bool prvniDleNastupu = true;
};

// "Nastavení datumů pro přiřazení rozdělení".
class TForm_RozdeleniDatumy : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_RozdeleniDatumy")
public:
    static inline const QString Context = QStringLiteral("RozdeleniOsobDatumy");

    // True when the dialog closed with OK; the choice is then in the
    // user's settings.
    static bool Execute(QWidget* AOwner);
    // The user's settings context of the dialog (null without a logged user).
    static TGConfigurationContainer* settingsContext();
    // The choice as a move reads it.
    static TRozdeleniDatumyVolby NactiVolby();

    TForm_RozdeleniDatumy(QWidget* AOwner, TGConfigurationContainer* _ccf);

    QLabel* L_PlatnostOd = nullptr;
    TDateTimePicker* DTP_PlatnostOd = nullptr;
    QCheckBox* CB_PlatnostDo = nullptr;
    TDateTimePicker* DTP_PlatnostDo = nullptr;
    QCheckBox* CB_PokracovatVZaznamu = nullptr;
    QLabel* L_PokracovatVZaznamu = nullptr;
    QCheckBox* CB_PvniZaznamDleNastupu = nullptr;
    QLabel* L_PvniZaznamDleNastupu = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    void CB_PlatnostDoClick();
    void CB_PokracovatVZaznamuClick();
    void CB_PvniZaznamDleNastupuClick();
    void B_OKClick();
};
