/*
 * Builds the about box and opens the web and mail links in it. The constructor does all the
 * filling: the maker's card and helpdesk come from the ini file, the dealer and hardware cards
 * from the main data module, and the driver line from its open connection. A click on a link label
 * goes through eventFilter to one of the two Invoke methods, which turn the label's text into a
 * checked URL and hand it to OpenUrl. OpenUrl uses the opener set by SetUrlOpener, or the desktop
 * when there is none.
 */
#include "VelAboutDialog.h"

#include "VelADMod.h"
#include "VelDealerInfo.h"

#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// A local static, so it exists from the first use on. It starts empty, which OpenUrl takes as "use
// the desktop".
TUrlOpener& urlOpener()
{
    static TUrlOpener opener;
    return opener;
}

// The value of one key of a section of the program's ini file.
QString iniValue(const QString& section, const QString& key)
{
    const QString fileName = TDealerInfo::iniFileName();
    // A missing or unreadable file gives the same empty result as a missing key, so the dialog
    // still opens.
    if (!QFileInfo(fileName).isFile())
        return {};
    QStringList lines;
    try {
        lines = ReadEditedTextFileLines(fileName);
    } catch (const std::exception&) {
        return {};
    }
    // Keys before the first section header belong to no section and are skipped.
    bool inSection = false;
    // Section and key compare without regard to case, and the first match wins. The value is all
    // that follows the first "=", so "Helpdesk = a=b" gives "a=b". A line with the key but no "="
    // is passed over.
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && line.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0
            && line.contains(QLatin1Char('=')))
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

// Each engine is asked in its own SQL. A closed connection, another engine or a failed query gives
// an empty string, and the caller then shows the driver name alone.
QString serverVersion(TADOConnection* connection)
{
    if (!connection || !connection->Connected())
        return {};
    try {
        QSqlQuery q(connection->Database());
        switch (connection->Engine()) {
        case TDBEngine::SQLite:
            if (q.exec(QStringLiteral("select sqlite_version()")) && q.next())
                return QStringLiteral("SQLite ") + q.value(0).toString();
            break;
        case TDBEngine::Firebird:
            if (q.exec(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"))
                && q.next())
                return QStringLiteral("Firebird ") + q.value(0).toString();
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace

// Passing an empty opener brings back the desktop's own handling.
void SetUrlOpener(TUrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool OpenUrl(const QUrl& url)
{
    // SafeWebUrl and SafeMailUrl return an empty URL for text they refuse; this check turns that
    // into false before an opener sees it.
    if (!url.isValid() || url.isEmpty())
        return false;
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

QUrl SafeWebUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\'))
        || t.startsWith(QLatin1Char('.')) || t.contains(QLatin1Char('\\')) || t.contains(QLatin1Char(' ')))
        return {};
    // The pattern allows dots and digits, so a host name before a port matches as a scheme too;
    // the port test below tells them apart.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(t);
    QString candidate = t;
    if (m.hasMatch()) {
        const QString s = m.captured(1).toLower();
        // A "host:port" text is no scheme.
        const bool hostAndPort = t.mid(m.capturedEnd()).contains(QRegularExpression(QStringLiteral("^[0-9]+(/|$)")));
        if (s != QLatin1String("http") && s != QLatin1String("https") && !hostAndPort)
            return {};
        if (hostAndPort)
            candidate = QStringLiteral("http://") + t;
    } else {
        candidate = QStringLiteral("http://") + t;
    }
    // Strict mode rejects malformed text where the default mode would try to repair it. The host
    // check stops forms such as "http:abc", which parse but name no server.
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

QUrl SafeMailUrl(const QString& text)
{
    const QString t = text.trimmed();
    // Wants exactly one "@" with text on both sides. Barring "?" and "&" keeps header fields such
    // as a subject out of the mail link; barring ":" also refuses text that already starts with
    // "mailto:".
    static const QRegularExpression address(QStringLiteral("^[^\\s@:/\\\\?&]+@[^\\s@:/\\\\?&]+$"));
    if (!address.match(t).hasMatch())
        return {};
    return QUrl(QStringLiteral("mailto:") + t, QUrl::StrictMode);
}

void LoadMakerCard(TDealerInfo& card)
{
    card.loadFromINIFile(QStringLiteral("Maker"));
}

// Empty when the file, the section or the key is missing; the label then stays blank and a click
// on it does nothing.
QString MakerHelpdeskAddress()
{
    return iniValue(QStringLiteral("Maker"), QStringLiteral("Helpdesk"));
}

// ---------------------------------------------------------------- the dialog

namespace {

// Puts the caption in column 0 and an empty value label in column 1, and returns only the value.
// An empty caption still gets its own label, so the cell is never vacant. Both labels belong to
// the parent.
QLabel* addLabel(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name)
{
    auto* title = new QLabel(caption, parent);
    grid->addWidget(title, row, 0);
    auto* value = new QLabel(parent);
    value->setObjectName(QString::fromLatin1(name));
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

TAboutDialog::TAboutDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("Informace o aplikaci ..."));
    setProperty("HelpContext", 10030);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);

    auto* title = new QWidget(this);
    auto* titleLayout = new QVBoxLayout(title);
    L_TypProgramu = new QLabel(title);
    L_TypProgramu->setObjectName(QStringLiteral("L_TypProgramu"));
    L_Version = new QLabel(title);
    L_Version->setObjectName(QStringLiteral("L_Version"));
    titleLayout->addWidget(L_TypProgramu);
    titleLayout->addWidget(L_Version);
    layout->addWidget(title);

    auto* general = new QWidget(this);
    auto* generalGrid = new QGridLayout(general);
    L_ADO_Version = addLabel(general, generalGrid, 0, QStringLiteral("MDAC"), "L_ADO_Version");
    layout->addWidget(general);

    PanelVel = new QWidget(this);
    PanelVel->setObjectName(QStringLiteral("PanelVel"));
    auto* vel = new QGridLayout(PanelVel);
    // The heading spans both columns of row 0, so the rows made by addLabel start at 1.
    vel->addWidget(new QLabel(QStringLiteral("Autor software"), PanelVel), 0, 0, 1, 2);
    VelFirma = addLabel(PanelVel, vel, 1, QString(), "VelFirma");
    VelUlice = addLabel(PanelVel, vel, 2, QString(), "VelUlice");
    VelMesto = addLabel(PanelVel, vel, 3, QString(), "VelMesto");
    VelTelefon = addLabel(PanelVel, vel, 4, QStringLiteral("Telefon"), "VelTelefon");
    VelFax = addLabel(PanelVel, vel, 5, QStringLiteral("Fax"), "VelFax");
    VelPodpora = addLabel(PanelVel, vel, 6, QStringLiteral("Podpora"), "VelPodpora");
    VelINet = addLabel(PanelVel, vel, 7, QStringLiteral("Internet"), "VelINet");
    layout->addWidget(PanelVel);

    PanelHardware = new QWidget(this);
    PanelHardware->setObjectName(QStringLiteral("PanelHardware"));
    auto* hw = new QGridLayout(PanelHardware);
    L_Hardware = new QLabel(QStringLiteral("Výrobce hardware"), PanelHardware);
    L_Hardware->setObjectName(QStringLiteral("L_Hardware"));
    hw->addWidget(L_Hardware, 0, 0, 1, 2);
    HwFirma = addLabel(PanelHardware, hw, 1, QString(), "HwFirma");
    HwUlice = addLabel(PanelHardware, hw, 2, QString(), "HwUlice");
    HwMesto = addLabel(PanelHardware, hw, 3, QString(), "HwMesto");
    HwPSC = addLabel(PanelHardware, hw, 4, QString(), "HwPSC");
    HwTelefon = addLabel(PanelHardware, hw, 5, QStringLiteral("Telefon"), "HwTelefon");
    HwFax = addLabel(PanelHardware, hw, 6, QStringLiteral("Fax"), "HwFax");
    HwEMail = addLabel(PanelHardware, hw, 7, QString(), "HwEMail");
    // addLabel does not return the caption, so it is fetched from its cell. The 7 must stay equal
    // to the row of HwEMail above, or another caption is changed or the pointer is null.
    L_HwEMail = qobject_cast<QLabel*>(hw->itemAtPosition(7, 0)->widget());
    L_HwEMail->setObjectName(QStringLiteral("L_HwEMail"));
    L_HwEMail->setText(QStringLiteral("E-mail"));
    HwINet = addLabel(PanelHardware, hw, 8, QStringLiteral("Internet"), "HwINet");
    layout->addWidget(PanelHardware);

    PanelDealer = new QWidget(this);
    PanelDealer->setObjectName(QStringLiteral("PanelDealer"));
    auto* dealer = new QGridLayout(PanelDealer);
    L_Dealer = new QLabel(QStringLiteral("Váš prodejce"), PanelDealer);
    dealer->addWidget(L_Dealer, 0, 0, 1, 2);
    DealerFirma = addLabel(PanelDealer, dealer, 1, QString(), "DealerFirma");
    DealerUlice = addLabel(PanelDealer, dealer, 2, QString(), "DealerUlice");
    DealerMesto = addLabel(PanelDealer, dealer, 3, QString(), "DealerMesto");
    DealerPSC = addLabel(PanelDealer, dealer, 4, QString(), "DealerPSC");
    DealerTelefon = addLabel(PanelDealer, dealer, 5, QStringLiteral("Telefon"), "DealerTelefon");
    DealerFax = addLabel(PanelDealer, dealer, 6, QStringLiteral("Fax"), "DealerFax");
    DealerEMail = addLabel(PanelDealer, dealer, 7, QStringLiteral("E-mail"), "DealerEMail");
    DealerINet = addLabel(PanelDealer, dealer, 8, QStringLiteral("Internet"), "DealerINet");
    layout->addWidget(PanelDealer);

    auto* close = new QPushButton(QStringLiteral("Uzavřít formulář"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignHCenter);

    // QLabel has no clicked signal, so these six report their mouse events to eventFilter. A label
    // added here opens as a web address unless eventFilter names it as mail.
    for (QLabel* l : { VelPodpora, VelINet, HwEMail, HwINet, DealerEMail, DealerINet }) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    L_Version->setText(QStringLiteral("verze ") + GetOwnFileVersion());
    TDealerInfo maker;
    LoadMakerCard(maker);
    VelFirma->setText(maker.firma);
    VelUlice->setText(maker.ulice);
    // This panel has no separate label for the postal code. Trimming removes the joining space
    // when either part is empty.
    VelMesto->setText((maker.PSC + QLatin1Char(' ') + maker.mesto).trimmed());
    VelTelefon->setText(maker.telefon);
    VelFax->setText(maker.fax);
    VelPodpora->setText(MakerHelpdeskAddress());
    VelINet->setText(maker.internet);

    // Without a module or its cards, the default cards below are shown. The cards are copied, so
    // the dialog never changes the module's own.
    TVelAbstractDataModule* m = VelMainDataModule();
    TDealerInfo dealerCard, hardwareCard;
    if (m && m->DealerInfo)
        dealerCard = *m->DealerInfo;
    if (m && m->VyrobceHwInfo)
        hardwareCard = *m->VyrobceHwInfo;
    fillCard(dealerCard, DealerFirma, DealerUlice, DealerMesto, DealerPSC, DealerTelefon, DealerFax, DealerEMail,
        DealerINet);
    fillCard(hardwareCard, HwFirma, HwUlice, HwMesto, HwPSC, HwTelefon, HwFax, HwEMail, HwINet);
    // The e-mail field of this card may hold a web address. The row is then captioned as support,
    // and the flag makes eventFilter open it in the browser instead of the mail program.
    if (hardwareCard.e_mail.contains(QLatin1String("http:"))) {
        L_HwEMail->setText(QStringLiteral("Podpora"));
        m_hwEMailIsWeb = true;
    }
    // An empty maker name is in every text; it must not hide the dealer.
    if (!maker.firma.isEmpty() && hardwareCard.firma.contains(maker.firma)) {
        // The hardware maker's name contains the software maker's, as "X Plus" contains "X", so
        // the hardware panel takes over the dealer's heading and the dealer panel goes.
        PanelDealer->hide();
        L_Hardware->setText(QStringLiteral("Váš prodejce"));
        fillCard(hardwareCard, DealerFirma, DealerUlice, DealerMesto, DealerPSC, DealerTelefon, DealerFax, DealerEMail,
            DealerINet);
    }
    L_TypProgramu->setText(ApplicationTitle());
    QString driver;
    if (m && m->Connection && m->Connection->Connected()) {
        // Shows Qt's driver name and, where known, the engine's version, as in "QSQLITE, SQLite"
        // followed by the number. Blank when not connected.
        driver = m->Connection->Database().driverName();
        const QString version = serverVersion(m->Connection.get());
        if (!version.isEmpty())
            driver += QStringLiteral(", ") + version;
    }
    L_ADO_Version->setText(driver);
    // Comes last, since the texts and the hidden panel decide the size needed.
    adjustSize();
}

void TAboutDialog::fillCard(const TDealerInfo& card, QLabel* firma, QLabel* ulice, QLabel* mesto, QLabel* psc,
    QLabel* telefon, QLabel* fax, QLabel* email, QLabel* inet)
{
    firma->setText(card.firma);
    ulice->setText(card.ulice);
    mesto->setText(card.mesto);
    psc->setText(card.PSC);
    telefon->setText(card.telefon);
    fax->setText(card.fax);
    email->setText(card.e_mail);
    inet->setText(card.internet);
}

void TAboutDialog::InvokeWWWBrowser(QLabel* label)
{
    // Refused text becomes an empty URL, OpenUrl returns false and the click has no effect. The
    // mail variant below works the same way.
    OpenUrl(SafeWebUrl(label->text()));
}

void TAboutDialog::IvokeSMTPClient(QLabel* label)
{
    OpenUrl(SafeMailUrl(label->text()));
}

bool TAboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            // DealerEMail is mail in every case, HwEMail only while its card held no web address;
            // the other labels go to the browser.
            const bool mail = label == DealerEMail || (label == HwEMail && !m_hwEMailIsWeb);
            if (mail)
                IvokeSMTPClient(label);
            else
                InvokeWWWBrowser(label);
            // The release is consumed here, so the label does not handle it again.
            return true;
        }
    return QDialog::eventFilter(watched, event);
}
