#pragma once

#include "common/state.h"
#include "im/records/im_types.h"
#include "im/sdk/im_listeners.h"

#include <QCoro/QCoroTask>

#include <QMap>
#include <QObject>
#include <QString>

namespace zelko {

class ImSdk;
class TimService;

// Online statuses by user ID (status type 1 online, 2 offline).
using UserStatusMap = QMap<QString, ImUserStatus>;

// Who is online: the presence map the conversation rows and contacts show.
// It follows the service's status reports and friends' chosen presence
// ("OLStatus"), and forgets everything when the signed-in user changes.
class UserPresence : public QObject, public ImFriendshipListener
{
    Q_OBJECT
public:
    UserPresence(ImSdk &sdk, TimService &tim, QObject *parent = nullptr);
    ~UserPresence() override;

    State<UserStatusMap> &statusProvider() { return m_statuses; }

    // Statuses the service reported: taken as they are, except that a user
    // whose chosen presence is "invisible" shows offline.
    void onUserStatusChanged(const QList<ImUserStatus> &statuses);
    // Statuses fetched by a service: taken as they are.
    void merge(const QList<ImUserStatus> &statuses);
    // --- ImFriendshipListener: a friend who chose "invisible" shows offline;
    // for one who chose "online" the real connection state is asked for.
    void onFriendInfoChanged(const QList<ImFriendInfo> &friends) override;

    // Forgets every status; answers still on their way are dropped.
    void reset();

private:
    QCoro::Task<void> _updatePresence(QList<ImUserStatus> statuses);
    QCoro::Task<void> _updateFriendPresence(QList<ImFriendInfo> friends);

    ImSdk &m_sdk;
    TimService &m_tim;
    State<UserStatusMap> m_statuses;
    int m_generation = 0; // bumped by reset
};

} // namespace zelko
