// Our mipmap chain of raw 8-bit RGBA pixels, every level written one after
// another: what the reference script compares with its own levels.
//   quorvel_mipmap_levels BOX|TRIANGLE|KAISER SRGB|LINEAR [alpha] WIDTH HEIGHT IN OUT

#include "engine/mipmaps/mipmap_chain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quorvel;

int main(int argc, char** argv)
{
    // The optional word is recognised only in third place and only among seven arguments. Once it
    // is erased, width, height, input and output sit at the same indexes in both forms of the
    // command.
    std::vector<std::string> args(argv + 1, argv + argc);
    MipmapOptions o;
    if (args.size() == 7 && args[2] == "alpha") {
        o.alphaWeighted = true;
        args.erase(args.begin() + 2);
    }
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: %s BOX|TRIANGLE|KAISER SRGB|LINEAR [alpha] WIDTH HEIGHT IN OUT\n", argv[0]);
        return 2;
    }
    o.filter = args[0] == "KAISER" ? MipmapFilterKind::Kaiser : args[0] == "TRIANGLE" ? MipmapFilterKind::Triangle : MipmapFilterKind::Box;
    o.linearLight = args[1] == "SRGB";
    const auto width = static_cast<uint32_t>(std::stoul(args[2])), height = static_cast<uint32_t>(std::stoul(args[3]));
    std::ifstream in(args[4], std::ios::binary);
    std::vector<uint8_t> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Widening width to size_t first keeps the product from wrapping at 32 bits. A 4 x 2 picture
    // must bring exactly 32 bytes; a file that could not be opened reads as none and is refused
    // here too.
    if (pixels.size() != size_t{width} * height * 4) {
        std::fprintf(stderr, "%s: %zu bytes, not %u x %u x 4\n", args[4].c_str(), pixels.size(), width, height);
        return 1;
    }
    const MipmapChain chain = BuildMipmapChain({pixels.data(), width, height, false, false}, o);
    std::ofstream out(args[5], std::ios::binary);
    for (const LevelView& l : chain.levels)
        out.write(reinterpret_cast<const char*>(l.pixels), static_cast<std::streamsize>(size_t{l.width} * l.height * 4));
    // Status 1 stands for a chain without levels or an output stream in a failed state, while 2 is
    // kept for a wrong argument count.
    return chain.levels.empty() || !out ? 1 : 0;
}
