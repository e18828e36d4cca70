#include "ui/theme/font_config_warmup.h"

#ifdef ZELKO_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace zelko::theme {

FontConfigWarmup::FontConfigWarmup()
{
#ifdef ZELKO_HAS_FONTCONFIG
    // The default configuration is process-wide: Qt's font database finds it
    // loaded and only lists the fonts. It is loaded as FcInit would, without
    // FcInit's last step, a parse of every configuration file available (not
    // only of those enabled), kept only for their descriptions in tools that
    // list them: that doubles the files read and matches no font.
    m_thread = std::thread([] {
        FcConfig *config = FcConfigCreate();
        if (config && FcConfigParseAndLoad(config, nullptr, FcTrue) && FcConfigBuildFonts(config)
            && FcConfigSetCurrent(config)) {
            FcConfigDestroy(config); // the current configuration holds its own reference
            return;
        }
        if (config)
            FcConfigDestroy(config);
        FcInit(); // whatever went wrong, fontconfig's own start (with its fallback configuration)
    });
#endif
}

void FontConfigWarmup::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace zelko::theme
