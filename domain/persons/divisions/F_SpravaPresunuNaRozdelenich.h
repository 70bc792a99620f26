#pragma once

#include "foundation/ui/AbstractForm.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class TDateTimePicker;
class QLabel;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;
class TADOQuery;
class TDataSource;
class TDBLookupComboBox;
class TGConfigurationContainer;
class TProgressObject;

// The key of one source membership, as read from the database: the transfer
// finds the membership by these values, never by the texts the list shows.
struct TPresunClen {
    QString RC;
    QString osobniCislo;
    QVariant datumNastupu;
    QString rozdeleni;
    QVariant platnostOd;
};

// "Správa přesunů na rozděleních": copies or moves the ticked memberships of
// divisions of one type into divisions of another (or the same) type, and
// keeps, ends or deletes the memberships they came from.
class TSpravaPresunuNaRozdelenichForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSpravaPresunuNaRozdelenichForm")
public:
    // The settings container stays the caller's, positioned at the form's
    // context.
    TSpravaPresunuNaRozdelenichForm(QWidget* AOwner, TGConfigurationContainer* _ccf);
    ~TSpravaPresunuNaRozdelenichForm() override;

    static void Execute(QWidget* AOwner, TGConfigurationContainer* _ccf);

    TGConfigurationContainer* ccf = nullptr;

    TDBLookupComboBox* DBLCB_Src_TypRozdeleni = nullptr;
    QTreeWidget* LV_Src_Rozdeleni = nullptr;
    QCheckBox* CB_Src_PP_KDatu = nullptr;
    TDateTimePicker* DTP_Src_PP_Datum = nullptr;
    QCheckBox* CB_Src_PP_NeukoncenaPrirazeni = nullptr;
    QCheckBox* CB_Src_PP_NeukoncenePP = nullptr;
    QTreeWidget* LV_Src_PracPomery = nullptr;
    QLabel* L_Src_Pocet = nullptr;
    QLabel* L_Src_Pocet_Vybrano = nullptr;

    QRadioButton* RB_PuvodniPrideleni_PonechatBezeZmeny = nullptr;
    QRadioButton* RB_PuvodniPrideleni_UkoncitKDatu = nullptr;
    QRadioButton* RB_PuvodniPrideleni_Smazat = nullptr;
    TDateTimePicker* DTP_PuvodniPrideleni_DatumUkonceni = nullptr;
    QRadioButton* RB_NovePrideleni_KDatuPuvodniho = nullptr;
    QRadioButton* RB_NovePrideleni_ProvestKDatu = nullptr;
    TDateTimePicker* DTP_NovePrideleni_KDatu = nullptr;
    QRadioButton* RB_NovePrideleni_PridelitPodVybraneRozdeleni = nullptr;
    QRadioButton* RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni = nullptr;

    TDBLookupComboBox* DBLCB_Dst_TypRozdeleni = nullptr;
    QTreeWidget* LV_Dst_Rozdeleni = nullptr;
    QCheckBox* CB_Dst_PP_KDatu = nullptr;
    TDateTimePicker* DTP_Dst_PP_Datum = nullptr;
    QCheckBox* CB_Dst_PP_NeukoncenaPrirazeni = nullptr;
    QCheckBox* CB_Dst_PP_NeukoncenePP = nullptr;
    QTreeWidget* LV_Dst_PracPomery = nullptr;
    QLabel* L_Dst_Pocet = nullptr;

    QAction* A_Zavrit = nullptr;
    QAction* A_Src_Rozdeleni_VybratVse = nullptr;
    QAction* A_Src_VybratVse = nullptr;
    QAction* A_Src_PP_ZrusitVse = nullptr;
    QAction* A_Src_PP_InvertovatVyber = nullptr;
    QAction* A_SpusteniPrevodu = nullptr;

    // An empty code keeps nothing: the first row is selected.
    void fillSourceDivisions(const QString& keepCode = QString());
    void fillTargetDivisions(const QString& keepCode = QString());
    void fillSourcePersons();
    void fillTargetPersons();
    void updateCheckedCount();
    // Asks first; the action's handler.
    void A_SpusteniPrevoduExecute();
    // Without asking.
    void runTransfer();
    // Makes the target type's division with the code from the source type's
    // one when it is missing; a failed insert goes into errors. Committed on
    // its own, so that the rows that use it later find it. True when the
    // division is there afterwards.
    bool ensureTargetDivision(const QString& srcType, const QString& dstType, QStringList& errors, const QString& code);

    void loadSettings();
    void saveSettings();

    // 0 keep, 1 end, 2 delete; 0 from the source start, 1 from the day
    // picked; 0 under the selected target, 1 under the same code.
    int puvodniPrideleni() const;
    int novePrideleni() const;
    int pridelitPod() const;

    static TPresunClen clenOf(const QTreeWidgetItem* row);

    // Heard with row -1 when the progress window has opened, then after the
    // bar has advanced for each ticked row (its index), before it is handled.
    std::function<void(TProgressObject& progress, int row)> onTransferStep;

private:
    TADOConnection* connection() const;
    QString srcType() const;
    QString dstType() const;
    void fillDivisions(QTreeWidget* list, const QString& type, const QString& keepCode);
    void fillPersons(QTreeWidget* list, const QString& type, const QStringList& divisions, bool onDay, const QDate& day,
        bool openMemberships, bool openRelations, bool checkable);
    void chooseType(TDBLookupComboBox* box, TADOQuery& types, const QString& wanted);
    void setTicks(int how);
    bool checkRights();

    std::unique_ptr<TADOQuery> m_srcTypes, m_dstTypes;
    std::unique_ptr<TDataSource> m_srcTypesSource, m_dstTypesSource;
    QString m_srcTypeSetting, m_dstTypeSetting;
    bool m_filling = false;
};
