/*
 * Turns the mipmap settings into the levels a file is written with. BuildFileChain translates the
 * settings once through MipmapOptionsOf, then lets UsesOwnFilter choose between filtering a new
 * chain from the top level and keeping the levels it was given. The level limits reach both ways:
 * through the options into the builder, or as a cut of the given levels.
 */
#include "engine/pipeline/mipmap_settings.h"

#include "engine/pipeline/dds_formats.h"
#include "engine/host/file_control.h"
#include "settings/choices.h"
#include "settings/keywords.h"

#include <algorithm>

namespace quorvel {

// A level limit alone counts here but not in UsesOwnFilter: with mipmapLevels at 4 and the rest at
// their defaults, the given chain is kept and only cut.
bool WantsOwnMipmaps(const AppSettings& s)
{
    return UsesOwnFilter(s) || s.mipmapLevels > 0 || s.mipmapMinSize > 0;
}

bool UsesOwnFilter(const AppSettings& s)
{
    return s.mipmapFilter != MipmapDevil || s.mipmapAlpha != 0 || s.alphaCoverage > 0 || s.normalMap != 0;
}

MipmapOptions MipmapOptionsOf(const AppSettings& s)
{
    MipmapOptions o;
    o.filter = s.mipmapFilter == MipmapKaiser     ? MipmapFilterKind::Kaiser
               : s.mipmapFilter == MipmapTriangle ? MipmapFilterKind::Triangle
                                                  : MipmapFilterKind::Box;
    o.linearLight = EncodeOptionsOf(s).colourSpace == ColourSpace::Srgb;
    o.alphaWeighted = s.mipmapAlpha != 0;
    o.coverageThreshold = std::clamp<int32_t>(s.alphaCoverage, 0, 255);
    o.normalMap = s.normalMap != 0;
    // Negative limits become 0 before the cast; -1 would otherwise turn into 4294967295.
    o.maxLevels = static_cast<uint32_t>(std::max<int32_t>(s.mipmapLevels, 0));
    o.minSize = static_cast<uint32_t>(std::max<int32_t>(s.mipmapMinSize, 0));
    return o;
}

namespace {

QString Describe(const AppSettings& s, const MipmapOptions& o, bool own, size_t levels)
{
    // Indexed by the filter's enum value, so the order here must follow MipmapFilterKind.
    static const char* const kNames[] = {"box", "triangle", "kaiser"};
    QString text = own ? QLatin1String(kNames[static_cast<int>(o.filter)]) : QStringLiteral("devil (iluBuildMipmaps)");
    if (own && s.mipmapFilter == MipmapDevil) text += QStringLiteral(" (devil has no alpha weighting, coverage or normal maps)");
    if (own) {
        text += o.normalMap ? QStringLiteral(", normal map") : o.linearLight ? QStringLiteral(", linear light") : QStringLiteral(", stored values");
        if (o.alphaWeighted && !o.normalMap) text += QStringLiteral(", alpha-weighted colour");
        if (o.coverageThreshold > 0) text += QStringLiteral(", alpha coverage at %1").arg(o.coverageThreshold);
    }
    return text + QStringLiteral(", %1 levels").arg(levels);
}

}  // namespace

QString BuildFileChain(const AppSettings& s, const std::vector<LevelView>& levels, MipmapChain& chain, QString& how,
                       FileControl* control)
{
    const MipmapOptions o = MipmapOptionsOf(s);
    const bool own = UsesOwnFilter(s);
    chain = {};
    if (own) {
        // Only the top level: no chain was built.
        if (levels.size() != 1) return QStringLiteral("the image could not be read for its mipmaps");
        chain = BuildMipmapChain(levels[0], o, control);
        // Asked before the empty check, since a stop also leaves no levels and would be reported
        // as out of memory.
        if (FileCancelled(control)) return QStringLiteral("stopped");
        if (chain.levels.empty()) return QStringLiteral("out of memory");
    } else {
        chain.levels = levels;
        if (chain.levels.empty()) return QStringLiteral("the mipmap chain could not be read");
        const uint32_t count = MipmapLevelCount(chain.levels[0].width, chain.levels[0].height, o.maxLevels, o.minSize);
        // This only shortens: a limit above the number of levels given adds none.
        if (chain.levels.size() > count) chain.levels.resize(count);
    }
    how = Describe(s, o, own, chain.levels.size());
    return {};
}

}  // namespace quorvel
