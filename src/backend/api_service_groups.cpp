// The group-administration wrappers of ApiServiceWithLogging: revoking by
// sequence, bans and group notices.

#include "backend/api_service_with_logging.h"

#include "backend/api_log.h"

#include <QJsonArray>

namespace zelko {

using namespace backend;

// The result is true or nothing, not false: a failed request and a code other than 200 look the
// same to the caller. The parameters are taken by value because the coroutine suspends; they live
// in its frame, while references could dangle once the caller has moved on.
QCoro::Task<std::optional<bool>> ApiServiceWithLogging::revokeMessage(QString groupId, QString msgSeq, QString chatId,
                                                                      QString reason)
{
    logLine(QStringLiteral("↩️ 管理员撤回群消息: ") + groupId + QStringLiteral(" #") + msgSeq);
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->revokeMessage(call.headers, groupId, msgSeq, chatId, reason);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope = _envelope(result, QStringLiteral("撤回消息"), QStringLiteral("revokeMessage"));
    if (envelope && envelope->code == 200)
        co_return true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ApiServiceWithLogging::setGroupBan(QString groupId, QString chatId)
{
    logLine(QStringLiteral("🚫 群封禁成员: ") + groupId + QStringLiteral(" / ") + chatId);
    const Call call = co_await _call();
    // The API takes the chat id before the group id, the reverse of this method. Both are QString,
    // so the compiler would not notice a swap.
    const Result<QJsonValue> result = co_await call.api->setGroupBan(call.headers, chatId, groupId);
    _logResult(result);
    co_return _textResult(result, QStringLiteral("群封禁"), QStringLiteral("setGroupBan"));
}

QCoro::Task<std::optional<QStringList>> ApiServiceWithLogging::getGroupBanList(QString groupId)
{
    logLine(QStringLiteral("📋 获取群封禁列表: ") + groupId);
    const Call call = co_await _call();
    // Keeps the whole response instead of just the decoded JSON, because listInData below also
    // needs the raw bytes.
    const ApiResult<ApiResponse> answer = co_await call.api->getGroupBanList(call.headers, groupId);
    const Result<QJsonValue> result = decodedBody(answer);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope =
        _envelope(result, QStringLiteral("获取群封禁列表"), QStringLiteral("getGroupBanList"));
    if (!envelope || envelope->code != 200)
        co_return std::nullopt;
    // answer.value() throws when the answer holds an error, so this must stay behind the envelope
    // check.
    const std::optional<QJsonArray> list =
        listInData(envelope->data, {QStringLiteral("chat_id_list")}, answer.value().raw);
    if (!list)
        co_return std::nullopt;
    // An empty list is a valid result and differs from nothing, which stands for failure. Entries
    // are not filtered: a number turns into its decimal text and a null into "".
    QStringList chatIds;
    for (const QJsonValue &entry : *list)
        chatIds.append(jsonValueText(entry));
    co_return chatIds;
}

// Hands on what _textResult makes of the answer, and logs the group id alone before sending, not
// the notice's content.
QCoro::Task<std::optional<QString>> ApiServiceWithLogging::apiChatSaveGroupNotificationPost(QString groupId,
                                                                                            QString content)
{
    logLine(QStringLiteral("📢 保存群公告: ") + groupId);
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiChatSaveGroupNotificationPost(call.headers, groupId, content);
    _logResult(result);
    co_return _textResult(result, QStringLiteral("保存群公告"), QStringLiteral("apiChatSaveGroupNotificationPost"));
}

// Nothing is returned for a failed request, for a code other than 200 and for an answer without
// content, so callers cannot tell these apart.
QCoro::Task<std::optional<QString>> ApiServiceWithLogging::apiChatGroupNotificationGet(QString groupId)
{
    logLine(QStringLiteral("📢 获取群公告: ") + groupId);
    const Call call = co_await _call();
    const Result<QJsonValue> result = co_await call.api->apiChatGroupNotificationGet(call.headers, groupId);
    _logResult(result);
    const std::optional<BodyEnvelope> envelope =
        _envelope(result, QStringLiteral("获取群公告"), QStringLiteral("apiChatGroupNotificationGet"));
    if (!envelope)
        co_return std::nullopt;
    if (envelope->code == 200) {
        // toObject gives an empty object when data is of another type, so the value is then
        // undefined and ends in the check below. An empty text passes that check and is returned
        // as "".
        const QJsonValue content = envelope->data.toObject().value(QLatin1String("content"));
        if (content.isUndefined() || content.isNull())
            co_return std::nullopt;
        co_return jsonValueText(content);
    }
    // A failure code is no notice: its message must not be shown or stored as one.
    co_return std::nullopt;
}

} // namespace zelko
