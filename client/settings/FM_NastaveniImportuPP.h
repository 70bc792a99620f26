#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QFrame>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The import definitions of the payroll agent ("Importy" of the global
// settings): a private copy of the context from LoadSettings to
// StoreSettings, one definition shown in the controls at a time.
class TNastaveniImportuFrame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNastaveniImportuFrame")
public:
    // cipherKey: the key of "ConnectionString" (PayrollConnectionString).
    TNastaveniImportuFrame(QWidget* owner, const QString& cipherKey);
    ~TNastaveniImportuFrame() override;

    QComboBox* CB_Import = nullptr;
    QAction* A_Vytvorit = nullptr;
    QAction* A_Odstranit = nullptr;
    QLabel* L_Nadpis = nullptr;
    QComboBox* CB_Import_Typ = nullptr;
    QStackedWidget* PC_Import = nullptr;
    QWidget* TS_TextoveSoubory = nullptr;
    QWidget* TS_DBTabulka = nullptr;
    QLineEdit* E_AdresarProSynchronizaciSeMzdama = nullptr;
    QPushButton* B_Adresar = nullptr;
    QCheckBox* CB_ImpOnlyPPomer = nullptr;
    QLineEdit* E_Import_RetezecSpojeni = nullptr;
    QPushButton* B_RetezecSpojeni = nullptr;
    QLineEdit* E_Import_DBTabulka = nullptr;
    QLineEdit* E_Rozdeleni1 = nullptr;
    QLineEdit* E_Rozdeleni2 = nullptr;
    QCheckBox* CB_Import_strediska = nullptr;
    QCheckBox* CB_Import_PersonalniStrediska = nullptr;
    QCheckBox* CB_Import_Kategorie = nullptr;
    QLineEdit* E_Import_KodTypuRProKategorie = nullptr;
    QCheckBox* CB_Import_Funkce = nullptr;
    QLineEdit* E_Import_KodTypuRProFunkce = nullptr;
    QCheckBox* CB_Import_Cinnosti = nullptr;
    QLineEdit* E_Import_KodTypuRProCinnosti = nullptr;
    QCheckBox* CB_Import_Zpracovatele = nullptr;
    QLineEdit* E_Import_KodTypuRProZpracovatele = nullptr;
    QCheckBox* CB_Import_Kalendare = nullptr;
    QCheckBox* CB_Import_IDMedia = nullptr;

    // The "Importy" context in and out; StoreSettings replaces its content.
    void LoadSettings(const TGConfigurationContainer* importy);
    void StoreSettings(TGConfigurationContainer* importy);

    void NaplnSeznamDefinic(const QString& preferredName);
    void ZobrazDefinici(const QString& name);
    // Raises EConvertError, writing nothing, when a division type code is no number.
    void UlozDefinici(const QString& name);

    void A_VytvoritExecute();
    void A_OdstranitExecute();
    void B_AdresarClick();
    void B_RetezecSpojeniClick();
    void CB_ImportChange();
    void CB_Import_TypChange();
    // False (after the message, with the focus kept) when the code is no number.
    bool RozdeleniExit(QLineEdit* edit);

    QString lastLoadedImpSettingName;
    const TGConfigurationContainer* privateCopy() const { return importyCCF.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage();

    TGContainerPtr importyCCF;
    QString m_cipherKey;
};
