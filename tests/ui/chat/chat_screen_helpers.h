#pragma once

// Helpers of the chat screens' tests: where a conversation's row is, and
// answers to the modal dialogs a screen opens.

#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace chatui {

using namespace zelko;

// The row of a conversation ID in the published list, or -1.
inline int rowIndexOf(AppContext &context, const QString &conversationID)
{
    const QList<ZelkoConversation> &rows = context.timSessionService().sessionListProvider().value();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).conversation.conversationID == conversationID)
            return i;
    }
    return -1;
}

// Runs `answer` on the next modal dialog as soon as it shows (polling the
// event loop, so that a dialog opened by `exec` gets its answer).
template <typename Dialog>
void answerNextDialog(std::function<void(Dialog *)> answer)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

} // namespace chatui
