#pragma once

class TOnLinePendingRecord;

// Where a stored dispense is announced (the notification server's sender).
// Called after the dispense has been committed, never for one that was not
// stored; it only queues, and never waits for the server.
class TOnLineCanteenEventSender {
public:
    virtual ~TOnLineCanteenEventSender() = default;
    virtual void sendCanteenEvent(const TOnLinePendingRecord& record) = 0;
};
