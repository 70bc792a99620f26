// Datagrams received from a Zelt terminal (or sent to the on-line agent).
#include "drivers/zelt/ZeltAPI.h"
#include "drivers/zelt/ZeltPacket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int form : {ZeltPacket::CurrentSize, ZeltPacket::OldSize}) {
        const ZeltPacket::Decoded d = ZeltPacket::decode(datagram, form);
        if (d.verdict == ZeltPacket::Verdict::Ok) {
            (void)ZeltPacket::isAcknowledgement(datagram);
            (void)ZeltPacket::isRefusal(datagram);
            // records: key, packed time stamp and the year byte behind it
            if (d.n == 12 || d.n == 14) {
                (void)TZeltAPI::decodeKeyID(datagram.mid(2, 5));
                try {
                    (void)TZeltAPI::decodeTimeStamp(datagram.mid(7, 4), std::uint8_t(datagram[d.n == 12 ? 12 : 11]));
                } catch (const Exception&) {
                }
            }
            // what decodes must frame back to the same bytes up to the checksum
            QByteArray body = datagram.mid(1, d.n);
            QByteArray again;
            if (ZeltPacket::compose(again, form, body)) {
                ZeltPacket::finish(again, d.identifier);
                const int sumAt = ZeltPacket::hasIdentifier(form) ? d.n + 5 : d.n + 1;
                if (again.left(sumAt + 1) != datagram.left(sumAt + 1))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
