/*
 * Moves the organisation's profile between its fields, a configuration container and a BLOB
 * variable in the database. The key and member pairs of forEachText drive clearing, loading and
 * storing alike, so a new text value needs one line there. Loading turns a failure into the
 * default profile, while storing lets it out to the caller. The dialog works on a form's own
 * copies and touches the profile and the database only after OK.
 */
#include "frame/VelProcessedFirm.h"

#include "database/DBPublicVariables.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "frame/VelProcessedFirmForm.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

namespace {

const QString LogoKey = QStringLiteral("Logo_picture");

// The text values with their keys, in the order the container keeps them.
template <class Profile, class F>
void forEachText(Profile& p, F&& f)
{
    // The keys are the names in stored containers: a renamed key would make an older value read as
    // empty. Profile is deduced as const when called from storeToCCF, so one list serves both
    // reading and writing.
    f(QStringLiteral("nazev1"), p.nazev1);
    f(QStringLiteral("nazev2"), p.nazev2);
    f(QStringLiteral("Ulice"), p.Ulice);
    f(QStringLiteral("Mesto"), p.Mesto);
    f(QStringLiteral("PSC"), p.PSC);
    f(QStringLiteral("Stat"), p.Stat);
    f(QStringLiteral("RegistraceUSoudu"), p.RegistraceUSoudu);
    f(QStringLiteral("Telefon"), p.Telefon);
    f(QStringLiteral("Fax"), p.Fax);
    f(QStringLiteral("e_mail"), p.e_mail);
    f(QStringLiteral("www"), p.www);
    f(QStringLiteral("kontaktniOsoba"), p.kontaktniOsoba);
    f(QStringLiteral("ICO"), p.ICO);
    f(QStringLiteral("DIC"), p.DIC);
    f(QStringLiteral("DIC_PlatcovaPokladna"), p.DIC_PlatcovaPokladna);
}

} // namespace

void TProcessedFirm::setDefaultValues()
{
    forEachText(*this, [](const QString&, QString& value) { value.clear(); });
    TypDS = tdsPravnickaOsoba;
    Logo_picture.clear();
}

void TProcessedFirm::loadFromCCF(const TGConfigurationContainer* ccf)
{
    forEachText(*this, [ccf](const QString& key, QString& value) { value = ccf->getStringDefault(key, QString()); });
    TypDS = ccf->getIntegerDefault(QStringLiteral("TypDS"), tdsPravnickaOsoba);
    // Cleared before the search, so a container without a logo does not leave the previous picture
    // in place.
    Logo_picture.clear();
    const TGConfigurationContainer* context = ccf->currentContext();
    const TGConfigurationContainer* logo = context ? context->currentFindElement(LogoKey) : nullptr;
    if (!logo)
        return;
    // A logo that cannot be read leaves no picture; the rest stays.
    try {
        // A logo may be held as a string or as a binary object. storeToCCF writes the binary form,
        // so a string logo changes form at the next store.
        if (logo->isString())
            ccf->getPictureAsString(LogoKey, Logo_picture);
        else
            ccf->getBinaryObjectAsPicture(LogoKey, Logo_picture);
    } catch (const std::exception&) {
        Logo_picture.clear();
    }
}

void TProcessedFirm::storeToCCF(TGConfigurationContainer* ccf) const
{
    forEachText(*this,
        [ccf](const QString& key, const QString& value) { ccf->setStringDefault(key, value, QString()); });
    ccf->setIntegerDefault(QStringLiteral("TypDS"), TypDS, tdsPravnickaOsoba);
    ccf->setPictureAsBinaryObject(LogoKey, Logo_picture, true);
}

void TProcessedFirm::loadFromDatabase(TADOConnection* connection, const QString& applicationID)
{
    try {
        // A missing or closed connection takes the same way out as damaged data: the catch below
        // sets the defaults.
        if (!connection || !connection->Connected())
            throw Exception(QStringLiteral("no connection"));
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TDBPublicBlobVariables::DBLoadCCF(connection, applicationID, VariableName, ccf.get());
        loadFromCCF(ccf.get());
    } catch (const std::exception&) {
        // The failure may come after some fields were already read; resetting them avoids a
        // half-loaded profile.
        setDefaultValues();
    }
}

void TProcessedFirm::loadFromDatabase()
{
    TAbstractDataModule* module = MainDataModule();
    // Without a module the null connection leads to the defaults, whereas storeToDatabase raises
    // in the same case.
    loadFromDatabase(module ? module->Connection.get() : nullptr, TAbstractDataModule::getApplicationID());
}

void TProcessedFirm::storeToDatabase(TADOConnection* connection, const QString& applicationID)
{
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    storeToCCF(ccf.get());
    TDBPublicBlobVariables::DBStoreCCF(connection, applicationID, VariableName, ccf.get(), QString());
}

void TProcessedFirm::storeToDatabase()
{
    TAbstractDataModule* module = MainDataModule();
    if (!module)
        throw Exception(QStringLiteral("Datový modul aplikace neexistuje!"));
    storeToDatabase(module->Connection.get(), TAbstractDataModule::getApplicationID());
}

bool TProcessedFirm::processedFirmDialog(QWidget* owner)
{
    TProcessedFirmForm form(owner, this);
    if (DialogService().execDialog(&form, mrCancel, form.windowTitle()) != mrOk)
        return false;
    // storeToDatabase writes from the fields of the profile, so the form's values have to be
    // copied first.
    form.storeToProfile();
    storeToDatabase();
    return true;
}
