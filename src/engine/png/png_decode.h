#pragma once
// A PNG reader of our own for the common 8-bit forms (grey, grey and alpha,
// RGB, RGBA, palette, each with its tRNS; plain or Adam7). It writes the
// pixels straight in the layout DevIL takes, BGRA with the bottom row first,
// and gives exactly what FreeImage's loader followed by its 32-bit conversion
// gives. Every file it cannot be sure of is declined: FreeImage then loads it,
// with its own pixels and its own reasons for a broken file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {

struct PngBufferUnmap {
    size_t size = 0;
    bool heap = false;  // a small buffer, from the heap
    void operator()(uint8_t* p) const;
};

class PngDecoder {
public:
    // Takes the whole file, checks its chunks, their CRCs and the zlib stream
    // and inflates it. False: not ours, FreeImage's loader takes the file.
    bool Open(const std::vector<uint8_t>& file);
    // The same for a file on disk (a native path); false also when it cannot be read.
    bool OpenFile(const char* nativePath);
    // The same for an open file, read from its start; its offset is left as it was.
    bool OpenDescriptor(int fd);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    // The bits per pixel FreeImage's loader reports for this file (8, 24 or 32).
    int FreeImageBpp() const { return freeImageBpp_; }

    // Unfilters the rows into `out`: Width() * Height() * 4 bytes, B G R A,
    // bottom row first. Only after a successful Open; frees the inflated rows.
    void DecodeInto(uint8_t* out);

    // Ours against FreeImage on the check's files (ReaderProbeFiles), byte for
    // byte; made anew on every call. Uses FreeImage.
    static bool CompareWithFreeImage();

private:
    // Anonymous memory of its own, first touched on every core; a small
    // buffer comes from the heap.
    using Buffer = std::unique_ptr<uint8_t[], PngBufferUnmap>;
    static Buffer Allocate(size_t size);

    // DecodeInto without counting the file.
    void Unpack(uint8_t* out);
    bool ReadChunks();
    bool ReadHeader();
    struct ChunkWalk;
    bool Inflate();
    // Pixels of one pass row, from `s` to every `step` bytes of `d`.
    void ConvertRun(const uint8_t* s, uint8_t* d, size_t count, size_t step) const;

    // Where each pass's rows lie in raw_ (one pass when not interlaced).
    struct PassRows {
        uint32_t width = 0, height = 0;
        size_t offset = 0;
    };

    Buffer file_;
    size_t fileSize_ = 0;
    Buffer raw_;                      // filter byte and row, per row of every pass
    size_t rawSize_ = 0;
    bool interlaced_ = false;
    PassRows passes_[7];
    std::vector<std::pair<size_t, uint32_t>> idat_;  // where each IDAT's data lies in file_, and its length
    size_t idatSize_ = 0;
    uint32_t width_ = 0, height_ = 0;
    int colourType_ = 0;
    int freeImageBpp_ = 0;
    size_t channels_ = 0;
    // What FreeImage's 32-bit conversion makes of an index or grey level.
    uint8_t palette_[256][4] = {};
    bool hasTrns_ = false;
    uint8_t trnsRgb_[3] = {};
};

// Whether zlib's inflate takes this raw deflate stream (no zlib header) as far
// as libdeflate cannot tell: false for every code zlib refuses and libdeflate
// reads as another, and for any stream that breaks off or is broken. Checks
// only the codes, not the data they make (libdeflate checks the distances and
// the checksum).
bool ZlibTakesDeflate(const uint8_t* data, size_t size);

// Which reader the converter uses for the files ours takes: ours (the
// default), or FreeImage's always, the reference that ours is compared with.
enum class PngReader { Ours, FreeImage };
void UsePngReader(PngReader reader);
PngReader ChosenPngReader();
// Files our reader has decoded in this process (the check's files not counted).
uint64_t FilesDecodedByUs();

// The check the converter makes once per process, at the first file it would
// give our reader: false when ours gives other pixels, depth or size than
// FreeImage's loader and 32-bit conversion on one of the check's files; the
// converter then takes FreeImage's loader for every file.
bool ReaderMatchesFreeImage();
// Whether the check's answer is kept for later processes, in the user's cache
// folder, beside what it depends on (our reader's file; the files FreeImage,
// libpng and zlib are; the loader's search): a start that finds it still
// holding maps no FreeImage for a file it need not load. Off unless asked for:
// the engine's start asks for it (StartEngineLibraries).
void RememberReaderCheck(bool remember);
// Small PNG files, made in memory, that meet every case of ours: each form
// plain and in Adam7, every filter type on every pixel size, Adam7 passes
// without rows or columns, rows of no multiple of 4 bytes, several IDATs,
// gAMA at the edges of the range ours takes, sRGB, palette indices past PLTE.
std::vector<std::vector<uint8_t>> ReaderProbeFiles();
// For tests: ours changes a byte of every picture it decodes, as a faulty
// reader would.
void SpoilPngReaderForTests(bool spoiled);
bool PngReaderSpoiledForTests();

}  // namespace quorvel
