/*
 * Keeps a message's header fields as underscore-named keys in the container the message derives
 * from, so they travel in one tree with the message's own keys. Each getter names the same default
 * as its setter, which is why a key removed by the setter still reads back correctly. load(),
 * loadFromCCF() and clone() all end in assign(), the one place where children are copied.
 */
#include "NotificationMessage.h"

namespace {
const QString kKind = QStringLiteral("_Kind");
const QString kSenderType = QStringLiteral("_SenderType");
const QString kSenderID = QStringLiteral("_SenderID");
const QString kMessageType = QStringLiteral("_MessageType");
const QString kFilterTokens = QStringLiteral("_FilterTokens");
} // namespace

TNotificationMessage::TNotificationMessage() = default;

TNotificationMessage::TNotificationMessage(const QString& _messageType, const QString& _filterTokens)
{
    setMessageType(_messageType);
    setFilterTokens(_filterTokens);
}

std::unique_ptr<TNotificationMessage> TNotificationMessage::load(const TGConfigurationContainer* container)
{
    auto message = std::make_unique<TNotificationMessage>();
    message->loadFromCCF(container);
    return message;
}

void TNotificationMessage::assign(const TGConfigurationContainer* source)
{
    // A null source empties the message, so load(nullptr) gives an empty message and not a null
    // pointer.
    if (!source) {
        currentClear();
        return;
    }
    source->currentCopyTo(this, true);
}

void TNotificationMessage::loadFromCCF(const TGConfigurationContainer* container)
{
    assign(container);
}

std::unique_ptr<TNotificationMessage> TNotificationMessage::clone() const
{
    return load(this);
}

TNotificationMessageKind TNotificationMessage::kind() const
{
    return TNotificationMessageKind(currentGetIntegerDefault(kKind, nmkSimple));
}

void TNotificationMessage::setKind(TNotificationMessageKind value)
{
    // nmkSimple is the default and leaves no _Kind key, while nmkAnswer is stored as _Kind=2.
    // Turning a request back into a simple message therefore removes the key.
    currentSetIntegerDefault(kKind, int(value), int(nmkSimple));
}

QString TNotificationMessage::senderType() const
{
    return currentGetStringDefault(kSenderType, QString());
}

void TNotificationMessage::setSenderType(const QString& value)
{
    currentSetStringDefault(kSenderType, value, QString());
}

QString TNotificationMessage::senderID() const
{
    return currentGetStringDefault(kSenderID, QString());
}

void TNotificationMessage::setSenderID(const QString& value)
{
    currentSetStringDefault(kSenderID, value, QString());
}

QString TNotificationMessage::messageType() const
{
    return currentGetStringDefault(kMessageType, QString());
}

void TNotificationMessage::setMessageType(const QString& value)
{
    currentSetStringDefault(kMessageType, value, QString());
}

QString TNotificationMessage::filterTokens() const
{
    return currentGetStringDefault(kFilterTokens, QString());
}

void TNotificationMessage::setFilterTokens(const QString& value)
{
    currentSetStringDefault(kFilterTokens, value, QString());
}
