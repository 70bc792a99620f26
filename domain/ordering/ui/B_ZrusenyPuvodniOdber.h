#pragma once

#include "domain/ordering/ui/B_PuvodniOdber.h"

// "Seznam zrušených odběrů jídel": the pick-ups deleted from the list of
// pick-ups, only shown; every column of the query under its own name.
class TCSB_ZrusenyPuvodniOdber : public TCSB_PuvodniOdber {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_ZrusenyPuvodniOdber")
    friend class TAbstractBrowser;

public:
    ~TCSB_ZrusenyPuvodniOdber() override;

    QString tableName() const override;
    QString listSelect() const override;
    QString resyncSelect() const override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void beforeDeleteAction() override;
    void afterDeleteAction() override;
    bool deleteRecord() override;

protected:
    TCSB_ZrusenyPuvodniOdber(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
};
