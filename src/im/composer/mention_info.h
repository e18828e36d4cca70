#pragma once

#include <QList>
#include <QString>

namespace zelko {

// A mention in the composer text: who, the name shown after the "@", and
// where its "@" starts in the text.
struct MentionInfo
{
    QString userID;
    QString name;
    int start = 0;

    bool operator==(const MentionInfo &) const = default;
};

// The composer's text field: its text, the caret (-1 when the field has
// none) and the mentions in it, ordered by position.
struct ComposerText
{
    QString text;
    int cursor = -1;
    QList<MentionInfo> mentions;

    bool operator==(const ComposerText &) const = default;
};

} // namespace zelko
