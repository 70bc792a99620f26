/*
 * Recognises picture files by their first bytes, decodes them into a QImage and writes them back.
 * Loading from a file goes through kindOfData and loadFromData, saving through saveToData, which
 * prefers the kept source bytes to encoding anew. JPEG goes straight to libjpeg, whose fatal
 * errors leave by longjmp to the setjmp in the decoder or encoder; the other decodable kinds use
 * Qt's image readers.
 */
#include "Picture.h"

#include "SafeFile.h"

#include <QBuffer>
#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// Counted at 4 bytes a pixel whatever the format: 8192 x 8192 pixels make exactly this limit and
// still pass.
constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;

struct JpegError {
    // Must stay the first member: libjpeg knows only the address of the manager, and jpegFail
    // casts that address back to JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return to it; the jump ends the decoding or encoding
// under way.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Replaces libjpeg's default output, which would print its messages to stderr.
void jpegQuiet(j_common_ptr)
{
}

// Everything that changes between setjmp and a possible longjmp lives here,
// on the heap, so that nothing depends on registers restored by the jump.
struct DecodeState {
    jpeg_decompress_struct info;
    JpegError error;
    QImage image;
    std::vector<unsigned char> row;
};

struct EncodeState {
    jpeg_compress_struct info;
    JpegError error;
    // Null makes jpeg_mem_dest allocate the buffer itself.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    QImage source;
};

const char* qtFormat(TPictureKind kind)
{
    switch (kind) {
    case pkBitmap:
        return "BMP";
    case pkIcon:
        return "ICO";
    case pkGif:
        return "GIF";
    case pkPng:
        return "PNG";
    default:
        return nullptr;
    }
}

} // namespace

bool DecodeJpeg(const QByteArray& bytes, QImage& image)
{
    if (bytes.isEmpty())
        return false;
    auto s = std::make_unique<DecodeState>();
    // Zeroed before setjmp, so that the destroy call after an early error finds null pointers and
    // not garbage; err is set afterwards because this would wipe it.
    std::memset(&s->info, 0, sizeof s->info);
    s->info.err = jpeg_std_error(&s->error.manager);
    s->error.manager.error_exit = jpegFail;
    s->error.manager.output_message = jpegQuiet;
    // Returns 0 when first called and 1 when jpegFail jumps here. The caller's image is assigned
    // only at the very end, so a failure leaves it as it was.
    if (setjmp(s->error.jump)) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    jpeg_create_decompress(&s->info);
    jpeg_mem_src(&s->info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&s->info, TRUE);
    const bool cmyk = s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK;
    const bool gray = s->info.jpeg_color_space == JCS_GRAYSCALE;
    // libjpeg does not convert the four-ink kinds to RGB, so they are requested as CMYK and
    // converted in the loop below.
    s->info.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    // Tested after the header but before jpeg_start_decompress, so that a huge size is refused
    // before the pixel memory is allocated.
    if (qint64(s->info.image_width) * qint64(s->info.image_height) * 4 > kMaxImageBytes) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    jpeg_start_decompress(&s->info);
    const int w = int(s->info.output_width);
    const int h = int(s->info.output_height);
    s->image = QImage(w, h, cmyk ? QImage::Format_RGB32 : gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (s->image.isNull()) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    if (cmyk)
        s->row.resize(size_t(w) * 4);
    while (s->info.output_scanline < s->info.output_height) {
        const int y = int(s->info.output_scanline);
        // Grey and RGB rows are decoded straight into the image; CMYK rows need the side buffer
        // because their pixels are still to be converted.
        JSAMPROW target = cmyk ? s->row.data() : s->image.scanLine(y);
        jpeg_read_scanlines(&s->info, &target, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted; each ink scales what is left.
            QRgb* line = reinterpret_cast<QRgb*>(s->image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = &s->row[size_t(x) * 4];
                // In the inverted form 255 means no ink. With p[0] = 200 and k = 128, red becomes
                // 200 * 128 / 255 = 100; with k = 0 the pixel is black.
                const int k = p[3];
                line[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&s->info);
    jpeg_destroy_decompress(&s->info);
    image = s->image;
    return true;
}

bool EncodeJpeg(const QImage& image, QByteArray& bytes, int quality)
{
    if (image.isNull())
        return false;
    auto s = std::make_unique<EncodeState>();
    const bool gray = image.isGrayscale();
    // Both formats lay out their bytes as libjpeg expects them: one grey byte, or red, green and
    // blue in turn.
    s->source = image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    std::memset(&s->info, 0, sizeof s->info);
    s->info.err = jpeg_std_error(&s->error.manager);
    s->error.manager.error_exit = jpegFail;
    s->error.manager.output_message = jpegQuiet;
    if (setjmp(s->error.jump)) {
        jpeg_destroy_compress(&s->info);
        std::free(s->out);
        return false;
    }
    jpeg_create_compress(&s->info);
    jpeg_mem_dest(&s->info, &s->out, &s->outSize);
    s->info.image_width = JDIMENSION(s->source.width());
    s->info.image_height = JDIMENSION(s->source.height());
    s->info.input_components = gray ? 1 : 3;
    s->info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space to be set already, and resets the quality tables, so the quality is set
    // after it.
    jpeg_set_defaults(&s->info);
    jpeg_set_quality(&s->info, quality, TRUE);
    jpeg_start_compress(&s->info, TRUE);
    while (s->info.next_scanline < s->info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(s->source.constScanLine(int(s->info.next_scanline)));
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_compress(&s->info);
    jpeg_destroy_compress(&s->info);
    // QByteArray copies the bytes; the buffer itself was allocated by libjpeg with malloc and is
    // freed here.
    bytes = QByteArray(reinterpret_cast<const char*>(s->out), qsizetype(s->outSize));
    std::free(s->out);
    return true;
}

// ---------------------------------------------------------------- TPicture

void TPicture::clear()
{
    m_kind = pkNone;
    m_image = QImage();
    m_source.clear();
}

void TPicture::setImage(const QImage& image, TPictureKind kind)
{
    m_image = image;
    m_kind = image.isNull() ? pkNone : kind;
    // Without this, saveToData would go on returning the file of the previous image.
    m_source.clear();
}

bool TPicture::loadFromData(TPictureKind kind, const QByteArray& bytes)
{
    // Decoding goes into a local image, and the members change only after it succeeded.
    QImage decoded;
    switch (kind) {
    case pkJpeg:
        if (!DecodeJpeg(bytes, decoded))
            return false;
        break;
    // The image stays null here, so only the bytes carry the picture.
    case pkMetafile:
        if (bytes.isEmpty())
            return false;
        break;
    case pkBitmap:
    case pkIcon:
    case pkGif:
    case pkPng:
        if (!decoded.loadFromData(bytes, qtFormat(kind)))
            return false;
        break;
    default:
        return false;
    }
    m_kind = kind;
    m_image = decoded;
    m_source = bytes;
    return true;
}

bool TPicture::saveToData(QByteArray& bytes) const
{
    if (m_kind == pkNone)
        return false;
    if (!m_source.isEmpty()) {
        bytes = m_source;
        return true;
    }
    if (m_kind == pkJpeg)
        return EncodeJpeg(m_image, bytes);
    const char* format = qtFormat(m_kind);
    // Reached only by pictures without source bytes, such as those given to setImage; a metafile
    // has no format name and ends here too.
    if (!format || m_kind == pkGif || m_image.isNull())
        return false;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!m_image.save(&buffer, format))
        return false;
    bytes = out;
    return true;
}

TPictureKind TPicture::kindOfData(const QByteArray& b)
{
    if (b.startsWith("BM"))
        return pkBitmap;
    // The length is given because the signature starts with a zero byte; as a plain C string it
    // would be empty, and every file would match it.
    if (b.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
        return pkIcon;
    if (b.startsWith("\xFF\xD8"))
        return pkJpeg;
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return pkGif;
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return pkPng;
    // enhanced metafile (" EMF" at 40), or a placeable plain metafile
    if ((b.size() >= 44 && b.mid(40, 4) == " EMF") || b.startsWith("\xD7\xCD\xC6\x9A"))
        return pkMetafile;
    return pkNone;
}

bool TPicture::loadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // Unknown content gives pkNone, which loadFromData refuses.
    return loadFromData(kindOfData(bytes), bytes);
}

bool TPicture::saveToFile(const QString& fileName) const
{
    // The bytes are made before the file is touched, so a picture that cannot be encoded leaves
    // the file alone.
    QByteArray bytes;
    if (!saveToData(bytes))
        return false;
    try {
        ReplaceFile(fileName, [&](QIODevice& out) {
            // A short write raises, so that it counts as a failure and not as a finished file.
            if (out.write(bytes) != bytes.size())
                throw EWriteError(QStringLiteral("Stream write error"));
        });
    } catch (const Exception&) {
        return false;
    }
    return true;
}
