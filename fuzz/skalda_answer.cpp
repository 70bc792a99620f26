// Answers of the Skalda terminal application, as the driver reads them from
// its TCP connection: text answers up to ".", and byte answers up to the
// close, under small limits so that the limits themselves are exercised.
#include "drivers/skalda/SkaldaTerminalAPI.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int Listener(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static quint16 port = 0;
    static const int listener = Listener(port);
    // The socket buffers take the whole answer before the driver reads it.
    if (size > 60000)
        return 0;
    for (const bool binary : { false, true }) {
        const auto api = TAbstractTerminalAPI::Create<TSkaldaTerminalAPI>(QStringLiteral("T"), ktOrderTerminal, 1,
            QStringLiteral("IP address=127.0.0.1\r\nPort=%1\r\nRead timeout=2000\r\nAnswer line limit=300\r\n"
                           "Text answer limit=2000\r\nBinary answer limit=3000\r\n")
                .arg(port));
        auto* driver = static_cast<TSkaldaTerminalAPI*>(api.get());
        try {
            driver->beginCommunication(1, QString());
        } catch (const Exception&) {
            std::abort();
        }
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            std::abort();
        if (size > 0 && ::send(peer, data, size, MSG_NOSIGNAL) != ssize_t(size))
            std::abort();
        ::shutdown(peer, SHUT_WR);
        try {
            if (binary)
                (void)driver->sendCommandBinary(QStringLiteral("Screenshot"));
            else
                (void)driver->sendCommand(QStringLiteral("ConnectionTest"));
        } catch (const Exception&) {
        }
        driver->endCommunication();
        ::close(peer);
    }
    return 0;
}
