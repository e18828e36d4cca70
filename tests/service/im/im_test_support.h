#pragma once

#include "im/sdk/im_listeners.h"
#include "im/sdk/remote_im_sdk.h"

#include <QCoro/QCoroTask>

#include <memory>

// Shared pieces of the IM protocol tests: a listener that records every event
// it gets, and a RemoteImSdk with short time-outs and back-off.
namespace imtest {

using namespace zelko;

struct RecordingListener : ImSdkListener, ImFriendshipListener, ImMessageListener
{
    int connecting = 0;
    int connected = 0;
    int connectFailed = 0;
    int kicked = 0;
    int sigExpired = 0;
    QList<ImUserProfile> selfUpdates;
    QList<ImUserStatus> statuses;
    QList<ImFriendInfo> friendChanges;
    QList<ImMessage> messages;

    void onConnecting() override { ++connecting; }
    void onConnectSuccess() override { ++connected; }
    void onConnectFailed(int, const QString &) override { ++connectFailed; }
    void onKickedOffline() override { ++kicked; }
    void onUserSigExpired() override { ++sigExpired; }
    void onSelfInfoUpdated(const ImUserProfile &profile) override { selfUpdates.append(profile); }
    void onUserStatusChanged(const QList<ImUserStatus> &list) override { statuses.append(list); }
    void onFriendInfoChanged(const QList<ImFriendInfo> &list) override { friendChanges.append(list); }
    void onNewMessage(const ImMessage &message) override { messages.append(message); }

    // The last status received for `userID`, or 0.
    int lastStatusOf(const QString &userID) const
    {
        for (auto it = statuses.crbegin(); it != statuses.crend(); ++it) {
            if (it->userID == userID)
                return it->statusType;
        }
        return 0;
    }
};

// A started SDK with its listener installed for every kind the tests watch.
struct Client
{
    RecordingListener events;
    std::unique_ptr<RemoteImSdk> sdk;

    Client(const QString &url, int requestTimeoutMs = 2000)
    {
        RemoteImSdk::Options options;
        options.url = QUrl(url);
        options.requestTimeoutMs = requestTimeoutMs;
        options.reconnectInitialMs = 50;
        options.reconnectMaxMs = 400;
        sdk = std::make_unique<RemoteImSdk>(options);
        sdk->addFriendshipListener(&events);
        sdk->addMessageListener(&events);
    }
    bool init(const QString &appId) { return QCoro::waitFor(sdk->initSdk(appId, &events)); }
};

} // namespace imtest
