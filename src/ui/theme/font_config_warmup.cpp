#include "ui/theme/font_config_warmup.h"

#ifdef ZELKO_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <vector>

namespace zelko::theme {

namespace {

#ifdef ZELKO_HAS_FONTCONFIG
// Whether `config` knows a font of the family `name` (matched as fontconfig
// lists families: in any of a font's names, case and blanks ignored).
bool hasFamily(FcConfig *config, const QByteArray &name)
{
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool found = false;
    if (pattern && objects && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()))) {
        if (FcFontSet *fonts = FcFontList(config, pattern, objects)) {
            found = fonts->nfont > 0;
            FcFontSetDestroy(fonts);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return found;
}
#endif

} // namespace

FontConfigWarmup::FontConfigWarmup(QStringList preferredFamilies) : m_preferred(std::move(preferredFamilies))
{
#ifdef ZELKO_HAS_FONTCONFIG
    // The names in fontconfig's UTF-8.
    std::vector<QByteArray> names;
    for (const QString &family : std::as_const(m_preferred))
        names.push_back(family.toUtf8());
    // The default configuration is process-wide: Qt's font database finds it
    // loaded and only lists the fonts. It is loaded as FcInit would, without
    // FcInit's last step, a parse of every configuration file available (not
    // only of those enabled), kept only for their descriptions in tools that
    // list them: that doubles the files read and matches no font.
    m_thread = std::thread([this, names = std::move(names)] {
        FcConfig *config = FcConfigCreate();
        if (config && FcConfigParseAndLoad(config, nullptr, FcTrue) && FcConfigBuildFonts(config)) {
            for (std::size_t i = 0; i < names.size() && m_installed < 0; ++i) {
                if (hasFamily(config, names[i]))
                    m_installed = int(i);
            }
            if (FcConfigSetCurrent(config)) {
                FcConfigDestroy(config); // the current configuration holds its own reference
                return;
            }
        }
        if (config)
            FcConfigDestroy(config);
        m_installed = -1;
        FcInit(); // whatever went wrong, fontconfig's own start (with its fallback configuration)
    });
#endif
}

void FontConfigWarmup::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

QStringList FontConfigWarmup::families() const
{
    if (m_installed >= 0)
        return {m_preferred.at(m_installed)};
    return m_preferred;
}

} // namespace zelko::theme
