/*
 * Runs the settlement of one employment under a wait cursor and, when it has left any errors in
 * the list, asks whether to show them in the text viewer.
 */
#include "domain/accounting/ui/UctovaniStravyUI.h"

#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"

#include <QStringList>

void VyuctujPracovniPomerSeSeznamemChyb(
    TADOConnection* connection, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)
{
    QStringList errors;
    {
        // The inner block ends the wait cursor before the question below appears.
        TWaitCursor wait;
        TMgr_UctovaniStravy::Vyuctuj_PracovniPomer(connection, RC, OsobniCislo, DatumNastupu, errors);
    }
    if (errors.isEmpty())
        return;
    if (WarnQuestMsg(_(QStringLiteral("Při vyúčtování se vyskytly chyby!")) + QLatin1Char('\n')
            + _(QStringLiteral("Přejete si zobrazit seznam chyb?"))))
        ShowStringListViewer(_(QStringLiteral("Chyby")), errors, true);
}
