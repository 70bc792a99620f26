/*
 * Copies a dispense record field by field into a canteen event and queues the event on the
 * notification sender.
 */
#include "terminal-agents/online/OnLineCanteenEventSender.h"

#include "terminal-agents/notification/NM_CanteenEvent.h"
#include "terminal-agents/notification/OnLineNotificationSender.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"

// isOrderRec is not among the copied values, so the event does not tell an order from a pick-up.
void FillCanteenEvent(TNM_CanteenEvent& event, const TOnLinePendingRecord& record)
{
    event.setTerminalID(record.inTerminalID);
    event.setKeyID(record.keyID);
    event.setMenuItem(record.menuItem);
    event.setMenuType(record.menuType);
    event.setMenuCount(record.menuCount);
    event.setDay(record.day);
    event.setTimeStamp(record.timeStamp);
    event.setOverrideSameMealType(record.overrideSameMealType);
    event.setSuccessful(record.successful);
    event.setRC(record.RC);
    event.setOsobniCislo(record.OsobniCislo);
    event.setDatumNastupu(record.DatumNastupu);
    event.setJmeno(record.Jmeno);
    event.setPrijmeni(record.Prijmeni);
    event.setAppMenuType(record.appMenuType);
    event.setAppMenuItem(record.appMenuItem);
}

void TOnLineNotificationEventSender::sendCanteenEvent(const TOnLinePendingRecord& record)
{
    // Without a sender the announcement is dropped silently; the stored dispense is not affected.
    if (!m_sender)
        return;
    auto event = std::make_unique<TNM_CanteenEvent>();
    FillCanteenEvent(*event, record);
    // The event stays in the unique_ptr while it is being filled, so an exception there frees it;
    // ownership passes on only here.
    m_sender->addMessageToSend(event.release());
}
