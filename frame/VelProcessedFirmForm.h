#pragma once

#include "foundation/Picture.h"
#include "foundation/ui/OkCancelForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TProcessedFirm;

// Edits the organisation profile: after OK the caller copies every value
// back into the profile (storeToProfile), Storno leaves it as it was.
class TProcessedFirmForm : public TOkCancelForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TProcessedFirmForm")
public:
    TProcessedFirmForm(QWidget* AOwner, TProcessedFirm* AProcessedFirm);

    QLineEdit *E_Nazev1 = nullptr, *E_Nazev2 = nullptr, *E_Ulice = nullptr, *E_Mesto = nullptr, *E_PSC = nullptr,
              *E_Stat = nullptr, *E_RegistraceUSoudu = nullptr, *E_Telefon = nullptr, *E_Fax = nullptr,
              *E_Email = nullptr, *E_www = nullptr, *E_KontaktniOsoba = nullptr, *E_ICO = nullptr, *E_DIC = nullptr,
              *E_DIC_PlatcovaPokladna = nullptr;
    QComboBox* CB_TypDS = nullptr;
    QLabel* L_DIC_PlatcovaPokladna = nullptr;
    QLabel* I_Logo = nullptr;
    // The picture the logo box shows; it goes into the profile on OK.
    TPicture Logo;

    // What OK keeps: every edit, the subject kind and the logo into the profile.
    void storeToProfile();
    // "&Nahrát logo": a picture file chosen by the user.
    void loadLogo();
    // "&Zrušit logo".
    void clearLogo();

protected:
    void FormShow() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSubjectKind(int kind);
    void showLogo();

    TProcessedFirm* m_firm;
};
