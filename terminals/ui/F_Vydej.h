#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "frame/ADBForm.h"

#include <memory>

class QLabel;
class QTimer;
class TADOConnection;
class TADOQuery;
class TCekaniNaKartuThread;
class TVydejTouchListBox;

// How a dispensing point shows its diners and how fast it takes the next
// card.
class TVydejParams {
public:
    TVydejParams() { NastavVychoziNastaveni(); }

    bool ZobrazitJmenoOsoby = true;
    bool ZobrazitNazevJidla = true;
    int SirkaSloupceJmeno = 3;
    // Kept for the stored settings; the screen sizes its fonts itself.
    int VelikostFontuCislo = 0;
    int VelikostFontuText = 0;
    int PocetRadku = 3;
    // Seconds.
    int MinimalniDobaMeziStravniky = 0;
    int MinimalniDobaZobrazeni = 10;

    void NastavVychoziNastaveni();
    // The defaults, then the row of the dispensing point when there is one.
    void NactiNastaveni(TADOConnection* Connection, const QString& VydejniMisto);
};

// The dispensing station at a serving counter: a diner presents his card,
// his open orders for the meals served now are dispensed, and the numbers
// of the meals appear in large digits for the server.
class TVydejForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVydejForm")
public:
    static constexpr int TimerInterval = 1000;
    static constexpr TColor BarvaInfo = RGBColor(88, 111, 150);

    // Raises when the terminal serves no canteen.
    TVydejForm(QWidget* AOwner, const QString& KodTerminalu);
    ~TVydejForm() override;

    // Creates the screen, shows it modally and frees it.
    static void Execute(QWidget* AOwner, const QString& KodTerminalu);

    QWidget* P_Info = nullptr;
    QLabel* L_Info = nullptr;
    QWidget* P_Vydej = nullptr;
    std::unique_ptr<TADOQuery> Q_Objednavky;
    QTimer* Timer = nullptr;

    QString fKodTerminalu;
    std::unique_ptr<TVydejParams> fParams;
    TDateTime fCasPoslednihoZaznamu = 0;
    std::unique_ptr<TCekaniNaKartuThread> fReadingThread;
    bool fDatabaseConnected = false;
    TVydejTouchListBox* fListBox = nullptr;

    void Refresh();
    void TimerTimer();
    // A read of the thread has finished with this key.
    void CteniKarty(const QString& keyId);
    // The thread's error text; empty hides the panel.
    void ZobrazChybu(const QString& text);
    void ListBoxClick();
    void FormShow();
    void FormHide();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SestavDotazObjednavek();
    bool m_shown = false;
};
