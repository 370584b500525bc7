#pragma once
// Built-in artwork: PNG files compiled into the program, found by name.
// Names: "<Key>_16" and "<Key>_16@2x" (32 x 32) for every image key,
// "Convert_64" and "Convert_64@2x", "Banner" and "Banner@2x" (360 x 40),
// "Picture" and "Picture@2x" (270 x 75).

namespace quorvel {

struct EmbeddedImage {
    const char* name;
    const unsigned char* data;  // the bytes of a PNG file
    unsigned long size;
};

const EmbeddedImage* FindEmbeddedImage(const char* name);  // nullptr when unknown

}  // namespace quorvel
