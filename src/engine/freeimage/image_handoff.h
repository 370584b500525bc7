#pragma once
// How an image operation hands on its result: one image alive at a time, and
// always one owner, so a step that throws frees the picture it holds.

#include "engine/freeimage/freeimage_lazy.h"

#include <memory>

namespace quorvel {

struct FreeImageDeleter {
    void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using ImagePtr = std::unique_ptr<FIBITMAP, FreeImageDeleter>;

// Swaps the image for `next`, a step's result, freeing the old one; a failed
// call (NULL) leaves no image, so the file fails cleanly further down the pipeline.
inline void ReplaceImage(ImagePtr& image, FIBITMAP* next)
{
    if (next != image.get()) image.reset(next);
}

inline ImagePtr WidenTo24Bits(ImagePtr image)
{
    ReplaceImage(image, FreeImage_ConvertTo24Bits(image.get()));
    return image;
}

}  // namespace quorvel
