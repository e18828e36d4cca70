// Feeds arbitrary bytes to the IM record readers and the custom payload
// parsers. Besides "never crash", it checks the properties the client relies
// on: a record read from any JSON writes back and reads again to the same
// record, a contact card keeps any nickname through its exact text, and the
// highlight runs of a text put back together give the text.

#include "im/records/contact_records.h"
#include "im/records/conversation_rows.h"
#include "im/records/custom_payloads.h"
#include "im/records/im_types.h"
#include "im/records/message_rows.h"
#include "im/records/search_results.h"

#include <QJsonDocument>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace zelko;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QJsonObject viaText(const QJsonObject &o)
{
    return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
}

template <typename T>
void roundTrip(const QJsonObject &input)
{
    const T record = T::fromJson(input);
    check(T::fromJson(viaText(record.toJson())) == record);
}

void records(const QJsonObject &o)
{
    roundTrip<ImMessage>(o);
    roundTrip<ImConversation>(o);
    roundTrip<ImUserProfile>(o);
    roundTrip<ImUserStatus>(o);
    roundTrip<ImFriendInfo>(o);
    roundTrip<ImFriendApplication>(o);
    roundTrip<ImFriendGroup>(o);
    roundTrip<ImFriendInfoResult>(o);
    roundTrip<ImFriendOperationResult>(o);
    roundTrip<ImGroupMemberBrief>(o);
    roundTrip<ImGroupMember>(o);
    roundTrip<ImGroupInfo>(o);
    roundTrip<ImGroupInfoResult>(o);
    roundTrip<ImGroupMemberPage>(o);
    roundTrip<ImGroupApplication>(o);
    roundTrip<ImGroupApplicationResult>(o);
    roundTrip<ImGroupAtInfo>(o);
    roundTrip<ImMessageSearchResult>(o);

    const ImResult result = ImResult::fromJson(o);
    check(ImResult::fromJson(viaText(result.toJson())).code == result.code);

    if (const auto apply = NewFriendApply::fromJson(o))
        check(NewFriendApply::fromJson(viaText(apply->toJson())) == apply);

    const ImMessage message = ImMessage::fromJson(o);
    (void)isRevoked(message);
    (void)ConversationId::ofMessage(message);
    (void)TypingIndicator::isTypingMessage(message);
}

void payloads(const QString &text)
{
    (void)customPayloadKind(text);
    if (const auto card = ContactCard::fromData(text))
        check(customPayloadKind(text) == CustomPayloadKind::ContactCard);
    if (const auto call = CallRecord::fromData(text))
        check(!call->summary().isEmpty());
    (void)TypingIndicator::isTypingData(text);
    if (const auto reply = ReplyReference::fromCloudCustomData(text))
        check(ReplyReference::fromCloudCustomData(reply->toCloudCustomData()) == reply);
    (void)NewFriendApply::listFromText(text);
    (void)LocalNotice::fromElem(ImCustomElem{text, text});
    (void)ConversationId::folderName(text);

    // Any text survives the exact card text.
    const QString data = ContactCard::toData(text, text, text);
    const auto card = ContactCard::fromData(data);
    check(card && card->userID == text && card->nickName == text);
    check(card->faceUrl == (text == QLatin1String("null") ? QString() : text));

    // Highlight runs put back together give the text.
    const qsizetype cut = text.size() / 3;
    const QString keyword = text.left(cut % 4);
    const QString body = text.mid(cut % 4);
    QString joined;
    for (const RickContent &run : highlightRuns(body, keyword))
        joined += run.text;
    check(joined == body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        records(doc.object());
    } else if (doc.isArray()) {
        for (const QJsonValue &entry : doc.array())
            records(entry.toObject());
    }
    payloads(QString::fromUtf8(bytes));
    return 0;
}
