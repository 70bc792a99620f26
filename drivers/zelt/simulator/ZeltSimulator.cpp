/*
 * Plays a terminal on a loopback UDP socket so that a driver can be exercised without hardware.
 * One thread polls the socket and passes each datagram to handle(), which decodes and records it,
 * refuses it if malformed, may hold it, picks a scripted or standing reply, asks the command's
 * handler for the answer body and sends it framed. Tests steer this from their own threads, so
 * script, handlers, request log and state share one recursive mutex. The handlers are set up
 * either as fixed records or as a terminal with memory, the latter built on top of the former.
 */
#include "ZeltSimulator.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int bindLoopback(const char* address, std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, so several simulators can run side by side.
    // getsockname below then reads back which one was chosen.
    a.sin_port = 0;
    inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}
} // namespace

ZeltSimulator::ZeltSimulator() = default;

ZeltSimulator::~ZeltSimulator()
{
    stop();
}

// If one of the two sockets cannot be bound, no thread is started; a socket that did open is
// closed by stop() or the destructor.
bool ZeltSimulator::start()
{
    std::uint16_t foreignPort = 0;
    m_fd = bindLoopback("127.0.0.1", m_port);
    m_foreignFd = bindLoopback("127.0.0.2", foreignPort);
    if (m_fd < 0 || m_foreignFd < 0)
        return false;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ZeltSimulator::stop()
{
    {
        // The flag is set under the lock so that a thread about to wait on m_holdChanged cannot
        // miss the notification between testing its condition and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_holdChanged.notify_all();
    }
    // Joined without the lock, because the thread may still need it to finish handle(). The
    // descriptors are closed only afterwards, as the thread polls and sends on them.
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_foreignFd >= 0)
        ::close(m_foreignFd);
    m_fd = m_foreignFd = -1;
}

void ZeltSimulator::setProduct(std::uint8_t kind, std::uint8_t firmware)
{
    std::lock_guard lock(m_mutex);
    m_kind = kind;
    m_firmware = firmware;
}

int ZeltSimulator::packetSize() const
{
    std::lock_guard lock(m_mutex);
    // Kind 2 with firmware 6 gives 53 bytes, with firmware 7 it gives 62. Being computed on each
    // call, the form changes as soon as setProduct() does.
    return (m_kind == 2 || m_kind == 9) && m_firmware <= 6 ? 53 : 62;
}

void ZeltSimulator::script(const QList<Action>& actions)
{
    std::lock_guard lock(m_mutex);
    // Actions are appended, so a second call extends a script that is still running instead of
    // replacing it.
    for (const Action& a : actions)
        m_script.push_back(a);
}

void ZeltSimulator::setStandingReply(const Action& action)
{
    std::lock_guard lock(m_mutex);
    m_standing = action;
}

void ZeltSimulator::setHandler(std::uint8_t command, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[command] = std::move(handler);
}

void ZeltSimulator::setAnswer(std::uint8_t command, const QByteArray& codeAndData)
{
    // The lambda keeps its own copy of the answer, since the handler outlives this call.
    setHandler(command, [codeAndData](const Request&) { return codeAndData; });
}

void ZeltSimulator::holdRecordRequest(int k)
{
    std::lock_guard lock(m_mutex);
    m_holdAt = k;
    // Counting restarts here, so k = 2 holds the second record request after this call, whatever
    // came earlier.
    m_recordRequests = 0;
    m_held = false;
}

bool ZeltSimulator::waitForHold()
{
    std::unique_lock lock(m_mutex);
    // The wait gives up one level of the recursive mutex. A caller that already holds mutex()
    // would keep the simulator's thread locked out and run into the time limit, which returns
    // false.
    m_holdChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_held || m_stop; });
    return m_held;
}

bool ZeltSimulator::holding() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

void ZeltSimulator::release()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
    // Disarms the hold as well, so later record requests pass until holdRecordRequest() is called
    // again.
    m_holdAt = 0;
    m_holdChanged.notify_all();
}

QList<ZeltSimulator::Request> ZeltSimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<std::uint8_t> ZeltSimulator::commands() const
{
    std::lock_guard lock(m_mutex);
    QList<std::uint8_t> list;
    for (const Request& r : m_requests)
        list << r.command;
    return list;
}

void ZeltSimulator::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

std::uint8_t ZeltSimulator::sum(const QByteArray& bytes, int count)
{
    int s = 0;
    for (int i = 0; i < count; ++i) {
        s += std::uint8_t(bytes[i]);
        // Subtracting 255 drops the carry of 256 and adds it back as 1: 0xFF + 0x02 = 257 becomes
        // 2. The running sum therefore never exceeds 255 after a step.
        if (s >= 256)
            s -= 255;
    }
    return std::uint8_t(s);
}

// n counts the code and data bytes, so the last data byte sits at offset n and the trailer follows
// directly; the rest stays zero. The acknowledgement 06 gives 01 06, then in the 62-byte form the
// identifier at offsets 2 to 5 and the checksum at 6, in the 53-byte form the checksum 07 at
// offset 2. The body must fit: at most 56 or 51 bytes.
QByteArray ZeltSimulator::frame(const QByteArray& codeAndData, int size, std::uint32_t id)
{
    QByteArray p(size, '\0');
    const int n = int(codeAndData.size());
    p[0] = char(n);
    p.replace(1, n, codeAndData);
    p.resize(size); // replace keeps the size when n fits
    if (size == 62) {
        p[n + 1] = char(id & 0xFF);
        p[n + 2] = char((id >> 8) & 0xFF);
        p[n + 3] = char((id >> 16) & 0xFF);
        p[n + 4] = char((id >> 24) & 0xFF);
        p[n + 5] = char(sum(p, n + 5));
    } else {
        p[n + 1] = char(sum(p, n + 1));
    }
    return p;
}

// Send errors are ignored, so an answer that could not be sent looks to the driver like silence.
void ZeltSimulator::sendTo(int fd, const QByteArray& bytes, const void* to, unsigned toLength)
{
    ::sendto(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL, static_cast<const sockaddr*>(to),
             socklen_t(toLength));
}

void ZeltSimulator::run()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The 20 ms limit bounds how long a quiet socket delays the check of m_stop, and so how
        // long stop() waits for the thread.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buffer[4096];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Empty datagrams have to be dropped here, because handle() reads byte 0 without checking
        // the size.
        if (got <= 0)
            continue;
        handle(QByteArray(buffer, got), &from, fromLength);
    }
}

void ZeltSimulator::handle(const QByteArray& datagram, const void* from, unsigned fromLength)
{
    // Held until the reply is sent, handlers included, except while a held request waits. Tests
    // therefore see the state before or after a request, not halfway through.
    std::unique_lock lock(m_mutex);
    const int size = packetSize();
    Request r;
    r.raw = datagram;
    r.n = std::uint8_t(datagram[0]);
    r.command = datagram.size() > 1 ? std::uint8_t(datagram[1]) : 0;
    // The largest n that still leaves room for the trailer: 56 + 5 = 61 is the last offset of 62
    // bytes, 51 + 1 = 52 the last of 53. It keeps the reads below inside the datagram.
    const int maxN = size == 62 ? 56 : 51;
    if (int(datagram.size()) == size && r.n <= maxN) {
        r.data = datagram.mid(2, r.n - 1);
        if (size == 62) {
            for (int i = 0; i < 4; ++i)
                r.id |= std::uint32_t(std::uint8_t(datagram[r.n + 1 + i])) << (8 * i);
            r.checksumOk = std::uint8_t(datagram[r.n + 5]) == sum(datagram, r.n + 5);
        } else {
            r.checksumOk = std::uint8_t(datagram[r.n + 1]) == sum(datagram, r.n + 1);
        }
    }
    // Logged before the checksum test, so requests() also shows refused packets. One of the wrong
    // size or length appears with checksumOk false, id 0 and no data, and its refusal carries id 0
    // as well.
    m_requests << r;

    // A packet of the other form or with a bad sum: refuse it as a checksum
    // fault, in this terminal's own form.
    if (!r.checksumOk) {
        sendTo(m_fd, frame(QByteArray("\x15\x02", 2), size, r.id), from, fromLength);
        return;
    }

    // The count goes up only while a hold is armed and for the two record commands, as the earlier
    // conditions stop the evaluation. Packets refused above are not counted.
    if (m_holdAt > 0 && (r.command == 0xA8 || r.command == 0xA9) && ++m_recordRequests == m_holdAt) {
        // Waiting gives up the lock (taken once here), so the test can read
        // the state while the request is held.
        m_held = true;
        m_holdChanged.notify_all();
        m_holdChanged.wait(lock, [this] { return !m_held || m_stop; });
        if (m_stop)
            return;
    }

    // Chosen after the hold, so actions scripted while a request is held apply to it. Refused
    // packets do not use up an action.
    Action action = m_standing;
    if (!m_script.empty()) {
        action = m_script.front();
        m_script.pop_front();
    }

    QByteArray body;
    // These three replies skip the handler, so a dropped 0xAA removes no record. The other kinds
    // run it even when the answer is then spoiled: with CorruptChecksum the record is gone
    // although the driver got no valid answer, and its repeat meets the new state.
    if (action.reply != Reply::Drop && action.reply != Reply::Nak && action.reply != Reply::Raw) {
        auto h = m_handlers.find(r.command);
        if (h != m_handlers.end())
            body = h->second(r);
        else if (r.command == 0xB8)
            body = QByteArray("\xB8", 1) + char(m_firmware) + char(m_kind);
        else
            body = QByteArray("\x06", 1);
    }

    switch (action.reply) {
    case Reply::Drop:
        return;
    case Reply::Nak:
        sendTo(m_fd, frame(QByteArray(1, char(0x15)) + char(action.value), size, r.id), from, fromLength);
        return;
    case Reply::Raw:
        sendTo(m_fd, action.bytes, from, fromLength);
        return;
    default:
        break;
    }
    if (body.isEmpty())
        return;
    const QByteArray answer = frame(body, size, r.id);
    // Read before the new body replaces it. The unframed body is stored, so that RepeatPrevious
    // can frame it with the current identifier and only the content is old.
    const QByteArray previous = m_previousBody[r.command];
    m_previousBody[r.command] = body;
    switch (action.reply) {
    case Reply::RepeatPrevious:
        if (!previous.isEmpty())
            sendTo(m_fd, frame(previous, size, r.id), from, fromLength);
        sendTo(m_fd, answer, from, fromLength);
        break;
    case Reply::LateOnly:
        // The subtraction is unsigned, so id 0 wraps to 0xFFFFFFFF. The 53-byte form has no
        // identifier, which makes a late copy there identical to the normal answer.
        sendTo(m_fd, frame(body, size, r.id - 1), from, fromLength);
        break;
    case Reply::LateThenNormal:
        sendTo(m_fd, frame(body, size, r.id - 1), from, fromLength);
        sendTo(m_fd, answer, from, fromLength);
        break;
    case Reply::LateFlood:
        // With value 3 and request id 10 the copies carry 9, 8 and 7, none of them the current id.
        for (int i = 0; i < action.value; ++i)
            sendTo(m_fd, frame(body, size, r.id - 1 - std::uint32_t(i)), from, fromLength);
        break;
    case Reply::ForeignOnly:
        sendTo(m_foreignFd, answer, from, fromLength);
        break;
    case Reply::ForeignThenNormal:
        sendTo(m_foreignFd, answer, from, fromLength);
        sendTo(m_fd, answer, from, fromLength);
        break;
    case Reply::CorruptChecksum: {
        QByteArray bad = answer;
        const int at = size == 62 ? body.size() + 5 : body.size() + 1;
        // XOR with a non-zero constant changes the byte whatever its value, so the checksum is
        // sure to be wrong.
        bad[at] = char(std::uint8_t(bad[at]) ^ 0x5A);
        sendTo(m_fd, bad, from, fromLength);
        break;
    }
    case Reply::WrongSize: {
        QByteArray resized = answer;
        resized.resize(action.value, '\0');
        sendTo(m_fd, resized, from, fromLength);
        break;
    }
    case Reply::LengthByte: {
        QByteArray changed = answer;
        // The checksum is not recomputed; the rest of the packet stays as framed for the original
        // length.
        changed[0] = char(action.value);
        sendTo(m_fd, changed, from, fromLength);
        break;
    }
    default:
        sendTo(m_fd, answer, from, fromLength);
        break;
    }
}

// Canned records, byte by byte from the terminal's record layouts.
//   0xA1 network: 192.168.1.50 port 12346, mask 255.255.255.0, gateway
//        192.168.1.1, on-line server 192.168.1.10 port 12348, MAC 00-1A-2B-3C-4D-5E
//   0xA4 clock 24.12.2015 13:45:30, 120 cards, 7 records
//   0xC4 order table of 500 rows
//   0xC9 scanner connected, display 1 connected with firmware 3, display 2 not
//   0xAD terminals: language 1, soundKey 1, cause2 2, allowing 3, allowing2 4,
//        tiLock1 5, tiLock2 6, tidipscan 20, no time change (0x80), checking 1
//   0xAD controllers: relay i time 9+i, change on 30 March 2:00 +1 hour,
//        door i time 19+i, 4 readers, memory 8 / 40 / 52 blocks
//   0xB7 plain, dispensing and controller records (see below)
//   0xB9 resets 3, 1, 0, 0
//   0xBF reader counters 0, 255, 3, 255
void ZeltSimulator::useCannedRecords()
{
    // The literals are split by field and joined by the compiler. 16-bit numbers have the low byte
    // first: 3A30 is 0x303A = 12346 and F401 is 0x01F4 = 500. IP addresses run from the highest
    // byte, and the clock is BCD.
    auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    setAnswer(0xA1, hex("A1" "C0A80132" "3A30" "FFFFFF00" "C0A80101" "C0A8010A" "3C30" "001A2B3C4D5E"));
    setAnswer(0xA4, hex("A4" "241215" "134530" "7800" "0700"));
    setAnswer(0xC4, hex("C4" "F401"));
    setAnswer(0xC9, hex("C9" "0101000300"));
    setAnswer(0xB9, hex("B9" "0300" "0100" "0000" "0000"));
    setAnswer(0xBF, hex("BF" "00FF03FF"));
    // Kind and firmware are looked at when the request arrives, so setProduct() may be called
    // after this method and still decide the record's form. The same goes for 0xB7.
    setHandler(0xAD, [this](const Request&) {
        const bool controller = m_kind == 2 || m_kind == 9 || m_kind == 10;
        if (!controller)
            return QByteArray::fromHex("AD" "01010000020000030405061400008000" "0001");
        QByteArray body("\xAD", 1);
        for (int i = 1; i <= 32; ++i)
            body += char(9 + i);
        body += QByteArray::fromHex("5E0302");
        for (int i = 1; i <= 8; ++i)
            body += char(19 + i);
        body += QByteArray::fromHex("04082834");
        return body;
    });
    setHandler(0xB7, [this](const Request&) {
        const int fw = m_firmware;
        if (m_kind == 2 || m_kind == 9 || m_kind == 10) {
            QByteArray rec = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F101112131415" "0003" "C800" "09"
                                                 "0500" "0200" "01" "32" "05" "01" "01");
            // The record is written out once at its full 35 bytes; firmware below 14 gets it
            // without the last two.
            return QByteArray("\xB7", 1) + rec.left(fw < 14 ? 33 : 35);
        }
        if (m_kind == 4 || m_kind == 6) {
            const QByteArray rec = QByteArray::fromHex("010203040500060708090A0B0C0003" "C800" "09" "0500" "0200"
                                      "00" "05" "01" "00" "03" "01" "01" "01" "00");
            const bool vt = m_kind == 4;
            // Starts from the full 31 bytes and shortens for older firmware. Kind 4 gets 26 up to
            // firmware 9, 27 up to 14 and 31 from 15; kind 6 changes after 3 and 9. The defaults,
            // kind 4 and firmware 10, give 27 bytes after the code.
            int size = 31;
            if ((vt && fw <= 9) || (!vt && fw <= 3))
                size = 26;
            else if ((vt && fw <= 14) || (!vt && fw <= 9))
                size = 27;
            return QByteArray("\xB7", 1) + rec.left(size);
        }
        return QByteArray::fromHex("B7" "010203040500060708090A0B0100" "03" "C800" "09" "0500" "0200" "00" "05");
    });
}

void ZeltSimulator::useStatefulTerminal()
{
    // Must come first: the handlers set below replace the canned ones for 0xA4 and 0xC4, and the
    // reverse order would bring the fixed answers back.
    useCannedRecords();
    auto ack = [] { return QByteArray("\x06", 1); };
    auto nak = [](int code) { return QByteArray("\x15", 1) + char(code); };
    // Row numbers are sent low byte first, so F4 01 is row 500. The handlers copy these small
    // lambdas because they outlive this call. They index r.data directly, so a request must carry
    // the fields they read.
    auto row = [](const Request& r) { return std::uint8_t(r.data[0]) | std::uint8_t(r.data[1]) << 8; };
    setHandler(0xA4, [this](const Request&) {
        const int records = int(m_state.records.size());
        return QByteArray("\xA4", 1) + m_state.clock + char(m_state.idCount & 0xFF) + char(m_state.idCount >> 8) +
               char(records & 0xFF) + char(records >> 8);
    });
    setHandler(0xA5, [this, ack](const Request& r) {
        // day, month, century, year, hour, minute, second, cards; 0x80 keeps the clock
        if (std::uint8_t(r.data[0]) != 0x80) {
            m_state.clock[0] = r.data[0];
            m_state.clock[1] = r.data[1];
            // Index 2, the century, is skipped: 24 12 20 15 is stored as 24 12 15. Date and time
            // are tested separately, so either can be kept while the other is set; the card count
            // is taken in both cases.
            m_state.clock[2] = r.data[3];
        }
        if (std::uint8_t(r.data[4]) != 0x80) {
            m_state.clock[3] = r.data[4];
            m_state.clock[4] = r.data[5];
            m_state.clock[5] = r.data[6];
        }
        m_state.idCount = std::uint8_t(r.data[7]) | std::uint8_t(r.data[8]) << 8;
        return ack();
    });
    setHandler(0xA7, [this, ack, row](const Request& r) {
        m_state.cards[row(r)] = r.data.mid(2);
        return ack();
    });
    setHandler(0xB4, [this, ack, row](const Request& r) {
        m_state.additionalPlans[row(r)] = r.data.mid(2);
        return ack();
    });
    setHandler(0xB1, [this, ack](const Request& r) {
        m_state.accessPlans[std::uint8_t(r.data[0])] = r.data.mid(1);
        return ack();
    });
    setHandler(0xB2, [this, ack](const Request& r) {
        m_state.relayPlans[std::uint8_t(r.data[0])] = r.data.mid(1);
        return ack();
    });
    setHandler(0xB3, [this, ack](const Request& r) {
        m_state.readerRelays[std::uint8_t(r.data[0])] = r.data.mid(1);
        return ack();
    });
    setHandler(0xAC, [this, ack](const Request& r) {
        // Requests of another length are acknowledged but leave no trace in menuTypes. With n = 13
        // the data is the type byte and 11 more.
        if (r.n == 13)
            m_state.menuTypes[std::uint8_t(r.data[0])] = r.data.mid(1);
        return ack();
    });
    setHandler(0xC0, [this, ack](const Request& r) {
        m_state.menu << r.data;
        return ack();
    });
    setHandler(0xC5, [this, ack](const Request& r) {
        m_state.menu << r.data;
        return ack();
    });
    setHandler(0xC6, [this, ack](const Request&) {
        m_state.menu.clear();
        return ack();
    });
    setHandler(0xC1, [this, ack](const Request& r) {
        m_state.orderCount = std::uint8_t(r.data[0]) | std::uint8_t(r.data[1]) << 8;
        return ack();
    });
    setHandler(0xC4, [this](const Request&) {
        return QByteArray("\xC4", 1) + char(m_state.orderCount & 0xFF) + char(m_state.orderCount >> 8);
    });
    setHandler(0xC2, [this, ack, nak](const Request& r) {
        const int index = std::uint8_t(r.data[0]);
        if (index < 1 || index > 10)
            return nak(1);
        m_state.dispenseTimes[index] = r.data.mid(1);
        return ack();
    });
    setHandler(0xC3, [this, ack, nak, row](const Request& r) {
        // Rows count from 0, so with 500 orders the last accepted row is 499. Lowering the count
        // through 0xC1 does not remove rows stored earlier.
        if (row(r) >= m_state.orderCount)
            return nak(1);
        m_state.orders[row(r)] = r.data.mid(2);
        return ack();
    });
    setHandler(0xC7, [this, ack](const Request& r) {
        // an order matches when its key, type, item, portions and order number
        // (and the day where sent) are those of the cancellation
        for (auto it = m_state.orders.begin(); it != m_state.orders.end(); ++it) {
            const QByteArray& order = it->second;
            const QByteArray sent = r.data;
            bool same = order.left(9) == sent.left(9);
            if (same && sent.size() >= 12)
                same = order.mid(9, 3) == sent.mid(9, 3);
            if (same) {
                m_state.orders.erase(it);
                return ack();
            }
        }
        m_state.cancelled << r.data;
        return ack();
    });
    // The front record is copied and stays queued, so asking again returns the same one until 0xAA
    // removes it. The code byte is changed in the copy only.
    auto record = [this, nak](const Request& r) {
        if (m_state.records.empty())
            return nak(4);
        QByteArray body = m_state.records.front();
        if (r.command == 0xA9 && (m_kind == 2 || m_kind == 9))
            body[0] = char(0xA9);
        return body;
    };
    setHandler(0xA8, record);
    setHandler(0xA9, record);
    setHandler(0xAA, [this, ack, nak](const Request& r) {
        if (m_state.records.empty())
            return nak(5);
        // Either the short form with 0x56, which accepts whatever record is in front, or the
        // record's data sent back without its code byte. If the answer is lost and the data form
        // is repeated, it gets refusal 5, unless the next record holds the same data.
        const bool matches = (r.n == 2 && std::uint8_t(r.data[0]) == 0x56) || r.data == m_state.records.front().mid(1);
        if (!matches)
            return nak(5);
        m_state.records.pop_front();
        ++m_state.acknowledged;
        return ack();
    });
}
