#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/TObject.h"

#include <QString>

#include <memory>

enum TNotificationMessageKind { nmkSimple = 0, nmkRequest = 1, nmkAnswer = 2 };

// A message of the notification server: a container of the message's own
// keys and a few header keys. Every setter removes its key when the value is
// the key's default, so that a message carries only what differs.
//
// The sender's queue frees messages through TObject; a message is never
// deleted through a plain container pointer.
class TNotificationMessage : public TGConfigurationContainer, public TObject {
public:
    TNotificationMessage();
    TNotificationMessage(const QString& _messageType, const QString& _filterTokens);

    // A new message holding a copy of the container's children.
    static std::unique_ptr<TNotificationMessage> load(const TGConfigurationContainer* container);
    // Replace this message's children by a copy of the source's.
    void assign(const TGConfigurationContainer* source);
    void loadFromCCF(const TGConfigurationContainer* container);
    // A new plain message with a copy of this one's children.
    std::unique_ptr<TNotificationMessage> clone() const;

    TNotificationMessageKind kind() const;
    void setKind(TNotificationMessageKind value);
    QString senderType() const;
    void setSenderType(const QString& value);
    QString senderID() const;
    void setSenderID(const QString& value);
    QString messageType() const;
    void setMessageType(const QString& value);
    QString filterTokens() const;
    void setFilterTokens(const QString& value);
};
