#pragma once

#include "account/auth_notifier.h"
#include "account/login_state.h"
#include "common/app_config.h"
#include "common/state.h"
#include "context/context_options.h"
#include "im/im_connection_state.h"
#include "im/records/im_types.h"

#include <memory>

namespace zelko {

class ApiServiceWithLogging;
class AuthService;
class ConversationDrafts;
class FileCache;
class ImSdk;
class NetworkTestNotifier;
class ProfileService;
class PreferencesStore;
class SecretStore;
class StorageService;
class TimMessageService;
class TimSendMsgBodyService;
class TimService;
class TimFriendService;
class TimFriendGroupService;
class TimGroupService;
class TimUserService;
class TimSessionService;
class UserPresence;

// The state container: it builds every service and state holder once, in
// dependency order (a service gets the others it needs by reference and
// reacts to their signals itself), and owns them until the context is
// destroyed, in the reverse order. Building does no I/O and no network: the
// file caches (which make their folders) and the composer (kept out of
// programs that never use it) are made on first use, and the automatic
// sign-in starts on the first use of the login state. It is passed by
// reference (never reached through a global); tests build their own with a
// temporary preferences store, a stand-in on an ephemeral port and shorter
// timings.
class AppContext
{
public:
    // `preferences` is the store that start-up has already loaded (the one override).
    AppContext(AppConfig config, std::unique_ptr<PreferencesStore> preferences, ContextOptions options = {});
    ~AppContext();

    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    const AppConfig &config() const { return m_config; }
    const ContextOptions &options() const { return m_options; }
    PreferencesStore &preferencesStoreProvider() { return *m_preferences; }

    // Credentials at rest (login record, "private_token"): OS-encrypted.
    SecretStore &secretStore();
    // Local storage; also the backend client's token store.
    StorageService &storageService();
    ApiServiceWithLogging &apiService();
    // The login state; its first read (also through the sign-in or the
    // profile service) runs the automatic sign-in.
    AuthNotifier &loginProvider();
    AuthService &authService();
    NetworkTestNotifier &networkTestProvider();
    // File caches: files received in messages; videos and media; avatars.
    FileCache &fileManager();
    FileCache &cacheManager();
    FileCache &headManager();
    // The IM service client (RemoteImSdk to the "im_url" setting) and the IM core.
    ImSdk &imSdk();
    TimService &timService();
    // The IM session as the chat screens show it (held by the IM core).
    State<ImConnectionState> &imConnectionProvider();
    // The open conversation; who is online (the presence map: status type by user ID).
    State<std::optional<ImConversation>> &currentConversationProvider();
    UserPresence &userPresence();
    State<QMap<QString, ImUserStatus>> &userStatusProvider();
    // Friends, friend groups and users; the contacts module's open card (a user or group ID).
    TimFriendService &timFriendService();
    TimFriendGroupService &timFriendGroupService();
    TimUserService &timUserService();
    State<std::optional<QString>> &activeCardIdProvider();
    // Conversations, messages (also the open peer's typing) and the
    // composer; the composer's reply target.
    TimSessionService &timSessionService();
    TimMessageService &timMessageService();
    State<bool> &inputtingProvider();
    TimSendMsgBodyService &timSendMsgBodyService();
    State<std::optional<ImMessage>> &replyMessageProvider();
    // What was typed and not sent, per conversation (the composer's and the conversation rows').
    ConversationDrafts &conversationDrafts();
    // The backend after login: profile changes, devices, complaints, group notices and bans.
    ProfileService &profileProvider();
    // The main layout's shown module (0 chats, 1 contacts, 2 consulting, 3
    // settings); it outlives logout and the next login.
    State<int> &currentModuleProvider();
    // Groups: the open group, my groups, their applications, the group search.
    TimGroupService &timGroupService();

private:
    template <typename T, typename Make>
    T &lazy(std::unique_ptr<T> &slot, Make make)
    {
        if (!slot)
            slot = make();
        return *slot;
    }

    AppConfig m_config;
    ContextOptions m_options;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<FileCache> m_fileManager;
    std::unique_ptr<FileCache> m_cacheManager;
    std::unique_ptr<FileCache> m_headManager;
    // Built in this order and destroyed in the reverse one: each service
    // holds references to those above it only.
    std::unique_ptr<SecretStore> m_secretStore;
    std::unique_ptr<StorageService> m_storageService;
    std::unique_ptr<ApiServiceWithLogging> m_apiService;
    std::unique_ptr<NetworkTestNotifier> m_networkTestProvider;
    std::unique_ptr<ImSdk> m_imSdk;
    std::unique_ptr<TimService> m_timService;
    std::unique_ptr<AuthNotifier> m_loginProvider;
    std::unique_ptr<State<std::optional<ImConversation>>> m_currentConversationProvider;
    std::unique_ptr<State<std::optional<ImMessage>>> m_replyMessageProvider;
    std::unique_ptr<State<std::optional<QString>>> m_activeCardIdProvider;
    std::unique_ptr<State<int>> m_currentModuleProvider;
    std::unique_ptr<ConversationDrafts> m_conversationDrafts;
    std::unique_ptr<UserPresence> m_userPresence;
    std::unique_ptr<TimSessionService> m_timSessionService;
    std::unique_ptr<TimMessageService> m_timMessageService;
    std::unique_ptr<TimFriendGroupService> m_timFriendGroupService;
    std::unique_ptr<TimFriendService> m_timFriendService;
    std::unique_ptr<TimUserService> m_timUserService;
    std::unique_ptr<TimGroupService> m_timGroupService;
    std::unique_ptr<AuthService> m_authService;
    std::unique_ptr<ProfileService> m_profileProvider;
    // The composer's service is made and deleted in app_context_composer.cpp
    // only, so that programs which never use the composer do not link it.
    std::unique_ptr<TimSendMsgBodyService, void (*)(TimSendMsgBodyService *)> m_timSendMsgBodyService{nullptr,
                                                                                                      nullptr};
};

} // namespace zelko
