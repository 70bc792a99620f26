#pragma once

#include "drivers/zelt/ZeltAPI.h"

#include "ZeltSimulator.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The message of what the call raised; empty when it succeeded. A failure of
// the general class (not a protocol fault) is marked "general: ".
inline QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ZeltException& e) {
        return e.Message();
    } catch (const Exception& e) {
        return QStringLiteral("general: ") + e.Message();
    }
    return QString();
}

// Data bytes of the only request the terminal got since its last clear.
inline QByteArray onlyRequestData(const ZeltSimulator& sim, std::uint8_t command)
{
    const QList<ZeltSimulator::Request> got = sim.requests();
    if (got.size() != 1 || got[0].command != command)
        return QByteArray("unexpected requests");
    return got[0].data;
}

// A simulated terminal and a packet layer talking to it.
struct ZeltLink {
    std::unique_ptr<ZeltSimulator> sim;
    TTerminalParameters params;
    std::unique_ptr<TZeltAPI> api;

    bool start(int timeoutMs = 400)
    {
        sim = std::make_unique<ZeltSimulator>();
        if (!sim->start())
            return false;
        params = TTerminalParameters();
        params.IPAddress = QStringLiteral("127.0.0.1");
        params.UDPPort = sim->port();
        params.CommTimeout = timeoutMs;
        api = std::make_unique<TZeltAPI>(&params);
        return true;
    }

    void connectTo(std::uint8_t kind, std::uint8_t firmware, int attempts, int timeoutMs)
    {
        sim->setProduct(kind, firmware);
        params.CommAttempts = attempts;
        params.CommTimeout = timeoutMs;
        api->beginCommunication();
        sim->clearRequests();
    }

    void stop()
    {
        api.reset();
        sim.reset();
    }
};
