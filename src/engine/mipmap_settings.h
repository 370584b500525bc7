#pragma once
// What the "Mipmap ..." settings ask of a file's chain: DevIL's chain as it
// is (every setting at its default), DevIL's chain cut to the level limits, or
// our chain (mipmap_chain.h) in place of iluBuildMipmaps.

#include "engine/mipmap_chain.h"
#include "settings/app_settings.h"

#include <IL/il.h>
#include <QString>

namespace quorvel {

// Some mipmap setting is away from its default: the file takes our DDS road.
bool WantsOwnMipmaps(const AppSettings& s);
// Our chain replaces DevIL's: a filter of ours, or alpha weighting, alpha
// coverage or a normal map, which DevIL's nearest-pixel chain cannot do (they
// take the "BOX" filter when "Mipmap Filter" is "DEVIL").
bool UsesOwnFilter(const AppSettings& s);
MipmapOptions MipmapOptionsOf(const AppSettings& s);

// The levels of the DevIL image `name`, top level first: ours, or DevIL's
// (iluBuildMipmaps already run) within the level limits. Empty reason, or why
// there are none. `how` says which chain it is, in words. A stop through
// `control` ends our chain between levels with no levels.
QString BuildFileChain(const AppSettings& s, ILuint name, MipmapChain& chain, QString& how,
                       FileControl* control = nullptr);

}  // namespace quorvel
