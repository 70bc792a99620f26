#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ADBForm.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class TDateTimePicker;
class QLabel;
class QPushButton;
class QRadioButton;
class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TDataSource;
class TDBLookupComboBox;
class TGConfigurationContainer;
class TProgressObject;

// The dialog "Parametry předplnění jídelníčku": fills the menus of one
// canteen over a range of days, by the usual number of offers of each meal
// type or by a menu template. Existing items are refused by the database
// and listed, never overwritten; a missing header is inserted unconfirmed.
class TParametryPredplneniJidelnicku_Form : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TParametryPredplneniJidelnicku_Form")
public:
    // The editor's settings container (the keys go into its
    // "ParametryPredplneni"), the day the dates start on and the canteen.
    TParametryPredplneniJidelnicku_Form(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta);
    ~TParametryPredplneniJidelnicku_Form() override;

    static void ShowPredplneniJidelnicku(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta);
    static void PredplnJidelnicekPodleSablony(TDateTime datumod, TDateTime datumdo, int sablona, const QString& refekta,
        const QString& typjidla, bool svatkyneplnit);
    // A template of every row of the dataset (columns of PolozkaJidelnicku),
    // in one transaction: an error leaves neither template nor items.
    static void VytvorSablonuPodlePolozekJidelnicku(
        const QString& jmenosablony, TCustomADODataSet& Q_PolozkyJidelnicku);
    // The same from the stored items of the canteen and day; nothing
    // without items.
    static void VytvorSablonuPodlePolozekJidelnicku(
        const QString& jmenosablony, const QString& refekta, TDateTime datum);

    // ---- the steps of a run
    // The day's header, inserted unconfirmed when missing; false, with the
    // four lines in errors, when it could not be inserted.
    static bool ZajistiHlavicku(TADOConnection& c, const QString& refekta, TDateTime den, QStringList& errors);
    void PredplnPodlePoctu(TProgressObject& progress, QStringList& errors);
    static void PredplnObdobiZeSablony(TProgressObject& progress, TDateTime od, TDateTime do_, int sablona,
        const QString& refekta, const QString& typjidla, bool svatkyneplnit, QStringList& errors);
    // False when Storno ended the day's items.
    static bool PredplnDenZeSablony(TProgressObject& progress, TADOConnection& c, TCustomADODataSet& sablona,
        TADOQuery& polozky, TDateTime den, const QString& refekta, const QString& typjidla, QStringList& errors);
    static void VlozPolozkuTypu(
        TADOConnection& c, const QString& refekta, TDateTime den, TCustomADODataSet& typ, int cisloNabidky);

    void A_PredplnitExecute();
    void A_StornoExecute();

    // The chosen template's serial; 0 when none.
    int chosenTemplate() const;
    QString refekta() const { return FRefekta; }

    // A test holds a run after each inserted item and between the days of a
    // template run (to press Storno there).
    static std::function<void(TProgressObject&)> AfterItemInsertedForTests;
    static std::function<void(TProgressObject&)> BetweenDaysForTests;

    QLabel* LabelNadpis = nullptr;
    QLabel* LabelRefekta = nullptr;
    QLabel* LabelRefektaPopis = nullptr;
    TDateTimePicker* DTP_Od = nullptr;
    TDateTimePicker* DTP_Do = nullptr;
    QCheckBox* CB_VikendyNeplnit = nullptr;
    QCheckBox* CB_PouzeTypJidla = nullptr;
    TDBLookupComboBox* DBLCB_TypJidla = nullptr;
    QRadioButton* RB_PodlePoctu = nullptr;
    QRadioButton* RB_PodleSablony = nullptr;
    TDBLookupComboBox* DBLCB_Sablona = nullptr;
    QAction* A_Predplnit = nullptr;
    QAction* A_Storno = nullptr;
    QPushButton* B_Predplnit = nullptr;
    QPushButton* B_Storno = nullptr;
    std::unique_ptr<TADOQuery> Q_TypJidla, Q_Sablona;
    std::unique_ptr<TDataSource> DS_TypJidla, DS_Sablona;

private:
    void loadChoices();
    void storeChoices();
    void enableControls();
    TGConfigurationContainer* settings() const;

    TGConfigurationContainer* FCcf = nullptr;
    QString FRefekta;
};
