/*
 * Measures the arguments of a storing operation against fixed caps and gives back the first
 * refusal found, or nothing when they may pass. refuseStoredFields() picks by kind which helpers
 * run and which nested object they read; those helpers rest on refuseText() and refuseBytes(),
 * which look at one field each. No state is kept and nothing is written, so a caller has to ask
 * before it stores. Fields already stored are unknown here, which is why the count after a merge
 * has its own function.
 */
#include "stored_field_caps.h"

#include <QJsonArray>
#include <QUrl>

namespace zelko::devserver {

using namespace Qt::Literals::StringLiterals;

namespace {

// `field` is a fixed label from the callers, not the user's text: with "nickName", 100 and
// "characters" the reply reads "nickName is longer than 100 characters".
ImReply tooLarge(QLatin1StringView field, qsizetype cap, const QString &unit)
{
    return ImReply::fail(ImCode::TooLarge, u"%1 is longer than %2 %3"_s.arg(QString(field)).arg(cap).arg(unit));
}

// A text field of `object` past `cap` characters (mistyped or absent ones pass).
std::optional<ImReply> refuseText(const QJsonObject &object, QLatin1StringView key, qsizetype cap)
{
    const QJsonValue value = object.value(key);
    if (value.isString() && value.toString().size() > cap)
        return tooLarge(key, cap, u"characters"_s);
    return std::nullopt;
}

// Counts the UTF-8 form, which can be longer than the string: 5000 times "é" is 5000 characters
// but 10000 bytes, past a cap of 8192.
std::optional<ImReply> refuseBytes(const QJsonObject &object, QLatin1StringView key, qsizetype cap)
{
    const QJsonValue value = object.value(key);
    if (value.isString() && value.toString().toUtf8().size() > cap)
        return tooLarge(key, cap, u"bytes"_s);
    return std::nullopt;
}

std::optional<ImReply> refuseFaceUrl(const QJsonObject &object)
{
    // Length goes first, so the URL parser below is not given a text past the cap.
    if (auto refused = refuseText(object, "faceUrl"_L1, caps::kFaceUrl))
        return refused;
    const QJsonValue value = object.value("faceUrl"_L1);
    // An empty string skips the URL test because it is how a face is cleared.
    if (value.isString() && !value.toString().isEmpty() && !isWebUrl(value.toString()))
        return ImReply::fail(ImCode::InvalidArguments, u"faceUrl must be an http or https URL with a host"_s);
    return std::nullopt;
}

// The custom fields given in one request: each key and value within its cap,
// and no more fields than a profile or group may hold in all.
std::optional<ImReply> refuseCustomInfo(const QJsonObject &object)
{
    const QJsonValue value = object.value("customInfo"_L1);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject fields = value.toObject();
    // Counts only the fields of this request. Going first, it also bounds the loop below to
    // kCustomFields rounds.
    if (auto refused = refuseMergedCustomFields(fields))
        return refused;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // The label stands in for the key, so an overlong key is not echoed in the reply.
        if (it.key().size() > caps::kCustomKey)
            return tooLarge("a customInfo key"_L1, caps::kCustomKey, u"characters"_s);
        if (it.value().isString() && it.value().toString().size() > caps::kCustomValue)
            return tooLarge("a customInfo value"_L1, caps::kCustomValue, u"characters"_s);
    }
    return std::nullopt;
}

std::optional<ImReply> refuseMerger(const QJsonObject &args)
{
    if (auto refused = refuseText(args, "title"_L1, caps::kMergeTitle))
        return refused;
    // A missing or mistyped list becomes an empty array, so the loop does nothing and the request
    // passes.
    for (const QJsonValue &line : args.value("abstractList"_L1).toArray()) {
        if (line.isString() && line.toString().size() > caps::kMergeAbstractLine)
            return tooLarge("an abstractList line"_L1, caps::kMergeAbstractLine, u"characters"_s);
    }
    return std::nullopt;
}

std::optional<ImReply> refuseUploadLabels(const QJsonObject &args)
{
    if (auto refused = refuseText(args, "fileName"_L1, caps::kFileLabel))
        return refused;
    for (const QJsonValue &file : args.value("files"_L1).toArray()) {
        for (const auto key : {"path"_L1, "name"_L1}) {
            // An entry that is not an object turns into an empty one, and both of its labels then
            // pass as absent.
            if (auto refused = refuseText(file.toObject(), key, caps::kFileLabel))
                return refused;
        }
    }
    return std::nullopt;
}

// The first refusal among `checks`, in order.
std::optional<ImReply> first(std::initializer_list<std::optional<ImReply>> checks)
{
    for (const std::optional<ImReply> &check : checks) {
        if (check)
            return check;
    }
    return std::nullopt;
}

// Takes the object that holds the texts, since a new group nests them in `info` while a settings
// change has them at the top level.
std::optional<ImReply> refuseGroupTexts(const QJsonObject &object)
{
    return first({refuseText(object, "groupName"_L1, caps::kGroupName),
                  refuseText(object, "notification"_L1, caps::kGroupText),
                  refuseText(object, "introduction"_L1, caps::kGroupText), refuseFaceUrl(object)});
}

} // namespace

bool isWebUrl(const QString &text)
{
    // Strict mode makes a malformed text, such as one with a raw space, invalid instead of having
    // QUrl repair it.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http"_L1 || url.scheme() == "https"_L1) && !url.host().isEmpty();
}

std::optional<ImReply> refuseMergedCustomFields(const QJsonObject &merged)
{
    // Exactly kCustomFields is still allowed: 20 fields pass, 21 are refused.
    if (merged.size() > caps::kCustomFields)
        return ImReply::fail(ImCode::TooLarge, u"customInfo holds more than %1 fields"_s.arg(caps::kCustomFields));
    return std::nullopt;
}

std::optional<ImReply> refuseStoredFields(StoredFields what, const QJsonObject &args)
{
    // There is no default, so a compiler can warn when a new kind lacks a case; the return after
    // the switch serves only values outside the enum.
    switch (what) {
    case StoredFields::TextMessage:
        return refuseText(args, "text"_L1, caps::kMessageText);
    case StoredFields::CustomMessage:
        return first({refuseBytes(args, "data"_L1, caps::kCustomDataBytes),
                      refuseText(args, "desc"_L1, caps::kCustomDesc)});
    case StoredFields::MergerMessage:
        return refuseMerger(args);
    case StoredFields::UploadLabels:
        return refuseUploadLabels(args);
    case StoredFields::SendOptions:
        return refuseBytes(args, "cloudCustomData"_L1, caps::kCloudCustomDataBytes);
    // The braces keep `profile` local to this case; without them the later labels would jump past
    // its initialization, which C++ forbids.
    case StoredFields::SelfProfile: {
        const QJsonObject profile = args.value("profile"_L1).toObject();
        return first({refuseText(profile, "nickName"_L1, caps::kNickName),
                      refuseText(profile, "selfSignature"_L1, caps::kSelfSignature), refuseFaceUrl(profile),
                      refuseCustomInfo(profile)});
    }
    case StoredFields::NewGroup:
        // One overlong name card refuses the whole group, before the group's own texts are looked
        // at.
        for (const QJsonValue &member : args.value("memberList"_L1).toArray()) {
            if (auto refused = refuseText(member.toObject(), "nameCard"_L1, caps::kNameCard))
                return refused;
        }
        return refuseGroupTexts(args.value("info"_L1).toObject());
    case StoredFields::GroupSettings:
        return first({refuseGroupTexts(args), refuseCustomInfo(args)});
    }
    return std::nullopt;
}

} // namespace zelko::devserver
