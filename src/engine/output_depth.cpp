#include "engine/output_depth.h"

namespace quorvel {

int ChooseAutoBitDepth(const FormatTable& t, const QString& format, int sourceBpp)
{
    const std::vector<int> depths = OutputBitDepths(t, format);
    for (int depth : depths) {
        if (depth >= sourceBpp) return depth;
    }
    return depths.empty() ? 0 : depths.back();
}

FIBITMAP* ApplyOutputBitDepth(FIBITMAP* image, ConversionJob& job)
{
    if (!image) return image;
    if (job.autoBpp) job.targetBpp = ChooseAutoBitDepth(Formats(), job.outputFormat, job.loadedBpp);
    if (static_cast<int>(FreeImage_GetBPP(image)) == job.targetBpp) return image;
    if (job.targetBpp == 32) {
        FIBITMAP* converted = FreeImage_ConvertTo32Bits(image);
        FreeImage_Unload(image);
        return converted;
    }
    return image;
}

}  // namespace quorvel
