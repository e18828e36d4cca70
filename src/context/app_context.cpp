/*
 * Wires the program's services together in one constructor and hands them out by reference. The
 * connection to the IM service comes first, then the state holders, then the services that work on
 * both, and last the account services that draw on nearly everything before them. Services share a
 * state by receiving the same holder, so a change made through one is visible to the others. Most
 * accessors only return a finished object; those that lead to the login state first restore it,
 * and the file caches are made on demand.
 */
#include "context/app_context.h"

#include "account/auth_service.h"
#include "account/network_test_notifier.h"
#include "account/profile_service.h"
#include "account/storage_service.h"
#include "backend/api_service_with_logging.h"
#include "im/conversation/conversation_drafts.h"
#include "im/conversation/tim_session_service.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/group/tim_group_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"
#include "im/user/tim_user_service.h"
#include "im/user/user_presence.h"
#include "platform/file_cache.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"

#include <QFileInfo>

namespace zelko {

// The preferences pointer must not be null: the body dereferences it at once, and later reads its
// file path. The body uses the members rather than the parameters, because config, options and
// preferences have been moved from by then.
AppContext::AppContext(AppConfig config, std::unique_ptr<PreferencesStore> preferences, ContextOptions options)
    : m_config(std::move(config)), m_options(std::move(options)), m_preferences(std::move(preferences))
{
    m_secretStore = std::make_unique<SecretStore>(*m_preferences);
    m_storageService = std::make_unique<StorageService>(*m_preferences, *m_secretStore);
    // The storage service has to exist before the backend client, which keeps a reference to it,
    // and the secret store before the storage service for the same reason.
    m_apiService = std::make_unique<ApiServiceWithLogging>(m_config, *m_preferences, *m_storageService);
    m_networkTestProvider = std::make_unique<NetworkTestNotifier>(*m_apiService);

    RemoteImSdk::Options sdkOptions;
    sdkOptions.url = QUrl(m_config.imUrl());
    sdkOptions.requestTimeoutMs = m_options.imRequestTimeoutMs;
    sdkOptions.reconnectInitialMs = m_options.imReconnectInitialMs;
    sdkOptions.reconnectMaxMs = m_options.imReconnectMaxMs;
    // The options are filled before this call because the client takes them in its constructor;
    // changing sdkOptions afterwards is not a way to set up the client.
    m_imSdk = std::make_unique<RemoteImSdk>(sdkOptions);
    m_timService = std::make_unique<TimService>(
        *m_imSdk, TimService::Options{m_config.imAppId(), m_options.loginRetryInitialMs, m_options.loginRetryMaxMs});
    // The notifier is handed over directly here and to the account services below, not through
    // loginProvider(), so the constructor itself does not call restore().
    m_loginProvider = std::make_unique<AuthNotifier>(*m_storageService, *m_apiService, *m_timService);

    // These holders start empty, meaning no open conversation, no reply target and no open card.
    // They are built before the services that receive them by reference.
    m_currentConversationProvider = std::make_unique<State<std::optional<ImConversation>>>();
    m_replyMessageProvider = std::make_unique<State<std::optional<ImMessage>>>();
    m_activeCardIdProvider = std::make_unique<State<std::optional<QString>>>();
    // Starts on module 0, the chats.
    m_currentModuleProvider = std::make_unique<State<int>>(0);
    m_conversationDrafts = std::make_unique<ConversationDrafts>();
    // Must come before the session service, which is given the status holder that lives inside
    // this object.
    m_userPresence = std::make_unique<UserPresence>(*m_imSdk, *m_timService);

    TimSessionService::Options sessionOptions;
    sessionOptions.searchDelayMs = m_options.searchDelayMs;
    m_timSessionService = std::make_unique<TimSessionService>(*m_imSdk, *m_timService, *m_currentConversationProvider,
                                                              m_userPresence->statusProvider(), sessionOptions);
    TimMessageService::Options messageOptions;
    messageOptions.flashStepMs = m_options.flashStepMs;
    messageOptions.typingResetMs = m_options.typingResetMs;
    // The files this device sent are kept beside the preferences.
    messageOptions.dataFolder = QFileInfo(m_preferences->filePath()).absolutePath();
    // Takes the session service by reference, so it can only be built after it. The conversation
    // and reply holders are the same ones that the accessors return.
    m_timMessageService = std::make_unique<TimMessageService>(*m_imSdk, *m_timService, *m_currentConversationProvider,
                                                              *m_replyMessageProvider, *m_timSessionService,
                                                              messageOptions);

    m_timFriendGroupService = std::make_unique<TimFriendGroupService>(*m_imSdk, *m_timService, *m_userPresence);
    // The callbacks capture this plain pointer by value, as the local variable is gone when they
    // run. The pointer stays valid because the storage service is declared before the friend
    // service and so is destroyed after it.
    StorageService *storage = m_storageService.get();
    TimFriendService::ApplicationStorage applications;
    // The key prefix is asked for at each call instead of being stored once, so the friend service
    // gets the prefix that holds at that moment.
    applications.owner = [storage] { return storage->keyPrefix(); };
    applications.load = [storage] { return storage->getNewFriendApplication(); };
    applications.save = [storage](const QList<NewFriendApply> &list) { storage->saveNewFriendApplication(list); };
    m_timFriendService =
        std::make_unique<TimFriendService>(*m_imSdk, *m_timService, *m_timFriendGroupService, std::move(applications),
                                           *m_activeCardIdProvider, *m_timSessionService);
    // The friend service is needed here, so this line cannot move above it.
    m_timUserService = std::make_unique<TimUserService>(*m_imSdk, *m_timFriendService);
    // Comes after the session, message and friend group services, all of which it refers to.
    m_timGroupService = std::make_unique<TimGroupService>(*m_imSdk, *m_timService, *m_timSessionService,
                                                          *m_timMessageService, *m_timFriendGroupService,
                                                          *m_storageService, *m_currentConversationProvider);

    // The account services come last because they reach into the user, friend group, group and
    // session services; nothing built above refers back to them.
    m_authService = std::make_unique<AuthService>(*m_apiService, *m_loginProvider, *m_timService, *m_timUserService,
                                                  *m_timFriendGroupService);
    m_profileProvider =
        std::make_unique<ProfileService>(*m_apiService, *m_loginProvider, *m_timUserService, *m_timGroupService,
                                         *m_timSessionService, *m_currentConversationProvider);
}

// Defined here, where the service types are complete, because the header only forward-declares
// them and a unique_ptr with the default deleter needs the full type. The composer's service
// brings its own deleter and is destroyed first, being the last member declared.
AppContext::~AppContext() = default;

SecretStore &AppContext::secretStore()
{
    return *m_secretStore;
}

StorageService &AppContext::storageService()
{
    return *m_storageService;
}

ApiServiceWithLogging &AppContext::apiService()
{
    return *m_apiService;
}

AuthNotifier &AppContext::loginProvider()
{
    // Called on every access, not just the first, so this accessor relies on restore() coping with
    // repeated calls.
    m_loginProvider->restore();
    return *m_loginProvider;
}

AuthService &AppContext::authService()
{
    // The sign-in screen works on the restored login state.
    loginProvider();
    return *m_authService;
}

NetworkTestNotifier &AppContext::networkTestProvider()
{
    return *m_networkTestProvider;
}

ImSdk &AppContext::imSdk()
{
    return *m_imSdk;
}

TimService &AppContext::timService()
{
    return *m_timService;
}

TimSessionService &AppContext::timSessionService()
{
    return *m_timSessionService;
}

TimMessageService &AppContext::timMessageService()
{
    return *m_timMessageService;
}

State<bool> &AppContext::inputtingProvider()
{
    // The state lives in the message service, so the reference is valid as long as the context is.
    return m_timMessageService->inputtingProvider();
}

ConversationDrafts &AppContext::conversationDrafts()
{
    return *m_conversationDrafts;
}

State<std::optional<ImMessage>> &AppContext::replyMessageProvider()
{
    return *m_replyMessageProvider;
}

State<ImConnectionState> &AppContext::imConnectionProvider()
{
    // Returns the IM core's own holder, not a copy, so observers see the changes made there.
    return m_timService->imConnectionProvider();
}

State<std::optional<ImConversation>> &AppContext::currentConversationProvider()
{
    return *m_currentConversationProvider;
}

UserPresence &AppContext::userPresence()
{
    return *m_userPresence;
}

State<QMap<QString, ImUserStatus>> &AppContext::userStatusProvider()
{
    // The same holder that the session service received in the constructor.
    return m_userPresence->statusProvider();
}

State<std::optional<QString>> &AppContext::activeCardIdProvider()
{
    return *m_activeCardIdProvider;
}

TimFriendGroupService &AppContext::timFriendGroupService()
{
    return *m_timFriendGroupService;
}

TimFriendService &AppContext::timFriendService()
{
    return *m_timFriendService;
}

TimUserService &AppContext::timUserService()
{
    return *m_timUserService;
}

ProfileService &AppContext::profileProvider()
{
    // Profile changes work on the restored login state.
    loginProvider();
    return *m_profileProvider;
}

State<int> &AppContext::currentModuleProvider()
{
    return *m_currentModuleProvider;
}

TimGroupService &AppContext::timGroupService()
{
    return *m_timGroupService;
}

FileCache &AppContext::fileManager()
{
    // The maker runs only while the slot is empty; later calls return the same cache. The three
    // caches are declared before the services and are therefore destroyed after them, whenever
    // they were made.
    return lazy(m_fileManager, [] { return std::make_unique<FileCache>(FileCache::kFileManager); });
}

FileCache &AppContext::cacheManager()
{
    return lazy(m_cacheManager, [] { return std::make_unique<FileCache>(FileCache::kCacheManager); });
}

FileCache &AppContext::headManager()
{
    // Each cache has its own slot and its own key, so using the avatars does not create the other
    // two.
    return lazy(m_headManager, [] { return std::make_unique<FileCache>(FileCache::kHeadManager); });
}

} // namespace zelko
