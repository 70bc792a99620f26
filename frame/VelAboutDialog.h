#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QWidget;
class TDealerInfo;

// Opens an address in the system's browser or mail program; tests record.
using TUrlOpener = std::function<bool(const QUrl& url)>;
void SetUrlOpener(TUrlOpener opener);
bool OpenUrl(const QUrl& url);

// The address a web label may open: http and https as written, a text
// without a scheme behind "http://"; a path, a "file:" or any other scheme
// gives an empty address.
QUrl SafeWebUrl(const QString& text);
// "mailto:" and the address; empty for a text that is no plain address.
QUrl SafeMailUrl(const QString& text);

// The maker's own card: the section "Maker" of the program's ini file, in
// the form of the dealer cards, and its key "Helpdesk" (the address of the
// maker's helpdesk site); empty when absent.
void LoadMakerCard(TDealerInfo& card);
QString MakerHelpdeskAddress();

// "Informace o aplikaci ...": the program, its version and database driver,
// the maker, the hardware supplier and the dealer.
class TAboutDialog : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAboutDialog")
public:
    explicit TAboutDialog(QWidget* owner = nullptr);

    QLabel *L_TypProgramu = nullptr, *L_Version = nullptr, *L_ADO_Version = nullptr;
    QWidget *PanelVel = nullptr, *PanelHardware = nullptr, *PanelDealer = nullptr;
    QLabel *L_Hardware = nullptr, *L_Dealer = nullptr;
    QLabel *VelFirma = nullptr, *VelUlice = nullptr, *VelMesto = nullptr, *VelTelefon = nullptr, *VelFax = nullptr,
           *VelPodpora = nullptr, *VelINet = nullptr;
    QLabel *HwFirma = nullptr, *HwUlice = nullptr, *HwMesto = nullptr, *HwPSC = nullptr, *HwTelefon = nullptr,
           *HwFax = nullptr, *HwEMail = nullptr, *L_HwEMail = nullptr, *HwINet = nullptr;
    QLabel *DealerFirma = nullptr, *DealerUlice = nullptr, *DealerMesto = nullptr, *DealerPSC = nullptr,
           *DealerTelefon = nullptr, *DealerFax = nullptr, *DealerEMail = nullptr, *DealerINet = nullptr;

    // Label click handlers: the web and the mail labels.
    void InvokeWWWBrowser(QLabel* label);
    void IvokeSMTPClient(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillCard(const TDealerInfo& card, QLabel* firma, QLabel* ulice, QLabel* mesto, QLabel* psc, QLabel* telefon,
        QLabel* fax, QLabel* email, QLabel* inet);
    bool m_hwEMailIsWeb = false;
};
