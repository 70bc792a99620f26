#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/ui/DBGrids.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class TDateTimePicker;
class TProgressObject;

// The list's look-up lists, kept until the browser's base has closed the
// dataset that looks into them (a virtual base goes last).
class TKartaLookupLists {
public:
    virtual ~TKartaLookupLists();

protected:
    std::unique_ptr<TADOQuery> m_zpusobVyrazeni, m_anoNe;
};

// "Identifikační médium": the list of identification media, all of them or
// those assigned, or not, on a day.
class TCSB_Karta : public TAbstractClientServerBrowser,
                   protected virtual TBrowserOwnedQuery,
                   protected virtual TKartaLookupLists {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Karta")
public:
    TCSB_Karta(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_Karta() override;

    // The frame's construction, then the filter panel takes its stored values.
    void CreateCustom();

    TADOQuery* ADOQuery = nullptr;
    TADOQuery* Q_ZpusobVyrazeni = nullptr;
    TADOQuery* Q_AnoNe = nullptr;
    QLabel* L_KeDni = nullptr;
    TDateTimePicker* DateTimePickerDen = nullptr;
    QCheckBox* CheckBoxAktualniDen = nullptr;
    QButtonGroup* RadioGroup = nullptr;
    QRadioButton* RB_Vsechny = nullptr;
    QRadioButton* RB_Prirazene = nullptr;
    QRadioButton* RB_Neprirazene = nullptr;
    QAction* A_AktualniDen = nullptr;
    QAction* A_VyhledatPodlenacteneKarty = nullptr;
    QAction* A_ExportDoSouboru = nullptr;
    QAction* A_ImportZeSouboru = nullptr;
    QAction* A_ImportKaretZterminalu = nullptr;

    // Called after each line of an import or an export with the progress
    // window and the number of lines done; tests press Storno there.
    std::function<void(TProgressObject& progress, int done)> fileStepSeam;

    // The day the assignment filter looks at.
    TDateTime filterDay() const;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    // A record form for each edit, freed after it.
    int getBrowserFormMode() override { return 2; }
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void onNewRecordAction() override;
    void postCurrentRecord() override;

    void ADOQueryKodChange();
    void A_AktualniDenExecute();
    void DateTimePickerDenChange();
    void RadioGroupClick();
    void A_VyhledatPodlenacteneKartyExecute();
    // Media from a card file, all of them or none: a failing line takes
    // the lines before it back; Storno keeps the lines done.
    void A_ImportZeSouboruExecute();
    // The reading dialog over the main window, then the list refreshed.
    void A_ImportKaretZterminaluExecute();
    // The listed media, in the list's filter and order, to a card file.
    void A_ExportDoSouboruExecute();

private:
    void applyFilter();
    bool m_restoring = false;
};

// The list's cells, with a filled circle in the template column for a
// stored template.
class TKartaGridDelegate : public TDBGridDelegate {
    Q_OBJECT
public:
    explicit TKartaGridDelegate(TDBGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDBGrid* m_grid;
};

// Whether the installation gives a medium a second code.
bool UsesTwoMediumCodes();
// Stores a new medium of the dataset under the next free ID: the number is
// taken and the row posted in one write transaction, so two writers never
// store one number.
void PostMediumWithNextID(TCustomADODataSet& dataSet, const std::function<void()>& post);
