/*
 * Settles the depth a file is written with and converts the picture when that depth is 32; for
 * other depths the picture goes on unchanged.
 */
#include "engine/output_depth.h"

#include "engine/image_handoff.h"

namespace quorvel {

int ChooseAutoBitDepth(const FormatTable& t, const QString& format, int sourceBpp)
{
    const std::vector<int> depths = OutputBitDepths(t, format);
    // The first depth large enough wins, so the order matters: from 8, 24, 32 a source of 16 takes
    // 24, and one of 64 falls back to 32.
    for (int depth : depths) {
        if (depth >= sourceBpp) return depth;
    }
    return depths.empty() ? 0 : depths.back();
}

int ResolveOutputBitDepth(ConversionJob& job)
{
    if (job.autoBpp) job.targetBpp = ChooseAutoBitDepth(Formats(), job.outputFormat, job.loadedBpp);
    return job.targetBpp;
}

ImagePtr ApplyOutputBitDepth(ImagePtr image, ConversionJob& job)
{
    if (!image) return image;
    ResolveOutputBitDepth(job);
    if (static_cast<int>(FreeImage_GetBPP(image.get())) == job.targetBpp) return image;
    if (job.targetBpp == 32) ReplaceImage(image, FreeImage_ConvertTo32Bits(image.get()));
    return image;
}

}  // namespace quorvel
