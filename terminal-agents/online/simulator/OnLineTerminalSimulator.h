#pragma once

// A Zelt dispensing terminal in on-line mode, for the tests and the
// benchmark: it sends requests to the on-line agent from an address
// 127.0.0.N of its own and reads the answers. Written from the terminal's
// packet tables, with a framing of its own:
//
//   byte 0       n, the number of bytes that follow up to the last data byte (<= 56)
//   byte 1       code: 0xA3 connection test, 0xE0 terminal request
//   bytes 2 .. n data; in requests 2 the product kind (4), 3 the firmware,
//                4 the sub-code of 0xE0, 5 .. 9 the card, then the event record
//   n+1 .. n+4   packet ID, least significant byte first
//   n+5          checksum: byte sum of bytes 0 .. n+4 with end-around carry
//   up to 61     zero
//
// Every exchange is bounded in attempts and time, and the simulator sends
// only to 127.0.0.0/8.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class OnLineTerminalSimulator {
public:
    static constexpr int PacketSize = 62;

    struct Moment {
        int year = 2024, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    };
    struct Slot {
        std::uint8_t menuType = 0, menuItem = 0, count = 0;
    };

    // ---- packets, built without the agent's code
    static std::uint8_t checksum(const QByteArray& bytes, int count);
    // 62 bytes: n = body size, the body (code and data), the ID, the checksum.
    static QByteArray frame(const QByteArray& body, std::uint32_t id);
    static QByteArray connectionTest(const QByteArray& data, std::uint32_t id);
    // A 0xE0 request with the sub-code and the bytes from 5 on.
    static QByteArray terminalRequest(std::uint8_t subCode, const QByteArray& fromByte5, std::uint32_t id,
                                      std::uint8_t productKind = 4, std::uint8_t firmware = 1);
    // Card (5 bytes), day, month, hour, minute, second, year - 2000, menu
    // type, menu item, count: bytes 5 .. 18.
    static QByteArray eventRecord(const QByteArray& card, const Moment& at, std::uint8_t menuType,
                                  std::uint8_t menuItem, std::uint8_t count);
    static QByteArray cardQuery(const QByteArray& card, const Moment& at, std::uint8_t menuType,
                                std::uint8_t menuItem, std::uint32_t id);
    static QByteArray orderQuery(const QByteArray& card, const std::array<Slot, 3>& meals, std::uint32_t id);
    static QByteArray dispense(std::uint8_t subCode, const QByteArray& card, const Moment& at,
                               std::uint8_t menuType, std::uint8_t menuItem, std::uint8_t count, std::uint32_t id);
    // Link (3, 4) and reset (5 .. 8) events, and any other sub-code.
    static QByteArray event(std::uint8_t subCode, const QByteArray& card, const Moment& at, std::uint32_t id);
    // The packet with its checksum byte changed.
    static QByteArray corruptChecksum(QByteArray packet);
    // The packet with byte 0 set to n, nothing else changed.
    static QByteArray withDataLength(QByteArray packet, int n);

    // ---- answers
    static bool isValid(const QByteArray& packet);
    static std::uint32_t idOf(const QByteArray& packet);

    // ---- the socket
    // hostByte: N of 127.0.0.N (1 .. 254).
    explicit OnLineTerminalSimulator(int hostByte = 1);
    ~OnLineTerminalSimulator();
    OnLineTerminalSimulator(const OnLineTerminalSimulator&) = delete;
    OnLineTerminalSimulator& operator=(const OnLineTerminalSimulator&) = delete;

    // Binds the terminal's address on a free port (or the given one).
    bool open(std::uint16_t localPort = 0);
    void close();
    QString address() const;
    std::uint16_t port() const { return m_localPort; }

    // The agent, on the loopback range only (another address is refused).
    bool setAgent(const QString& address, std::uint16_t port);
    // How long one attempt waits for its answer, and how many attempts.
    void setRetry(int timeoutMs, int attempts);

    // Sends the datagram once, whatever it holds.
    bool send(const QByteArray& datagram);
    // One datagram from the agent within the time, or none.
    std::optional<QByteArray> receive(int timeoutMs);
    // Sends and waits for an answer carrying the packet's ID, sending the
    // same packet again after each time-out; none when the attempts run out.
    std::optional<QByteArray> exchange(const QByteArray& packet);

    // Every datagram received from the agent, in order.
    const QList<QByteArray>& answers() const { return m_answers; }
    // Sends beyond the first of each exchange.
    int repeats() const { return m_repeats; }

private:
    int m_socket = -1;
    int m_hostByte;
    std::uint16_t m_localPort = 0;
    std::uint32_t m_agentAddress = 0; // host order
    std::uint16_t m_agentPort = 0;
    int m_timeoutMs = 200;
    int m_attempts = 3;
    QList<QByteArray> m_answers;
    int m_repeats = 0;
};
