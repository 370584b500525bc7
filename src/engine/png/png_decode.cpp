#include "engine/png/png_decode.h"

#include "engine/host/limits.h"
#include "engine/host/work_pool.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// libpng's own limits (pnglibconf.h of Debian's libpng 1.6): beyond the sides
// FreeImage's loader fails; a larger chunk libpng may drop or refuse, so such
// a file is not ours either.
constexpr uint32_t kLibpngMaxSide = 1000000;
constexpr uint32_t kLibpngMaxChunk = 8000000;
// FreeImage asks libpng for a gamma correction to a 2.2 screen; libpng skips
// it when screen x file gamma is within 5% of 1. Kept well inside that.
constexpr uint32_t kQuietGammaLow = 44000, kQuietGammaHigh = 47000;

uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

constexpr uint32_t Tag(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

bool IsLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Ancillary chunks libpng reads itself and that change no pixel FreeImage gives.
bool KnownHarmlessBeforeIdat(uint32_t type)
{
    switch (type) {
    case Tag("cHRM"): case Tag("sRGB"): case Tag("iCCP"): case Tag("sBIT"): case Tag("bKGD"):
    case Tag("hIST"): case Tag("pHYs"): case Tag("oFFs"): case Tag("pCAL"): case Tag("sCAL"):
    case Tag("sPLT"): case Tag("eXIf"): case Tag("tIME"): case Tag("tEXt"): case Tag("zTXt"):
    case Tag("iTXt"):
        return true;
    default:
        return false;
    }
}

bool KnownToLibpng(uint32_t type)
{
    return KnownHarmlessBeforeIdat(type) || type == Tag("gAMA") || type == Tag("tRNS") || type == Tag("PLTE") ||
           type == Tag("IHDR") || type == Tag("IDAT") || type == Tag("IEND");
}

inline uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One row in place; `prior` is the row above, already unfiltered (zeros for the first).
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp)
{
    switch (filter) {
    case 1:
        for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
        for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
        break;
    default:
        break;
    }
}

// Where a pass's pixels lie in the picture: the first column and row, and
// the distance between its columns and rows. A plain file is one pass.
struct PassGrid {
    uint32_t x0, y0, dx, dy;
};
constexpr PassGrid kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr PassGrid kPlain = {0, 0, 1, 1};

int PassCount(bool interlaced)
{
    return interlaced ? 7 : 1;
}

const PassGrid& Grid(bool interlaced, int pass)
{
    return interlaced ? kAdam7[pass] : kPlain;
}

// The pixels of a pass across and down; a pass with none of either has no rows at all.
std::pair<uint64_t, uint64_t> PassSize(uint64_t width, uint64_t height, bool interlaced, int pass)
{
    const PassGrid& g = Grid(interlaced, pass);
    const uint64_t across = width > g.x0 ? (width - g.x0 + g.dx - 1) / g.dx : 0;
    const uint64_t down = height > g.y0 ? (height - g.y0 + g.dy - 1) / g.dy : 0;
    if (across == 0 || down == 0) return {0, 0};
    return {across, down};
}

// The inflated bytes: a filter byte and the row, for every row of every pass.
uint64_t RawSize(uint64_t width, uint64_t height, uint64_t channels, bool interlaced)
{
    uint64_t size = 0;
    for (int p = 0; p < PassCount(interlaced); ++p) {
        const auto [across, down] = PassSize(width, height, interlaced, p);
        size += down * (1 + across * channels);
    }
    return size;
}

// Whether the signature and IHDR at `head` (33 bytes) name a form ours takes:
// eight bits a sample, a known colour type, plain or Adam7, a size libpng and
// the pixel cap allow.
bool HeaderIsOurs(const uint8_t* head)
{
    if (std::memcmp(head, kSignature, 8) != 0 || Be32(head + 8) != 13 || Be32(head + 12) != Tag("IHDR")) return false;
    const uint8_t* ihdr = head + 16;
    const uint32_t width = Be32(ihdr), height = Be32(ihdr + 4);
    // Compression and filter method: the only ones PNG has; interlace: none or Adam7.
    if (ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1 || ihdr[8] != 8) return false;
    if (width == 0 || height == 0 || width > kLibpngMaxSide || height > kLibpngMaxSide) return false;
    if (TextureTooLarge(width, height)) return false;
    const uint8_t colourType = ihdr[9];
    return colourType == 0 || colourType == 2 || colourType == 3 || colourType == 4 || colourType == 6;
}

// The largest file ours reads for the IHDR at `head` (33 bytes): the rows,
// the deflate overhead of stored data, and room for metadata.
uint64_t LargestFile(const uint8_t* head)
{
    const uint64_t width = Be32(head + 16), height = Be32(head + 20);
    if (width > kLibpngMaxSide || height > kLibpngMaxSide) return 0;
    const uint64_t rawSize = RawSize(width, height, 4, head[28] == 1);
    return rawSize + rawSize / 8 + (uint64_t{16} << 20);
}

// What zlib's inflate refuses and libdeflate 1.14 takes, all of it in the
// structure of the stream: a dynamic header of more than 286 literal/length
// or 30 distance codes, or whose code lengths run past their count; a fixed
// block's literal/length 286 or 287 or distance 30 or 31 (libdeflate reads
// them as 285 and 29); the unused half of a one-code literal/length or
// distance code, and any distance of an empty distance code (libdeflate gives
// them the code's one symbol, or distance 1); and an incomplete code-length
// code. The walk reads every code of the stream and writes nothing.
class StrictWalk {
public:
    StrictWalk(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    bool Run()
    {
        for (bool last = false; !last;) {
            Refill();
            last = Take(1) != 0;
            const uint32_t type = Take(2);
            if (type == 0 ? !Stored() : type == 1 ? !Fixed() : type == 2 ? !Dynamic() : true) return false;
            if (!Codes()) return false;
        }
        // No bit of the stream may lie past its end.
        return zeros_ <= count_ / 8;
    }

private:
    enum Kind : uint32_t { Literal, Length, End, Bad, Sub, Distance };
    static constexpr unsigned kPrimary = 11;
    static constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

    // One decoding table: 2^kPrimary entries read by the next bits, then
    // subtables for the longer codes. An entry: value << 16 | kind << 8 | bits.
    struct Table {
        uint32_t entries[(1u << kPrimary) + 288 * 32];
    };
    // Literals, lengths and distances carry kDirect, and their bits count
    // their extra bits too: the walk needs no value, only where each code ends.
    static constexpr uint32_t kDirect = 0x8000;
    static uint32_t Entry(uint32_t value, Kind kind, uint32_t bits)
    {
        const bool direct = kind == Literal || kind == Length || kind == Distance;
        if (kind == Length) bits += kLengthExtra[value];
        if (kind == Distance) bits += kDistanceExtra[value];
        return value << 16 | (direct ? kDirect : 0) | kind << 8 | bits;
    }
    static uint32_t KindOf(uint32_t e) { return (e >> 8) & 0x7F; }

    // Stored blocks are skipped; a fixed block behind a dynamic one needs its tables again.
    bool Stored()
    {
        Consume(count_ % 8);
        Refill();
        const uint32_t length = Take(16), inverse = Take(16);
        if (length != (~inverse & 0xFFFFu)) return false;
        const size_t held = count_ / 8;
        if (length <= held) {
            for (uint32_t i = 0; i < length; ++i) Consume(8);
        } else {
            if (zeros_ > 0 || static_cast<size_t>(end_ - p_) < length - held) return false;
            p_ += length - held;
            bits_ = 0;
            count_ = 0;
        }
        skip_ = true;
        return true;
    }

    bool Fixed()
    {
        uint8_t lengths[320];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        std::memset(lengths + 288, 5, 32);
        skip_ = false;
        return Build(literals_, lengths, 288, true) && Build(distances_, lengths + 288, 32, false);
    }

    bool Dynamic()
    {
        skip_ = false;
        const uint32_t literalCount = Take(5) + 257, distanceCount = Take(5) + 1, codeLengthCount = Take(4) + 4;
        if (literalCount > 286 || distanceCount > 30) return false;
        static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        uint8_t pre[19] = {};
        for (uint32_t i = 0; i < codeLengthCount; ++i) {
            Refill();
            pre[kOrder[i]] = static_cast<uint8_t>(Take(3));
        }
        if (!BuildPrecode(pre)) return false;
        uint8_t lengths[320] = {};
        const uint32_t total = literalCount + distanceCount;
        for (uint32_t i = 0; i < total;) {
            Refill();
            const uint32_t e = precode_[Peek(7)];
            Consume(e & 0x1F);
            const uint32_t symbol = e >> 16;
            uint32_t repeat = 1;
            uint8_t value = static_cast<uint8_t>(symbol);
            if (symbol == 16) {
                if (i == 0) return false;
                value = lengths[i - 1];
                repeat = 3 + Take(2);
            } else if (symbol == 17) {
                value = 0;
                repeat = 3 + Take(3);
            } else if (symbol == 18) {
                value = 0;
                repeat = 11 + Take(7);
            }
            if (repeat > total - i) return false;
            std::memset(lengths + i, value, repeat);
            i += repeat;
        }
        if (lengths[256] == 0) return false;
        return Build(literals_, lengths, literalCount, true) && Build(distances_, lengths + literalCount, distanceCount, false);
    }

    // The code-length code must be complete: zlib takes no other.
    bool BuildPrecode(const uint8_t* lengths)
    {
        unsigned count[8] = {};
        for (int i = 0; i < 19; ++i) ++count[lengths[i]];
        int left = 1;
        for (int len = 1; len <= 7; ++len) {
            left = (left << 1) - static_cast<int>(count[len]);
            if (left < 0) return false;
        }
        if (left != 0) return false;
        unsigned next[9] = {};
        for (int len = 1; len <= 7; ++len) next[len + 1] = (next[len] + count[len]) << 1;
        for (uint32_t symbol = 0; symbol < 19; ++symbol) {
            const unsigned len = lengths[symbol];
            if (len == 0) continue;
            const uint32_t reversed = Reverse(next[len]++, len);
            for (uint32_t k = reversed; k < 128; k += 1u << len) precode_[k] = Entry(symbol, Literal, len);
        }
        return true;
    }

    static uint32_t Reverse(uint32_t code, unsigned len)
    {
        uint32_t r = 0;
        for (unsigned i = 0; i < len; ++i, code >>= 1) r = (r << 1) | (code & 1);
        return r;
    }

    static uint32_t KindOf(uint32_t symbol, bool literals, Kind& kind)
    {
        if (!literals) {
            kind = symbol < 30 ? Distance : Bad;
            return symbol;
        }
        kind = symbol < 256 ? Literal : symbol == 256 ? End : symbol < 286 ? Length : Bad;
        return symbol < 257 ? symbol : symbol - 257;
    }

    // A canonical code from its lengths, as zlib judges it: never
    // over-subscribed; incomplete only as one code of one bit (whose other
    // half is refused) or, for distances, no code at all.
    bool Build(Table& table, const uint8_t* lengths, uint32_t n, bool literals)
    {
        unsigned count[16] = {};
        for (uint32_t i = 0; i < n; ++i) ++count[lengths[i]];
        int left = 1;
        unsigned longest = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            left = (left << 1) - static_cast<int>(count[len]);
            if (left < 0) return false;
            if (count[len]) longest = len;
        }
        uint32_t* e = table.entries;
        // Cleared first: a slot left from the last block must not pass for a subtable.
        std::fill(e, e + (1u << kPrimary), Entry(0, Bad, 1));
        if (left > 0) {
            const bool empty = longest == 0, single = longest == 1 && count[1] == 1;
            if (!(single || (empty && !literals))) return false;
            if (single) {
                for (uint32_t symbol = 0; symbol < n; ++symbol) {
                    if (lengths[symbol] == 0) continue;
                    Kind kind;
                    const uint32_t value = KindOf(symbol, literals, kind);
                    for (uint32_t k = 0; k < (1u << kPrimary); k += 2) e[k] = Entry(value, kind, 1);
                }
            }
            return true;
        }
        unsigned next[17] = {};
        for (unsigned len = 1; len <= 15; ++len) next[len + 1] = (next[len] + count[len]) << 1;
        const unsigned subBits = longest > kPrimary ? longest - kPrimary : 0;
        uint32_t subEnd = 1u << kPrimary;
        for (uint32_t symbol = 0; symbol < n; ++symbol) {
            const unsigned len = lengths[symbol];
            if (len == 0) continue;
            Kind kind;
            const uint32_t value = KindOf(symbol, literals, kind);
            const uint32_t reversed = Reverse(next[len]++, len);
            if (len <= kPrimary) {
                for (uint32_t k = reversed; k < (1u << kPrimary); k += 1u << len) e[k] = Entry(value, kind, len);
                continue;
            }
            const uint32_t prefix = reversed & ((1u << kPrimary) - 1);
            if (KindOf(e[prefix]) != Sub) {
                e[prefix] = Entry(subEnd, Sub, subBits);
                subEnd += 1u << subBits;
            }
            const uint32_t base = e[prefix] >> 16, rest = reversed >> kPrimary, restBits = len - kPrimary;
            for (uint32_t k = rest; k < (1u << subBits); k += 1u << restBits) e[base + k] = Entry(value, kind, restBits);
        }
        return true;
    }

    uint32_t Decode(const Table& table)
    {
        uint32_t e = table.entries[Peek(kPrimary)];
        if (KindOf(e) == Sub) {
            Consume(kPrimary);
            e = table.entries[(e >> 16) + Peek(e & 0x1F)];
        }
        Consume(e & 0x1F);
        return e;
    }

    // The symbols of a Huffman block up to its end, each looked at for what
    // zlib refuses. A code of the primary table is at most 11 bits, with its
    // extra bits 16 for a length and 24 for a distance: three literals or one
    // match fit the bits in hand, a longer code takes the slow path.
    bool Codes()
    {
        if (skip_) return true;
        const uint32_t* literals = literals_.entries;
        const uint32_t* distances = distances_.entries;
        if (!Refill()) return false;
        uint32_t e = literals[Peek(kPrimary)];
        for (;;) {
            if (e & kDirect) {
                Consume(e & 0x1F);
                if (KindOf(e) != Literal) {
                    const uint32_t d = distances[Peek(kPrimary)];
                    if (d & kDirect) Consume(d & 0x1F);
                    else if (KindOf(Decode(distances_)) != Distance) return false;
                }
            } else {
                e = Decode(literals_);
                const uint32_t kind = KindOf(e);
                if (kind == End) return true;
                if (kind == Length) {
                    if (KindOf(Decode(distances_)) != Distance) return false;
                } else if (kind != Literal) {
                    return false;
                }
            }
            if (!Refill()) return false;
            e = literals[Peek(kPrimary)];
        }
    }

    // At least 56 bits in hand; past the end, zero bytes that are counted.
    // False once more of them came than a stream cut short can end with: the
    // walk stops there rather than read zero bits for ever.
    bool Refill()
    {
        if (end_ - p_ >= 8) [[likely]] {
            uint64_t word;
            std::memcpy(&word, p_, 8);
            bits_ |= word << count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
            return true;
        }
        while (count_ <= 56) {
            if (p_ < end_) bits_ |= uint64_t{*p_++} << count_;
            else ++zeros_;
            count_ += 8;
        }
        return zeros_ <= 8;
    }
    uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1)); }
    void Consume(unsigned n)
    {
        bits_ >>= n;
        count_ -= n;
    }
    uint32_t Take(unsigned n)
    {
        const uint32_t v = Peek(n);
        Consume(n);
        return v;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
    size_t zeros_ = 0;
    bool skip_ = false;
    uint32_t precode_[128] = {};
    Table literals_, distances_;
};

std::atomic<PngReader> chosenReader{PngReader::Ours};
std::atomic<uint64_t> decodedByUs{0};
std::atomic<bool> spoiledForTests{false};

void PutBe32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<uint8_t>(x >> shift));
}

void PutChunk(std::vector<uint8_t>& png, const char (&type)[5], const uint8_t* data, size_t size)
{
    PutBe32(png, static_cast<uint32_t>(size));
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    PutBe32(png, libdeflate_crc32(0, png.data() + at, size + 4));
}

void PutChunk(std::vector<uint8_t>& png, const char (&type)[5], const std::vector<uint8_t>& data)
{
    PutChunk(png, type, data.data(), data.size());
}

// The check's files: every form ours takes; each of the four ways a row
// becomes BGRA (grey and palette, RGB, grey and alpha, RGBA) both plain and
// in Adam7 (the tables of a palette or tRNS do not depend on the layout).
// 5 x 3 leaves Adam7's third pass without rows, 3 x 9 its second without
// columns; rows are of no multiple of 4 bytes but in RGBA.
struct ProbeFile {
    uint8_t colourType;
    bool trns;
    bool adam7;
    uint8_t width, height;
    uint32_t gamma;  // a gAMA chunk when above 1 (the ends of the range ours takes); 1: an sRGB chunk
};
constexpr ProbeFile kProbeFiles[] = {
    {0, false, false, 7, 6, 0},  {0, true, true, 5, 3, 1},
    {3, false, false, 10, 5, 0}, {3, true, true, 9, 9, 0},
    {4, false, false, 5, 5, 0},  {4, false, true, 3, 9, 0},
    {2, false, false, 5, 6, kQuietGammaLow}, {2, true, true, 13, 11, 0},
    {6, false, false, 3, 5, 0},  {6, false, true, 3, 9, kQuietGammaHigh},
};

std::vector<uint8_t> MakeProbeFile(const ProbeFile& f, uint32_t seed, bool twoIdats)
{
    const size_t channels = f.colourType == 2 ? 3 : f.colourType == 6 ? 4 : f.colourType == 4 ? 2 : 1;
    // Few values, so that the Paeth predictor meets its ties (0, 3 and 1 as
    // left, above and above left), sums pass 255 and an RGB pixel often misses
    // the tRNS key in one channel alone. The palette indices reach past the
    // table's alpha and past PLTE.
    auto next = [&seed, &f] {
        seed = seed * 1664525u + 1013904223u;
        constexpr uint8_t kValues[5] = {0, 1, 3, 128, 255};
        return f.colourType == 3 ? static_cast<uint8_t>((seed >> 16) % 48) : kValues[(seed >> 16) % 5];
    };
    // The filter types take turns row by row across the passes.
    std::vector<uint8_t> raw, row, prior, key;
    unsigned rows = 0;
    for (int p = 0; p < PassCount(f.adam7); ++p) {
        const auto [across, down] = PassSize(f.width, f.height, f.adam7, p);
        const size_t bytes = static_cast<size_t>(across) * channels;
        prior.assign(bytes, 0);
        row.resize(bytes);
        for (uint64_t y = 0; y < down; ++y, ++rows) {
            for (uint8_t& v : row) v = next();
            if (key.empty()) key.assign(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(channels));  // the first pixel
            const uint8_t filter = static_cast<uint8_t>(rows % 5);
            raw.push_back(filter);
            for (size_t i = 0; i < bytes; ++i) {
                const int a = i >= channels ? row[i - channels] : 0, b = prior[i], c = i >= channels ? prior[i - channels] : 0;
                const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) >> 1 : filter == 4 ? Paeth(a, b, c) : 0;
                raw.push_back(static_cast<uint8_t>(row[i] - predicted));
            }
            prior.swap(row);
        }
    }
    std::vector<uint8_t> png(kSignature, kSignature + 8);
    std::vector<uint8_t> chunk;
    PutBe32(chunk, f.width);
    PutBe32(chunk, f.height);
    chunk.insert(chunk.end(), {8, f.colourType, 0, 0, static_cast<uint8_t>(f.adam7)});
    PutChunk(png, "IHDR", chunk);
    chunk.clear();
    if (f.gamma == 1) {
        PutChunk(png, "sRGB", {0});
    } else if (f.gamma > 1) {
        PutBe32(chunk, f.gamma);
        PutChunk(png, "gAMA", chunk);
        chunk.clear();
    }
    if (f.colourType == 3) {
        // Fewer entries than the indices reach: past them FreeImage's grey ramp shows.
        for (int i = 0; i < 37; ++i) chunk.insert(chunk.end(), {uint8_t(i * 7), uint8_t(250 - i * 3), uint8_t(i * 5 + 9)});
        PutChunk(png, "PLTE", chunk);
        chunk.clear();
    }
    if (f.trns && f.colourType == 3) {
        for (int i = 0; i < 11; ++i) chunk.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0 : i * 25));
        PutChunk(png, "tRNS", chunk);
    } else if (f.trns) {
        for (const uint8_t v : key) chunk.insert(chunk.end(), {0, v});
        PutChunk(png, "tRNS", chunk);
    }
    // A zlib stream of stored blocks: a compressor's first run would cost more
    // than the whole check, and ours inflates with a library, not with code of its own.
    std::vector<uint8_t> packed = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const uint8_t last = at + n == raw.size();
        packed.insert(packed.end(), {last, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        packed.insert(packed.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    PutBe32(packed, libdeflate_adler32(1, raw.data(), raw.size()));
    const size_t first = twoIdats ? packed.size() / 2 : packed.size();
    PutChunk(png, "IDAT", packed.data(), first);
    if (first < packed.size()) PutChunk(png, "IDAT", packed.data() + first, packed.size() - first);
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace

bool ZlibTakesDeflate(const uint8_t* data, size_t size)
{
    // Two tables of about 40 KiB each: not for the stack of a pool's thread.
    const auto walk = std::make_unique<StrictWalk>(data, size);
    return walk->Run();
}

void UsePngReader(PngReader reader)
{
    chosenReader.store(reader);
}

PngReader ChosenPngReader()
{
    return chosenReader.load();
}

uint64_t FilesDecodedByUs()
{
    return decodedByUs.load();
}

void SpoilPngReaderForTests(bool spoiled)
{
    spoiledForTests.store(spoiled);
}

bool PngReaderSpoiledForTests()
{
    return spoiledForTests.load();
}

std::vector<std::vector<uint8_t>> ReaderProbeFiles()
{
    std::vector<std::vector<uint8_t>> files;
    uint32_t n = 0;
    for (const ProbeFile& f : kProbeFiles) {
        files.push_back(MakeProbeFile(f, 0x9E3779B9u * (n + 1), n % 2 == 1));
        ++n;
    }
    return files;
}

void PngBufferUnmap::operator()(uint8_t* p) const
{
    if (heap) delete[] p;
    else ::munmap(p, size);
}

PngDecoder::Buffer PngDecoder::Allocate(size_t size)
{
    if (size == 0) size = 1;
    // A mapping of its own and its unmapping cost about 10 us here, more than
    // a small picture takes to decode (and the reader's check decodes ten).
    constexpr size_t kHeapBelow = size_t{64} << 10;
    if (size < kHeapBelow) return Buffer(new (std::nothrow) uint8_t[size], PngBufferUnmap{size, true});
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return Buffer(nullptr, PngBufferUnmap{0});
    // The first touch on every core: a page fault per 4 KiB otherwise falls on
    // the one thread that reads or inflates. (Huge pages were tried: at 8192 x
    // 8192 the kernel's compaction for them cost more than the faults.)
    constexpr size_t kSlice = size_t{4} << 20;
    const size_t slices = (size + kSlice - 1) / kSlice;
    uint8_t* bytes = static_cast<uint8_t*>(p);
    if (slices > 1)
        WorkPool::Shared().Run(slices, [&](size_t i) {
            for (size_t at = i * kSlice; at < std::min(size, (i + 1) * kSlice); at += 4096) bytes[at] = 0;
        });
    return Buffer(static_cast<uint8_t*>(p), PngBufferUnmap{size});
}

bool PngDecoder::OpenFile(const char* nativePath)
{
    const int fd = ::open(nativePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = OpenDescriptor(fd);
    ::close(fd);
    return ok;
}

bool PngDecoder::OpenDescriptor(int fd)
{
    struct stat st {};
    uint8_t head[33];
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 33 && ::pread(fd, head, 33, 0) == 33;
    // A form ours declines, or a file far larger than its stated pixels could
    // need, is left to FreeImage (which streams it) before any memory is taken.
    ok = ok && HeaderIsOurs(head) && static_cast<uint64_t>(st.st_size) <= LargestFile(head);
    if (ok) {
        fileSize_ = static_cast<size_t>(st.st_size);
        file_ = Allocate(fileSize_);
        ok = file_ != nullptr;
    }
    // Read where the file begins, the descriptor's offset left as it was.
    size_t done = 0;
    while (ok && done < fileSize_) {
        const ssize_t n = ::pread(fd, file_.get() + done, fileSize_ - done, static_cast<off_t>(done));
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else ok = false;
    }
    ok = ok && ReadChunks() && Inflate();
    file_.reset();
    if (!ok) raw_.reset();
    return ok;
}

bool PngDecoder::Open(const std::vector<uint8_t>& file)
{
    fileSize_ = file.size();
    file_ = Allocate(fileSize_);
    if (!file_) return false;
    if (fileSize_ != 0) std::memcpy(file_.get(), file.data(), fileSize_);  // an empty vector may hold no pointer
    const bool ok = ReadChunks() && Inflate();
    file_.reset();
    if (!ok) raw_.reset();
    return ok;
}

// IHDR, checked by HeaderIsOurs: the picture's size and form, where each
// pass's rows will lie, and the palette as FreeImage starts it.
bool PngDecoder::ReadHeader()
{
    const uint8_t* data = file_.get();
    const size_t size = fileSize_;
    if (size < 8 + 25 || !HeaderIsOurs(data)) return false;
    const uint8_t* ihdr = data + 16;
    width_ = Be32(ihdr);
    height_ = Be32(ihdr + 4);
    colourType_ = ihdr[9];
    interlaced_ = ihdr[12] == 1;
    switch (colourType_) {
    case 0: channels_ = 1; freeImageBpp_ = 8; break;
    case 2: channels_ = 3; freeImageBpp_ = 24; break;
    case 3: channels_ = 1; freeImageBpp_ = 8; break;
    case 4: channels_ = 2; freeImageBpp_ = 32; break;
    case 6: channels_ = 4; freeImageBpp_ = 32; break;
    default: return false;
    }
    const uint64_t rawSize = RawSize(width_, height_, channels_, interlaced_);
    if (size > LargestFile(data)) return false;
    rawSize_ = static_cast<size_t>(rawSize);
    size_t offset = 0;
    for (int p = 0; p < PassCount(interlaced_); ++p) {
        const auto [across, down] = PassSize(width_, height_, interlaced_, p);
        passes_[p] = {static_cast<uint32_t>(across), static_cast<uint32_t>(down), offset};
        offset += static_cast<size_t>(down * (1 + across * channels_));
    }

    // FreeImage starts every palette as a grey ramp; PLTE overwrites its first entries.
    for (int i = 0; i < 256; ++i) {
        palette_[i][0] = palette_[i][1] = palette_[i][2] = static_cast<uint8_t>(i);
        palette_[i][3] = 255;
    }
    hasTrns_ = false;
    return true;
}

// The chunks after IHDR, one function each, with what the walk has seen so
// far. Each says whether the file is still ours.
struct PngDecoder::ChunkWalk {
    PngDecoder& d;
    uint32_t plteEntries = 0;
    bool seenPlte = false, seenTrns = false, inIdat = false, afterIdat = false, seenEnd = false;

    bool Chunk(uint32_t type, const uint8_t* body, uint32_t length)
    {
        if (type == Tag("IHDR")) return false;
        if (type == Tag("IDAT")) return Idat(body, length);
        if (type == Tag("IEND")) return Iend(length);
        if (afterIdat) return AfterImageData(type);
        switch (type) {
        case Tag("PLTE"): return Plte(body, length);
        case Tag("tRNS"): return Trns(body, length);
        case Tag("gAMA"): return Gama(body, length);
        default: return OtherBeforeImageData(type);
        }
    }

    bool Idat(const uint8_t* body, uint32_t length)
    {
        if (afterIdat) return false;
        if (d.colourType_ == 3 && !seenPlte) return false;
        if (length > std::max<uint64_t>(kLibpngMaxChunk, d.rawSize_)) return false;
        inIdat = true;
        if (length > 0) d.idat_.emplace_back(static_cast<size_t>(body - d.file_.get()), length);
        d.idatSize_ += length;
        return true;
    }

    bool Iend(uint32_t length)
    {
        if (!afterIdat || length != 0) return false;
        seenEnd = true;
        return true;
    }

    // After the image data only text, time and chunks libpng does not know.
    static bool AfterImageData(uint32_t type)
    {
        return !KnownToLibpng(type) || type == Tag("tEXt") || type == Tag("zTXt") || type == Tag("iTXt") ||
               type == Tag("tIME");
    }

    bool Plte(const uint8_t* body, uint32_t length)
    {
        const int colourType = d.colourType_;
        if (seenPlte || seenTrns || colourType == 0 || colourType == 4) return false;
        if (length == 0 || length % 3 != 0 || length > 768) return false;
        seenPlte = true;
        plteEntries = length / 3;
        if (colourType == 3) {
            for (uint32_t i = 0; i < length / 3; ++i) {
                d.palette_[i][0] = body[3 * i + 2];
                d.palette_[i][1] = body[3 * i + 1];
                d.palette_[i][2] = body[3 * i];
            }
        }
        return true;
    }

    bool Trns(const uint8_t* body, uint32_t length)
    {
        if (seenTrns) return false;
        seenTrns = true;
        d.hasTrns_ = true;
        switch (d.colourType_) {
        case 3:
            // libpng ignores a table longer than the palette.
            if (!seenPlte || length == 0 || length > plteEntries) return false;
            for (uint32_t i = 0; i < length; ++i) d.palette_[i][3] = body[i];
            return true;
        case 0:
            if (length != 2 || body[0] != 0) return false;
            d.palette_[body[1]][3] = 0;
            return true;
        case 2:
            if (length != 6 || body[0] != 0 || body[2] != 0 || body[4] != 0) return false;
            d.trnsRgb_[0] = body[1];
            d.trnsRgb_[1] = body[3];
            d.trnsRgb_[2] = body[5];
            d.freeImageBpp_ = 32;
            return true;
        default:
            return false;  // libpng drops it with an alpha channel; not worth following
        }
    }

    static bool Gama(const uint8_t* body, uint32_t length)
    {
        if (length != 4) return false;
        const uint32_t gamma = Be32(body);
        return gamma >= kQuietGammaLow && gamma <= kQuietGammaHigh;
    }

    // The chunks libpng knows that change no pixel of ours, and any ancillary chunk.
    static bool OtherBeforeImageData(uint32_t type) { return KnownHarmlessBeforeIdat(type) || (type & 0x20000000u); }
};

bool PngDecoder::ReadChunks()
{
    if (!ReadHeader()) return false;
    const uint8_t* data = file_.get();
    const size_t size = fileSize_;
    ChunkWalk walk{*this};
    size_t at = 8;
    idat_.clear();
    idatSize_ = 0;
    while (!walk.seenEnd) {
        // The frame every chunk shares: its length, a type of letters, its CRC.
        if (size - at < 12) return false;
        const uint32_t length = Be32(data + at);
        const uint32_t type = Be32(data + at + 4);
        if (length > 0x7FFFFFFFu || size - at - 12 < length) return false;
        for (int i = 0; i < 4; ++i)
            if (!IsLetter(data[at + 4 + i])) return false;
        const uint8_t* body = data + at + 8;
        if (libdeflate_crc32(0, data + at + 4, size_t{length} + 4) != Be32(body + length)) return false;
        const bool critical = (data[at + 4] & 0x20) == 0;
        if (critical && !KnownToLibpng(type)) return false;
        if (type != Tag("IDAT") && length > kLibpngMaxChunk) return false;
        if (type != Tag("IDAT") && walk.inIdat) {
            walk.inIdat = false;
            walk.afterIdat = true;
        }
        // The IHDR at the start was read by ReadHeader.
        if (at != 8 && !walk.Chunk(type, body, length)) return false;
        at += size_t{length} + 12;
    }
    return idatSize_ > 0;
}

// The whole IDAT stream in one call of libdeflate. ISA-L's inflate was
// faster (bench/png_decode.cpp) but takes more streams zlib refuses, such as
// an incomplete literal/length code, where FreeImage's loader fails.
bool PngDecoder::Inflate()
{
    const size_t rawSize = rawSize_;
    if (idatSize_ < 6 || idat_.empty() || idat_[0].second < 2) return false;
    // The zlib header as zlib checks it: deflate, a window of at most 32 KiB, no dictionary.
    const uint8_t cmf = file_[idat_[0].first], flg = file_[idat_[0].first + 1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || ((cmf << 8) | flg) % 31 != 0) return false;
    // zlib (in libpng) honours the window the stream states and fails on a
    // distance beyond it; libdeflate does not look. A small window is only safe
    // when all the data fits in it.
    const size_t window = size_t{1} << ((cmf >> 4) + 8);
    if ((cmf >> 4) < 7 && rawSize > window) return false;
    // A file stating more rows than its data can hold is refused before any
    // memory is touched for them.
    if (DeflateCannotMake(rawSize, idatSize_)) return false;
    raw_ = Allocate(rawSize);
    if (!raw_) return false;
    // The chunks' data side by side at the start of the file's buffer: each
    // moves towards the front, never past data still to be moved.
    size_t joined = 0;
    for (const auto& [at, length] : idat_) {
        std::memmove(file_.get() + joined, file_.get() + at, length);
        joined += length;
    }
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return false;
    size_t usedIn = 0, madeOut = 0;
    libdeflate_result result = LIBDEFLATE_BAD_DATA;
    // libdeflate takes a few streams zlib (and so FreeImage) refuses: the walk
    // over the stream's codes looks for them, on a second core where one is
    // free, so that it costs no time beside the inflate.
    bool strict = false;
    auto task = [&](size_t i) {
        if (i == 0) result = libdeflate_zlib_decompress_ex(inflater, file_.get(), joined, raw_.get(), rawSize, &usedIn, &madeOut);
        else strict = ZlibTakesDeflate(file_.get() + 2, joined - 2);
    };
    constexpr size_t kWalkBeside = size_t{256} << 10;
    if (joined < kWalkBeside) {
        task(0);
        task(1);
    } else {
        WorkPool::Shared().Run(2, task);
    }
    libdeflate_free_decompressor(inflater);
    // Exactly the rows, and nothing after the stream.
    if (result != LIBDEFLATE_SUCCESS || !strict || usedIn != joined || madeOut != rawSize) return false;
    // libpng stops at a filter type it does not know.
    for (int p = 0; p < PassCount(interlaced_); ++p) {
        const size_t stride = size_t{passes_[p].width} * channels_ + 1;
        for (size_t y = 0; y < passes_[p].height; ++y)
            if (raw_[passes_[p].offset + y * stride] > 4) return false;
    }
    return true;
}

void PngDecoder::ConvertRun(const uint8_t* s, uint8_t* d, size_t count, size_t step) const
{
    switch (colourType_) {
    case 0:
    case 3:
        for (size_t x = 0; x < count; ++x, d += step) std::memcpy(d, palette_[s[x]], 4);
        break;
    case 2:
        for (size_t x = 0; x < count; ++x, s += 3, d += step) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = (hasTrns_ && s[0] == trnsRgb_[0] && s[1] == trnsRgb_[1] && s[2] == trnsRgb_[2]) ? 0 : 255;
        }
        break;
    case 4:
        for (size_t x = 0; x < count; ++x, s += 2, d += step) {
            d[0] = d[1] = d[2] = s[0];
            d[3] = s[1];
        }
        break;
    default:
        for (size_t x = 0; x < count; ++x, s += 4, d += step) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
        break;
    }
}

void PngDecoder::DecodeInto(uint8_t* out)
{
    Unpack(out);
    decodedByUs.fetch_add(1);
}

void PngDecoder::Unpack(uint8_t* out)
{
    const int passCount = PassCount(interlaced_);
    uint8_t* raw = raw_.get();
    auto unfilterPass = [&, raw](int p) {
        const PassRows& pass = passes_[p];
        const size_t rowBytes = size_t{pass.width} * channels_;
        std::vector<uint8_t> zeros(rowBytes, 0);
        const uint8_t* prior = zeros.data();
        for (size_t y = 0; y < pass.height; ++y) {
            uint8_t* row = raw + pass.offset + y * (rowBytes + 1);
            Unfilter(row[0], row + 1, prior, rowBytes, channels_);
            prior = row + 1;
        }
    };
    const uint32_t width = width_, height = height_;
    // Bands of rows on every core once the picture is large enough to pay for it.
    constexpr size_t kBandPixels = size_t{1} << 18;
    // The passes are independent of each other: side by side, the largest (the last) first.
    if (passCount == 1 || uint64_t{width} * height < kBandPixels) {
        for (int p = 0; p < passCount; ++p) unfilterPass(p);
    } else {
        WorkPool::Shared().Run(passCount, [&](size_t i) { unfilterPass(passCount - 1 - static_cast<int>(i)); });
    }
    // Each row of the picture gathers its pixels from the passes that hold some.
    auto convertRows = [&, raw, out](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            uint8_t* d = out + size_t{height - 1 - y} * width * 4;  // FreeImage keeps the bottom row first
            for (int p = 0; p < passCount; ++p) {
                const PassGrid& g = Grid(interlaced_, p);
                const PassRows& pass = passes_[p];
                if (pass.height == 0 || y < g.y0 || (y - g.y0) % g.dy != 0) continue;
                const size_t stride = size_t{pass.width} * channels_ + 1;
                ConvertRun(raw + pass.offset + (y - g.y0) / g.dy * stride + 1, d + size_t{g.x0} * 4, pass.width,
                           size_t{g.dx} * 4);
            }
        }
    };
    const size_t bandRows = std::max<size_t>(1, kBandPixels / width);
    const size_t bands = (height + bandRows - 1) / bandRows;
    if (bands < 2) {
        convertRows(0, height);
    } else {
        WorkPool::Shared().Run(bands, [&](size_t band) {
            convertRows(band * bandRows, std::min<size_t>(height, (band + 1) * bandRows));
        });
    }
    raw_.reset();
    if (spoiledForTests.load(std::memory_order_relaxed)) out[0] ^= 0x80;
}

}  // namespace quorvel
