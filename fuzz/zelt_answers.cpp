// A Zelt terminal's answers to a whole exchange: the firmware question, a
// command and a run of history records, several datagrams in a row. A fake
// terminal on 127.0.0.1 answers each request with the input's next answer.
//
// Input: one byte choosing the exchange, then answers, each a flags byte and
// a length byte before its bytes. Flags: bit 0 frames the bytes as a body
// (n, checksum and the request's identifier are filled in), otherwise they
// go as they stand; bit 1 gives the frame the previous request's identifier;
// bit 2 sends the answer from another port first, as a stranger would.
#include "drivers/zelt/ZeltAPI.h"
#include "drivers/zelt/ZeltPacket.h"
#include "drivers/zelt/ZeltTerminalParameters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

struct Answer {
    uint8_t flags = 0;
    QByteArray bytes;
};

int boundSocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        std::abort();
    port = ntohs(a.sin_port);
    return fd;
}

// Answers requests until told to stop; silent once the answers run out.
void fakeTerminal(int fd, int stranger, const QList<Answer>& answers, const std::atomic<bool>& stop)
{
    qsizetype next = 0;
    while (!stop.load()) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 5) <= 0)
            continue;
        char buffer[256];
        sockaddr_in from {};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got <= 0 || next >= answers.size())
            continue;
        const QByteArray request(buffer, qsizetype(got));
        const Answer& a = answers[next++];
        QByteArray datagram = a.bytes;
        if (a.flags & 1) {
            const int form = int(request.size()) == ZeltPacket::OldSize ? ZeltPacket::OldSize : ZeltPacket::CurrentSize;
            std::uint32_t identifier = ZeltPacket::decode(request, form).identifier;
            if (a.flags & 2)
                --identifier;
            if (!ZeltPacket::compose(datagram, form, a.bytes.left(ZeltPacket::maxDataOffset(form))))
                continue;
            ZeltPacket::finish(datagram, identifier);
        }
        if (a.flags & 4)
            ::sendto(
                stranger, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
        ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t exchange = data[0];
    QList<Answer> answers;
    for (size_t i = 1; i + 2 <= size && answers.size() < 80;) {
        Answer a;
        a.flags = data[i];
        const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
        a.bytes = QByteArray(reinterpret_cast<const char*>(data) + i + 2, qsizetype(n));
        answers << a;
        i += 2 + n;
    }
    uint16_t port = 0, strangerPort = 0;
    const int fd = boundSocket(port);
    const int stranger = boundSocket(strangerPort);
    std::atomic<bool> stop { false };
    std::thread terminal(fakeTerminal, fd, stranger, std::cref(answers), std::cref(stop));

    TTerminalParameters params;
    params.IPAddress = QStringLiteral("127.0.0.1");
    params.UDPPort = port;
    // Short waits: a silent terminal costs only a few of them.
    params.CommTimeout = 20;
    params.CommAttempts = 2;
    {
        TZeltAPI api(&params);
        try {
            api.beginCommunication();
            switch (exchange % 6) {
            case 0:
                api.connectionTest();
                break;
            case 1: {
                TTerminalInfoRec info;
                api.getTerminalInfo(info);
                break;
            }
            case 2: {
                TTerminalConfigurationRec_VT rec;
                api.getConfigurationInfo_VT(rec);
                break;
            }
            case 3: {
                (void)api.beginHistoryReceiving();
                QString key;
                int operation = 0;
                TDateTime stamp = 0;
                bool goOn = false;
                for (int i = 0; i < 40 && !api.receiveOfHistoryRecord(key, operation, stamp, goOn); ++i) { }
                api.endHistoryReceiving();
                break;
            }
            case 4: {
                (void)api.beginOrdersReceiving_OT();
                QString key;
                int item = 0, type = 0, count = 0;
                TDateTime day = 0, stamp = 0;
                bool goOn = false;
                for (int i = 0; i < 40 && !api.receiveOrderRecord_OT(key, item, type, count, day, stamp, goOn); ++i) { }
                api.endOrdersReceiving_OT();
                break;
            }
            default:
                (void)api.readOrderCount_VT();
                (void)api.getReadersCommInfo();
                break;
            }
        } catch (const Exception&) {
        }
        api.endCommunication();
    }
    stop.store(true);
    terminal.join();
    ::close(fd);
    ::close(stranger);
    return 0;
}
