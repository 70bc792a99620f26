#include "domain/ordering/ui/F_Objednavani.h"

#include "client/mainDM.h"
#include "domain/ordering/ui/F_TouchscreenMsg.h"
#include "frame/ADModule.h"

namespace {

QString loggedUser()
{
    TMainDataModule* dm = MainDM();
    return dm ? dm->userName() : QString();
}

bool exchangeAllowed()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->settings && dm->settings->BurzaPovolena();
}

} // namespace

TMgr_ObjednavaniRefekta::TMgr_ObjednavaniRefekta(QWidget* AOwner, TADOConnection* _connection,
    bool _objednavaniPoUzaverce, bool _zruseniPoUzaverce, const QString& DBLogSrcDescription)
    : TMgr_Objednavani(_connection, _objednavaniPoUzaverce, _zruseniPoUzaverce, DBLogSrcDescription,
        TAbstractDataModule::getApplicationID(), loggedUser())
{
    fBurzaPovolena = exchangeAllowed();
    fOwner = AOwner;
}

TMgr_ObjednavaniRefekta::~TMgr_ObjednavaniRefekta() = default;

bool TMgr_ObjednavaniRefekta::Question(const QString& Text, bool AnoActive)
{
    return TTouchscreenMessageForm::Question(fOwner, Text, AnoActive, QuestionCloseTime);
}

int TMgr_ObjednavaniRefekta::ShowMessage(
    const QString& Text, const QString& caption1, const QString& caption2, const QString& caption3)
{
    return TTouchscreenMessageForm::ShowMessage(fOwner, Text, caption1, caption2, caption3, QuestionCloseTime);
}
