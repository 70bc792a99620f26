#pragma once

#include "database/DBPlatform.h"
#include "domain/persons/B_HierarchieOsobRefekta.h"

#include <QStringList>

// The overview of working relations: one row per working relation with its
// person, its memberships in the configured division types and the medium
// assigned on the reference day. Read only; new persons come from the list
// of diners.
class TPrehledPracovnichPomeruBrowser : public THierarchieOsobRefektaBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPrehledPracovnichPomeruBrowser")
    friend class TAbstractBrowser;

public:
    ~TPrehledPracovnichPomeruBrowser() override;

    TADOQuery* Q_PrehledPracovnichPomeru = nullptr;

    // The overview query; dbType decides the Access form and the
    // concatenation, typeCodes are the configured division types.
    static QStringList overviewSQL(TConnectedDatabaseType dbType, const QList<int>& typeCodes,
        const QString& referenceDaySQL, const QString& farFutureSQL);
    // The configured division types of working relations (empty words skipped).
    static QList<int> configuredDivisionTypes(const QString& setting);

    // Today or the stored day with "Ke dni", else the period's first day.
    TDateTime overviewReferenceDay() const;
    // The reference day with "Ke dni", else the period's last day.
    TDateTime overviewRangeEnd() const;

    TCustomADODataSet* getBrowserDataSet() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    void newRecord() override;
    void newRecordFromCopy() override;
    void A_NewRecordExecute();
    // A changed reference day rebuilds the query's joins of media and
    // memberships before the list filters again.
    void activateCurrentFilter() override;

protected:
    TPrehledPracovnichPomeruBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
    QString listCaption() const override;

private:
    void buildOverviewQuery();
    void setOverviewLabels();
    QList<int> m_types;
    TDateTime m_builtDay = -1;
};
