/*
 * Checks the input and output format tables and the lookups on them against literal lists kept
 * here. The fixture fills a new FormatTable for each of its tests, in the order inputs, outputs,
 * accepted extensions. The two table tests walk their expected rows and also compare sizes, so a
 * missing entry and an extra one both fail. The others cover absent keys, letter case, bit depths
 * and the narrower sets of formats really accepted. The last test works on the shared table behind
 * Formats() instead, so what it builds stays there after it ends.
 */
#include "engine/host/format_table.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

class FormatTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildInputFormats(table);
        BuildOutputFormats(table);
        BuildAcceptedInputExtensions(table);
    }
    FormatTable table;
};

// Input extensions grouped by the description they share.
struct InputGroup {
    // Not unique: a format key has one row per description, so wmf appears twice and raw many
    // times.
    const char* formatKey;
    const char* description;
    // Use exactly one blank between extensions. The split keeps empty parts, so a double blank
    // would produce an empty extension and fail the lookup.
    const char* extensions;  // blank separated
};

// A change to the input table must be repeated here and in the total of 79, which other tests
// check too. Of those, 31 extensions belong to the ordinary formats and 48 to raw.
const InputGroup kInputGroups[] = {
    {"bmp", "Windows or OS/2 Bitmap", "bmp rle dib"},
    {"dds", "DirectDraw Surface File", "dds"},
    {"emf", "Enhanced Metafile Format", "emf emz"},
    {"gif", "GIF File", "gif"},
    {"hdr", "High Dynamic Range File", "hdr hdri"},
    {"ico", "Windows Icon", "ico"},
    {"jpg", "JPEG File", "jpg jpeg jpe jif"},
    {"pcd", "Kodak PhotoCD File", "pcd pcd1 pcds ppcd"},
    {"pcx", "ZSoft Paintbrush File", "pcx"},
    {"pic", "Macintosh PICT", "pic pict pct"},
    {"png", "Portable Network Graphics", "png"},
    {"psd", "Adobe Photoshop File", "psd"},
    {"tga", "Truevision Targa", "tga targa"},
    {"tiff", "Tagged Image File Format", "tiff tif"},
    {"wmf", "Windows Metafile Format", "wmf wmz"},
    {"wmf", "Aldus Placeable Metafile", "apm"},
    {"raw", "Camera RAW Image", "raw raw1 raw2"},
    {"raw", "Hasselblad Camera RAW Image", "3fr"},
    {"raw", "Sony Camera RAW Image", "arw sr2 srf"},
    {"raw", "Casio Camera RAW Image", "bay"},
    {"raw", "NuCore RAW Image", "bmq"},
    {"raw", "Phase One Camera RAW Image", "cap iiq eip"},
    {"raw", "Phantom RAW Image", "cine"},
    {"raw", "Canon Camera RAW Image", "cr2 crw"},
    {"raw", "Capture Shop RAW Image", "cs1"},
    {"raw", "Kodak Camera RAW Image", "dc2 dcr drf dsc k25 kc2 kdc dcs"},
    {"raw", "Adobe Digital Negative Image", "dng"},
    {"raw", "Epson Camera RAW Image", "erf"},
    {"raw", "Imacon Camera RAW Image", "fff"},
    {"raw", "Sinar RAW Image", "ia sti"},
    {"raw", "Minolta Camera RAW Image", "mdc mrw"},
    {"raw", "Mamiya Camera RAW Image", "mef mos"},
    {"raw", "Nikon Camera RAW Image", "nef nrw"},
    {"raw", "Olympus Camera RAW Image", "orf"},
    {"raw", "Pentax Camera RAW Image", "pef ptx"},
    {"raw", "Logitech Camera RAW Image", "pxn"},
    {"raw", "Apple Quicktake Camera RAW Image", "qtk"},
    {"raw", "Fuji Camera RAW Image", "raf"},
    {"raw", "Digital Foto Maker RAW Image", "rdc"},
    {"raw", "Panasonic Camera RAW Image", "rw2"},
    {"raw", "Rawzor Camera RAW Image", "rwz"},
    {"raw", "Sigma Camera RAW Image", "x3f"},
    {"raw", "ARRI RAW Image", "ari"},
    {"raw", "RED RAW Image", "r3d"},
    {"raw", "Leica Camera RAW Image", "rwl"},
};

TEST_F(FormatTableTest, InputTableHoldsEveryExtensionWithItsFormatAndDescription)
{
    size_t expectedCount = 0;
    for (const InputGroup& g : kInputGroups) {
        const QStringList extensions = QString::fromLatin1(g.extensions).split(u' ');
        expectedCount += extensions.size();
        for (const QString& ext : extensions) {
            // Stops at a missing extension, because Input would return an empty entry and the
            // checks below would only report confusing mismatches.
            ASSERT_TRUE(table.input.count(ext)) << ext.toStdString();
            const InputFormatEntry e = table.Input(ext);
            EXPECT_EQ(e.formatKey, QLatin1String(g.formatKey)) << ext.toStdString();
            EXPECT_EQ(e.description, QLatin1String(g.description)) << ext.toStdString();
        }
    }
    // Guards the list above against an accidental edit. The next check then finds extra table
    // entries, which the loop cannot see, and an extension listed twice here, which would be
    // counted twice but stored once.
    EXPECT_EQ(expectedCount, 79u);
    EXPECT_EQ(table.input.size(), expectedCount);

    // Rebuilding gives the same table, not a doubled one.
    BuildInputFormats(table);
    EXPECT_EQ(table.input.size(), expectedCount);
}

TEST_F(FormatTableTest, OutputTableHoldsTheTwentyThreeFormats)
{
    struct Row {
        const char* key;
        int32_t libraryId;
        const char* description;
        const char* bitDepths;
    };
    // Bit depths are kept as comma-separated text in the table; OutputBitDepths turns them into
    // numbers.
    const Row rows[] = {
        {"bmp", 0, "Windows or OS/2 Bitmap", "1,4,8,16,24,32"},
        {"dds", 1079, "DirectDraw Surface", "32"},
        {"exr", 29, "ILM OpenEXR", "96"},
        {"gif", 25, "Graphics Interchange Format", "8"},
        {"hdr", 26, "High Dynamic Range Image", "96"},
        {"ico", 1, "Windows Icon", "1,4,8,16,24,32"},
        {"j2k", 30, "JPEG-2000 Codestream", "8,24,32,48"},
        {"jng", 3, "JPEG Network Graphics", "24,32"},
        {"jp2", 31, "JPEG-2000 File Format", "8,24,32,48"},
        {"jpg", 2, "JPEG File Format", "8,24"},
        {"jxr", 36, "JPEG XR Image Format", "1,8,16,24,32,48,96"},
        {"pbm", 7, "Portable Bitmap", "1"},
        {"pcx", 1064, "ZSoft Paintbrush", "24"},
        {"pfm", 32, "Portable Floatmap", "96"},
        {"pgm", 11, "Portable Greymap", "8"},
        {"png", 13, "Portable Network Graphics", "1,4,8,24,32,48"},
        {"ppm", 14, "Portable Pixelmap", "24,48"},
        {"psd", 1081, "Adobe Photoshop", "32"},
        {"tga", 17, "Truevision Targa", "8,16,24,32"},
        {"tiff", 18, "Tagged Image File Format", "1,4,8,24,32,48,96"},
        {"wbmp", 19, "Wireless Bitmap", "1"},
        {"webp", 35, "Google WebP Image Format", "24,32"},
        {"xpm", 23, "X11 Pixmap Format", "24"},
    };
    // With equal sizes and each distinct key found below, the table can hold no further format.
    ASSERT_EQ(table.output.size(), std::size(rows));
    for (const Row& r : rows) {
        const QString key = QLatin1String(r.key);
        ASSERT_TRUE(table.output.count(key)) << r.key;
        const OutputFormatEntry e = table.Output(key);
        EXPECT_EQ(e.libraryId, r.libraryId) << r.key;
        EXPECT_EQ(e.extension, key);
        EXPECT_EQ(e.description, QLatin1String(r.description)) << r.key;
        // DescriptionOf reads the output side: for dds it gives "DirectDraw Surface", while the
        // input table says "DirectDraw Surface File".
        EXPECT_EQ(DescriptionOf(table, key), QLatin1String(r.description)) << r.key;
        EXPECT_EQ(e.bitDepths, QLatin1String(r.bitDepths)) << r.key;
    }
}

TEST_F(FormatTableTest, MissingKeysGiveEmptyEntriesWithoutInserting)
{
    const OutputFormatEntry out = table.Output(QStringLiteral("xyz"));
    // An id of 0 does not prove that a format is absent, since bmp has id 0 as well. The empty
    // extension tells the two apart.
    EXPECT_EQ(out.libraryId, 0);
    EXPECT_TRUE(out.extension.isEmpty());
    EXPECT_TRUE(out.description.isEmpty());
    EXPECT_TRUE(out.bitDepths.isEmpty());
    EXPECT_TRUE(OutputBitDepths(table, QStringLiteral("xyz")).empty());
    EXPECT_TRUE(DescriptionOf(table, QStringLiteral("DDS")).isEmpty());
    // The size must stay at 23 after the failed lookups; a lookup through the map's operator[]
    // would have added "xyz" and "DDS".
    EXPECT_EQ(table.output.size(), 23u);

    // Keys are lower case and matched as they are, so "PNG" counts as missing although "png" is
    // there.
    const InputFormatEntry in = table.Input(QStringLiteral("PNG"));
    EXPECT_TRUE(in.formatKey.isEmpty());
    EXPECT_TRUE(in.description.isEmpty());
    EXPECT_EQ(table.input.size(), 79u);
}

TEST_F(FormatTableTest, BitDepths)
{
    struct Case {
        const char* format;
        int bpp;
        bool valid;
    };
    // Depth 0 passes even for the unknown "xyz". The others must equal a whole listed number: 3 is
    // refused for dds although "32" contains that digit, and 2 for tiff although "24" and "32" do.
    const Case cases[] = {
        {"dds", 0, true},   {"dds", 32, true},  {"dds", 24, false}, {"dds", 3, false},
        {"bmp", 1, true},   {"bmp", 16, true},  {"bmp", 32, true},  {"bmp", 48, false},
        {"png", 48, true},  {"png", 16, false}, {"jxr", 96, true},  {"tiff", 2, false},
        {"xyz", 0, true},   {"xyz", 8, false},  {"DDS", 32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidBitDepth(table, QLatin1String(c.format), c.bpp), c.valid) << c.format << " " << c.bpp;

    EXPECT_EQ(OutputBitDepths(table, QStringLiteral("dds")), (std::vector<int>{32}));
    EXPECT_EQ(OutputBitDepths(table, QStringLiteral("bmp")), (std::vector<int>{1, 4, 8, 16, 24, 32}));
    EXPECT_EQ(OutputBitDepths(table, QStringLiteral("jxr")), (std::vector<int>{1, 8, 16, 24, 32, 48, 96}));
}

TEST_F(FormatTableTest, SupportedOutputFormatIsMatchedExactly)
{
    EXPECT_TRUE(IsSupportedOutputFormat(QStringLiteral("dds")));
    // Being in the output table is not enough: png and bmp have entries there and are still
    // refused. Case is not folded and a trailing blank is not trimmed.
    for (const char* other : {"DDS", "Dds", "png", "bmp", "", "dds "})
        EXPECT_FALSE(IsSupportedOutputFormat(QLatin1String(other))) << other;
}

TEST_F(FormatTableTest, AcceptedInputExtensionsAreDerivedFromTheSupportedInputs)
{
    // Only png is accepted out of the 79 known input extensions, so jpg and bmp are refused below
    // despite their entries.
    EXPECT_EQ(table.acceptedInputExtensions, QStringList{QStringLiteral("png")});
    EXPECT_TRUE(IsAcceptedInputExtension(table, QStringLiteral("png")));
    // The check itself does not fold case; the caller has to lower the extension first.
    EXPECT_TRUE(IsAcceptedInputExtension(table, QStringLiteral("PNG").toLower()));
    for (const char* other : {"PNG", "jpg", "bmp", "tif", "raw", "", "png "})
        EXPECT_FALSE(IsAcceptedInputExtension(table, QLatin1String(other))) << other;

    // Before derivation the list holds one empty placeholder, which accepts nothing.
    FormatTable fresh;
    // An empty extension equals the placeholder, so a plain search of the list would accept it; it
    // has to be refused separately.
    EXPECT_FALSE(IsAcceptedInputExtension(fresh, QString()));
    EXPECT_FALSE(IsAcceptedInputExtension(fresh, QStringLiteral("png")));
}

TEST(FormatRegistry, ProcessWideTableIsOneInstance)
{
    // Keep the reference: a copy would have another address, and building into it would leave the
    // shared table unchanged.
    FormatTable& t = Formats();
    EXPECT_EQ(&t, &Formats());
    BuildInputFormats(t);
    BuildOutputFormats(t);
    BuildAcceptedInputExtensions(t);
    // These counts hold even if the shared table was already filled, because a rebuild does not
    // add entries a second time.
    EXPECT_EQ(Formats().input.size(), 79u);
    EXPECT_EQ(Formats().output.size(), 23u);
    EXPECT_EQ(DescriptionOf(Formats(), QStringLiteral("dds")), QStringLiteral("DirectDraw Surface"));
}

}  // namespace
}  // namespace quorvel
