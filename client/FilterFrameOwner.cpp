/*
 * Makes a browser owner filter again; qobject_cast yields null for other owners.
 */
#include "client/FilterFrameOwner.h"

#include "frame/ABrowser.h"

void NotifyOwnerBrowser(QWidget* owner)
{
    if (auto* browser = qobject_cast<TAbstractBrowser*>(owner))
        browser->activateCurrentFilter();
}
