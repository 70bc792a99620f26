// Built as C++17 without the shared precompiled header: the qpdf headers do
// not compile as C++20 with clang's standard library checks.
#include "platform/report/ReportExport.h"
#include "platform/os/Translation.h"

#include <QRandomGenerator>

// Has to come before the first qpdf header: it switches qpdf's old PointerHolder off, so that
// shared buffers come as std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

QByteArray FrxProtectPDF(const QByteArray& pdf, const TfrxPDFExportOptions& o)
{
    QString owner = o.OwnerPassword;
    // A blank owner password is replaced by four random 32-bit words in hex, which the caller
    // never gets to see.
    if (owner.isEmpty()) {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        for (quint32 w : words)
            owner += QString::number(w, 16);
    }
    const QByteArray user = o.UserPassword.toUtf8();
    const QByteArray own = owner.toUtf8();
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("report.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFWriter w(doc);
        w.setOutputMemory();
        // The flags go by position: accessibility, extraction, assembly, annotation, form filling,
        // other changes, printing, metadata encryption. One option may thus drive two rights, as
        // AnnotateAllowed also governs form filling.
        w.setR6EncryptionParameters(user.constData(), own.constData(), true, o.CopyAllowed, o.ModifyAllowed,
                                    o.AnnotateAllowed, o.AnnotateAllowed, o.ModifyAllowed,
                                    o.PrintAllowed ? qpdf_r3p_full : qpdf_r3p_none, true);
        w.write();
        std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
        // Copies the bytes, since the buffer is released on return.
        return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
    } catch (const std::exception& e) {
        throw ERepError(_(QStringLiteral("Dokument PDF nelze zabezpečit: %1")).arg(QString::fromLocal8Bit(e.what())));
    }
}

