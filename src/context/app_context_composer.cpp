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
        options.tickMs = m_options.recordTickMs;
        options.tempDir = m_options.composerTempDir;
        options.drafts = m_conversationDrafts.get();
        m_timSendMsgBodyService = {new TimSendMsgBodyService(*m_timService, *m_timMessageService,
                                                             *m_currentConversationProvider, *m_replyMessageProvider,
                                                             options),
                                   [](TimSendMsgBodyService *service) { delete service; }};
    }
    return *m_timSendMsgBodyService;
}

} // namespace zelko
