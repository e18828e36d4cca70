// The composer's part of the state container, in an object of its own. Its
// voice recording and video thumbnails come from the sound and video module,
// which is loaded on the first recording or video sent, not at start.

#include "context/app_context.h"

#include "im/composer/tim_send_msg_body_service.h"

namespace zelko {

TimSendMsgBodyService &AppContext::timSendMsgBodyService()
{
    if (!m_timSendMsgBodyService) {
        TimSendMsgBodyService::Options options;
        options.drafts = &conversationDrafts();
        m_timSendMsgBodyService = {new TimSendMsgBodyService(timMessageService(), currentConversationProvider(),
                                                             replyMessageProvider(), options),
                                   [](TimSendMsgBodyService *service) { delete service; }};
        m_resetComposer = [this] { m_timSendMsgBodyService->reset(); };
    }
    return *m_timSendMsgBodyService;
}

} // namespace zelko
