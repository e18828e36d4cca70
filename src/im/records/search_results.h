#pragma once

// Results of the local searches (messages, friends, groups) with the keyword
// marked as coloured text runs.

#include "im/records/im_types.h"

#include <QList>
#include <QString>

#include <optional>

namespace zelko {

// One coloured run of a highlighted text; `color` is 0xAARRGGBB.
struct RickContent
{
    QString text;
    quint32 color = 0xFF000000;

    bool operator==(const RickContent &) const = default;
};

namespace RunColor {
constexpr quint32 Keyword = 0xFF2196F3;     // blue
constexpr quint32 MessagePlain = 0xFF999999; // grey, message hits
constexpr quint32 Plain = 0xFF000000;        // black, friend and group hits
} // namespace RunColor

// Splits `text` around every occurrence of `keyword` (plain, case-sensitive)
// into plain runs and keyword runs: "abcXdef" with "X" gives abc / X / def.
// An empty text gives no runs; an empty keyword marks nothing (one plain run).
QList<RickContent> highlightRuns(const QString &text, const QString &keyword,
                                 quint32 plainColor = RunColor::Plain);

// The hits of one conversation.
struct LocalMessage
{
    int matchCount = 0;
    QList<RickContent> summaryRuns; // summary of the first hit, keyword marked
    QList<ImMessage> messages;
    ImConversation conversation;

    bool operator==(const LocalMessage &) const = default;
};

struct LocalMessageResult
{
    QList<LocalMessage> items;
    int totalCount = 0;

    bool operator==(const LocalMessageResult &) const = default;
};

// One friend hit.
struct LocalFriend
{
    QString userId;
    std::optional<QString> faceUrl;
    QList<RickContent> nameRuns;   // nickname, else user ID
    QList<RickContent> remarkRuns; // friend remark; empty when none

    bool operator==(const LocalFriend &) const = default;
};

// One group hit.
struct LocalGroup
{
    ImGroupInfo group;
    QList<RickContent> nameRuns;

    bool operator==(const LocalGroup &) const = default;
};

} // namespace zelko
