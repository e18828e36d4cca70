#pragma once

#include "im/records/im_types.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace zelko::devserver {

class ImService;

// Applications to join a group (type 0) and invitations that need a
// manager's approval (type 2), in `im_group_applications`. They are listed to
// the group's owner and administrators; a handled one stays in the list with
// who handled it and how. Each manager's "read up to" mark, in
// `im_group_application_reads`, gives their unread count.
class GroupApplicationStore
{
public:
    explicit GroupApplicationStore(ImService &service);

    static void createSchema(ImService &service);

    struct Application
    {
        qint64 id = 0;
        QString groupID;
        QString fromUser; // applicant, or the inviter of a type-2 invitation
        QString toUser;   // the invitee; "" for a join application
        qint64 addTime = 0;
        QString requestMsg;
        int type = ImGroupApplicationType::Join;
        QString handledBy; // "" while pending
        int handleResult = ImGroupApplicationHandleResult::Refuse;
        QString handledMsg;
    };

    // Stores a pending application; one still pending with the same group,
    // applicant, invitee and type is replaced (a repeated request). False on storage failure.
    bool addPending(const Application &application);
    // The pending application with these keys (as G17 names one).
    std::optional<Application> pending(const QString &groupId, const QString &fromUser, const QString &toUser,
                                       int type, qint64 addTime) const;
    bool markHandled(qint64 id, const QString &handledBy, bool accepted, const QString &message);
    // Every application of the groups `viewer` manages, newest first, as they see it.
    QList<ImGroupApplication> listFor(const QString &viewer) const;
    // Pending applications of the groups `viewer` manages that arrived after their read mark.
    int unreadFor(const QString &viewer) const;
    bool markRead(const QString &viewer);

private:
    ImGroupApplication _view(const Application &application, const QString &viewer) const;

    QSqlDatabase m_db;
    ImService &m_service;
};

} // namespace zelko::devserver
