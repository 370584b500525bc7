#pragma once
// Names for the values of the settings that pick one of several choices. The
// settings keep their stored integers; each value here is the code of the
// keyword beside it (settings/keywords.cpp), which a test holds them to.

#include <cstdint>

namespace quorvel {

// "Frame" (doFrame): NONE, SOLID.
enum FrameChoice : int8_t { FrameNone = 0, FrameSolid = 1 };
// "Watermark" (doWatermark): NONE, TEXT, IMAGE.
enum WatermarkChoice : int8_t { WatermarkNone = 0, WatermarkText = 1, WatermarkPicture = 2 };
// "File Timestamp": CURRENT, ORIGINAL, CUSTOM.
enum TimestampChoice : int8_t { TimestampCurrent = 0, TimestampOriginal = 1, TimestampCustom = 2 };
// "Image Rotation Type": SIMPLE, ADVANCED.
enum RotationChoice : int8_t { RotationSimple = 0, RotationAdvanced = 1 };
// "Image Resize Type": ALLIMAGES, LARGEIMAGES.
enum ResizeScopeChoice : int8_t { ResizeAllImages = 0, ResizeLargeImages = 1 };
// Width and height units: PIXELS, PERCENT.
enum SizeUnitChoice : int8_t { UnitPixels = 0, UnitPercent = 1 };
// "Image Resize Algorithm": BOX, BILINEAR, BSPLINE, BICUBIC, CATMULLROM, LANCZOS.
enum ResizeFilterChoice : int8_t {
    FilterBox = 0,
    FilterBilinear = 1,
    FilterBSpline = 2,
    FilterBicubic = 3,
    FilterCatmullRom = 4,
    FilterLanczos = 5,
};
// "Mipmap Filter": DEVIL (DevIL's chain), BOX, TRIANGLE, KAISER.
enum MipmapFilterChoice : int8_t { MipmapDevil = 0, MipmapBox = 1, MipmapTriangle = 2, MipmapKaiser = 3 };
// "DDS Format", "DDS Quality", "DDS Color Space", "DDS Header" (the pipeline
// turns quality and colour space into the encoders' own options).
enum class DdsFormatChoice : int8_t { Devil, Bc1, Bc1a, Bc2, Bc3, Bc4, Bc5, Bc7, Rgba8, Auto };
enum class DdsQualityChoice : int8_t { Fast, Normal, Best };
enum class DdsColorSpaceChoice : int8_t { Srgb, Linear };
enum class DdsHeaderChoice : int8_t { Auto, Dx10 };
// "Font Style": REGULAR, BOLD, ITALIC, BOLDITALIC.
enum FontStyleChoice : int8_t { StyleRegular = 0, StyleBold = 1, StyleItalic = 2, StyleBoldItalic = 3 };
// "Font Effect": NONE, UNDERLINE, STRIKETHROUGHT.
enum FontEffectChoice : int8_t { EffectNone = 0, EffectUnderline = 1, EffectStrikeOut = 2 };
// "Text Alignment": LEFT, CENTER, RIGHT.
enum TextAlignmentChoice : int8_t { AlignTextLeft = 0, AlignTextCentre = 1, AlignTextRight = 2 };
// Watermark boundary: IMAGE, FRAME.
enum BoundaryChoice : int8_t { BoundImage = 0, BoundFrame = 1 };
// Watermark position: TOPLEFT ... BOTTOMRIGHT, row by row.
enum PositionChoice : int8_t {
    PlaceTopLeft = 0,
    PlaceTopCentre = 1,
    PlaceTopRight = 2,
    PlaceMiddleLeft = 3,
    PlaceMiddleCentre = 4,
    PlaceMiddleRight = 5,
    PlaceBottomLeft = 6,
    PlaceBottomCentre = 7,
    PlaceBottomRight = 8,
};

}  // namespace quorvel
