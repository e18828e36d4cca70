#pragma once

#include <QList>
#include <QString>

namespace zelko {

// A mention in the composer text: who, the name shown after the "@", and
// where its "@" starts in the text (in UTF-16 code units). In the text it
// stands as "@" + displayName + " ".
struct MentionInfo
{
    // The IM service's reserved user ID for "everybody in the group".
    static inline const QString kAtAllUserId = QStringLiteral("__kImSDK_MesssageAtALL__");

    QString userID;
    QString displayName;
    int startIndex = 0;

    QString mentionText() const { return u'@' + displayName + u' '; }
    int length() const { return int(displayName.size()) + 2; }
    int endIndex() const { return startIndex + length(); }
    QString toString() const
    {
        return QStringLiteral("MentionInfo(userID: %1, displayName: %2, startIndex: %3, length: %4)")
            .arg(userID, displayName)
            .arg(startIndex)
            .arg(length());
    }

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
