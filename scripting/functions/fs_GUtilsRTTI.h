#pragma once

#include "platform/script/fsRTTIModule.h"

#include <QByteArray>
#include <QString>

// Processes, pauses, e-mail, internet files, errors, printers and directory
// objects for scripts.
class TGUtilsRTTIModule : public TfsRTTIModule {
public:
    explicit TGUtilsRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};

// The body at an http or https URL, read on a thread of its own while the
// caller waits without processing any event. False when the URL cannot be
// opened (another scheme, no connection, a failed TLS check); a reply with an
// error status is opened and gives its body.
bool ReadInetBytes(const QString& url, QByteArray& body);
// The text a script gets of a body: chunks of 1 025 bytes, each up to its
// first zero byte, in code page 1250.
QString InetBodyText(const QByteArray& body);
