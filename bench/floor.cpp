// The floor of a conversion: only the library calls every PNG-to-DDS run must
// make (load, 32-bit pixels, mipmaps, DDS save), with nothing of ours around
// them. The benchmark measures quorvel against it.
//
// Usage: quorvel_floor in.png out.dds   (exit code 0 when the file was written)

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s in.png out.dds\n", argv[0]);
        return 2;
    }
    ilInit();
    iluInit();

    FIBITMAP* image = FreeImage_Load(FIF_PNG, argv[1], PNG_DEFAULT);
    if (!image) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    if (FreeImage_GetBPP(image) != 32) {
        FIBITMAP* converted = FreeImage_ConvertTo32Bits(image);
        FreeImage_Unload(image);
        image = converted;
        if (!image) return 1;
    }
    const unsigned width = FreeImage_GetWidth(image);
    const unsigned height = FreeImage_GetHeight(image);
    const size_t pitch = size_t{width} * 4;
    std::unique_ptr<BYTE[]> pixels(new BYTE[pitch * height]);
    // Blue, green, red, alpha bytes, bottom row first: DevIL's lower-left origin.
    FreeImage_ConvertToRawBits(pixels.get(), image, static_cast<int>(pitch), 32,
                               0x00FF0000, 0x0000FF00, 0x000000FF, FALSE);
    FreeImage_Unload(image);

    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    if (!ilTexImage(width, height, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, pixels.get())) return 1;
    pixels.reset();
    if (!iluBuildMipmaps()) return 1;

    ilEnable(IL_FILE_OVERWRITE);
    const bool saved = ilSave(IL_DDS, argv[2]) == IL_TRUE;
    ilDeleteImages(1, &name);
    if (!saved) std::fprintf(stderr, "cannot save %s\n", argv[2]);
    return saved ? 0 : 1;
}
