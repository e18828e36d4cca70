#pragma once

#include "common/list_state.h"
#include "im/records/conversation_rows.h"

#include <QList>

namespace zelko {

// `sessionListProvider`: the conversation list as shown (pinned rows first).
// The conversation service changes it row by row (SessionRows) and each
// change goes out typed (see ListSignals); the folder panel's list is given
// whole.
class SessionListNotifier : public ListState<ZelkoConversation>
{
    Q_OBJECT
public:
    using ListState::ListState;

    // Publishes the given list: when it shows the same conversations in the
    // same order, as the rows that differ (with what differs); otherwise as
    // a reset.
    void buildSessionList(QList<ZelkoConversation> rows);
};

// What differs between two rows of the conversation list.
RowChanges changesBetween(const ZelkoConversation &before, const ZelkoConversation &after);

} // namespace zelko
