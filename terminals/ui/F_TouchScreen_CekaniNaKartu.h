#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ADBForm.h"

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class TADOConnection;
class TCekaniNaKartuThread;
class TGConfigurationContainer;

// The ordering form as the station drives it: shown modally, and switched
// to the next diner whose card is read meanwhile.
class TTouchscreenOrdering {
public:
    virtual ~TTouchscreenOrdering();
    virtual int exec() = 0;
    virtual void NactiOsobu(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu) = 0;
};

// Creates the ordering form for a diner (owner, connection, the settings
// context, the relation, the inactivity seconds, the row height type, the
// touch-screen setting).
using TTouchscreenOrderingFactory = std::function<std::unique_ptr<TTouchscreenOrdering>(QWidget* owner,
    TADOConnection* connection, TGConfigurationContainer* ccf, const QString& rc, const QString& osobniCislo,
    TDateTime datumNastupu, int inactivityTime_Sec, int typVyskyRadku, bool touchscreen)>;

// The touch-screen ordering station: a full-screen window that waits for a
// diner's card at the reading terminal and opens the ordering form for him.
class TTouchScreen_CekaniNaKartu_Form : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTouchScreen_CekaniNaKartu_Form")
public:
    static constexpr int InfoTime = 3000;
    static constexpr int ReconnectPauseMs = 2000;

    explicit TTouchScreen_CekaniNaKartu_Form(QWidget* AOwner = nullptr);
    ~TTouchScreen_CekaniNaKartu_Form() override;

    // Creates the station, shows it modally and frees it.
    static void Execute(QWidget* AOwner);
    // The ordering form's factory; an empty function restores the real form.
    static void SetOrderingFactory(TTouchscreenOrderingFactory factory);
    // Tests only: replaces the pause of a reconnect; an empty function
    // restores the timed pause.
    static void SetReconnectPauseSeam(std::function<void(int ms)> seam);

    QWidget* P_ObrazovkaVel = nullptr;
    QWidget* LogoPanel = nullptr;
    QLabel* ILogo = nullptr;
    QLabel* TopPanel = nullptr;
    QWidget* MiddlePanel = nullptr;
    QLabel* L_Chyba = nullptr;
    QLabel* L_PrilozteKartu = nullptr;
    QLabel* BottomPanel = nullptr;
    QWidget* P_Obrazek = nullptr;
    QLabel* I_Obrazek = nullptr;
    QLabel* L_ZpravaObrazek = nullptr;
    QTimer* UnloadDriverTimer = nullptr;
    QTimer* InfoTimer = nullptr;

    std::unique_ptr<TCekaniNaKartuThread> fReadingThread;
    TTouchscreenOrdering* fTouchscreen = nullptr;
    bool fDatabaseConnected = true;
    bool fUdrzbaSystemu = false;

    void FormShow();
    void FormHide();
    void ShowMessageText(const QString& text, bool naObrazku, bool spustitInfoTimer);
    void ShowPrompt();
    void InfoTimerTimer();
    void UnloadDriverTimerTimer();
    // A read of the thread has finished with this key.
    void CteniKartyDokonceno(const QString& keyId);
    void ReconnectDB();
    void Show_Touchscreen(const QString& keyId);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_shown = false;
};
