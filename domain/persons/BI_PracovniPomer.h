#pragma once

#include "frame/ANestBrw.h"

#include <QVariant>

#include <memory>

class QFrame;
class QPushButton;
class TADOQuery;
class TDBEdit;
class TDBLookupComboBox;

// The working relations of one person, inside the person form: a row-select
// grid and an edit panel below it. A new working relation is made by the
// person wizard in its mode for an existing person.
//
// Made over the working-relation query of the person form, a TADOQuery on
// the main connection whose data source's dataset is the person:
//   TBrowserExtraData extra { Q_PPomer, nullptr, nullptr };
//   TAbstractBrowser::Create<TCSBI_PracovniPomer>(owner, ccf, QString(), &extra);
// (or through TNestedBrowserClass::of<TCSBI_PracovniPomer>() and
// CreateNestedBrowsers). With extra.dataSource set, the query becomes its
// detail.
//
// A post of a working relation whose end date changed runs the end-date
// cascade with the application settings (Booleans 6, 7 and 8) in one
// transaction with the post: beforePostAction begins it (a savepoint inside
// an open one) and runs the cascade, afterPostAction commits, a failing
// post rolls it back. runsEndDateCascade false (also a property) leaves the
// cascade to the query's own BeforePost, as the person form has it.
class TCSBI_PracovniPomer : public TAbstractNestedBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_PracovniPomer")
    Q_PROPERTY(bool runsEndDateCascade MEMBER runsEndDateCascade)
public:
    ~TCSBI_PracovniPomer() override;

    bool runsEndDateCascade = true;

    TADOQuery* Q_TypOsoby = nullptr;
    TDataSource* DS_TypOsoby = nullptr;
    QFrame* EditPanel = nullptr;
    TDBEdit *DBE_OsobniCislo = nullptr, *DBE_DatumNastupu = nullptr, *DBE_DatumUkonceni = nullptr,
            *DBE_PoradoveCisloPP = nullptr;
    TDBLookupComboBox* DBLCB_TypOsoby = nullptr;
    QPushButton *B_NovyPracovniPomer = nullptr, *B_ZrusitPracovniPomer = nullptr;

    TBrowserFormClass getBrowserFormClass() override;
    bool onlyOriginalOrder() override { return true; }
    bool getPrimaryColumnsReadOnlyStatusInDBGrid() override { return false; }
    // The wizard over the person, for a further working relation.
    void newRecord() override;
    // Editing happens in the panel: neither opens the wizard.
    void editRecord() override;
    void newRecordFromCopy() override;
    void beforePostAction() override;
    void afterPostAction() override;

    // Leaving the personal number in edit or insert state: a duplicate
    // asks, and No puts back the value the edit had on entry.
    void DBE_OsobniCisloExit();

    // The person the working relations belong to.
    TCustomADODataSet* personDataSet() const;

protected:
    friend class TAbstractBrowser;
    TCSBI_PracovniPomer(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

    void initializeBrowser() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditPanel();
    void rollbackCascade();

    QVariant m_osobniCisloOnEntry;
    int m_cascadeLevel = 0; // the transaction level this list opened for a post
    bool m_cascadeRan = false;
    TCustomADODataSet* m_hookedDataSet = nullptr;
    std::weak_ptr<const void> m_hookedAlive;
    int m_postErrorHandler = -1;
    int m_afterCancelHandler = -1;
};
