#pragma once

class QString;
class TADOConnection;

// What the request handlers and the history writer need of the agent's database connection tester:
// after a failed request its connection is opened again, and a failure there
// marks the database as lost, which stops the agent.
class TOnLineConnectionTesterLink {
public:
    virtual ~TOnLineConnectionTesterLink() = default;
    // Re-opens the caller's connection; false when the database is lost
    // (also at once, without an attempt, when it was lost before).
    virtual bool reconnectTest(TADOConnection* connection) = 0;
    // Marks the database lost with the message (the first one is kept).
    virtual void setConnectionFailure(const QString& message) = 0;
};
