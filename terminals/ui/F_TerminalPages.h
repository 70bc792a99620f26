#pragma once

// The pages of the terminal form: the meal mapping, the dispense time
// presets and the persons the terminal knows, each a nested list bound to
// the terminal row.

#include "frame/ABrForm.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <memory>

class QCheckBox;
class QLabel;
class TDateTimePicker;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

// A detail list of a terminal whose rows the terminal holds too: new rows
// only for this program's terminals, and a warning before the first change
// after each showing, since the terminal's unread data belong to the old
// rows.
class TTerminalDetailBrowser : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTerminalDetailBrowser")
public:
    ~TTerminalDetailBrowser() override;

    bool getPrimaryColumnsReadOnlyStatusInDBGrid() override { return false; }
    void newRecord() override;
    void newRecordFromCopy() override;
    void onNewRecordAction() override;

    // Whether the question was asked since the list was last shown.
    bool editQuestionAsked() const { return m_asked; }

protected:
    TTerminalDetailBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, QString question);
    // The list's query over the table, the master's Kod as :Kod.
    TADOQuery* detailQuery(const QString& table);
    void FormShow() override;

private:
    void checkInsert();
    void beforeEdit();
    QString m_question;
    bool m_asked = false;
};

// The daily meal types the mapping looks up, kept until the browser's base
// has closed the dataset that looks into them (a virtual base goes last).
class TMealTypeLookupList {
public:
    virtual ~TMealTypeLookupList();

protected:
    std::unique_ptr<TADOQuery> m_typy;
};

// "Mapování jídla v terminálu".
class TNCSB_MapovaniJidlaVTerminalu : public TTerminalDetailBrowser, protected virtual TMealTypeLookupList {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNCSB_MapovaniJidlaVTerminalu")
public:
    TNCSB_MapovaniJidlaVTerminalu(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TNCSB_MapovaniJidlaVTerminalu() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};

class TBRF_MapovaniJidlaVTerminalu : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TBRF_MapovaniJidlaVTerminalu")
public:
    TBRF_MapovaniJidlaVTerminalu(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TBRF_MapovaniJidlaVTerminalu() override;

    TADOQuery* Q_TypDennihoJidla = nullptr;
    TDBLookupComboBox* DBLCB_TypDennihoJidla = nullptr;
    TDBEdit* DBE_CisloNabidky = nullptr;
    TDBEdit* DBE_kodVTerminalu = nullptr;
    TDBEdit* DBE_kodTypuVTerminalu = nullptr;
    TDBEdit* DBE_CisloTlacitkaVTerminalu = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    std::unique_ptr<TDataSource> m_typySource;
};

// "Časová předvolba výdeje": the times are kept on day 0 (1899-12-30), as
// every reader of the presets compares only the time of day.
class TNCSB_CasovaPredvolbaVydeje : public TTerminalDetailBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNCSB_CasovaPredvolbaVydeje")
public:
    TNCSB_CasovaPredvolbaVydeje(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TNCSB_CasovaPredvolbaVydeje() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
    void beforePostAction() override;
};

class TBRF_CasovaPredvolbaVydeje : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TBRF_CasovaPredvolbaVydeje")
public:
    TBRF_CasovaPredvolbaVydeje(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TBRF_CasovaPredvolbaVydeje() override;

    TDBEdit* DBE_CasOd = nullptr;
    TDBEdit* DBE_CasDo = nullptr;
    TDBEdit* DBE_kodTypuVTerminalu = nullptr;
    TDBEdit* DBE_Priloha1 = nullptr;
    TDBEdit* DBE_Priloha2 = nullptr;
    TDBCheckBox* DBChB_JidelnicekZPredchozihoDne = nullptr;
};

// The persons of the terminal's canteen who hold a valid, unblocked medium
// on a day; read only.
class TCSBI_ZamestnanciVTerminalu : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_ZamestnanciVTerminalu")
public:
    TCSBI_ZamestnanciVTerminalu(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_ZamestnanciVTerminalu() override;

    QCheckBox* CheckBoxAktualniDen = nullptr;
    QLabel* L_KeDni = nullptr;
    TDateTimePicker* DateTimePickerDen = nullptr;

    // The day the list is for.
    TDateTime filterDay() const;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;
    void newRecord() override { }
    void newRecordFromCopy() override { }
    void editRecord() override { }
    bool deleteRecord() override { return false; }

    void CheckBoxAktualniDenClick();
    void DateTimePickerDenChange();

private:
    bool m_restoring = false;
};
