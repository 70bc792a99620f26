#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QFrame>
#include <QString>

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TADOConnection;
class TADOQuery;
class TDBLookupComboBox;
class TDataSource;

// The export definitions of the payroll agent ("Exporty" of the global
// settings), each also kept as a .nex file: the definition's container with
// the marker "ExpDoMezd".
class TNastaveniExportuFrame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNastaveniExportuFrame")
public:
    // The division types are listed from the connection; without one the
    // list stays empty and the stored type is kept as it is.
    TNastaveniExportuFrame(QWidget* owner, TADOConnection* connection);
    ~TNastaveniExportuFrame() override;

    QComboBox* CB_Export = nullptr;
    QAction* A_Vytvorit = nullptr;
    QAction* A_Odstranit = nullptr;
    QAction* A_UlozitDoSouboru = nullptr;
    QAction* A_NacistZeSouboru = nullptr;
    QAction* A_Editovat = nullptr;
    QLabel* L_Nadpis = nullptr;
    QLineEdit* E_Export_CilovySoubor = nullptr;
    QCheckBox* CB_Export_AppendRecords = nullptr;
    QCheckBox* CB_Export_AllowExportInOpenPeriod = nullptr;
    QPlainTextEdit* M_Export_Format = nullptr;
    QCheckBox* CB_Exp_ZamJineFirmy = nullptr;
    QCheckBox* CB_Exp_JenZvoleneRozdeleni = nullptr;
    QLabel* L_Exp_TypRozdeleni = nullptr;
    TDBLookupComboBox* DBLCB_Exp_TypRozdeleni = nullptr;
    QCheckBox* CB_Exp_VolbaRozdeleniPredExportem = nullptr;
    QLabel* L_Exp_KodyRozdeleni = nullptr;
    QLineEdit* E_Exp_KodyRozdeleni = nullptr;
    QGroupBox* RG_PlatnostPP = nullptr;
    QButtonGroup* PlatnostPP = nullptr;

    // The form-state container of the format editor; the current user's
    // "ExpFormatDef_Editor" unless set.
    TGConfigurationContainer* formatEditorState = nullptr;

    void LoadSettings(const TGConfigurationContainer* exporty);
    void StoreSettings(TGConfigurationContainer* exporty);

    void NaplnSeznamDefinic(const QString& preferredName);
    void ZobrazDefinici(const QString& name);
    void UlozDefinici(const QString& name);
    void NastavPovoleni();

    void A_VytvoritExecute();
    void A_OdstranitExecute();
    void A_UlozitDoSouboruExecute();
    void A_NacistZeSouboruExecute();
    void A_EditovatExecute();
    void CB_ExportChange();

    int platnostPP() const;
    void setPlatnostPP(int index);
    QStringList formatLines() const;

    QString lastLoadedExpSettingName;
    const TGConfigurationContainer* privateCopy() const { return exportyCCF.get(); }

private:
    TGContainerPtr exportyCCF;
    std::unique_ptr<TADOQuery> Q_TypRozdeleni;
    std::unique_ptr<TDataSource> DS_TypRozdeleni;
};
