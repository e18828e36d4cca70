#include "context/app_context.h"

#include "account/auth_service.h"
#include "account/network_test_notifier.h"
#include "account/profile_service.h"
#include "account/storage_service.h"
#include "backend/api_service_with_logging.h"
#include "im/conversation/conversation_drafts.h"
#include "im/friend/tim_friend_group_service.h"
#include "im/friend/tim_friend_service.h"
#include "im/group/tim_group_service.h"
#include "im/user/tim_user_service.h"
#include "im/conversation/tim_session_service.h"
#include "im/message/tim_message_service.h"
#include "im/sdk/remote_im_sdk.h"
#include "im/tim_service.h"
#include "platform/file_cache.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"

#include <QDir>
#include <QFileInfo>

namespace zelko {

namespace {

// The file of `userID`'s sent files, beside the preferences: the folder is
// named by the ID's bytes in hex, so no ID can name another path.
QString sentFilesPathOf(const QString &dataFolder, const QString &userID)
{
    return QDir(dataFolder).filePath(QStringLiteral("users/%1/sent_files.json")
                                         .arg(QString::fromLatin1(userID.toUtf8().toHex())));
}

} // namespace

AppContext::AppContext(AppConfig config, std::unique_ptr<PreferencesStore> preferences)
    : m_config(std::move(config)), m_preferences(std::move(preferences))
{
}

AppContext::~AppContext() = default;

SecretStore &AppContext::secretStore()
{
    return lazy(m_secretStore, [this] { return std::make_unique<SecretStore>(*m_preferences); });
}

StorageService &AppContext::storageService()
{
    return lazy(m_storageService, [this] { return std::make_unique<StorageService>(*m_preferences, secretStore()); });
}

ApiServiceWithLogging &AppContext::apiService()
{
    return lazy(m_apiService, [this] {
        auto api = std::make_unique<ApiServiceWithLogging>(m_config, *m_preferences, storageService());
        // A token the backend no longer accepts ends the session that holds it.
        QObject::connect(api.get(), &ApiServiceWithLogging::tokenRejected, api.get(), [this](const QString &token) {
            loginProvider().endSession(AuthNotifier::kTokenRejectedNotice, token);
        });
        return api;
    });
}

AuthNotifier &AppContext::loginProvider()
{
    return lazy(m_loginProvider, [this] {
        return std::make_unique<AuthNotifier>(storageService(), [this]() -> TimService & { return timService(); });
    });
}

AuthService &AppContext::authService()
{
    return lazy(m_authService, [this] {
        auto auth = std::make_unique<AuthService>(apiService(), loginProvider(), timService());
        auth->setImServices([this]() -> TimUserService & { return timUserService(); },
                            [this]() -> TimFriendGroupService & { return timFriendGroupService(); });
        return auth;
    });
}

NetworkTestNotifier &AppContext::networkTestProvider()
{
    return lazy(m_networkTestProvider, [this] { return std::make_unique<NetworkTestNotifier>(apiService()); });
}

ImSdk &AppContext::imSdk()
{
    return lazy(m_imSdk, [this]() -> std::unique_ptr<ImSdk> {
        RemoteImSdk::Options options;
        options.url = QUrl(m_config.imUrl());
        return std::make_unique<RemoteImSdk>(options);
    });
}

TimService &AppContext::timService()
{
    return lazy(m_timService, [this] {
        auto tim = std::make_unique<TimService>(imSdk(), TimService::Options{m_config.imAppId()},
                                                currentConversationProvider(), userStatusProvider());
        tim->setFriendServices([this]() -> TimFriendService & { return timFriendService(); },
                               [this]() -> TimFriendGroupService & { return timFriendGroupService(); });
        tim->setGroupService([this]() -> TimGroupService & { return timGroupService(); });
        // Nothing of one user's groups or group applications shows for the next.
        QObject::connect(tim.get(), &TimService::loggedInUserChanged, tim.get(), [this] {
            if (m_timGroupService)
                m_timGroupService->reset();
        });
        // Nothing of one user's friends, applications or presence shows for the next.
        QObject::connect(tim.get(), &TimService::loggedInUserChanged, tim.get(), [this] {
            if (m_timFriendService)
                m_timFriendService->reset();
            if (m_timFriendGroupService)
                m_timFriendGroupService->reset();
            userStatusProvider().set({});
        });
        tim->setChatServices({
            [this]() -> TimSessionService & { return timSessionService(); },
            [this]() -> TimMessageService & { return timMessageService(); },
            [this] {
                // Only what exists holds state of the user.
                if (m_resetComposer)
                    m_resetComposer();
                if (m_timMessageService)
                    m_timMessageService->reset();
                if (m_timSessionService)
                    m_timSessionService->reset();
                currentConversationProvider().set(std::nullopt);
            },
        });
        // A refused signature leaves no way back to the IM service: sign out.
        QObject::connect(tim.get(), &TimService::loginRefused, tim.get(), [this] {
            loginProvider().endSession(AuthNotifier::kSignatureRefusedNotice);
        });
        return tim;
    });
}

TimSessionService &AppContext::timSessionService()
{
    return lazy(m_timSessionService, [this] {
        auto sessions = std::make_unique<TimSessionService>(
            imSdk(), currentConversationProvider(), userStatusProvider(),
            [this]() -> TimMessageService & { return timMessageService(); }, TimSessionService::Options{});
        // The search box also looks through the friends (their hits land in its state).
        QObject::connect(sessions.get(), &TimSessionService::searchRequested, sessions.get(),
                         [this](const QString &text) { timFriendService().searchLocalFriend(text); });
        QObject::connect(sessions.get(), &TimSessionService::searchRequested, sessions.get(),
                         [this](const QString &text) { timGroupService().searchLocalGroup(text); });
        // An opened group conversation loads the group's info, members and
        // notice (the previous group's notice is gone at once).
        QObject::connect(sessions.get(), &TimSessionService::conversationOpened, sessions.get(),
                         [this](const ImConversation &conversation) {
                             if (conversation.type != ImConversationType::Group) {
                                 timGroupService().groupInfoProvider().set(std::nullopt);
                                 return;
                             }
                             timGroupService().onConversationOpened(conversation);
                             timGroupService().groupNoticeCountProvider().set(std::nullopt);
                             if (!conversation.groupID.isEmpty())
                                 profileProvider().getGroupNotice(conversation.groupID);
                         });
        return sessions;
    });
}

TimMessageService &AppContext::timMessageService()
{
    return lazy(m_timMessageService, [this] {
        auto messages = std::make_unique<TimMessageService>(imSdk(), currentConversationProvider(),
                                                            replyMessageProvider(), timSessionService(),
                                                            TimMessageService::Options{});
        // The files this device sent are kept with the signed-in user's data.
        SentFileStore *sent = &messages->sentFiles();
        const QString dataFolder = QFileInfo(m_preferences->filePath()).absolutePath();
        const auto openFor = [sent, dataFolder](const QString &userID) {
            sent->open(userID.isEmpty() ? QString() : sentFilesPathOf(dataFolder, userID));
        };
        openFor(timService().loggedInUser());
        QObject::connect(&timService(), &TimService::loggedInUserChanged, messages.get(), openFor);
        return messages;
    });
}

ConversationDrafts &AppContext::conversationDrafts()
{
    return lazy(m_conversationDrafts, [] { return std::make_unique<ConversationDrafts>(); });
}

State<std::optional<ImMessage>> &AppContext::replyMessageProvider()
{
    return lazy(m_replyMessageProvider, [] { return std::make_unique<State<std::optional<ImMessage>>>(); });
}

State<ImConnectionState> &AppContext::imConnectionProvider()
{
    return timService().imConnectionProvider();
}

State<std::optional<ImConversation>> &AppContext::currentConversationProvider()
{
    return lazy(m_currentConversationProvider,
                [] { return std::make_unique<State<std::optional<ImConversation>>>(); });
}

State<QMap<QString, ImUserStatus>> &AppContext::userStatusProvider()
{
    return lazy(m_userStatusProvider, [] { return std::make_unique<State<QMap<QString, ImUserStatus>>>(); });
}

State<std::optional<QString>> &AppContext::activeCardIdProvider()
{
    return lazy(m_activeCardIdProvider, [] { return std::make_unique<State<std::optional<QString>>>(); });
}

TimFriendGroupService &AppContext::timFriendGroupService()
{
    return lazy(m_timFriendGroupService,
                [this] { return std::make_unique<TimFriendGroupService>(imSdk(), userStatusProvider()); });
}

TimFriendService &AppContext::timFriendService()
{
    return lazy(m_timFriendService, [this] {
        TimFriendService::ApplicationStorage storage;
        storage.owner = [this] { return storageService().keyPrefix(); };
        storage.load = [this] { return storageService().getNewFriendApplication(); };
        storage.save = [this](const QList<NewFriendApply> &list) { storageService().saveNewFriendApplication(list); };
        return std::make_unique<TimFriendService>(imSdk(), timFriendGroupService(), std::move(storage),
                                                  activeCardIdProvider(),
                                                  timSessionService().searchLocalFriendProvider());
    });
}

TimUserService &AppContext::timUserService()
{
    return lazy(m_timUserService, [this] { return std::make_unique<TimUserService>(imSdk(), timFriendService()); });
}

ProfileService &AppContext::profileProvider()
{
    return lazy(m_profileProvider, [this] {
        auto profile = std::make_unique<ProfileService>(apiService(), loginProvider(),
                                                        [this]() -> TimUserService & { return timUserService(); });
        ProfileService::GroupHooks hooks;
        hooks.editGroupInfoFaceUrl = [this](QString groupID, QString groupType, QString faceUrl) {
            return timGroupService().editGroupInfoFaceUrl(std::move(groupID), std::move(groupType), std::move(faceUrl));
        };
        hooks.setGroupNotice = [this](const QString &groupId, const std::optional<QString> &notice) {
            const std::optional<ImConversation> &open = currentConversationProvider().value();
            if (open && open->groupID == groupId)
                timGroupService().groupNoticeCountProvider().set(notice);
        };
        profile->setGroupHooks(std::move(hooks));
        return profile;
    });
}

State<int> &AppContext::currentModuleProvider()
{
    return lazy(m_currentModuleProvider, [] { return std::make_unique<State<int>>(0); });
}

TimGroupService &AppContext::timGroupService()
{
    return lazy(m_timGroupService, [this] {
        TimGroupService::Hooks hooks;
        hooks.myUserId = [this] { return timService().loggedInUser(); };
        hooks.sendLocalMessage = [this](QString text, QString groupID, QString kind) {
            return timMessageService().sendLocalMessage(std::move(text), std::move(groupID), std::move(kind));
        };
        hooks.resetFriendSelection = [this] { timFriendGroupService().resetSelectedFriendCount(); };
        hooks.saveGroupRemark = [this](const QString &groupID, const QString &remark) {
            storageService().saveGroupRemark(groupID, remark);
        };
        hooks.refreshConversations = [this] { timSessionService().onConversationChanged({}); };
        hooks.showsGroup = [this](const QString &groupID) {
            const std::optional<ImConversation> &open = currentConversationProvider().value();
            return !open || open->groupID == groupID;
        };
        return std::make_unique<TimGroupService>(imSdk(), std::move(hooks),
                                                 timSessionService().searchGroupFriendProvider());
    });
}

FileCache &AppContext::fileManager()
{
    return lazy(m_fileManager, [] { return std::make_unique<FileCache>(FileCache::kFileManager); });
}

FileCache &AppContext::cacheManager()
{
    return lazy(m_cacheManager, [] { return std::make_unique<FileCache>(FileCache::kCacheManager); });
}

FileCache &AppContext::headManager()
{
    return lazy(m_headManager, [] { return std::make_unique<FileCache>(FileCache::kHeadManager); });
}

} // namespace zelko
