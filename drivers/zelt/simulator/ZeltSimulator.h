#pragma once

// A Zelt terminal on 127.0.0.1 for tests and benchmarks, written from the
// terminal's packet tables: byte 0 = n (offset of the last data byte),
// byte 1 = command/answer code, data, then (62-byte form) a 32-bit
// little-endian identifier and the checksum, or (53-byte form of old
// controllers) the checksum alone. Checksum: byte sum with end-around carry.
//
// Answers: acknowledgement 01 06, refusal 02 15 code. Each request can be
// given a scripted reply; without one the terminal answers from its handlers.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class ZeltSimulator {
public:
    struct Request {
        QByteArray raw;          // the datagram as received
        int n = 0;
        std::uint8_t command = 0;
        QByteArray data;         // bytes 2 .. n
        std::uint32_t id = 0;    // 62-byte form only
        bool checksumOk = false;
    };

    enum class Reply {
        Normal,            // what the handlers answer
        Drop,              // no answer at all
        Nak,               // refusal with `value` as the code
        LateOnly,          // the normal answer, but with the previous identifier
        LateThenNormal,    // a late copy first, then the normal answer
        LateFlood,         // `value` late copies and nothing else
        ForeignOnly,       // the normal answer sent from 127.0.0.2 only
        ForeignThenNormal, // a copy from 127.0.0.2 first, then the normal answer
        CorruptChecksum,   // the normal answer with a wrong checksum byte
        WrongSize,         // the normal answer cut or padded to `value` bytes
        LengthByte,        // the normal answer with byte 0 set to `value`
        Raw,               // `bytes` sent as they are
        RepeatPrevious,    // the previous answer to this command again (this request's id), then the normal one
    };
    struct Action {
        Reply reply = Reply::Normal;
        int value = 0;
        QByteArray bytes;
    };

    // A handler gets a request and returns the answer body (n is added:
    // the body is code + data), or an empty array for no answer.
    using Handler = std::function<QByteArray(const Request&)>;

    ZeltSimulator();
    ~ZeltSimulator();
    ZeltSimulator(const ZeltSimulator&) = delete;
    ZeltSimulator& operator=(const ZeltSimulator&) = delete;

    // Binds 127.0.0.1 on a free port (and 127.0.0.2 for foreign datagrams).
    bool start();
    void stop();
    std::uint16_t port() const { return m_port; }

    // Product kind and firmware answered to 0xB8; kinds 2 and 9 with firmware
    // up to 6 speak the 53-byte form.
    void setProduct(std::uint8_t kind, std::uint8_t firmware);
    int packetSize() const;

    // Replies for the next requests, in order; then Normal again.
    void script(const QList<Action>& actions);
    // A reply for every request (until cleared with Normal).
    void setStandingReply(const Action& action);

    void setHandler(std::uint8_t command, Handler handler);
    // Answer body for a command with a fixed answer.
    void setAnswer(std::uint8_t command, const QByteArray& codeAndData);

    // Answers the read commands of set-up and diagnostics with fixed records
    // that depend on the product kind and firmware (see the .cpp for values).
    void useCannedRecords();

    // A terminal with memory: clock and counters, card rows, plans, menus,
    // dispense times, the order table and a queue of records, kept from the
    // commands it receives (on top of the canned records).
    struct State {
        QByteArray clock = QByteArray::fromHex("241215134530"); // d m y h m s, BCD
        int idCount = 120;
        std::map<int, QByteArray> cards;            // 0xA7 by row: the request data after the row number
        std::map<int, QByteArray> additionalPlans;  // 0xB4 by row
        std::map<int, QByteArray> accessPlans;      // 0xB1 by the index byte
        std::map<int, QByteArray> relayPlans;       // 0xB2 by relay
        std::map<int, QByteArray> readerRelays;     // 0xB3 by reader
        QList<QByteArray> menu;                     // 0xC0 / 0xC5 data in arrival order; 0xC6 empties it
        std::map<int, QByteArray> menuTypes;        // 0xAC of ordering terminals (n = 13) by type
        std::map<int, QByteArray> dispenseTimes;    // 0xC2 by index
        int orderCount = 500;                       // 0xC1 / 0xC4
        std::map<int, QByteArray> orders;           // 0xC3 by row: the data after the row number
        QList<QByteArray> cancelled;                // 0xC7 data that matched no order
        std::deque<QByteArray> records;             // answers to 0xA8: code + data
        int acknowledged = 0;                       // records removed by 0xAA
    };
    void useStatefulTerminal();
    // The state under the simulator's lock.
    template <class F>
    auto withState(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_state);
    }

    // Holds the k-th record request (0xA8 or 0xA9) counted from this call:
    // it stays unanswered until release(), so a test can look at the
    // terminal while the driver waits for its record.
    void holdRecordRequest(int k);
    // Blocks until a record request is held (true) or the simulator stops
    // (false). The wait is bounded only so that a broken driver fails the
    // test instead of hanging it.
    bool waitForHold();
    bool holding() const;
    // Answers the held request as it would have been answered.
    void release();

    QList<Request> requests() const;
    QList<std::uint8_t> commands() const;
    void clearRequests();

    // Frames a body (code + data) in the given form with the identifier.
    static QByteArray frame(const QByteArray& codeAndData, int size, std::uint32_t id);
    static std::uint8_t sum(const QByteArray& bytes, int count);

    // Handlers run on the simulator's thread under this lock; state that
    // handlers keep can be read by tests under it too.
    std::recursive_mutex& mutex() { return m_mutex; }

private:
    void run();
    void handle(const QByteArray& datagram, const void* from, unsigned fromLength);
    void sendTo(int fd, const QByteArray& bytes, const void* to, unsigned toLength);

    mutable std::recursive_mutex m_mutex;
    int m_fd = -1;
    int m_foreignFd = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::uint8_t m_kind = 4;
    std::uint8_t m_firmware = 10;
    std::deque<Action> m_script;
    Action m_standing;
    std::map<std::uint8_t, Handler> m_handlers;
    QList<Request> m_requests;
    std::map<std::uint8_t, QByteArray> m_previousBody; // last answer per command
    State m_state;

    std::condition_variable_any m_holdChanged;
    int m_holdAt = 0;          // 0: no hold armed
    int m_recordRequests = 0;  // record requests since the hold was armed
    bool m_held = false;
};
