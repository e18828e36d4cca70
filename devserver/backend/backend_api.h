#pragma once

#include "account_store.h"
#include "api_envelope.h"
#include "api_request.h"
#include "fault_injector.h"
#include "group_authority.h"
#include "sms_codes.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QObject>

#include <functional>
#include <memory>


namespace zelko::devserver {

class DevServer;
class AccountEndpoints;
class GroupEndpoints;
class UploadStore;
class TestHooks;

// The backend half of the stand-in: every "/api/" request passes one
// pipeline — test fault (when armed), size limit, decoding, the "sign"
// header with its TimeStamp window, the "sign" parameter, the login token —
// before its endpoint runs. Whatever fails answers a failure envelope and
// changes nothing.
class BackendApi : public QObject
{
    Q_OBJECT
public:
    enum class Access { Public, LoggedIn };
    enum class BodyKind { Form, Multipart };
    using Handler = std::function<ApiReply(ApiRequest &)>;

    static constexpr qint64 kMaxFormBody = 2 * 1024 * 1024;
    static constexpr qint64 kMaxMultipartBody = 100 * 1024 * 1024;
    static constexpr qint64 kTimeStampWindowSecs = 300;

    explicit BackendApi(DevServer &server, QObject *parent = nullptr);
    ~BackendApi() override;

    // Creates the tables and registers every route on the server. False when
    // the database cannot be prepared.
    bool start();

    void addEndpoint(const QString &path, QHttpServerRequest::Method method, Access access, BodyKind body,
                     Handler handler);

    DevServer &server() { return m_server; }
    AccountStore &accounts() { return m_accounts; }
    SmsCodes &smsCodes() { return m_smsCodes; }
    FaultInjector &faults() { return m_faults; }
    UploadStore &uploads() { return *m_uploads; } // valid after start()

    // The IM half's view of groups; it must outlive this object (or be reset to null).
    void setGroupAuthority(GroupAuthority *authority) { m_groupAuthority = authority; }
    GroupAuthority *groupAuthority() const { return m_groupAuthority; }

private:
    struct Endpoint
    {
        QString path;
        Access access;
        BodyKind body;
        Handler handler;
    };

    void _dispatch(const Endpoint &endpoint, const QHttpServerRequest &request, QHttpServerResponder &&responder);
    ApiReply _process(const Endpoint &endpoint, const QHttpServerRequest &request);
    std::optional<ApiReply> _verifySignatures(const ApiRequest &request) const;
    std::optional<ApiReply> _authenticate(ApiRequest &request);

    DevServer &m_server;
    AccountStore m_accounts;
    SmsCodes m_smsCodes;
    FaultInjector m_faults;
    std::unique_ptr<AccountEndpoints> m_accountEndpoints;
    std::unique_ptr<UploadStore> m_uploads;
    std::unique_ptr<GroupEndpoints> m_groupEndpoints;
    std::unique_ptr<TestHooks> m_testHooks;
    GroupAuthority *m_groupAuthority = nullptr;
};

} // namespace zelko::devserver
