#pragma once

namespace zelko::devserver {

class BackendApi;

// The loopback-only routes that tests use (registered only with --test-hooks):
//   GET  /_test/sms-code?phone=P  -> {"code":"123456"} (latest valid code), 404 when none
//   POST /_test/fault {"path":"/api/..","mode":"delay|close|http500|notjson|empty","ms":N,"times":K}
class TestHooks
{
public:
    explicit TestHooks(BackendApi &api);
    void registerRoutes();

private:
    BackendApi &m_api;
};

} // namespace zelko::devserver
