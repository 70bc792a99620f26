#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

enum TPictureKind { pkNone, pkBitmap, pkIcon, pkMetafile, pkJpeg, pkGif, pkPng, pkOther };

// A picture as forms and stored data know it: one image of a kind, kept with
// the file bytes it was read from. An unchanged picture is stored with those
// very bytes again, so a JPEG photo is not re-encoded (and degraded) on every
// store and a GIF, which Qt cannot write, survives. A metafile has no decoder
// here: it keeps its bytes, draws nothing and stores them back.
class TPicture {
public:
    bool isEmpty() const { return m_kind == pkNone; }
    TPictureKind kind() const { return m_kind; }
    const QImage& image() const { return m_image; }
    // The file the picture was read from; empty once the image was replaced.
    const QByteArray& sourceBytes() const { return m_source; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    void clear();
    // A new image of that kind (pkNone for a null image); storing encodes it.
    void setImage(const QImage& image, TPictureKind kind);
    // Decodes a standard file of that kind; false, and the picture unchanged,
    // when the bytes do not decode.
    bool loadFromData(TPictureKind kind, const QByteArray& bytes);
    // The standard file of the picture's kind; false when there is none to
    // give (empty picture, a kind or image that cannot be encoded).
    bool saveToData(QByteArray& bytes) const;
    // The kind is taken from the file's content.
    bool loadFromFile(const QString& fileName);
    bool saveToFile(const QString& fileName) const;

    // The kind a file's first bytes announce, pkNone when none of ours.
    static TPictureKind kindOfData(const QByteArray& bytes);

private:
    TPictureKind m_kind = pkNone;
    QImage m_image;
    QByteArray m_source;
};

// JPEG through libjpeg. Decoding refuses images whose pixels would take more
// than 256 MB, as Qt's own image readers do.
bool DecodeJpeg(const QByteArray& bytes, QImage& image);
bool EncodeJpeg(const QImage& image, QByteArray& bytes, int quality = 90);
