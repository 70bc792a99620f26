// Pictures as stored in the database (photos, logos): the kind sniffed from
// the first bytes, and JPEG decoding through libjpeg.
#include "foundation/Picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPictureKind sniffed = TPicture::kindOfData(bytes);
    QImage jpeg;
    if (DecodeJpeg(bytes, jpeg) && jpeg.isNull())
        std::abort();
    for (TPictureKind kind : { sniffed, pkJpeg }) {
        if (kind == pkNone)
            continue;
        TPicture picture;
        if (!picture.loadFromData(kind, bytes)) {
            // a refused file leaves the picture as it was
            if (!picture.isEmpty())
                std::abort();
            continue;
        }
        // an unchanged picture is stored with the very bytes it was read from
        QByteArray stored;
        if (picture.saveToData(stored) && stored != bytes)
            std::abort();
    }
    return 0;
}
