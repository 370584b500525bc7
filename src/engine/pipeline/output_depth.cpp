/*
 * Settles the bit depth a file is written with and converts the image when that depth is 32; other
 * targets leave the pixels as they are.
 */
#include "engine/pipeline/output_depth.h"

#include "engine/freeimage/image_handoff.h"

namespace quorvel {

int ChooseAutoBitDepth(const FormatTable& t, const QString& format, int sourceBpp)
{
    const std::vector<int> depths = OutputBitDepths(t, format);
    // Takes the first depth that holds the source: from 8, 24, 32 a 16-bit source gets 24, while a
    // 64-bit one falls through to the last, 32.
    for (int depth : depths) {
        if (depth >= sourceBpp) return depth;
    }
    return depths.empty() ? 0 : depths.back();
}

int ResolveOutputBitDepth(const ConversionTask& task, ConversionResult& result)
{
    if (task.autoBpp) result.targetBpp = ChooseAutoBitDepth(Formats(), task.outputFormat, result.loadedBpp);
    return result.targetBpp;
}

ImagePtr ApplyOutputBitDepth(ImagePtr image, const ConversionTask& task, ConversionResult& result)
{
    if (!image) return image;
    ResolveOutputBitDepth(task, result);
    if (static_cast<int>(FreeImage_GetBPP(image.get())) == result.targetBpp) return image;
    if (result.targetBpp == 32) ReplaceImage(image, FreeImage_ConvertTo32Bits(image.get()));
    return image;
}

}  // namespace quorvel
