#pragma once

// Caps on what a user makes the IM half store: message texts and data,
// profile fields, group texts and custom fields. Every operation that stores
// such a field checks its arguments here first, so one text cannot grow the
// database, a history page or an event beyond what ordinary use ever needs.
// Lengths in characters count UTF-16 code units (QString::size()); data fields
// count the bytes of their UTF-8 form.

#include "im_service.h"

#include <QJsonObject>

#include <optional>

namespace zelko::devserver {

namespace caps {
inline constexpr qsizetype kMessageText = 12000;        // text and @-text messages (characters)
inline constexpr qsizetype kCustomDataBytes = 8 * 1024; // a custom message's `data` (UTF-8 bytes)
inline constexpr qsizetype kCustomDesc = 1000;          // a custom message's `desc`
inline constexpr qsizetype kCloudCustomDataBytes = 8 * 1024; // `cloudCustomData` of a send (UTF-8 bytes)
inline constexpr qsizetype kMergeTitle = 100;           // a merged message's title
inline constexpr qsizetype kMergeAbstractLine = 200;    // each of its summary lines
inline constexpr qsizetype kFileLabel = 1000;           // `fileName` and each file's `path` / `name` of an upload
inline constexpr qsizetype kNickName = 100;
inline constexpr qsizetype kSelfSignature = 500;
inline constexpr qsizetype kFaceUrl = 2048;             // profile and group face URLs
inline constexpr qsizetype kCustomKey = 64;             // a custom field's key (profile and group)
inline constexpr qsizetype kCustomValue = 1000;         // a custom field's value (profile and group)
inline constexpr qsizetype kCustomFields = 20;          // custom fields a profile or a group holds in all
inline constexpr qsizetype kGroupName = 100;
inline constexpr qsizetype kGroupText = 1000;           // a group's notification and introduction
inline constexpr qsizetype kNameCard = 100;             // a member's name card in a group
} // namespace caps

// What an operation stores, which tells the check which of its arguments to measure.
enum class StoredFields {
    TextMessage,   // `text`
    CustomMessage, // `data`, `desc`
    MergerMessage, // `title`, `abstractList`
    UploadLabels,  // `fileName`, `files` [{`path`, `name`}]
    SendOptions,   // `cloudCustomData`
    SelfProfile,   // `profile`: `nickName`, `selfSignature`, `faceUrl`, `customInfo`
    NewGroup,      // `info`: `groupName`, `notification`, `introduction`, `faceUrl`; `memberList` [{`nameCard`}]
    GroupSettings, // `groupName`, `notification`, `introduction`, `faceUrl`, `customInfo`
};

// The refusal for `args` of an operation that stores `what`: TooLarge (1007)
// when a field is past its cap, InvalidArguments (1003) for a face URL that is
// not an http(s) URL with a host (an empty one clears the face). None when
// every field is within its cap; fields that are absent or mistyped are left
// to the operation's own checks.
std::optional<ImReply> refuseStoredFields(StoredFields what, const QJsonObject &args);

// The refusal for the custom fields a profile or a group would hold after a
// merge: more than kCustomFields of them answers TooLarge.
std::optional<ImReply> refuseMergedCustomFields(const QJsonObject &merged);

// An http or https URL with a host: the only face URLs stored and relayed.
bool isWebUrl(const QString &text);

} // namespace zelko::devserver
