// Our PNG reader against FreeImage's loader and 32-bit conversion, as the
// converter uses them: the same pixels, byte for byte, or the file declined.

#include "cli/command_line.h"
#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "engine/png/png_decode.h"
#include "engine/host/worker.h"
#include "settings/app_settings.h"
#include "console_job.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QFileInfo>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <sys/resource.h>
#include <zlib.h>
#include <libdeflate.h>
#include <random>
#include <set>
#include <span>
#include <tuple>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

struct Reference {
    bool loaded = false;
    int bpp = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;  // bottom row first
};

// What convert.cpp makes of the file: load, 32 bits, raw BGRA bottom-up.
Reference FreeImageReference(const std::vector<uint8_t>& bytes)
{
    Reference ref;
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT);
    FreeImage_CloseMemory(memory);
    if (!dib) return ref;
    ref.loaded = true;
    ref.bpp = static_cast<int>(FreeImage_GetBPP(dib));
    ref.width = FreeImage_GetWidth(dib);
    ref.height = FreeImage_GetHeight(dib);
    if (FreeImage_GetImageType(dib) == FIT_BITMAP) {
        FIBITMAP* wide = ref.bpp == 32 ? dib : FreeImage_ConvertTo32Bits(dib);
        ref.bgra.resize(size_t{ref.width} * ref.height * 4);
        FreeImage_ConvertToRawBits(ref.bgra.data(), wide, static_cast<int>(ref.width * 4), 32, 0x00FF0000, 0x0000FF00,
                                   0x000000FF, FALSE);
        if (wide != dib) FreeImage_Unload(wide);
    }
    FreeImage_Unload(dib);
    return ref;
}

std::vector<uint8_t> ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    return std::vector<uint8_t>(all.begin(), all.end());
}

// Ours on the bytes: empty when declined.
std::vector<uint8_t> Ours(const std::vector<uint8_t>& bytes, int& bpp)
{
    PngDecoder decoder;
    if (!decoder.Open(bytes)) return {};
    std::vector<uint8_t> out(size_t{decoder.Width()} * decoder.Height() * 4, 0xCD);
    decoder.DecodeInto(out.data());
    bpp = decoder.FreeImageBpp();
    return out;
}

// A file of ours made with FreeImage's writer (one IDAT per 8 KiB, libpng's).
std::vector<uint8_t> WritePng(FIBITMAP* dib, bool interlaced = false)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(FIF_PNG, dib, memory, PNG_Z_BEST_SPEED | (interlaced ? PNG_INTERLACED : 0)));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    std::vector<uint8_t> bytes(data, data + size);
    FreeImage_CloseMemory(memory);
    return bytes;
}

class PngDecode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {}); }

    // Ours must agree with FreeImage wherever it takes the file; true when it took it.
    static bool Agrees(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        int bpp = 0;
        const std::vector<uint8_t> ours = Ours(bytes, bpp);
        if (ours.empty()) return false;
        const Reference ref = FreeImageReference(bytes);
        EXPECT_TRUE(ref.loaded) << name << ": ours decoded a file FreeImage refuses";
        EXPECT_EQ(bpp, ref.bpp) << name;
        EXPECT_EQ(ours.size(), ref.bgra.size()) << name;
        if (ours.size() == ref.bgra.size() && ours != ref.bgra) {
            size_t at = 0;
            while (ours[at] == ref.bgra[at]) ++at;
            ADD_FAILURE() << name << ": pixels differ first at byte " << at << " (pixel " << at / 4 << ", channel "
                          << at % 4 << "): ours " << int(ours[at]) << ", FreeImage " << int(ref.bgra[at]);
        }
        return true;
    }
};

// The file without its gAMA chunks: PngSuite states a gamma of 1.0 almost
// everywhere, which FreeImage corrects for.
std::vector<uint8_t> WithoutGamma(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> out(png.begin(), png.begin() + std::min<size_t>(8, png.size()));
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
        if (length > png.size() - at - 12) break;
        if (std::memcmp(&png[at + 4], "gAMA", 4) != 0) out.insert(out.end(), png.begin() + at, png.begin() + at + 12 + length);
        at += 12 + length;
    }
    return out;
}

TEST_F(PngDecode, EveryPngSuiteFileAgreesOrIsDeclined)
{
    const QDir dir(QStringLiteral(QUORVEL_PNGSUITE));
    const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_GT(names.size(), 150);
    std::set<std::string> taken, takenWithoutGamma;
    for (const QString& name : names) {
        const std::vector<uint8_t> bytes = ReadBytes(dir.filePath(name));
        if (Agrees(bytes, name.toStdString())) taken.insert(name.toStdString());
        if (Agrees(WithoutGamma(bytes), name.toStdString() + " without gAMA")) takenWithoutGamma.insert(name.toStdString());
    }

    // As they are: those without a gamma and those whose gamma libpng leaves alone.
    for (const char* name : {"g04n2c08.png", "exif2c08.png", "f00n0g08.png", "f04n2c08.png", "z00n2c08.png", "z09n2c08.png"})
        EXPECT_TRUE(taken.count(name)) << name << " should be ours";
    // Without gAMA the 8-bit forms are ours, plain or Adam7, with their tRNS, filters and chunk mixes.
    for (const char* name : {"basn0g08.png", "basn2c08.png", "basn3p08.png", "basn4a08.png", "basn6a08.png",
                             "basi0g08.png", "basi2c08.png", "basi3p08.png", "basi4a08.png", "basi6a08.png",
                             "bgai4a08.png",
                             "bgan6a08.png", "tbrn2c08.png", "tp0n0g08.png", "tp0n3p08.png", "tp1n3p08.png",
                             "f00n2c08.png", "f01n2c08.png", "f02n2c08.png", "f03n2c08.png", "f04n2c08.png",
                             "f04n0g08.png", "z00n2c08.png", "z09n2c08.png", "cs8n3p08.png", "ccwn2c08.png",
                             "cdun2c08.png", "ps1n0g08.png", "g25n2c08.png", "pp0n6a08.png"})
        EXPECT_TRUE(takenWithoutGamma.count(name)) << name << " should be ours without its gAMA";
    // 16-bit, sub-byte, gamma-corrected and broken files, plain or Adam7, stay FreeImage's.
    for (const char* name : {"basn2c16.png", "basn0g04.png", "basn3p04.png", "basi2c16.png", "basi0g04.png",
                             "basi4a16.png", "s01i3p01.png", "s09i3p02.png", "s35i3p04.png", "xc1n0g08.png",
                             "xcrn0g04.png", "xd0n2c08.png", "xhdn0g08.png", "xs1n0g01.png", "xc9n2c08.png",
                             "xd9n2c08.png"})
        EXPECT_FALSE(takenWithoutGamma.count(name)) << name << " should be declined";
    for (const char* name : {"basn2c08.png", "basi2c08.png", "g03n2c08.png", "g25n2c08.png"})
        EXPECT_FALSE(taken.count(name)) << name << " should be declined: FreeImage corrects its gamma";
}

// Made pictures of every form, plain and Adam7, larger than PngSuite's, so
// that the bands and passes on every core and libpng's multi-IDAT files are
// covered; and small ones, where some of the seven passes are empty.
TEST_F(PngDecode, MadePicturesOfEveryFormAgree)
{
    struct Case {
        const char* name;
        unsigned width, height;
        int bpp;        // of the bitmap written
        bool alphaHole; // a transparent palette entry / colour
    };
    const Case cases[] = {
        {"rgb", 1031, 517, 24, false}, {"rgba", 700, 900, 32, false}, {"grey", 999, 333, 8, false},
        {"palette", 640, 480, 8, true}, {"rgb-trns", 257, 1100, 24, true}, {"one-pixel", 1, 1, 24, false},
        {"one-column", 1, 3000, 32, false}, {"one-row", 3001, 1, 24, false}, {"grey-2x3", 2, 3, 8, false},
        {"palette-5x7", 5, 7, 8, true}, {"rgba-9x4", 9, 4, 32, false}, {"rgb-trns-6x6", 6, 6, 24, true},
        {"rgba-8x8", 8, 8, 32, false}, {"rgb-17x33", 17, 33, 24, false},
    };
    std::mt19937 rng(24);
    for (const Case& c : cases) {
        FIBITMAP* dib = FreeImage_Allocate(static_cast<int>(c.width), static_cast<int>(c.height), c.bpp);
        const unsigned bytes = c.bpp / 8;
        for (unsigned y = 0; y < c.height; ++y) {
            BYTE* row = FreeImage_GetScanLine(dib, static_cast<int>(y));
            for (unsigned x = 0; x < c.width * bytes; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 3) / 5 + (rng() % 9));  // smooth with noise: every filter
        }
        if (c.bpp == 8) {
            RGBQUAD* pal = FreeImage_GetPalette(dib);
            for (int i = 0; i < 256; ++i) {
                const bool grey = std::string(c.name) == "grey";
                pal[i].rgbRed = static_cast<BYTE>(i);
                pal[i].rgbGreen = static_cast<BYTE>(grey ? i : 255 - i);
                pal[i].rgbBlue = static_cast<BYTE>(grey ? i : i / 2);
            }
            if (c.alphaHole) {
                BYTE table[40];
                for (int i = 0; i < 40; ++i) table[i] = static_cast<BYTE>(i * 6);
                FreeImage_SetTransparencyTable(dib, table, 40);
            }
        }
        if (c.bpp == 24 && c.alphaHole) {
            RGBQUAD key{10, 20, 30, 0};
            FreeImage_SetBackgroundColor(dib, &key);
        }
        for (const bool interlaced : {false, true}) {
            const std::string name = std::string(c.name) + (interlaced ? " adam7" : "");
            const std::vector<uint8_t> png = WritePng(dib, interlaced);
            ASSERT_GT(png.size(), 28u);
            ASSERT_EQ(png[28], interlaced ? 1 : 0) << name << ": the writer's interlace method";
            EXPECT_TRUE(Agrees(png, name)) << name << " should be ours";
        }
        FreeImage_Unload(dib);
    }
}

// A small PNG made here, chunk by chunk.
struct PngMaker {
    uint32_t width = 5, height = 4;
    uint8_t depth = 8, colourType = 2, interlace = 0;
    std::vector<std::pair<std::string, std::string>> before;  // chunks before IDAT
    int filter = 1;
    int windowBits = 15;
    size_t idatPieces = 1;
    std::string afterStream;  // bytes after the zlib stream, inside the IDAT data
    int fill = 0;             // 0: smooth RGB; 1: palette indices 0..9
    bool wrongAdler = false;
    uint32_t statedHeight = 0;  // the IHDR's height when not 0
    std::string stream;         // the zlib stream, when not made here
    int layout = -1;            // the rows laid out plain (0) or in Adam7's passes (1); -1: as the IHDR says
    int lastFilter = -1;        // the filter type of the last row written, when not -1

    static void Put32(std::string& s, uint32_t v)
    {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    }
    static std::string Chunk(const std::string& type, const std::string& data)
    {
        std::string c;
        Put32(c, static_cast<uint32_t>(data.size()));
        c += type + data;
        const std::string crcOver = type + data;
        Put32(c, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(crcOver.data()), static_cast<uInt>(crcOver.size()))));
        return c;
    }
    std::vector<uint8_t> Make() const
    {
        const size_t channels = colourType == 2 ? 3 : 1;
        // Adam7's passes: first column and row, then the steps between them.
        const uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        const uint32_t plain[1][4] = {{0, 0, 1, 1}};
        const bool passes = layout == -1 ? interlace == 1 : layout == 1;
        std::string raw;
        for (const auto& g : passes ? std::span<const uint32_t[4]>(adam7) : std::span<const uint32_t[4]>(plain)) {
            if (width <= g[0]) continue;  // a pass without columns has no rows either
            for (uint32_t y = g[1]; y < height; y += g[3]) {
                raw.push_back(static_cast<char>(filter));
                for (uint32_t x = g[0]; x < width; x += g[2])
                    for (size_t c = 0; c < channels; ++c) {
                        const size_t at = x * channels + c;
                        raw.push_back(static_cast<char>(fill == 1 ? (at + y) % 10 : at * 9 + y * 5));
                    }
            }
        }
        if (lastFilter >= 0) {
            const size_t lastRow = width * channels + 1;  // full width: Adam7's last pass too, from two rows on
            raw[raw.size() - lastRow] = static_cast<char>(lastFilter);
        }
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        std::string packed(deflateBound(&z, raw.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(raw.data());
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        if (!stream.empty()) packed = stream;
        if (wrongAdler) packed.back() = static_cast<char>(packed.back() ^ 1);
        packed += afterStream;

        std::string ihdr;
        Put32(ihdr, width);
        Put32(ihdr, statedHeight ? statedHeight : height);
        ihdr += std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlace)};
        std::string file = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr);
        for (const auto& [type, data] : before) file += Chunk(type, data);
        const size_t piece = (packed.size() + idatPieces - 1) / idatPieces;
        for (size_t at = 0; at < packed.size(); at += piece) file += Chunk("IDAT", packed.substr(at, piece));
        file += Chunk("IEND", "");
        return std::vector<uint8_t>(file.begin(), file.end());
    }
};

std::string Be32Text(uint32_t v)
{
    std::string s;
    PngMaker::Put32(s, v);
    return s;
}

// A zlib stream made by hand: one dynamic block with 8-bit codes for the
// literals 0 to 253 or 254 and the end of block, holding the bytes 0 and 97.
std::string kHandMadeStream(bool incomplete)
{
    std::string z(
        "\x78\x01\xed\xe0\x01\x49\x00\x00\x00\x00\x20\x54\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55"
        "\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55"
        "\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55"
        "\x55\x55\x55\x55\x55\x55\xb4\x44\x00\xc3\x7f\x00\x63\x00\x62",
        84);
    if (incomplete) {
        z[74] = '\x15';
        z[79] = '\x3f';
    }
    return z;
}

// Files that FreeImage treats its own way, refuses or reads with changed
// pixels: ours must decline them; those it reads as they are, ours takes.
TEST_F(PngDecode, DeclinesWhatItCannotBeSureOf)
{
    struct Case {
        const char* what;
        PngMaker png;
        bool ours;
        bool freeImageLoads;
    };
    auto with = [](auto change) {
        PngMaker m;
        change(m);
        return m;
    };
    const std::string palette = [] {
        std::string p;
        for (int i = 0; i < 6; ++i) p += std::string{static_cast<char>(i * 40), static_cast<char>(200 - i), static_cast<char>(i)};
        return p;
    }();
    const Case cases[] = {
        {"a plain RGB file", PngMaker{}, true, true},
        {"IDAT in many pieces", with([](PngMaker& m) { m.idatPieces = 7; }), true, true},
        {"a gamma libpng leaves alone", with([](PngMaker& m) { m.before = {{"gAMA", Be32Text(45455)}}; }), true, true},
        {"a gamma FreeImage corrects", with([](PngMaker& m) { m.before = {{"gAMA", Be32Text(100000)}}; }), false, true},
        {"indices past the palette", with([&](PngMaker& m) { m.colourType = 3; m.fill = 1; m.before = {{"PLTE", palette}, {"tRNS", std::string("\x10\x80", 2)}}; }), true, true},
        {"a palette file without PLTE", with([](PngMaker& m) { m.colourType = 3; m.fill = 1; }), false, false},
        {"tRNS longer than the palette", with([&](PngMaker& m) { m.colourType = 3; m.fill = 1; m.before = {{"PLTE", palette}, {"tRNS", std::string(7, '\x40')}}; }), false, true},
        {"an RGB tRNS above 255", with([](PngMaker& m) { m.before = {{"tRNS", std::string("\x01\x00\x00\x00\x00\x00", 6)}}; }), false, true},
        {"an unknown critical chunk", with([](PngMaker& m) { m.before = {{"QVxx", "data"}}; }), false, false},
        {"an unknown ancillary chunk", with([](PngMaker& m) { m.before = {{"qvXx", "data"}}; }), true, true},
        {"a text chunk above libpng's chunk limit", with([](PngMaker& m) { m.before = {{"tEXt", "k" + std::string(8000001, 'x')}}; }), false, true},
        {"a file far larger than its pixels", with([](PngMaker& m) { for (int i = 0; i < 5; ++i) m.before.push_back({"qvXx", std::string(4000000, 'x')}); }), false, true},
        {"an unknown chunk above it", with([](PngMaker& m) { m.before = {{"qvXx", std::string(8000001, 'x')}}; }), false, true},
        {"a width above libpng's limit", with([](PngMaker& m) { m.width = 1000001; m.height = 1; }), false, false},
        {"a filter type libpng does not know", with([](PngMaker& m) { m.filter = 5; }), false, false},
        {"a small window the data outgrows", with([](PngMaker& m) { m.width = 200; m.height = 20; m.windowBits = 9; }), false, true},
        {"a wrong Adler-32", with([](PngMaker& m) { m.wrongAdler = true; }), false, false},
        // One grey pixel, 97, in a dynamic block; the second with one literal code left out.
        {"a complete literal code", with([](PngMaker& m) { m.width = m.height = 1; m.colourType = 0; m.stream = kHandMadeStream(false); }), true, true},
        {"an incomplete literal code", with([](PngMaker& m) { m.width = m.height = 1; m.colourType = 0; m.stream = kHandMadeStream(true); }), false, false},
        {"bytes after the zlib stream", with([](PngMaker& m) { m.afterStream = "xyz"; }), false, true},
        {"16 bits", with([](PngMaker& m) { m.depth = 16; }), false, false},
        {"Adam7", with([](PngMaker& m) { m.interlace = 1; m.idatPieces = 3; }), true, true},
        {"Adam7 of one pixel", with([](PngMaker& m) { m.interlace = 1; m.width = m.height = 1; }), true, true},
        {"Adam7 of one row", with([](PngMaker& m) { m.interlace = 1; m.width = 11; m.height = 1; }), true, true},
        {"Adam7 with a palette and tRNS", with([&](PngMaker& m) { m.interlace = 1; m.width = 9; m.height = 10; m.colourType = 3; m.fill = 1; m.before = {{"PLTE", palette}, {"tRNS", std::string("\x10\x80", 2)}}; }), true, true},
        {"Adam7 with a quiet gamma", with([](PngMaker& m) { m.interlace = 1; m.before = {{"gAMA", Be32Text(45455)}}; }), true, true},
        {"Adam7 with a gamma FreeImage corrects", with([](PngMaker& m) { m.interlace = 1; m.before = {{"gAMA", Be32Text(100000)}}; }), false, true},
        {"Adam7 stated, the rows plain", with([](PngMaker& m) { m.interlace = 1; m.layout = 0; }), false, false},
        {"plain stated, the rows Adam7", with([](PngMaker& m) { m.width = 9; m.height = 8; m.layout = 1; }), false, false},
        {"Adam7 with a filter type libpng does not know in its last row", with([](PngMaker& m) { m.interlace = 1; m.lastFilter = 5; }), false, false},
        {"Adam7 with bytes after the zlib stream", with([](PngMaker& m) { m.interlace = 1; m.afterStream = "xyz"; }), false, true},
        {"an interlace method PNG does not have", with([](PngMaker& m) { m.interlace = 2; }), false, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = c.png.Make();
        const bool taken = Agrees(bytes, c.what);
        EXPECT_EQ(taken, c.ours) << c.what;
        EXPECT_EQ(FreeImageReference(bytes).loaded, c.freeImageLoads) << c.what;
    }
}

// Deflate streams written bit by bit, for the codes zlib refuses.
class DeflateWriter {
public:
    DeflateWriter& Bits(uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i, value >>= 1) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<uint8_t>((value & 1) << (used_ % 8));
            ++used_;
        }
        return *this;
    }
    // A Huffman code, its first bit first.
    DeflateWriter& Code(uint32_t code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;) Bits((code >> i) & 1, 1);
        return *this;
    }
    // Fixed codes: literals 0-143 eight bits, 256-279 seven, 280-287 eight; distances five.
    DeflateWriter& FixedLiteral(uint32_t symbol)
    {
        if (symbol < 144) return Code(0x30 + symbol, 8);
        if (symbol < 256) return Code(0x190 + symbol - 144, 9);
        if (symbol < 280) return Code(symbol - 256, 7);
        return Code(0xC0 + symbol - 280, 8);
    }
    // A stored block of `count` zero bytes.
    DeflateWriter& StoredZeros(uint16_t count, bool last)
    {
        Bits(last, 1).Bits(0, 2);
        used_ = (used_ + 7) / 8 * 8;
        Bits(count, 16).Bits(static_cast<uint16_t>(~count), 16);
        bytes_.insert(bytes_.end(), count, 0);
        used_ += 8u * count;
        return *this;
    }
    // A dynamic block's header: the literal/length and distance code lengths
    // as given, each a 4-bit code of the code-length code (0-15 of it).
    DeflateWriter& DynamicHeader(bool last, uint32_t literalCount, uint32_t distanceCount, const std::vector<uint8_t>& lengths)
    {
        Bits(last, 1).Bits(2, 2).Bits(literalCount - 257, 5).Bits(distanceCount - 1, 5).Bits(19 - 4, 4);
        static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (const uint8_t symbol : kOrder) Bits(symbol < 16 ? 4 : 0, 3);
        for (const uint8_t length : lengths) Code(length, 4);  // 0-15 in order: code n is n in 4 bits
        return *this;
    }
    std::vector<uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// Lengths for `count` symbols: all 0 but those named.
std::vector<uint8_t> Lengths(size_t count, std::initializer_list<std::pair<size_t, uint8_t>> set)
{
    std::vector<uint8_t> v(count, 0);
    for (const auto& [symbol, length] : set) v[symbol] = length;
    return v;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// zlib's own verdict on a raw deflate stream.
bool ZlibInflates(const std::vector<uint8_t>& deflate, size_t outSize)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    std::vector<uint8_t> out(outSize + 1);
    z.next_in = const_cast<Bytef*>(deflate.data());
    z.avail_in = static_cast<uInt>(deflate.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// Every code of deflate that zlib refuses while libdeflate 1.14 reads it as
// another: our reader must refuse the stream as zlib does, and take the
// streams both take. Each refused stream is made so that libdeflate inflates
// it whole, the checksum matching what it made.
TEST_F(PngDecode, RefusesEveryStreamZlibRefusesThatLibdeflateTakes)
{
    // Literal/length codes: 0 one bit, 256 two bits, and two of three bits from
    // `lengthSymbol` on, the first of them sent with a distance (libdeflate
    // reads one bit for a distance of an empty code).
    auto dynamic = [](uint32_t literalCount, uint32_t lengthSymbol, uint32_t distanceCount,
                      const std::vector<uint8_t>& distances, uint32_t distanceCode, unsigned distanceBits) {
        DeflateWriter w;
        std::vector<uint8_t> lengths = Lengths(literalCount, {{0, 1}, {256, 2}, {lengthSymbol, 3}, {lengthSymbol + 1, 3}});
        lengths.insert(lengths.end(), distances.begin(), distances.end());
        w.DynamicHeader(true, literalCount, distanceCount, lengths);
        // literal 0, the length, its distance, the end: codes 0, 110, ..., 10
        w.Code(0, 1).Code(6, 3);
        if (distanceBits) w.Code(distanceCode, distanceBits);
        w.Code(2, 2);
        return w.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> deflate;
        size_t size;  // the bytes libdeflate makes of it
        bool zlib;
    };
    const std::vector<uint8_t> zeros32k = DeflateWriter().StoredZeros(32768, false).Bytes();
    const Case cases[] = {
        {"fixed, literal/length 286 (length 258 for libdeflate)",
         DeflateWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(0).FixedLiteral(286).Code(0, 5).FixedLiteral(256).Bytes(), 259, false},
        {"fixed, literal/length 287", DeflateWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(0).FixedLiteral(287).Code(0, 5).FixedLiteral(256).Bytes(), 259, false},
        {"fixed, literal/length 285 (the same file as zlib takes it)",
         DeflateWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(0).FixedLiteral(285).Code(0, 5).FixedLiteral(256).Bytes(), 259, true},
        {"fixed, distance 30 after 32 KiB",
         Join(zeros32k, DeflateWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(257).Code(30, 5).Bits(0, 13).FixedLiteral(256).Bytes()), 32771, false},
        {"fixed, distance 31 after 32 KiB",
         Join(zeros32k, DeflateWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(257).Code(31, 5).Bits(0, 13).FixedLiteral(256).Bytes()), 32771, false},
        {"fixed, distance 29 after 32 KiB",
         Join(zeros32k, DeflateWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(257).Code(29, 5).Bits(0, 13).FixedLiteral(256).Bytes()), 32771, true},
        {"dynamic, 288 literal/length codes", dynamic(288, 286, 1, {1}, 0, 1), 259, false},
        {"dynamic, 287 literal/length codes", dynamic(287, 285, 1, {1}, 0, 1), 259, false},
        {"dynamic, 286 literal/length codes", dynamic(286, 257, 1, {1}, 0, 1), 4, true},
        {"dynamic, 31 distance codes", dynamic(257 + 29, 257, 31, Lengths(31, {{0, 1}, {30, 1}}), 0, 1), 4, false},
        {"dynamic, 32 distance codes", dynamic(257 + 29, 257, 32, Lengths(32, {{0, 1}, {31, 1}}), 0, 1), 4, false},
        {"dynamic, 30 distance codes", dynamic(257 + 29, 257, 30, Lengths(30, {{0, 1}, {29, 1}}), 0, 1), 4, true},
        {"dynamic, one distance code, its unused half sent", dynamic(257 + 29, 257, 1, {1}, 1, 1), 4, false},
        {"dynamic, one distance code, its own half sent", dynamic(257 + 29, 257, 1, {1}, 0, 1), 4, true},
        {"dynamic, no distance code, a match sent", dynamic(257 + 29, 257, 1, {0}, 0, 1), 4, false},
        {"dynamic, code lengths past their count", [] {
             // 257 + 1 lengths, the last three zeros one past the end: code-length code 17 (repeat 3).
             DeflateWriter w;
             w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(19 - 4, 4);
             static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
             // Code-length codes 0, 1, 17 and 18, two bits each: 00, 01, 10, 11.
             for (const uint8_t symbol : kOrder) w.Bits(symbol == 0 || symbol == 1 || symbol == 17 || symbol == 18 ? 2 : 0, 3);
             w.Code(1, 2);                                 // 0: one bit
             w.Code(3, 2).Bits(138 - 11, 7);               // 1-138: zeros
             w.Code(3, 2).Bits(117 - 11, 7);               // 139-255: zeros
             w.Code(1, 2);                                 // 256: one bit
             w.Code(2, 2).Bits(0, 3);                      // the distance and two past it
             w.Code(0, 1).Code(1, 1);                      // literal 0, end
             return w.Bytes();
         }(), 1, false},
        {"dynamic, one literal/length code (the end), its unused half sent",
         Join(DeflateWriter().StoredZeros(3, false).Bytes(), [] {
             DeflateWriter w;
             w.DynamicHeader(true, 257, 1, Lengths(258, {{256, 1}}));
             w.Code(1, 1);
             return w.Bytes();
         }()), 3, false},
    };
    // What zlib takes, our reader takes, and the other way round.
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> made(c.size);
        size_t in = 0, out = 0;
        ASSERT_EQ(libdeflate_deflate_decompress_ex(inflater, c.deflate.data(), c.deflate.size(), made.data(), made.size(), &in, &out),
                  LIBDEFLATE_SUCCESS);
        ASSERT_EQ(out, c.size);
        ASSERT_EQ(ZlibInflates(c.deflate, c.size), c.zlib);
        EXPECT_EQ(ZlibTakesDeflate(c.deflate.data(), c.deflate.size()), c.zlib);
        // As a grey PNG of one row, which is every byte libdeflate made: a filter byte 0, then the pixels.
        if (made[0] != 0) continue;
        std::string zlib = "\x78\x01";
        zlib.append(c.deflate.begin(), c.deflate.end());
        PngMaker::Put32(zlib, static_cast<uint32_t>(adler32(1, made.data(), static_cast<uInt>(made.size()))));
        PngMaker m;
        m.width = static_cast<uint32_t>(c.size - 1);
        m.height = 1;
        m.colourType = 0;
        m.stream = zlib;
        const std::vector<uint8_t> png = m.Make();
        int bpp = 0;
        EXPECT_EQ(!Ours(png, bpp).empty(), c.zlib);
        EXPECT_EQ(FreeImageReference(png).loaded, c.zlib);
    }
    libdeflate_free_decompressor(inflater);
}

// Streams zlib makes with each of its strategies and levels: the walk over
// their codes takes every one.
TEST_F(PngDecode, TheStrictWalkTakesWhatZlibMakes)
{
    std::vector<uint8_t> raw(300000);
    std::mt19937 random(5);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 7919 < 4000 ? random() % 16 : (i / 3) % 251);
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
        for (const int level : {0, 1, 6, 9}) {
            z_stream z{};
            ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
            std::vector<uint8_t> packed(deflateBound(&z, raw.size()));
            z.next_in = raw.data();
            z.avail_in = static_cast<uInt>(raw.size());
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            packed.resize(z.total_out);
            deflateEnd(&z);
            EXPECT_TRUE(ZlibTakesDeflate(packed.data(), packed.size())) << "strategy " << strategy << ", level " << level;
            // Cut short, it is no stream.
            EXPECT_FALSE(ZlibTakesDeflate(packed.data(), packed.size() / 2)) << "strategy " << strategy << ", level " << level;
        }
}

// A small file that states a huge picture costs no memory for it: deflate
// cannot make that many rows of so few bytes.
TEST_F(PngDecode, AHugeStatedPictureOfFewBytesTakesNoMemory)
{
    for (const uint8_t interlace : {0, 1}) {
        PngMaker m;
        m.width = 16000;
        m.height = 2;
        m.statedHeight = 8000;  // 384 MB of rows from a few kilobytes
        m.interlace = interlace;
        const std::vector<uint8_t> bytes = m.Make();
        ASSERT_LT(bytes.size(), 100000u);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        int bpp = 0;
        EXPECT_TRUE(Ours(bytes, bpp).empty()) << "interlace " << int(interlace);
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB of peak memory more, interlace " << int(interlace);
    }
}

// The check the converter makes at its first file: its files meet every case
// of ours, ours takes each and agrees with FreeImage on it.
TEST_F(PngDecode, TheChecksFilesMeetEveryCase)
{
    const uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const uint32_t plain[1][4] = {{0, 0, 1, 1}};
    std::set<std::tuple<int, bool, bool>> forms;  // colour type, tRNS, Adam7
    std::set<std::pair<size_t, int>> filters;      // bytes a pixel, filter type
    std::set<size_t> oddRows;                      // bytes a pixel of rows of no multiple of 4 bytes
    std::set<uint32_t> gammas;
    bool sRgb = false, severalIdats = false, passWithoutRows = false, passWithoutColumns = false;
    bool indexPastPalette = false;
    int paethTies = 0;
    const std::vector<std::vector<uint8_t>> files = ReaderProbeFiles();
    for (size_t n = 0; n < files.size(); ++n) {
        const std::vector<uint8_t>& png = files[n];
        const std::string name = "check file " + std::to_string(n);
        ASSERT_TRUE(Agrees(png, name)) << name << " should be ours";
        const uint32_t width = (uint32_t{png[16]} << 24) | (uint32_t{png[17]} << 16) | (uint32_t{png[18]} << 8) | png[19];
        const uint32_t height = (uint32_t{png[20]} << 24) | (uint32_t{png[21]} << 16) | (uint32_t{png[22]} << 8) | png[23];
        const int colourType = png[25];
        const bool interlaced = png[28] == 1;
        const size_t channels = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
        std::string stream;
        bool trns = false;
        int idats = 0;
        for (size_t at = 8; at + 12 <= png.size();) {
            const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
            const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
            const uint8_t* body = &png[at + 8];
            trns |= type == "tRNS";
            sRgb |= type == "sRGB";
            if (type == "gAMA") gammas.insert((uint32_t{body[0]} << 24) | (uint32_t{body[1]} << 16) | (uint32_t{body[2]} << 8) | body[3]);
            if (type == "IDAT") {
                ++idats;
                stream.append(reinterpret_cast<const char*>(body), length);
            }
            at += 12 + length;
        }
        forms.insert({colourType, trns, interlaced});
        severalIdats |= idats > 1;
        // The rows as written: a filter byte and the row, pass by pass.
        std::vector<uint8_t> raw(size_t{height} * (1 + width * channels) * 2);
        uLongf rawSize = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(stream.data()), stream.size()), Z_OK) << name;
        const Reference ref = FreeImageReference(png);
        // A channel of a pixel as the file holds it, from FreeImage's BGRA (bottom row first).
        auto channel = [&](size_t x, size_t y, size_t c) {
            const uint8_t* p = &ref.bgra[((height - 1 - y) * width + x) * 4];
            return channels == 2 ? p[c == 0 ? 0 : 3] : p[c < 3 ? 2 - c : 3];
        };
        size_t at = 0;
        for (const auto& g : interlaced ? std::span<const uint32_t[4]>(adam7) : std::span<const uint32_t[4]>(plain)) {
            const size_t across = width > g[0] ? (width - g[0] + g[2] - 1) / g[2] : 0;
            const size_t down = height > g[1] ? (height - g[1] + g[3] - 1) / g[3] : 0;
            passWithoutRows |= across > 0 && down == 0;
            passWithoutColumns |= across == 0 && down > 0;
            for (size_t y = 0; across && y < down; ++y, at += 1 + across * channels) {
                ASSERT_LT(at, rawSize) << name;
                filters.insert({channels, raw[at]});
                if (across * channels % 4 != 0) oddRows.insert(channels);
                // Paeth's tie between above and above left, with the two unlike: the order of its tests shows.
                for (size_t x = 1; raw[at] == 4 && y > 0 && colourType != 0 && colourType != 3 && x < across; ++x)
                    for (size_t c = 0; c < channels; ++c) {
                        const int a = channel(g[0] + (x - 1) * g[2], g[1] + y * g[3], c);
                        const int b = channel(g[0] + x * g[2], g[1] + (y - 1) * g[3], c);
                        const int cc = channel(g[0] + (x - 1) * g[2], g[1] + (y - 1) * g[3], c);
                        const int pa = std::abs(b - cc), pb = std::abs(a - cc), pc = std::abs(a + b - 2 * cc);
                        paethTies += pb == pc && pa > pb && b != cc;
                    }
            }
        }
        EXPECT_EQ(at, rawSize) << name;
        // A transparent key or table shows in the pixels, beside opaque ones.
        if (trns) {
            bool clear = false, opaque = false;
            for (size_t i = 3; i < ref.bgra.size(); i += 4) {
                clear |= ref.bgra[i] == 0;
                opaque |= ref.bgra[i] == 255;
            }
            EXPECT_TRUE(clear && opaque) << name << ": alpha both 0 and 255";
        }
        // RGB pixels that miss the key in one channel alone.
        if (trns && colourType == 2) {
            const auto t = std::search(png.begin(), png.end(), std::begin("tRNS"), std::end("tRNS") - 1);
            ASSERT_NE(t, png.end());
            const uint8_t key[3] = {t[5], t[7], t[9]};  // R G B, 16 bits each
            int nearMisses = 0;
            for (size_t i = 0; i < ref.bgra.size(); i += 4)
                nearMisses += (ref.bgra[i + 2] == key[0]) + (ref.bgra[i + 1] == key[1]) + (ref.bgra[i] == key[2]) == 2;
            EXPECT_GT(nearMisses, 0) << name;
        }
        if (colourType == 3) {
            FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()));
            FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT);
            FreeImage_CloseMemory(memory);
            ASSERT_TRUE(dib);
            const std::vector<uint8_t> bytes = png;
            const auto plte = std::search(bytes.begin(), bytes.end(), std::begin("PLTE"), std::end("PLTE") - 1);
            ASSERT_NE(plte, bytes.end());
            const size_t entries = ((size_t{plte[-2]} << 8) | plte[-1]) / 3;
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x) {
                    BYTE index = 0;
                    FreeImage_GetPixelIndex(dib, x, y, &index);
                    indexPastPalette |= index >= entries;
                }
            FreeImage_Unload(dib);
        }
    }
    // Every form; the four ways ours makes BGRA of a row, plain and in Adam7.
    std::set<std::pair<int, bool>> kinds, layouts;
    for (const auto& [colourType, trns, interlaced] : forms) {
        kinds.insert({colourType, trns});
        layouts.insert({colourType == 3 ? 0 : colourType, interlaced});
    }
    EXPECT_EQ(kinds, (std::set<std::pair<int, bool>>{{0, false}, {0, true}, {2, false}, {2, true}, {3, false},
                                                      {3, true}, {4, false}, {6, false}}));
    EXPECT_EQ(layouts, (std::set<std::pair<int, bool>>{{0, false}, {0, true}, {2, false}, {2, true}, {4, false},
                                                        {4, true}, {6, false}, {6, true}}));
    for (const size_t channels : {1, 2, 3, 4})
        for (int filter = 0; filter <= 4; ++filter)
            EXPECT_TRUE(filters.count({channels, filter})) << "filter " << filter << " on " << channels << " bytes a pixel";
    EXPECT_EQ(oddRows, (std::set<size_t>{1, 2, 3}));
    EXPECT_TRUE(passWithoutRows && passWithoutColumns);
    EXPECT_TRUE(severalIdats);
    EXPECT_TRUE(sRgb);
    EXPECT_TRUE(indexPastPalette);
    EXPECT_GT(paethTies, 0);
    // The ends of the gamma range ours takes as leaving the pixels alone.
    EXPECT_TRUE(gammas.count(44000) && gammas.count(47000));
}

// The check can fail: with ours spoiled it sees the difference. Its own files
// are not counted as files ours decoded.
TEST_F(PngDecode, TheCheckSeesASpoiledReader)
{
    const uint64_t before = FilesDecodedByUs();
    EXPECT_TRUE(PngDecoder::CompareWithFreeImage());
    SpoilPngReaderForTests(true);
    EXPECT_FALSE(PngDecoder::CompareWithFreeImage());
    // The spoiled reader gives other pixels than FreeImage on every file it takes.
    const std::vector<uint8_t> png = ReaderProbeFiles().front();
    int bpp = 0;
    EXPECT_NE(Ours(png, bpp), FreeImageReference(png).bgra);
    SpoilPngReaderForTests(false);
    EXPECT_TRUE(PngDecoder::CompareWithFreeImage());
    EXPECT_EQ(FilesDecodedByUs() - before, 1u);  // only the file decoded above
}

}  // namespace

namespace {

// Whole conversions through ConvertOneFile with our reader and with
// FreeImage's: the same DDS files, the same recorded depths.
class PngDecodePipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::StartLinkedInEngine();
        UseDrawing(&BuiltInDrawing());
    }
    void TearDown() override { UsePngReader(PngReader::Ours); }

    struct Result {
        QByteArray dds;
        int loadedBpp = 0, targetBpp = 0;
        bool byUs = false;
        QString failure;
    };
    Result Convert(const QString& input, const QStringList& options, PngReader reader)
    {
        AppSettings s;
        ConversionJob job;
        const ConversionTask task = test::PrepareConsoleConversion(options, out.path(), input, s, job);
        UsePngReader(reader);
        const uint64_t before = FilesDecodedByUs();
        Result r;
        ConversionResult done;
        if (ConvertOneFile(s, task, done)) {
            r.dds = quorvel::test::ReadFile(done.outputPath);
            QFile::remove(done.outputPath);
        }
        r.byUs = FilesDecodedByUs() != before;
        r.loadedBpp = done.loadedBpp;
        r.targetBpp = done.targetBpp;
        r.failure = done.failure;
        return r;
    }
    // True when ours decoded the file.
    bool ExpectSame(const QString& input, const QStringList& options = {})
    {
        SCOPED_TRACE(QFileInfo(input).fileName().toStdString() + " " + options.join(u' ').toStdString());
        const Result ours = Convert(input, options, PngReader::Ours);
        const Result theirs = Convert(input, options, PngReader::FreeImage);
        EXPECT_FALSE(theirs.byUs);
        EXPECT_TRUE(ours.dds == theirs.dds) << "the files differ";
        EXPECT_EQ(ours.loadedBpp, theirs.loadedBpp);
        EXPECT_EQ(ours.targetBpp, theirs.targetBpp);
        EXPECT_EQ(ours.failure.toStdString(), theirs.failure.toStdString());
        return ours.byUs;
    }

    quorvel::test::TempDir in, out;
};

TEST_F(PngDecodePipeline, EveryPngSuiteFileConvertsAlike)
{
    const QDir dir(QStringLiteral(QUORVEL_PNGSUITE));
    int ours = 0, oursAdam7 = 0;
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const std::vector<uint8_t> bytes = WithoutGamma(ReadBytes(dir.filePath(name)));
        const QString path = in.file(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        const bool byUs = ExpectSame(path);
        ours += byUs;
        oursAdam7 += byUs && name.at(3) == u'i';  // PngSuite's names: "i" for Adam7, "n" for plain
    }
    EXPECT_GT(ours, 30);
    // The 8-bit Adam7 files: basi0g08, basi2c08, basi3p08, basi4a08, basi6a08, bgai4a08.
    EXPECT_EQ(oursAdam7, 6);
}

// Broken Adam7 files fail as they did before our reader took Adam7: with
// FreeImage's own reason, nothing written.
TEST_F(PngDecodePipeline, BrokenAdam7FilesFailWithFreeImagesReasons)
{
    auto adam7 = [](auto change) {
        PngMaker m;
        m.interlace = 1;
        m.width = 13;
        m.height = 11;
        change(m);
        return m.Make();
    };
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"rows-plain.png", adam7([](PngMaker& m) { m.layout = 0; })},
        {"bad-filter.png", adam7([](PngMaker& m) { m.lastFilter = 7; })},
        {"wrong-adler.png", adam7([](PngMaker& m) { m.wrongAdler = true; })},
        {"cut-short.png", [&] {
             std::vector<uint8_t> bytes = adam7([](PngMaker&) {});
             bytes.resize(bytes.size() - 30);
             return bytes;
         }()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = in.file(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        const Result ours = Convert(path, {}, PngReader::Ours);
        const Result theirs = Convert(path, {}, PngReader::FreeImage);
        EXPECT_FALSE(ours.byUs);
        EXPECT_TRUE(ours.dds.isEmpty());
        EXPECT_FALSE(ours.failure.isEmpty());
        EXPECT_EQ(ours.failure.toStdString(), theirs.failure.toStdString());
    }
    // The same file whole is ours and converts as FreeImage's reader converts it.
    const std::vector<uint8_t> whole = adam7([](PngMaker&) {});
    const QString path = in.file(QStringLiteral("whole.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(whole.data()), static_cast<qint64>(whole.size()));
    file.close();
    EXPECT_TRUE(ExpectSame(path));
}

// A process whose check fails takes FreeImage's reader for every file and
// writes the same bytes as with FreeImage's reader chosen; where the check has
// passed, the same fault would reach the file.
TEST_F(PngDecodePipeline, AFailedCheckLeavesEveryFileToFreeImage)
{
    const QString png = QStringLiteral(QUORVEL_PNGSUITE "/f02n2c08.png");
    // The check is made once per process: a process of its own, ours spoiled before its first file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SpoilPngReaderForTests(true);
            const Result spoiled = Convert(png, {}, PngReader::Ours);
            const Result theirs = Convert(png, {}, PngReader::FreeImage);
            const bool check = ReaderMatchesFreeImage();
            const bool same = !spoiled.dds.isEmpty() && spoiled.dds == theirs.dds;
            std::fprintf(stderr, "check passed %d, ours decoded %d, files alike %d\n", int(check),
                         int(FilesDecodedByUs()), int(same));
            std::_Exit(!check && FilesDecodedByUs() == 0 && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "check passed 0, ours decoded 0, files alike 1");

    EXPECT_TRUE(ReaderMatchesFreeImage());
    EXPECT_TRUE(ExpectSame(png));
    SpoilPngReaderForTests(true);
    const Result spoiled = Convert(png, {}, PngReader::Ours);
    SpoilPngReaderForTests(false);
    EXPECT_TRUE(spoiled.byUs);
    EXPECT_FALSE(spoiled.dds.isEmpty());
    EXPECT_TRUE(spoiled.dds != Convert(png, {}, PngReader::FreeImage).dds) << "the spoiled pixel left the file as it was";
}

// A step that needs FreeImage's bitmap keeps FreeImage's reader.
TEST_F(PngDecodePipeline, StepsKeepTheBitmap)
{
    const QString png = QStringLiteral(QUORVEL_PNGSUITE "/f02n2c08.png");
    EXPECT_TRUE(ExpectSame(png));
    const QStringList steps[] = {{"--rotation=90"}, {"--width=20", "--height=20"}, {"--flip-vertical"},
                                 {"--greyscale"}, {"--threshold=128"}, {"--brightness=20"},
                                 {"--fr-solid-left=3", "--fr-solid-left-color=FF0000"}};
    for (const QStringList& step : steps) EXPECT_FALSE(ExpectSame(png, step)) << step.join(u' ').toStdString();
}

}  // namespace
