#pragma once

#include "im/composer/mention_info.h"
#include "im/records/im_types.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace zelko {

// What was typed in a conversation and not sent: the composer text (emoji as
// their codes, mentions with their places, the caret) and the message it
// replies to.
struct ComposerDraft
{
    ComposerText text;
    std::optional<ImMessage> reply;

    // Blank text and no reply: nothing to keep.
    bool isEmpty() const { return text.text.trimmed().isEmpty() && !reply; }
    bool operator==(const ComposerDraft &) const = default;
};

// The drafts of the conversations, by conversation ID, while the client
// runs. The composer keeps the open conversation's draft here as it is
// edited and takes it back when the conversation opens again; the
// conversation rows show it. Everything goes through `draftOf` / `setDraft`,
// so a store behind them (the conversation's draft field on the IM service)
// can be added without changing their callers.
class ConversationDrafts : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<ComposerDraft> draftOf(const QString &conversationID) const;
    // Keeps `draft` for the conversation; an empty one removes its draft.
    void setDraft(const QString &conversationID, const ComposerDraft &draft);
    // Forgets every draft (another user signs in, or nobody).
    void clear();

signals:
    void draftChanged(const QString &conversationID);

private:
    QHash<QString, ComposerDraft> m_drafts;
};

} // namespace zelko
