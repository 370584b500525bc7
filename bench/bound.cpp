// The bound of a conversion: only the work no PNG-to-DDS run can skip, done
// the fastest way we have: read the file, inflate and unfilter it straight
// into BGRA (our PNG reader: libdeflate, rows on every core), DevIL's mipmaps,
// our DXT1 encoder on every core, one write. No settings, no checks beyond
// the reader's. quorvel is measured against it.
//
// Usage: quorvel_bound in.png out.dds   (exit code 0 when the file was written)

#include "engine/pipeline/dds_encoder.h"
#include "engine/png/png_decode.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s in.png out.dds\n", argv[0]);
        return 2;
    }
    PngDecoder png;
    if (!png.OpenFile(argv[1])) {
        std::fprintf(stderr, "%s: not a plain PNG our reader takes\n", argv[1]);
        return 1;
    }
    ilInit();
    iluInit();
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    if (!ilTexImage(png.Width(), png.Height(), 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, nullptr) || !ilGetData()) return 1;
    png.DecodeInto(ilGetData());
    iluBuildMipmaps();
    const DdsBytes dds = EncodeDdsLikeDevil(name);
    if (!dds.data) return 1;
    const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    size_t done = 0;
    while (done < dds.size) {
        const ssize_t n = ::write(fd, dds.data.get() + done, dds.size - done);
        if (n <= 0) return 1;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : 1;
}
