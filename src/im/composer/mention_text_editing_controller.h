#pragma once

#include "common/state.h"
#include "im/composer/mention_info.h"

namespace zelko {

// The composer's text with its mentions, kept in a state holder that the
// input view watches. A mention moves with the text in front of it and is
// deleted as a whole: an edit that deletes into a mention removes exactly
// that mention's text. Its own changes (`updateTextEditingValue`, `reset`)
// skip that bookkeeping.
class MentionTextEditingController
{
public:
    explicit MentionTextEditingController(State<ComposerText> &field) : m_field(field) {}

    const ComposerText &value() const { return m_field.value(); }
    // The text as edited (caret after the edit), with the bookkeeping applied
    // first unless the controller is changing its own text.
    void setValue(const QString &text, int cursor);
    // The bookkeeping of one edit: `old` edited into `text` with the caret at
    // `cursor`.
    static ComposerText edited(const ComposerText &old, const QString &text, int cursor);

    QList<MentionInfo> mentionList() const { return m_field.value().mentions; }
    // Clears the text and the mentions.
    void reset();
    // Sets the text with the caret at `offset`; mentions are not moved.
    void updateTextEditingValue(const QString &text, int offset);
    // Adds a mention and keeps the list in `startIndex` order.
    void addMention(const MentionInfo &mention);
    // Replaces the character at `anchor` (the "@" being completed) by the
    // mention texts of `entries`, adds their mentions, moves the mentions
    // after it by the run's length, and puts the caret after the run.
    void insertMentions(int anchor, const QList<MentionInfo> &entries);

private:
    State<ComposerText> &m_field;
    bool m_internalUpdate = false;
};

} // namespace zelko
