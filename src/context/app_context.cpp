#include "context/app_context.h"

#include "platform/preferences_store.h"

namespace zelko {

AppContext::AppContext(AppConfig config, std::unique_ptr<PreferencesStore> preferences)
    : m_config(std::move(config)), m_preferences(std::move(preferences))
{
}

AppContext::~AppContext() = default;

State<LoginState> &AppContext::loginProvider()
{
    return lazy(m_loginProvider, [] { return std::make_unique<State<LoginState>>(); });
}

} // namespace zelko
