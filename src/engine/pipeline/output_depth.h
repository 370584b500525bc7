#pragma once
// The output bit depth: the format's BPP setting, or the "Auto" choice per file.

#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "engine/freeimage/image_handoff.h"

#include "engine/freeimage/freeimage_lazy.h"

namespace quorvel {

int ChooseAutoBitDepth(const FormatTable& t, const QString& format, int sourceBpp);
// The depth the file is written with; the "Auto" choice is made (and kept in the result) from its loadedBpp.
int ResolveOutputBitDepth(const ConversionTask& task, ConversionResult& result);
ImagePtr ApplyOutputBitDepth(ImagePtr image, const ConversionTask& task, ConversionResult& result);

}  // namespace quorvel
