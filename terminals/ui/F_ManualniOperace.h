#pragma once

#include "database/DBPlatform.h"
#include "foundation/DateTimeValue.h"
#include "frame/ADBForm.h"

#include <QVariantMap>

#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QLabel;
class QToolButton;
class TADOQuery;
class TDBLookupComboBox;
class TDataSource;
class TFrameClassRegistry;

// What the callers of a manual operation may preset, under the names of the
// operations' Execute arguments.
struct TManualniOperacePresets {
    TDateTime Datum = 0;
    QString RC;
    QString OsobniCislo;
    TDateTime DatumNastupu = 0;
    QString TypDennihoJidla;
    int CisloNabidky = 0;

    // The presets the argument map holds; the others stay empty.
    static TManualniOperacePresets fromArguments(const QVariantMap& args);
};

// The key of one employment in the diner lists: birth number, personal
// number and entry day in one fixed text form, apart by a character no
// code can hold, so that no two employments share it.
QString ZamestnanecKey(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu);

// The statement of the diner lists for the range of days: employments
// entitled to a canteen in the range, narrowed by the conditions given
// (rights), without an ORDER BY.
QString SeznamOsobSQL(TConnectedDatabaseType db, TDateTime from, TDateTime to, const QStringList& conditions);

// The base of the dialogs that record by hand what a terminal records: the
// diner is chosen by name, by personal number, from a look-up list or by the
// card held at the reading terminal. Never shown by itself.
class TManualniOperaceForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TManualniOperaceForm")
public:
    TManualniOperaceForm(QWidget* AOwner, const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu);
    ~TManualniOperaceForm() override;

    // Fills both diner lists for the day, or for the current period when it is 0.
    static void NactiSeznamOsob(TADOQuery& byName, TADOQuery& byNumber, TDateTime day);

    QString fRC;
    QString fOsobniCislo;
    TDateTime fDatumNastupu = 0;

    QLabel* HeaderPanel = nullptr;
    QLabel* L_Osoba = nullptr;
    TDBLookupComboBox* DBLCB_Osoba = nullptr;
    TDBLookupComboBox* DBLCB_Osoba_osc = nullptr;
    QToolButton* B_VyhledatPodlenacteneKarty = nullptr;
    QAction* A_VyhledatPodleNacteneKarty = nullptr;
    QAction* A_Cancel = nullptr;
    TADOQuery* QL_Osoby = nullptr;
    TADOQuery* QL_Osoba_osc = nullptr;
    // Where descendants put their own controls, below the diner.
    QWidget* ClientPanel = nullptr;

    // The employment chosen now: the row of the diner list that the combos'
    // key locates. False, the outputs cleared, without a choice.
    bool zvolenyZamestnanec(QString& RC, QString& OsobniCislo, TDateTime& DatumNastupu) const;
    QVariant zvolenyKlic() const;
    void setZvolenyKlic(const QVariant& key);

    // Descendants that show the diner's data reload it after the base's copy.
    virtual void DBLCB_OsobaClick();
    virtual void DBLCB_Osoba_oscClick();
    void L_OsobaClick();
    void A_VyhledatPodleNacteneKartyExecute();
    void A_CancelExecute();

    // The protocol of the descendants: the operation checks and writes,
    // raising to refuse; F12 runs it and closes with OK, F11 runs it and
    // leaves the dialog open for the next entry. A raised check is shown
    // and leaves the dialog open.
    void runOperation(bool closeAfter);

protected:
    virtual void FormShow();
    virtual void FormHide();
    virtual void ProvedOperaci() { }
    // A diner list and the two combos over one list pair, as the diner's own.
    TADOQuery* vytvorSeznamOsob(const char* name);
    TDBLookupComboBox* vytvorComboOsob(const char* name, TDataSource* source, int shown, QWidget* parent);
    // Moves the list to the employment of the key; false, the outputs
    // cleared, when it is not listed.
    static bool najdiZamestnance(
        TADOQuery& list, const QVariant& key, QString& RC, QString& OsobniCislo, TDateTime& DatumNastupu);
    // The lists for a new day, keeping the diner while he is listed.
    void ZmenaDne(TDateTime day);
    // Refuses a day of a closed accounting period with the text, its first
    // %s the day in the short date form, the second the month and year.
    static void ZkontrolujObdobi(TDateTime day, const QString& text);
    // The day a date field starts on: the preset one, else the server's.
    static TDateTime VychoziDen(TDateTime preset);
    // Whether the user may change the day of the operation's rows.
    static bool PravoEditovatPole(const QString& table, const QString& field);
    // The push buttons of the actions in one row at the bottom of the client panel.
    void addActionButtons(QBoxLayout* layout, const QList<QAction*>& actions);
    // An F12 and an F11 action of the descendant, running the operation.
    QAction* addOperationAction(
        const char* name, const QString& caption, const QString& hint, const QKeySequence& key, bool closeAfter);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TDataSource> m_osoby, m_osobyOsc;
    bool m_shown = false;
};

// A manual operation as a modal entry of the class registry under its
// name: the entry makes the dialog from the owner and the presets of its
// argument map, shows it modally and answers its modal result.
void registerManualOperation(TFrameClassRegistry& registry, const QString& name,
    const std::function<int(QWidget* owner, const TManualniOperacePresets& presets)>& execute);
