#pragma once

#include "domain/persons/B_HierarchieOsob.h"

#include <functional>

class TProgressObject;

// The list of diners: its status filter tests the reference day itself (a
// working relation ending on it is no longer active), and it settles meals,
// orders by meal plans and finds a person by the medium at the reader for
// every person in the list.
class THierarchieOsobRefektaBrowser : public THierarchieOsobBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THierarchieOsobRefektaBrowser")
    friend class TAbstractBrowser;

public:
    ~THierarchieOsobRefektaBrowser() override;

    QAction* A_Vyuctovani = nullptr;
    QAction* A_ObjednaniPodlePlanu = nullptr;
    QAction* A_VyhledatPodleNacteneKarty = nullptr;

    QString getStaticFilter() override;

    void A_VyuctovaniExecute();
    void A_ObjednaniPodlePlanuExecute();
    void A_VyhledatPodleNacteneKartyExecute();

    // The settlement of every row from its progress window on (no question).
    void settleListedPersons();
    // The proposed range of the ordering by plans for the period and today.
    static void proposedOrderingRange(
        TDateTime periodFirst, TDateTime periodLast, TDateTime today, TDateTime& from, TDateTime& to);

    // ---- seams of the tests
    // The range dialog: false when cancelled; the range is changed in place.
    using TRangeDialog = std::function<bool(TDateTime& from, TDateTime& to)>;
    static void SetRangeDialog(TRangeDialog dialog);
    // The medium at the reader (time-out in ms); empty when none came.
    using TMediumReader = std::function<QString(int timeoutMS)>;
    static void SetMediumReader(TMediumReader reader);
    // Called after each row has been processed, with the progress window.
    using TProgressObserver = std::function<void(TProgressObject& progress, int row)>;
    static void SetProgressObserver(TProgressObserver observer);

protected:
    THierarchieOsobRefektaBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
    // The caption of the list.
    virtual QString listCaption() const;

private:
    void buildActions();
    void adjustServiceActions();
    // Runs work for every working relation that select gives for the row's
    // person, one progress step per row; false when the user stopped it.
    void forEachListedPerson(const QString& caption, const QString& relationsWhere,
        const std::function<void(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)>& work,
        QStringList& errors);
    void reportErrors(
        const QString& description, const QString& category, const QString& comment, const QStringList& errors);
};
