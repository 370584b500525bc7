#pragma once
// FreeImage loads every file our reader does not take and holds the image
// steps; with the dozen libraries only it brings (camera raw, OpenEXR, JPEG
// XR, JPEG 2000...) it is about 3 ms and 1.5 MiB of every start. The engine
// module reaches it through this header (QUORVEL_FREEIMAGE_ON_DEMAND), so it
// is loaded at its first call: a plain file with no step never maps it.
// Everything else calls FreeImage as it is linked.

#include <FreeImage.h>

namespace quorvel {

// FreeImage loaded, once per process; false after one line on standard error
// that says why it could not be. Every road into FreeImage asks this first.
bool FreeImageAvailable();
// The message sink FreeImage is given as it loads (now, if it has).
void UseFreeImageMessageSink(FreeImage_OutputMessageFunction sink);
// One of FreeImage's functions by name; a call that passed FreeImageAvailable
// by mistake ends the process with the name rather than jumping to nowhere.
void* FreeImageFunction(const char* name);

}  // namespace quorvel

#ifdef QUORVEL_FREEIMAGE_ON_DEMAND
// Each call site keeps its function once found. A call through a pointer has
// no default arguments: the calls below give every argument.
#define QV_FREEIMAGE(name)                                                                                   \
    ([] {                                                                                                    \
        static const auto function = reinterpret_cast<decltype(&::name)>(::quorvel::FreeImageFunction(#name)); \
        return function;                                                                                     \
    }())
#define FreeImage_AdjustColors QV_FREEIMAGE(FreeImage_AdjustColors)
#define FreeImage_CloseMemory QV_FREEIMAGE(FreeImage_CloseMemory)
#define FreeImage_ConvertTo24Bits QV_FREEIMAGE(FreeImage_ConvertTo24Bits)
#define FreeImage_ConvertTo32Bits QV_FREEIMAGE(FreeImage_ConvertTo32Bits)
#define FreeImage_ConvertTo8Bits QV_FREEIMAGE(FreeImage_ConvertTo8Bits)
#define FreeImage_ConvertToGreyscale QV_FREEIMAGE(FreeImage_ConvertToGreyscale)
#define FreeImage_ConvertToRawBits QV_FREEIMAGE(FreeImage_ConvertToRawBits)
#define FreeImage_FlipHorizontal QV_FREEIMAGE(FreeImage_FlipHorizontal)
#define FreeImage_FlipVertical QV_FREEIMAGE(FreeImage_FlipVertical)
#define FreeImage_GetBPP QV_FREEIMAGE(FreeImage_GetBPP)
#define FreeImage_GetHeight QV_FREEIMAGE(FreeImage_GetHeight)
#define FreeImage_GetImageType QV_FREEIMAGE(FreeImage_GetImageType)
#define FreeImage_GetWidth QV_FREEIMAGE(FreeImage_GetWidth)
#define FreeImage_Load QV_FREEIMAGE(FreeImage_Load)
#define FreeImage_LoadFromHandle QV_FREEIMAGE(FreeImage_LoadFromHandle)
#define FreeImage_LoadFromMemory QV_FREEIMAGE(FreeImage_LoadFromMemory)
#define FreeImage_OpenMemory QV_FREEIMAGE(FreeImage_OpenMemory)
#define FreeImage_Rescale QV_FREEIMAGE(FreeImage_Rescale)
#define FreeImage_Rotate QV_FREEIMAGE(FreeImage_Rotate)
#define FreeImage_RotateEx QV_FREEIMAGE(FreeImage_RotateEx)
#define FreeImage_SetOutputMessage QV_FREEIMAGE(FreeImage_SetOutputMessage)
#define FreeImage_Threshold QV_FREEIMAGE(FreeImage_Threshold)
#define FreeImage_TmoDrago03 QV_FREEIMAGE(FreeImage_TmoDrago03)
#define FreeImage_Unload QV_FREEIMAGE(FreeImage_Unload)
#endif
