#pragma once
// What the "Mipmap ..." settings ask of a file's chain: DevIL's chain as it
// is (every setting at its default), DevIL's chain cut to the level limits, or
// our chain (mipmap_chain.h) in place of iluBuildMipmaps.

#include "engine/mipmaps/mipmap_chain.h"
#include "settings/app_settings.h"

#include <QString>

#include <vector>

namespace quorvel {

// Some mipmap setting is away from its default: the file takes our DDS road.
bool WantsOwnMipmaps(const AppSettings& s);
// Our chain replaces DevIL's: a filter of ours, or alpha weighting, alpha
// coverage or a normal map, which DevIL's nearest-pixel chain cannot do (they
// take the "BOX" filter when "Mipmap Filter" is "DEVIL").
bool UsesOwnFilter(const AppSettings& s);
MipmapOptions MipmapOptionsOf(const AppSettings& s);

// The levels of a file, top level first: our chain of `levels`' top level
// (its only one), or `levels` themselves (DevIL's chain, iluBuildMipmaps
// already run) within the level limits. Empty reason, or why there are none.
// `how` says which chain it is, in words. A stop through `control` ends our
// chain between levels with no levels.
QString BuildFileChain(const AppSettings& s, const std::vector<LevelView>& levels, MipmapChain& chain, QString& how,
                       FileControl* control = nullptr);

}  // namespace quorvel
