/*
 * Holds unsent drafts by conversation ID and emits draftChanged when a stored one changes or goes,
 * after the table is updated.
 */
#include "im/conversation/conversation_drafts.h"

namespace zelko {

std::optional<ComposerDraft> ConversationDrafts::draftOf(const QString &conversationID) const
{
    const auto found = m_drafts.constFind(conversationID);
    if (found == m_drafts.cend())
        return std::nullopt;
    return *found;
}

void ConversationDrafts::setDraft(const QString &conversationID, const ComposerDraft &draft)
{
    if (conversationID.isEmpty())
        return;
    const auto found = m_drafts.constFind(conversationID);
    if (draft.isEmpty()) {
        if (found == m_drafts.cend())
            return;
        m_drafts.remove(conversationID);
    } else {
        // The composer reports changes of its fields as they come, so an equal draft ends here
        // without a signal.
        if (found != m_drafts.cend() && *found == draft)
            return;
        m_drafts.insert(conversationID, draft);
    }
    emit draftChanged(conversationID);
}

void ConversationDrafts::clear()
{
    // The IDs are copied first because listeners are told after the table is empty.
    const QStringList ids = m_drafts.keys();
    m_drafts.clear();
    for (const QString &id : ids)
        emit draftChanged(id);
}

} // namespace zelko
