#include "context/app_context.h"

#include "platform/file_cache.h"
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
