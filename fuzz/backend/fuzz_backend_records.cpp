// Arbitrary bytes as a backend answer: the JSON decoding of the HTTP client,
// the envelope converter, the account and device record readers, the list
// search of the device and ban lists, and the log masking. None may crash;
// a record that reads must write back to the same record.

#include "backend/account_records.h"
#include "backend/api_log.h"
#include "backend/api_service_with_logging.h"
#include "backend/http_client.h"
#include "backend/standard_api_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdlib>

using namespace zelko;
using namespace zelko::backend;

namespace {

// Calls abort() instead of using assert(), so a broken property also stops the fuzzer in builds
// that define NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void readUserInfo(const QJsonObject &object)
{
    const std::optional<UserInfo> info = UserInfo::fromJson(object);
    if (!info)
        return;
    const std::optional<UserInfo> again = UserInfo::fromJson(info->toJson());
    check(again && *again == *info);
    // The login text must parse again, and its user_info must have 24 fields whatever the input
    // held. Adding or dropping a written field means changing this number.
    const QJsonDocument stored = QJsonDocument::fromJson(LoginRsp{*info}.toJsonText());
    check(stored.isObject() && stored.object().value(QStringLiteral("user_info")).toObject().size() == 24);
}

void readDevices(const QJsonValue &data)
{
    const std::optional<QJsonArray> list = ApiServiceWithLogging::listInData(
        data, {QStringLiteral("list"), QStringLiteral("users"), QStringLiteral("user_list")});
    if (!list)
        return;
    QList<QJsonObject> entries;
    // An entry that is not an object becomes an empty one, so entries keeps the length of the
    // list.
    for (const QJsonValue &entry : *list)
        entries.append(entry.toObject());
    if (const auto devices = LoginDevice::listFromJson(entries)) {
        check(devices->size() == entries.size());
        for (const LoginDevice &device : *devices) {
            QJsonObject written = device.toJson();
            // The token is blanked before reading back, so the check holds only if a device from a
            // list equals one read with an empty token.
            written.insert(QStringLiteral("token"), QString());
            check(LoginDevice::fromJson(written) == device);
        }
    }
}

} // namespace

// Follows an answer inwards: raw bytes, JSON, envelope, records. Bytes that do not decode end the
// run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)maskedBodyText(bytes);

    const std::optional<QJsonValue> body = HttpClient::decodeJson(bytes);
    if (!body)
        return 0;
    (void)maskedJsonText(*body);

    const auto login = ApiResponseConverter::toStandardResponse<LoginRsp>(*body, &LoginRsp::fromJson);
    if (login) {
        // Data may come only with code 200; a 200 without data passes as well.
        check(login->code == 200 || !login->data);
        (void)login->toString();
    }
    const auto empty = ApiResponseConverter::toStandardResponse<EmptyRsp>(*body, &EmptyRsp::fromJson);
    // Whether a body converts must not depend on the record type asked for: both calls give an
    // answer or neither does.
    check(login.has_value() == empty.has_value());

    if (body->isObject()) {
        const QJsonObject object = body->toObject();
        QString error;
        if (const auto envelope = readBodyEnvelope(object, &error)) {
            readDevices(envelope->data);
            (void)ApiServiceWithLogging::listInData(envelope->data, {QStringLiteral("chat_id_list")});
            // A missing or mistyped user_info arrives as an empty object, so the reader meets that
            // case too.
            readUserInfo(envelope->data.toObject().value(QStringLiteral("user_info")).toObject());
        }
        // The body is also tried as a bare record, which lets inputs without an envelope reach the
        // readers.
        readUserInfo(object);
        if (const auto device = LoginDevice::fromJson(object))
            (void)device->toJson();
    }
    return 0;
}
