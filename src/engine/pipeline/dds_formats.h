#pragma once
// The one DDS writer: the table of the formats we write (DevIL's DXT1 among
// them), the header of each form written from it, the choice of a format per
// file, the settings translated into encode options, and the whole file of a
// chain of levels in a format. Both roads end here: ours, and DevIL's chain
// read as levels (dds_encoder.h).

#include "engine/encoders/block_encoders.h"
#include "engine/host/file_control.h"
#include "engine/encoders/level_view.h"
#include "engine/mipmaps/mipmap_chain.h"
#include "settings/app_settings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    BlockFormat block;        // the layout its encoder writes
    const char* fourCc;       // legacy FourCC; nullptr: the format has none (DX10 only)
    uint32_t dxgi;            // DXGI number of the _UNORM form
    uint32_t dxgiSrgb;        // of the _SRGB form; dxgi where there is none
    uint32_t blockBytes;      // bytes of a 4 x 4 block; 0: uncompressed, 4 bytes a pixel
    uint32_t bitsPerPixel;    // what "%bpp%" gives
    uint32_t readers;         // DdsReader bits
    BlockRowEncoder encode;
    const char* name;         // in messages
};

// The formats "DDS Format" chooses, DevIL's not among them.
std::span<const DdsFormatInfo> DdsFormats();
const DdsFormatInfo* FindDdsFormat(DdsFormatChoice choice);

struct DdsPlan {
    const DdsFormatInfo* format = nullptr;  // nullptr: DevIL's DXT1
    bool dx10 = false;
    EncodeOptions encode;  // rgbaOrder follows dx10
};

// The "DDS Quality" and "DDS Color Space" settings as the encoders and the
// chain take them; the one place they are read for that.
EncodeOptions EncodeOptionsOf(const AppSettings& s);

// DevIL's DXT1 (its header, its encoder of DevIL's bytes): what a plan
// without a format is written as.
const DdsFormatInfo& DevilDxt1Format();
DdsPlan DevilDxt1Plan();

// The format a file is written in: "AUTO" looks at the top level's alpha
// (all 255: BC1; only 0 and 255: BC1A; other: BC3, or BC7 at "best").
// "DEVIL" gives a plan without a format.
DdsPlan PlanDds(const AppSettings& s, const LevelView& top);

// Bytes of one level, the header (with its DX10 part) and the whole file.
uint64_t DdsLevelBytes(const DdsFormatInfo& format, uint64_t width, uint64_t height);
size_t DdsHeaderBytes(const DdsPlan& plan);
void WriteDdsHeader(uint8_t* out, const DdsPlan& plan, uint32_t width, uint32_t height, uint32_t levels);

struct DdsBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// The whole file of `levels` (top level first) as `plan` says, DevIL's DXT1
// for a plan without a format; empty when memory runs out or a stop through
// `control` came between block rows.
DdsBytes EncodeDds(const DdsPlan& plan, const std::vector<LevelView>& levels, FileControl* control = nullptr);

// Calls task(level, firstRow, endRow) over every block row of `levels`, on the
// shared work pool when there is enough work. `blockWeight` is the cost of a
// block relative to a DXT1 block of DevIL's encoder. Between block rows a stop
// through `control` is honoured (false: the levels are incomplete) and the
// encoding's progress told.
using BlockRowTask = std::function<void(size_t level, uint32_t firstRow, uint32_t endRow)>;
bool EncodeLevelsOnPool(const std::vector<LevelView>& levels, const BlockRowTask& task, uint64_t blockWeight = 1,
                        FileControl* control = nullptr);

// Encodes and decodes a small picture once per process and format: false when
// the encoder does not give back what it was given.
bool EncoderSelfCheck(const DdsFormatInfo& format);

// What a plan writes, in words: "bc7, dx10 header, DXGI format 99, 8 bpp".
QString DescribeDds(const DdsPlan& plan);

// The "DDS Format" keyword of what a plan writes ("bc7"; "devil" for DevIL's
// DXT1), as a report names it.
QString DdsFormatKeyword(const DdsPlan& plan);

// Our road for a file, up to the bytes: empty reason and `plan` and `chain`
// filled (the chain the mipmap settings ask for, from `levels`: the top level
// alone for our chain, DevIL's chain otherwise; `mipmaps` says which, in
// words), or why the file cannot be written. With "DDS Format" "DEVIL" the
// plan has no format: the levels go to DevIL's DXT1 as our encoder makes it.
// A stop through `control` while our chain is built ends it with a reason.
QString PrepareOurDds(const AppSettings& s, const std::vector<LevelView>& levels, DdsPlan& plan, MipmapChain& chain,
                      QString& mipmaps, FileControl* control = nullptr);

}  // namespace quorvel
