#pragma once

#include <memory>

class TOnLinePendingRecord;

// Where a stored dispense is announced (the notification server's sender).
// Called after the dispense has been committed, never for one that was not
// stored; it only queues, and never waits for the server.
class TOnLineCanteenEventSender {
public:
    virtual ~TOnLineCanteenEventSender() = default;
    virtual void sendCanteenEvent(const TOnLinePendingRecord& record) = 0;
};

class TNM_CanteenEvent;
class TOnLineNotificationSender;

// The canteen event of a dispense record.
void FillCanteenEvent(TNM_CanteenEvent& event, const TOnLinePendingRecord& record);

// Hands each stored dispense to the notification server's sender as a
// canteen event; the sender owns the event from then on.
class TOnLineNotificationEventSender : public TOnLineCanteenEventSender {
public:
    explicit TOnLineNotificationEventSender(TOnLineNotificationSender* sender)
        : m_sender(sender)
    {
    }
    void sendCanteenEvent(const TOnLinePendingRecord& record) override;

private:
    TOnLineNotificationSender* m_sender;
};
