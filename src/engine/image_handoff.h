#pragma once
// How an image operation hands on its result: one image alive at a time.

#include <FreeImage.h>

namespace quorvel {

// Swaps `image` for `next`, freeing the old one; a failed call (NULL) leaves
// no image, so the file fails cleanly further down the pipeline.
inline FIBITMAP* ReplaceImage(FIBITMAP* image, FIBITMAP* next)
{
    if (next != image) FreeImage_Unload(image);
    return next;
}

inline FIBITMAP* WidenTo24Bits(FIBITMAP* image)
{
    return ReplaceImage(image, FreeImage_ConvertTo24Bits(image));
}

}  // namespace quorvel
