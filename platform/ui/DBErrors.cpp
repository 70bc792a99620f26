/*
 * Turns an exception into text a user can read and shows such text in an error box titled with the
 * application's name, with OK as its one button.
 */
#include "DBErrors.h"

#include "foundation/Exceptions.h"
#include "platform/ui/DialogService.h"

QString ExceptionText(const std::exception& e)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->Message();
    return QString::fromUtf8(e.what());
}

void ShowDataError(QWidget* owner, const QString& message)
{
    TMessageRequest r;
    r.caption = ApplicationTitle();
    r.text = message;
    r.type = TMsgDlgType::mtError;
    r.buttons = mbOK;
    r.defaultResult = mrOk;
    r.owner = owner;
    DialogService().messageBox(r);
}
