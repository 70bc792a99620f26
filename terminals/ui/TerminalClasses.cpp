#include "terminals/ui/TerminalClasses.h"

#include "frame/AAppMain.h"
#include "frame/ABrForm.h"
#include "frame/ClassRegistry.h"
#include "terminals/ui/BI_Terminal_Refekta.h"
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/B_Terminal.h"
#include "terminals/ui/B_VydejObjednavky.h"
#include "terminals/ui/F_Karta.h"
#include "terminals/ui/F_ManualniVkladVyberHotovosti.h"
#include "terminals/ui/F_ManualniVkladaniOdberuJidla.h"
#include "terminals/ui/F_ManualniVkladaniOdberuZbozi.h"
#include "terminals/ui/F_ManualniZmenaObjednavky.h"
#include "terminals/ui/F_PrirazeniKarty.h"
#include "terminals/ui/F_TouchScreen_CekaniNaKartu.h"
#include "terminals/ui/F_Vydej.h"
#include "terminals/ui/TerminalUtils.h"

#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"

void registerTerminalClasses(TFrameClassRegistry& registry)
{
    // The person's media page and the card's holders edit an assignment
    // through this form.
    registerBrowserFormClass(
        registry, QStringLiteral("TForm_PrirazeneIDMedium"), TBrowserFormClass::of<TForm_PrirazeneIDMedium>());
    // The main window's "Identifikační média"; the person wizard and media
    // page edit a medium through its form.
    registry.registerNonModalForm(QStringLiteral("TCSB_Karta"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_Karta>(owner, ccf, id, extra);
        });
    registerBrowserFormClass(registry, QStringLiteral("TForm_Karta"), TBrowserFormClass::of<TForm_Karta>());
    // The main window's "Terminály".
    registry.registerNonModalForm(QStringLiteral("TCSB_Terminaly"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_Terminaly>(owner, ccf, id, extra);
        });
    // The terminal page of the canteen form looks it up by name.
    registry.registerNonModalForm(QStringLiteral("TCSBI_Terminal_Refekta"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSBI_Terminal_Refekta>(owner, ccf, id, extra);
        });
    // The main window's terminal log import: in "fileName", out "errors"
    // (the error lines; none means success), on the main connection.
    registry.registerModalEntry(
        QStringLiteral("ImportTerminalLogFile"), [](TAbstractAppWindow*, TGConfigurationContainer*, QVariantMap& args) {
            QStringList errors;
            TAbstractDataModule* module = MainDataModule();
            if (!module || !module->Connection)
                errors << QStringLiteral("\r\n") + _(QStringLiteral("Není otevřeno spojení s databází!"));
            else
                ImportTerminalLogFile(
                    module->Connection.get(), args.value(QStringLiteral("fileName")).toString(), errors);
            args[QStringLiteral("errors")] = errors;
            return QVariant(errors.isEmpty());
        });
    // The main window's manual pick-ups, without a diner; the overview by
    // person passes its day, employment and meal type.
    registerManualOperation(registry, QStringLiteral("TForm_ManualniVkladaniOdberuJidla"),
        [](QWidget* owner, const TManualniOperacePresets& p) {
            return TForm_ManualniVkladaniOdberuJidla::Execute(
                owner, p.Datum, p.RC, p.OsobniCislo, p.DatumNastupu, p.TypDennihoJidla);
        });
    registerManualOperation(registry, QStringLiteral("TForm_ManualniVkladaniOdberuZbozi"),
        [](QWidget* owner, const TManualniOperacePresets& p) {
            return TForm_ManualniVkladaniOdberuZbozi::Execute(
                owner, p.Datum, p.RC, p.OsobniCislo, p.DatumNastupu, p.TypDennihoJidla);
        });
    registerManualOperation(registry, QStringLiteral("TForm_ManualniZmenaObjednavky"),
        [](QWidget* owner, const TManualniOperacePresets& p) {
            return TForm_ManualniZmenaObjednavky::Execute(
                owner, p.Datum, p.RC, p.OsobniCislo, p.DatumNastupu, p.TypDennihoJidla, p.CisloNabidky);
        });
    // The main window passes no diner, the overview by person its own.
    registerManualOperation(registry, QStringLiteral("TForm_ManualniVkladVyberHotovosti"),
        [](QWidget* owner, const TManualniOperacePresets& p) {
            return TForm_ManualniVkladVyberHotovosti::Execute(owner, p.RC, p.OsobniCislo, p.DatumNastupu);
        });
    // The main window's manual dispensing, over its context "ManualniVydej".
    registry.registerModalEntry(QStringLiteral("TManualniVydejJidlaBrowser"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap&) {
            TManualniVydejJidlaBrowser::Execute(owner, context);
            return QVariant();
        });
    // The touch-screen ordering station, from the main window's action and
    // its command-line switch.
    registry.registerModalEntry(QStringLiteral("TTouchScreen_CekaniNaKartu_Form"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer*, QVariantMap&) {
            TTouchScreen_CekaniNaKartu_Form::Execute(owner);
            return QVariant();
        });
    // The dispensing station, from the main window's action and its
    // command-line switch: in "kodTerminalu", the reading terminal.
    registry.registerModalEntry(
        QStringLiteral("TVydejForm"), [](TAbstractAppWindow* owner, TGConfigurationContainer*, QVariantMap& args) {
            TVydejForm::Execute(owner, args.value(QStringLiteral("kodTerminalu")).toString());
            return QVariant();
        });
}
