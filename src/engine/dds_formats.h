#pragma once
// Our DDS road, taken when "DDS Format" is not "DEVIL" or our mipmap chain
// runs: the one table of the formats we write, the header of each form written
// from it, the choice of a format per file, and the whole file of a mipmap
// chain in that format.

#include "engine/block_encoders.h"
#include "engine/dds_encoder.h"
#include "engine/mipmap_chain.h"
#include "settings/app_settings.h"

#include <IL/il.h>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace quorvel {

// Readers known to take a form of the format (Debian 12's).
enum DdsReader : uint32_t {
    PillowLegacy = 1,   // the legacy header
    PillowDx10 = 2,     // the DX10 header
    NvddsinfoLegacy = 4,
    MagickLegacy = 8,
};

struct DdsFormatInfo {
    DdsFormatChoice choice;   // the setting's code; its keyword names the format
    const char* fourCc;       // legacy FourCC; nullptr: the format has none (DX10 only)
    uint32_t dxgi;            // DXGI number of the _UNORM form
    uint32_t dxgiSrgb;        // of the _SRGB form; dxgi where there is none
    uint32_t blockBytes;      // bytes of a 4 x 4 block; 0: uncompressed, 4 bytes a pixel
    uint32_t bitsPerPixel;    // what "%bpp%" gives
    uint32_t readers;         // DdsReader bits
    BlockRowEncoder encode;
    const char* name;         // in messages
};

std::span<const DdsFormatInfo> DdsFormats();
const DdsFormatInfo* FindDdsFormat(DdsFormatChoice choice);

struct DdsPlan {
    const DdsFormatInfo* format = nullptr;  // nullptr: DevIL's road
    bool dx10 = false;
    bool srgb = false;
    DdsQualityChoice quality = DdsQualityChoice::Normal;
};

// The format a file is written in: "AUTO" looks at the top level's alpha
// (all 255: BC1; only 0 and 255: BC1A; other: BC3, or BC7 at "best").
// "DEVIL" gives a plan without a format.
DdsPlan PlanDds(const AppSettings& s, const DxtLevel& top);

// Bytes of one level, the header (with its DX10 part) and the whole file.
uint64_t DdsLevelBytes(const DdsFormatInfo& format, uint64_t width, uint64_t height);
size_t DdsHeaderBytes(const DdsPlan& plan);
void WriteDdsHeader(uint8_t* out, const DdsPlan& plan, uint32_t width, uint32_t height, uint32_t levels);

// The whole file; empty when memory runs out.
DdsBytes EncodeDds(const DdsPlan& plan, const std::vector<DxtLevel>& levels, FileControl* control = nullptr);

// Encodes and decodes a small picture once per process and format: false when
// the encoder does not give back what it was given.
bool EncoderSelfCheck(const DdsFormatInfo& format);

// What a plan writes, in words: "bc7, dx10 header, BC7_UNORM_SRGB (99), 8 bpp".
QString DescribeDds(const DdsPlan& plan);

// The "DDS Format" keyword of what a plan writes ("bc7"; "devil" for DevIL's
// DXT1), as a report names it.
QString DdsFormatKeyword(const DdsPlan& plan);

// Our road for a file, up to the bytes: empty reason and `plan` and `chain`
// filled (the chain the mipmap settings ask for; `mipmaps` says which, in
// words), or why the file cannot be written. With "DDS Format" "DEVIL" the
// plan has no format: the levels go to DevIL's DXT1 as our encoder makes it.
// A stop through `control` while our chain is built ends it with a reason.
QString PrepareOurDds(const AppSettings& s, ILuint name, DdsPlan& plan, MipmapChain& chain, QString& mipmaps,
                      FileControl* control = nullptr);

}  // namespace quorvel
