/*
 * Keeps the stored mention positions in step with the composer text. An ordinary edit enters
 * through setValue, where edited() compares it with the previous value and works out the result;
 * while m_internalUpdate is raised, setValue leaves the mentions alone. Text, caret and mentions
 * are written to the field in one set, so watchers get them together.
 */
#include "im/composer/mention_text_editing_controller.h"

#include <algorithm>

namespace zelko {

namespace {

void sortByStart(QList<MentionInfo> &mentions)
{
    std::stable_sort(mentions.begin(), mentions.end(),
                     [](const MentionInfo &a, const MentionInfo &b) { return a.startIndex < b.startIndex; });
}

// Moves the mentions at or after `from` by `delta`.
void shiftFrom(QList<MentionInfo> &mentions, int from, int delta)
{
    for (MentionInfo &mention : mentions) {
        if (mention.startIndex >= from)
            mention.startIndex += delta;
    }
}

} // namespace

ComposerText MentionTextEditingController::edited(const ComposerText &old, const QString &text, int cursor)
{
    ComposerText next{text, cursor, old.mentions};
    if (text == old.text)
        return next;
    const int delta = int(text.size()) - int(old.text.size());
    // The edit is located by its end: the caret is taken to stand right after inserted text or at
    // the point of deletion. A negative caret counts as the end of the text.
    const int caret = cursor < 0 ? int(text.size()) : cursor;
    if (delta < 0) {
        // The deleted span ran from the caret to caret - delta in the old text.
        const int spanEnd = caret - delta;
        // With "@Bob " at 3 in "hi @Bob you", a backspace at 8 gives caret 7 and spanEnd 8, which
        // overlaps 3 to 8: the result is "hi you" with the caret at 3.
        for (qsizetype i = 0; i < old.mentions.size(); ++i) {
            const MentionInfo cut = old.mentions.at(i);
            if (caret < cut.endIndex() && cut.startIndex < spanEnd) {
                // The edit reached into a mention: it goes as a whole, and
                // nothing else of the edit is kept.
                ComposerText whole{old.text.left(cut.startIndex) + old.text.mid(cut.endIndex()), cut.startIndex,
                                   old.mentions};
                whole.mentions.removeAt(i);
                for (MentionInfo &mention : whole.mentions) {
                    if (mention.startIndex > cut.startIndex)
                        mention.startIndex -= cut.length();
                }
                return whole;
            }
        }
        shiftFrom(next.mentions, spanEnd, delta);
    } else if (delta > 0) {
        // In the old text the insertion began at caret - delta, and a mention starting just there
        // moves right too.
        shiftFrom(next.mentions, caret - delta, delta);
    }
    return next;
}

void MentionTextEditingController::setValue(const QString &text, int cursor)
{
    if (m_internalUpdate) {
        ComposerText next = m_field.value();
        next.text = text;
        next.cursor = cursor;
        m_field.set(std::move(next));
        return;
    }
    m_field.set(edited(m_field.value(), text, cursor));
}

void MentionTextEditingController::reset()
{
    // A watcher that answers this set with setValue must not start the bookkeeping, hence the flag
    // around it.
    m_internalUpdate = true;
    m_field.set(ComposerText{});
    m_internalUpdate = false;
}

void MentionTextEditingController::updateTextEditingValue(const QString &text, int offset)
{
    m_internalUpdate = true;
    setValue(text, offset);
    m_internalUpdate = false;
}

void MentionTextEditingController::addMention(const MentionInfo &mention)
{
    ComposerText next = m_field.value();
    next.mentions.append(mention);
    sortByStart(next.mentions);
    m_field.set(std::move(next));
}

void MentionTextEditingController::insertMentions(int anchor, const QList<MentionInfo> &entries)
{
    ComposerText next = m_field.value();
    if (entries.isEmpty() || anchor < 0 || anchor >= next.text.size())
        return;
    QString run;
    QList<MentionInfo> added;
    for (const MentionInfo &entry : entries) {
        // The start counts the run so far: for Bob and Al at anchor 3, "@Bob " starts at 3 and
        // "@Al " at 8. The entry's own startIndex is not used.
        added.append(MentionInfo{entry.userID, entry.displayName, anchor + int(run.size())});
        run += added.last().mentionText();
    }
    for (MentionInfo &mention : next.mentions) {
        // The run takes the place of one character, so a run of 9 moves later mentions by 8.
        if (mention.startIndex > anchor)
            mention.startIndex += int(run.size()) - 1;
    }
    next.text = next.text.left(anchor) + run + next.text.mid(anchor + 1);
    next.cursor = anchor + int(run.size());
    next.mentions.append(added);
    sortByStart(next.mentions);
    m_internalUpdate = true;
    m_field.set(std::move(next));
    m_internalUpdate = false;
}

} // namespace zelko
