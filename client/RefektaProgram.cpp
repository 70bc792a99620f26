#include "RefektaProgram.h"

#include "client/mainDM.h"
#include "client/mainWin.h"
#include "client/settings/B_VyberZaznamuDoStringu.h"
#include "client/settings/F_NastaveniAplikace.h"
#include "client/settings/F_VyberExportu.h"
#include "client/settings/F_VyberImportu.h"

#include "database/DBSecurityLogin.h"
#include "foundation/RegionalSettings.h"
#include "foundation/translationUtils.h"
#include "foundation/ui/GMessags.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "frame/VelADMod.h"
#include "frame/startLogo.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

void registerClientClasses(TFrameClassRegistry& registry)
{
    // The record pickers of the portal settings choose in the table's browser.
    TVyberZaznamuDoStringuBrowser::registerBrowser();
    // The choice of the payroll definitions that the main window's commands
    // run: "name" of one import, "names" of the exports joined by ';'.
    auto definitions = [](bool imports) -> const TGConfigurationContainer* {
        const TMainDataModule* m = MainDM();
        if (!m || !m->settings)
            return nullptr;
        return imports ? m->settings->importyCCF() : m->settings->exportyCCF();
    };
    registry.registerModalEntry(QStringLiteral("TVyberImportuForm"),
        [definitions](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) {
            QString name;
            const bool chosen = TVyberImportuForm::Execute(owner, context, definitions(true), nullptr, {}, name);
            args[QStringLiteral("name")] = name;
            return QVariant(chosen);
        });
    registry.registerModalEntry(QStringLiteral("TVyberExportuForm"),
        [definitions](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) {
            QString names;
            const bool chosen = TVyberExportuForm::Execute(owner, context, definitions(false), names);
            args[QStringLiteral("names")] = names;
            return QVariant(chosen);
        });
    // The settings form edits the module's own settings object, so the rest
    // of the client sees what OK stored at once.
    registry.registerModalEntry(QStringLiteral("TNastaveniAplikaceForm"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer*, QVariantMap&) {
            TMainDataModule* m = MainDM();
            if (!m || !m->settings)
                return QVariant(int(mrCancel));
            auto form = std::make_unique<TNastaveniAplikaceForm>(owner, m->settings.get());
            return QVariant(DialogService().execDialog(form.get(), mrCancel, form->windowTitle()));
        });
}

QString RefektaHelpFile(const QString& language, const QString& programFolder)
{
    const QString slovak = QStringLiteral("REFEKTA_SK");
    if (language.left(2).compare(QLatin1String("SK"), Qt::CaseInsensitive) == 0
        && QDir(programFolder + QStringLiteral("/help/") + slovak).exists())
        return slovak;
    return QStringLiteral("refekta");
}

namespace {

// The start picture of the Czech set: the product name on the maker's colours.
QPixmap startPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(32, 74, 146));
    gradient.setColorAt(1, QColor(119, 117, 123));
    p.fillRect(pixmap.rect(), gradient);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(48);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Refekta"));
    QFont line(QStringLiteral("Tahoma"));
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(QColor(220, 220, 220));
    p.drawText(pixmap.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Systém pro řízení stravování"));
    p.drawText(pixmap.rect().adjusted(0, 0, 0, -16), Qt::AlignHCenter | Qt::AlignBottom,
        QStringLiteral("Načítání aplikace ..."));
    return pixmap;
}

} // namespace

int RefektaProgramBlock(const TRefektaProgramSeams& seams)
{
    // 1. The regional settings are Czech whatever the machine's locale.
    SetFormatSettings(TFormatSettings::czech());
    // 2. Our catalogues and sources are UTF-8: no design code page to set.
    // 3. The language switch of the command line.
    SetLanguageFromCommandLine(QStringList { QCoreApplication::applicationFilePath() } + LoginCommandLine());
    // 4.
    TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
    TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    // 5. The start logo, freed by the main window when it first shows.
    auto* logo = new TStartingLogoForm;
    // Only the main window decides when the program ends.
    logo->setAttribute(Qt::WA_QuitOnClose, false);
    logo->StartAppImage256_CZ->setPixmap(startPicture(logo->size() - QSize(8, 8)));
    TMainWindow::SetStartingLogoWindow(logo);
    logo->show();
    QCoreApplication::processEvents();
    // 6.
    QApplication::setApplicationDisplayName(_(QStringLiteral("Refekta")));
    TVelAbstractDBAppWindow::SetApplicationHelpFile(RefektaHelpFile(GetCurrentLanguage(), OsShippedFilesFolder()));

    // 7.
    std::unique_ptr<TMainDataModule> module;
    std::unique_ptr<TMainWindow> window;
    try {
        module = TAbstractDataModule::Create<TMainDataModule>();
        window = std::make_unique<TMainWindow>();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        if (QWidget* shown = TMainWindow::StartingLogoWindow())
            delete shown;
        window.reset();
        module.reset();
        return 1;
    }
    if (seams.windowCreated)
        seams.windowCreated(*window);
    int code = 0;
    if (!ApplicationTerminated()) {
        window->show();
        code = seams.messageLoop ? seams.messageLoop(*window) : QApplication::exec();
    }
    if (QWidget* shown = TMainWindow::StartingLogoWindow())
        delete shown;
    window.reset();
    module.reset();
    return code;
}
