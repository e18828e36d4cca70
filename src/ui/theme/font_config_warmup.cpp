#include "ui/theme/font_config_warmup.h"

#ifdef ZELKO_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace zelko::theme {

FontConfigWarmup::FontConfigWarmup()
{
#ifdef ZELKO_HAS_FONTCONFIG
    // The default configuration is process-wide: Qt's font database finds it
    // loaded and only lists the fonts.
    m_thread = std::thread([] { FcInit(); });
#endif
}

void FontConfigWarmup::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace zelko::theme
