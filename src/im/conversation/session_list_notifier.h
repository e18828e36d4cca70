#pragma once

#include "common/state.h"
#include "im/records/conversation_rows.h"

#include <QList>

namespace zelko {

// `sessionListProvider`: the conversation list as shown (pinned rows first).
class SessionListNotifier : public State<QList<ZelkoConversation>>
{
    Q_OBJECT
public:
    using State::State;

    // Publishes the given list. (Online statuses are taken over by
    // TimSessionService::updateStatus, which keeps them in its rows too.)
    void buildSessionList(QList<ZelkoConversation> rows) { set(std::move(rows)); }
};

} // namespace zelko
