/*
 * Fills a person's template from a database blob.
 */
#include "terminal-agents/offline/UserInfo.h"

#include "platform/data/Fields.h"

TUserInfo::TUserInfo() = default;
TUserInfo::~TUserInfo() = default;

void TUserInfo::loadTemplateFromFiled(const TField& field)
{
    // The stream goes first because it reads from templateBytes.
    templateStream.reset();
    templateBytes.clear();
    if (field.IsNull())
        return;
    QByteArray bytes = field.AsBytes();
    if (bytes.isEmpty())
        return;
    templateBytes = std::move(bytes);
    // Points at the member, not the local, which dies here.
    templateStream = std::make_unique<QBuffer>(&templateBytes);
    templateStream->open(QIODevice::ReadOnly);
}
