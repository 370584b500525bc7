/*
 * Keeps two hard-coded tables, one of input extensions and one of output formats, and copies them
 * into the maps of a FormatTable that the queries read. BuildInputFormats has to run before
 * BuildAcceptedInputExtensions, which derives its list from the input map, and BuildOutputFormats
 * before the depth and description queries. Those queries answer an unknown format with an empty
 * or false result instead of failing.
 */
#include "engine/host/format_table.h"

#include "settings/format_lists.h"

#include <FreeImage.h>
#include <IL/il.h>

namespace quorvel {

namespace {

// Several extensions may share one formatKey: "jpg", "jpeg", "jpe" and "jif" all lead to "jpg".
// The formatKey is what gets compared with the supported formats, so a new spelling of a known
// format needs only another row.
struct InputRow {
    const char* extension;
    const char* formatKey;
    const char* description;
};

// Shared by the camera rows, so that supporting this single key accepts or drops all of them
// together.
constexpr const char* RawKey = "raw";

constexpr InputRow kInputRows[] = {
    {"bmp", "bmp", "Windows or OS/2 Bitmap"},
    {"rle", "bmp", "Windows or OS/2 Bitmap"},
    {"dib", "bmp", "Windows or OS/2 Bitmap"},
    {"dds", "dds", "DirectDraw Surface File"},
    {"emf", "emf", "Enhanced Metafile Format"},
    {"emz", "emf", "Enhanced Metafile Format"},
    {"gif", "gif", "GIF File"},
    {"hdr", "hdr", "High Dynamic Range File"},
    {"hdri", "hdr", "High Dynamic Range File"},
    {"ico", "ico", "Windows Icon"},
    {"jpg", "jpg", "JPEG File"},
    {"jpeg", "jpg", "JPEG File"},
    {"jpe", "jpg", "JPEG File"},
    {"jif", "jpg", "JPEG File"},
    {"pcd", "pcd", "Kodak PhotoCD File"},
    {"pcd1", "pcd", "Kodak PhotoCD File"},
    {"pcds", "pcd", "Kodak PhotoCD File"},
    {"ppcd", "pcd", "Kodak PhotoCD File"},
    {"pcx", "pcx", "ZSoft Paintbrush File"},
    {"pic", "pic", "Macintosh PICT"},
    {"pict", "pic", "Macintosh PICT"},
    {"pct", "pic", "Macintosh PICT"},
    {"png", "png", "Portable Network Graphics"},
    {"psd", "psd", "Adobe Photoshop File"},
    {"tga", "tga", "Truevision Targa"},
    {"targa", "tga", "Truevision Targa"},
    {"tiff", "tiff", "Tagged Image File Format"},
    {"tif", "tiff", "Tagged Image File Format"},
    {"wmf", "wmf", "Windows Metafile Format"},
    {"wmz", "wmf", "Windows Metafile Format"},
    {"apm", "wmf", "Aldus Placeable Metafile"},
    {"raw", RawKey, "Camera RAW Image"},
    {"raw1", RawKey, "Camera RAW Image"},
    {"raw2", RawKey, "Camera RAW Image"},
    // Camera RAW: every extension belongs to the one "raw" format.
    {"3fr", RawKey, "Hasselblad Camera RAW Image"},
    {"arw", RawKey, "Sony Camera RAW Image"},
    {"sr2", RawKey, "Sony Camera RAW Image"},
    {"srf", RawKey, "Sony Camera RAW Image"},
    {"bay", RawKey, "Casio Camera RAW Image"},
    {"bmq", RawKey, "NuCore RAW Image"},
    {"cap", RawKey, "Phase One Camera RAW Image"},
    {"iiq", RawKey, "Phase One Camera RAW Image"},
    {"eip", RawKey, "Phase One Camera RAW Image"},
    {"cine", RawKey, "Phantom RAW Image"},
    {"cr2", RawKey, "Canon Camera RAW Image"},
    {"crw", RawKey, "Canon Camera RAW Image"},
    {"cs1", RawKey, "Capture Shop RAW Image"},
    {"dc2", RawKey, "Kodak Camera RAW Image"},
    {"dcr", RawKey, "Kodak Camera RAW Image"},
    {"drf", RawKey, "Kodak Camera RAW Image"},
    {"dsc", RawKey, "Kodak Camera RAW Image"},
    {"k25", RawKey, "Kodak Camera RAW Image"},
    {"kc2", RawKey, "Kodak Camera RAW Image"},
    {"kdc", RawKey, "Kodak Camera RAW Image"},
    {"dcs", RawKey, "Kodak Camera RAW Image"},
    {"dng", RawKey, "Adobe Digital Negative Image"},
    {"erf", RawKey, "Epson Camera RAW Image"},
    {"fff", RawKey, "Imacon Camera RAW Image"},
    {"ia", RawKey, "Sinar RAW Image"},
    {"sti", RawKey, "Sinar RAW Image"},
    {"mdc", RawKey, "Minolta Camera RAW Image"},
    {"mrw", RawKey, "Minolta Camera RAW Image"},
    {"mef", RawKey, "Mamiya Camera RAW Image"},
    {"mos", RawKey, "Mamiya Camera RAW Image"},
    {"nef", RawKey, "Nikon Camera RAW Image"},
    {"nrw", RawKey, "Nikon Camera RAW Image"},
    {"orf", RawKey, "Olympus Camera RAW Image"},
    {"pef", RawKey, "Pentax Camera RAW Image"},
    {"ptx", RawKey, "Pentax Camera RAW Image"},
    {"pxn", RawKey, "Logitech Camera RAW Image"},
    {"qtk", RawKey, "Apple Quicktake Camera RAW Image"},
    {"raf", RawKey, "Fuji Camera RAW Image"},
    {"rdc", RawKey, "Digital Foto Maker RAW Image"},
    {"rw2", RawKey, "Panasonic Camera RAW Image"},
    {"rwz", RawKey, "Rawzor Camera RAW Image"},
    {"x3f", RawKey, "Sigma Camera RAW Image"},
    {"ari", RawKey, "ARRI RAW Image"},
    {"r3d", RawKey, "RED RAW Image"},
    {"rwl", RawKey, "Leica Camera RAW Image"},
};

// The libraryId comes from either FreeImage's or DevIL's own numbering and has meaning only for
// the library that writes the format. The key serves both as map key and as the entry's extension.
// The bitDepths text must stay plain decimal numbers split by commas, since the queries below
// parse it.
struct OutputRow {
    int32_t libraryId;
    const char* key;
    const char* description;
    const char* bitDepths;
};

// DDS, PCX and PSD are written through DevIL; the rest through FreeImage.
constexpr OutputRow kOutputRows[] = {
    {FIF_BMP, "bmp", "Windows or OS/2 Bitmap", "1,4,8,16,24,32"},
    {IL_DDS, "dds", "DirectDraw Surface", "32"},
    {FIF_EXR, "exr", "ILM OpenEXR", "96"},
    {FIF_GIF, "gif", "Graphics Interchange Format", "8"},
    {FIF_HDR, "hdr", "High Dynamic Range Image", "96"},
    {FIF_ICO, "ico", "Windows Icon", "1,4,8,16,24,32"},
    {FIF_J2K, "j2k", "JPEG-2000 Codestream", "8,24,32,48"},
    {FIF_JNG, "jng", "JPEG Network Graphics", "24,32"},
    {FIF_JP2, "jp2", "JPEG-2000 File Format", "8,24,32,48"},
    {FIF_JPEG, "jpg", "JPEG File Format", "8,24"},
    {FIF_JXR, "jxr", "JPEG XR Image Format", "1,8,16,24,32,48,96"},
    {FIF_PBM, "pbm", "Portable Bitmap", "1"},
    {IL_PCX, "pcx", "ZSoft Paintbrush", "24"},
    {FIF_PFM, "pfm", "Portable Floatmap", "96"},
    {FIF_PGM, "pgm", "Portable Greymap", "8"},
    {FIF_PNG, "png", "Portable Network Graphics", "1,4,8,24,32,48"},
    {FIF_PPM, "ppm", "Portable Pixelmap", "24,48"},
    {IL_PSD, "psd", "Adobe Photoshop", "32"},
    {FIF_TARGA, "tga", "Truevision Targa", "8,16,24,32"},
    {FIF_TIFF, "tiff", "Tagged Image File Format", "1,4,8,24,32,48,96"},
    {FIF_WBMP, "wbmp", "Wireless Bitmap", "1"},
    {FIF_WEBP, "webp", "Google WebP Image Format", "24,32"},
    {FIF_XPM, "xpm", "X11 Pixmap Format", "24"},
};

}  // namespace

InputFormatEntry FormatTable::Input(const QString& key) const
{
    const auto it = input.find(key);
    // Uses find because operator[] would insert an empty entry for each unknown key, and could not
    // be called on a const table. An empty formatKey tells the caller that the extension is
    // unknown.
    return it == input.end() ? InputFormatEntry{} : it->second;
}

OutputFormatEntry FormatTable::Output(const QString& key) const
{
    const auto it = output.find(key);
    // The libraryId of the empty entry is 0, which is also the value of FIF_BMP, so test the
    // extension and not the id to see whether a format was found.
    return it == output.end() ? OutputFormatEntry{} : it->second;
}

FormatTable& Formats()
{
    // Created on the first call with empty maps and then shared by reference. The Build functions
    // change it in place, so no other thread may be reading it meanwhile.
    static FormatTable table;
    return table;
}

void BuildInputFormats(FormatTable& t)
{
    // Clearing first makes a repeated build give the same map, without entries from before.
    t.input.clear();
    for (const InputRow& row : kInputRows) {
        // Assignment through operator[] means that if an extension were listed twice, the later
        // row would win.
        t.input[QLatin1String(row.extension)] =
            InputFormatEntry{QLatin1String(row.formatKey), QLatin1String(row.description)};
    }
}

void BuildOutputFormats(FormatTable& t)
{
    t.output.clear();
    for (const OutputRow& row : kOutputRows) {
        t.output[QLatin1String(row.key)] = OutputFormatEntry{
            row.libraryId, QLatin1String(row.key), QLatin1String(row.description), QLatin1String(row.bitDepths)};
    }
}

// Collects the extensions of each supported format into one comma-separated text and splits it
// again. The result follows the order of SupportedInputFormats, and within a format the map's
// sorted order: "jpg" contributes "jif,jpe,jpeg,jpg,".
void BuildAcceptedInputExtensions(FormatTable& t)
{
    QString text;
    for (const QString& format : SupportedInputFormats()) {
        for (const auto& [extension, entry] : t.input) {
            if (entry.formatKey == format) text += extension + u',';
        }
    }
    // Without this the final comma would yield an extra empty extension at the end of the list.
    if (text.endsWith(u',')) text.chop(1);
    // Splitting an empty text still gives one empty entry, the same placeholder the table starts
    // with, so the list is never without an element.
    t.acceptedInputExtensions = text.split(u',');
}

bool IsSupportedOutputFormat(const QString& format)
{
    // The comparison is case-sensitive, so "PNG" does not match "png"; callers must pass the key
    // in the case the list uses.
    return SupportedOutputFormats().contains(format, Qt::CaseSensitive);
}

bool IsValidBitDepth(const FormatTable& t, const QString& format, int bpp)
{
    // Zero passes for every format, even an unknown one, because no table is consulted yet.
    if (bpp == 0) return true;
    // For "jpg" the text "8,24" gives two fields, so 24 is accepted and 32 refused. An unknown
    // format gives one empty field, which fails to parse and ends in false.
    const QStringList fields = t.Output(format).bitDepths.split(u',');
    for (const QString& field : fields) {
        bool ok = false;
        const int depth = field.toInt(&ok);
        if (ok && depth == bpp) return true;
    }
    return false;
}

bool IsAcceptedInputExtension(const FormatTable& t, const QString& extension)
{
    // A file without an extension is never an input, even while the list
    // still holds its single empty placeholder.
    if (extension.isEmpty()) return false;
    // The case must match here too, so an extension taken from a file name has to be in lower case
    // like the table's rows.
    return t.acceptedInputExtensions.contains(extension, Qt::CaseSensitive);
}

// Returns the depths in the order the row lists them, so "tga" gives 8, 16, 24, 32. An unknown
// format gives an empty vector, which callers must expect before they take a first element.
std::vector<int> OutputBitDepths(const FormatTable& t, const QString& format)
{
    std::vector<int> depths;
    const QStringList fields = t.Output(format).bitDepths.split(u',', Qt::SkipEmptyParts);
    for (const QString& field : fields) {
        bool ok = false;
        const int depth = field.toInt(&ok);
        // A field that is no number is dropped, so that toInt's 0 for a failed parse never appears
        // as a depth.
        if (ok) depths.push_back(depth);
    }
    return depths;
}

// Empty for an unknown format, as the look-up then returns a blank entry.
QString DescriptionOf(const FormatTable& t, const QString& format)
{
    return t.Output(format).description;
}

}  // namespace quorvel
