#pragma once

#include "api_envelope.h"
#include "api_request.h"

#include <QSqlDatabase>

namespace zelko::devserver {

class BackendApi;

// Complaints and the group operations the backend keeps: group notices and
// the group ban list (stored by group ID), and the administrator's revoke of
// a group message by sequence.
class GroupEndpoints
{
public:
    static constexpr int kMaxNoticeLength = 512 * 1024;
    static constexpr int kMaxComplaintLength = 2000;
    static constexpr int kMaxComplaintImages = 9;

    explicit GroupEndpoints(BackendApi &api);
    bool createSchema();
    void registerEndpoints();

private:
    ApiReply _saveComplaint(ApiRequest &request);
    ApiReply _revokeGroupMessage(ApiRequest &request);
    ApiReply _setGroupBan(ApiRequest &request);
    ApiReply _groupBanList(ApiRequest &request);
    ApiReply _saveGroupNotice(ApiRequest &request);
    ApiReply _groupNotice(ApiRequest &request);
    // nullopt when the caller may go on: with the IM half's groups, a member
    // (`needAdmin` false) or an administrator or owner (`needAdmin` true) of `groupId`.
    std::optional<ApiReply> _refuseUnlessInGroup(const ApiRequest &request, const QString &groupId,
                                                 bool needAdmin) const;

    BackendApi &m_api;
    QSqlDatabase m_db;
};

} // namespace zelko::devserver
