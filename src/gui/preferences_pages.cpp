/*
 * Describes the content of the Preferences dialog as constant tables and answers questions about
 * them. A row describes one control and names its setting by group and key, a panel gathers the
 * rows of one file format or of one frame or watermark type, and a page combines rows with panels.
 * The dependency rules refer to rows by the same keys and to panels by name, so a renamed key or
 * panel has to change in both places. The functions at the end hand out the tables and turn text
 * keys into setting descriptions; they change no state and can be called in any order.
 */
#include "gui/preferences_pages.h"

#include "settings/app_settings.h"

namespace quorvel {

namespace {

using K = ControlKind;

// RowEntries cuts this string at the bars, which puts All Frames at position 0 and Random Frame at
// 4. The GIF, ICO and TIFF rows share it, so an edit here reaches three settings, and an entry
// inserted in the middle shifts the positions after it.
constexpr const char* kFrameLoading = "All Frames|First Frame|Middle Frame|Last Frame|Random Frame";
// The entries run row by row from the top, so a position is row * 3 + column: Middle-Center is 1 *
// 3 + 1 = 4. Both watermark panels use the list, each with its own setting.
constexpr const char* kPosition =
    "Top-Left|Top-Center|Top-Right|Middle-Left|Middle-Center|Middle-Right|Bottom-Left|Bottom-Center|Bottom-Right";

// Designated initializers must follow the order in which PageRow declares its members, so a new
// field goes in at its declared place. Fields left out keep their defaults, and the lookups below
// rely on a missing key being null.
const PageRow kGeneral[] = {
    {.label = "Language", .kind = K::Language, .group = "General", .key = "Language"},
    {.label = "Check for Updates", .kind = K::Choice, .group = "General", .key = "Update Range",
     .entries = "Every day|Every week|Every month|Every 3 months|Every 6 months|Never"},
    {.label = "Save window position", .kind = K::Check, .group = "General", .key = "Save Window Position"},
};

// UI Theme has no entries here because the installed themes are known only at run time; the dialog
// receives them when it is constructed. UI Size has a fixed list instead.
const PageRow kInterface[] = {
    {.label = "UI Theme", .kind = K::ThemeList, .group = "Interface", .key = "UI Theme"},
    {.label = "UI Size", .kind = K::Choice, .group = "Interface", .key = "UI Size", .entries = "Small|Medium|Large|Extra Large|Huge"},
};

// Input and Output both have a setting with the key Format; the group tells them apart.
const PageRow kInput[] = {
    {.label = "Input Format", .kind = K::FormatList, .group = "Input", .key = "Format"},
};
const PageRow kInputDds[] = {
    {.label = "Load As", .kind = K::Choice, .group = "Input", .key = "DDS Load As", .entries = "Auto|BGRA|RGBA"},
};
const PageRow kInputGif[] = {
    {.label = "Frame Loading", .kind = K::Choice, .group = "Input", .key = "GIF Frame Loading", .entries = kFrameLoading},
};
const PageRow kInputIco[] = {
    {.label = "Frame Loading", .kind = K::Choice, .group = "Input", .key = "ICO Frame Loading", .entries = kFrameLoading},
};
// The order of the Load As entries matters to kRules: values 1 and 2 (RGB8, RGB16) enable the
// header size, width and height rows, and 4 and 5 (RGB48HS, RGB48) enable Tone Mapping. A new
// entry belongs at the end, or the rule values must move with it.
const PageRow kInputRaw[] = {
    {.label = "Load As", .kind = K::Choice, .group = "Input", .key = "RAW Load As",
     .entries = "Auto|RGB8|RGB16|RGB24|RGB48HS|RGB48"},
    {.label = "Header Size", .kind = K::Number, .group = "Input", .key = "RAW Header Size", .unit = "Bytes"},
    {.label = "Image Width", .kind = K::Number, .group = "Input", .key = "RAW Image Width", .unit = "Pixels"},
    {.label = "Image Height", .kind = K::Number, .group = "Input", .key = "RAW Image Height", .unit = "Pixels"},
    {.label = "Tone Mapping", .kind = K::Choice, .group = "Input", .key = "RAW Tone Mapping",
     .entries = "None|Linear|Adaptive Logarithmic|DR Reduction|Gradient Domain"},
};
const PageRow kInputTiff[] = {
    {.label = "Frame Loading", .kind = K::Choice, .group = "Input", .key = "TIFF Frame Loading", .entries = kFrameLoading},
};
// Each panel is named after the format whose rows it holds. A format without input options has no
// panel here.
const PagePanel kInputPanels[] = {
    {"dds", kInputDds}, {"gif", kInputGif}, {"ico", kInputIco}, {"raw", kInputRaw}, {"tiff", kInputTiff},
};

const PageRow kOutput[] = {
    {.label = "Output Format", .kind = K::FormatList, .group = "Output", .key = "Format"},
};

// Builds the bit depth row of one output format. The row has no entries and passes the format id
// instead, so RowEntries returns an empty list for it. The id and the key are separate arguments
// and must name the same format, as "bmp" and "BMP BPP" do.
#define QV_BPP_ROW(fmt, settingKey) \
    {.label = "Bits Per Pixel", .kind = K::BitDepth, .group = "Output", .key = settingKey, .format = fmt}

// The output panels store into the one group Output, so the keys carry the format name:
// Compression is a label in several panels, but BMP Compression and TGA Compression are different
// settings.
const PageRow kOutBmp[] = {
    QV_BPP_ROW("bmp", "BMP BPP"),
    {.label = "Compression", .kind = K::Choice, .group = "Output", .key = "BMP Compression", .entries = "None|RLE"},
    {.label = "Color Table", .kind = K::Choice, .group = "Output", .key = "BMP Color Table", .entries = "Auto|Exact"},
};
// The number of rows in this table is repeated in the height-like expression 11 * 30 + 6 of its
// kOutputPanels entry, so a row added or removed here changes the factor there.
const PageRow kOutDds[] = {
    QV_BPP_ROW("dds", "DDS BPP"),
    {.label = "DDS Format", .kind = K::Choice, .group = "Output", .key = "DDS Format",
     .entries = "DDS DEVIL|DDS BC1|DDS BC1A|DDS BC2|DDS BC3|DDS BC4|DDS BC5|DDS BC7|DDS RGBA8|DDS AUTO"},
    {.label = "DDS Quality", .kind = K::Choice, .group = "Output", .key = "DDS Quality",
     .entries = "DDS Fast|DDS Normal|DDS Best"},
    {.label = "DDS Color Space", .kind = K::Choice, .group = "Output", .key = "DDS Color Space",
     .entries = "DDS SRGB|DDS LINEAR"},
    {.label = "DDS Header", .kind = K::Choice, .group = "Output", .key = "DDS Header",
     .entries = "DDS Header AUTO|DDS DX10"},
    {.label = "Mipmap Filter", .kind = K::Choice, .group = "Output", .key = "Mipmap Filter",
     .entries = "Mipmap DEVIL|Mipmap BOX|Mipmap TRIANGLE|Mipmap KAISER"},
    {.label = "Mipmap Alpha", .kind = K::Check, .group = "Output", .key = "Mipmap Alpha"},
    {.label = "Alpha Coverage", .kind = K::SliderSpin, .group = "Output", .key = "Alpha Coverage", .min = 0, .max = 255},
    {.label = "Normal Map", .kind = K::Check, .group = "Output", .key = "Normal Map"},
    {.label = "Mipmap Levels", .kind = K::SliderSpin, .group = "Output", .key = "Mipmap Levels", .min = 0, .max = 17},
    {.label = "Mipmap Min Size", .kind = K::Number, .group = "Output", .key = "Mipmap Min Size", .unit = "Pixels"},
};
const PageRow kOutExr[] = {
    QV_BPP_ROW("exr", "EXR BPP"),
    {.label = "Compression", .kind = K::Choice, .group = "Output", .key = "EXR Compression",
     .entries = "None|ZIP|PIZ|PXR24|B44"},
};
// Bit depth is the sole option of this format, as of several below. It still gets a table of its
// own, because a panel takes its rows from an array.
const PageRow kOutGif[] = {QV_BPP_ROW("gif", "GIF BPP")};
const PageRow kOutHdr[] = {QV_BPP_ROW("hdr", "HDR BPP")};
const PageRow kOutIco[] = {QV_BPP_ROW("ico", "ICO BPP")};
const PageRow kOutJ2k[] = {QV_BPP_ROW("j2k", "J2K BPP")};
const PageRow kOutJng[] = {QV_BPP_ROW("jng", "JNG BPP")};
const PageRow kOutJp2[] = {QV_BPP_ROW("jp2", "JP2 BPP")};
const PageRow kOutJpg[] = {
    QV_BPP_ROW("jpg", "JPG BPP"),
    {.label = "Image Quality", .kind = K::SliderSpin, .group = "Output", .key = "JPG Quality", .min = 1, .max = 100},
    {.label = "Chroma Subsampling", .kind = K::Choice, .group = "Output", .key = "JPG Chroma",
     .entries = "None|Low|Medium|High"},
    {.label = "Save As", .kind = K::Choice, .group = "Output", .key = "JPG Save As",
     .entries = "Baseline Standard|Baseline Simple|Baseline Optimized|Progressive"},
};
const PageRow kOutJxr[] = {QV_BPP_ROW("jxr", "JXR BPP")};
const PageRow kOutPbm[] = {QV_BPP_ROW("pbm", "PBM BPP")};
// The Compression row has neither group nor key, so RowSetting returns null for it while
// RowEntries still returns the single entry RLE. Code that walks the rows has to accept a row
// without a setting.
const PageRow kOutPcx[] = {
    QV_BPP_ROW("pcx", "PCX BPP"),
    {.label = "Compression", .kind = K::Choice, .entries = "RLE"},  // offers one entry, stores nothing
};
const PageRow kOutPfm[] = {QV_BPP_ROW("pfm", "PFM BPP")};
const PageRow kOutPgm[] = {QV_BPP_ROW("pgm", "PGM BPP")};
const PageRow kOutPng[] = {
    QV_BPP_ROW("png", "PNG BPP"),
    {.label = "Compression", .kind = K::Choice, .group = "Output", .key = "PNG Compression",
     .entries = "None|ZLIB1|ZLIB6|ZLIB9"},
    {.label = "Interlaced", .kind = K::Check, .group = "Output", .key = "PNG Interlaced"},
};
const PageRow kOutPpm[] = {QV_BPP_ROW("ppm", "PPM BPP")};
const PageRow kOutPsd[] = {QV_BPP_ROW("psd", "PSD BPP")};
const PageRow kOutTga[] = {
    QV_BPP_ROW("tga", "TGA BPP"),
    {.label = "Compression", .kind = K::Choice, .group = "Output", .key = "TGA Compression", .entries = "None|RLE"},
};
// Positions count from 0 at None, so LZW is 6 and LOGLUV is 8. Reordering the entries changes
// which name belongs to a number.
const PageRow kOutTiff[] = {
    QV_BPP_ROW("tiff", "TIFF BPP"),
    {.label = "Compression", .kind = K::Choice, .group = "Output", .key = "TIFF Compression",
     .entries = "None|CCITTFAX3|CCITTFAX4|PACKBITS|DEFLATE|ADOBEDEFLATE|LZW|JPEG|LOGLUV"},
    {.label = "Color Model", .kind = K::Choice, .group = "Output", .key = "TIFF Color Model", .entries = "RGB|CMYK"},
};
const PageRow kOutWbmp[] = {QV_BPP_ROW("wbmp", "WBMP BPP")};
const PageRow kOutWebp[] = {QV_BPP_ROW("webp", "WEBP BPP")};
const PageRow kOutXpm[] = {QV_BPP_ROW("xpm", "XPM BPP")};
#undef QV_BPP_ROW

// Panel names are the lower-case format ids also passed to QV_BPP_ROW, which lets one id lead to
// both the panel and its bit depth row. Only dds gives a third value, 11 * 30 + 6 = 336; the
// others keep the default.
const PagePanel kOutputPanels[] = {
    {"bmp", kOutBmp}, {"dds", kOutDds, 11 * 30 + 6}, {"exr", kOutExr}, {"gif", kOutGif}, {"hdr", kOutHdr},
    {"ico", kOutIco}, {"j2k", kOutJ2k}, {"jng", kOutJng}, {"jp2", kOutJp2}, {"jpg", kOutJpg},
    {"jxr", kOutJxr}, {"pbm", kOutPbm}, {"pcx", kOutPcx}, {"pfm", kOutPfm}, {"pgm", kOutPgm},
    {"png", kOutPng}, {"ppm", kOutPpm}, {"psd", kOutPsd}, {"tga", kOutTga}, {"tiff", kOutTiff},
    {"wbmp", kOutWbmp}, {"webp", kOutWebp}, {"xpm", kOutXpm},
};

// "Do Image Rotation" is the switch and "Image Rotation" the angle, so the two keys are easy to
// confuse. Width and height name a second setting through unitKey, since their unit can be chosen,
// whereas other number rows show the fixed text in unit.
const PageRow kTransform[] = {
    {.label = "Image Rotation", .kind = K::Check, .group = "Transform", .key = "Do Image Rotation"},
    {.label = "Rotation Type", .kind = K::Choice, .group = "Transform", .key = "Image Rotation Type",
     .entries = "Simple Rotation|Advanced Rotation"},
    {.label = "Rotation Angle", .kind = K::SliderSpin, .group = "Transform", .key = "Image Rotation", .min = 0, .max = 360},
    {.label = "Background Color", .kind = K::ColourButton, .group = "Transform", .key = "Image Rotation Back Color"},
    {.label = "Image Resize", .kind = K::Check, .group = "Transform", .key = "Do Image Resize"},
    {.label = "Image Width", .kind = K::Number, .group = "Transform", .key = "Image Width", .unitKey = "Image Width Unit"},
    {.label = "Image Height", .kind = K::Number, .group = "Transform", .key = "Image Height", .unitKey = "Image Height Unit"},
    {.label = "Keep Aspect Ratio", .kind = K::Check, .group = "Transform", .key = "Keep Aspect Ratio"},
    {.label = "Resize Type", .kind = K::Choice, .group = "Transform", .key = "Image Resize Type",
     .entries = "All Images|Large Images"},
    {.label = "Resize Algorithm", .kind = K::Choice, .group = "Transform", .key = "Image Resize Algorithm",
     .entries = "Box|Bilinear|Bspline|Bicubic|Catmullrom|Lanczos"},
    {.label = "Image Flip Horizontal", .kind = K::Check, .group = "Transform", .key = "Do Image Flip Horizontal"},
    {.label = "Image Flip Vertical", .kind = K::Check, .group = "Transform", .key = "Do Image Flip Vertical"},
};

// Brightness and contrast pair a range of -100 to 100 with an offset of 100; adding it to the ends
// gives 0 and 200. Range and offset belong together, so changing one without the other shifts the
// values.
const PageRow kAdjustment[] = {
    {.label = "Image Brightness", .kind = K::SliderSpin, .group = "Adjustment", .key = "Image Brightness",
     .min = -100, .max = 100, .offset = 100},
    {.label = "Image Contrast", .kind = K::SliderSpin, .group = "Adjustment", .key = "Image Contrast",
     .min = -100, .max = 100, .offset = 100},
    {.label = "Image Gamma", .kind = K::GammaSpin, .group = "Adjustment", .key = "Image Gamma", .min = 1, .max = 999},
    {.label = "Image Invert", .kind = K::Check, .group = "Adjustment", .key = "Image Invert"},
    {.label = "Image Greyscale", .kind = K::Check, .group = "Adjustment", .key = "Do Image Greyscale"},
    {.label = "Image Threshold", .kind = K::Check, .group = "Adjustment", .key = "Do Image Threshold"},
    {.label = "Threshold Level", .kind = K::SliderSpin, .group = "Adjustment", .key = "Image Threshold", .min = 0, .max = 255},
};

// Frame Solid is entry 1, the value for which kRules shows the panel named solid. At None, entry
// 0, the panel stays hidden.
const PageRow kFrame[] = {
    {.label = "Frame Type", .kind = K::Choice, .group = "Frame", .key = "Do Frame", .entries = "None|Frame Solid"},
};
const PageRow kFrameSolid[] = {
    {.label = "Left", .kind = K::Number, .group = "Frame", .key = "Solid Left", .unit = "Pixels"},
    {.label = "Right", .kind = K::Number, .group = "Frame", .key = "Solid Right", .unit = "Pixels"},
    {.label = "Top", .kind = K::Number, .group = "Frame", .key = "Solid Top", .unit = "Pixels"},
    {.label = "Bottom", .kind = K::Number, .group = "Frame", .key = "Solid Bottom", .unit = "Pixels"},
    {.label = "Left Color", .kind = K::ColourButton, .group = "Frame", .key = "Solid Left Color"},
    {.label = "Right Color", .kind = K::ColourButton, .group = "Frame", .key = "Solid Right Color"},
    {.label = "Top Color", .kind = K::ColourButton, .group = "Frame", .key = "Solid Top Color"},
    {.label = "Bottom Color", .kind = K::ColourButton, .group = "Frame", .key = "Solid Bottom Color"},
    {.label = "Opacity", .kind = K::SliderSpin, .group = "Frame", .key = "Solid Opacity", .min = 1, .max = 255},
};
const PagePanel kFramePanels[] = {{"solid", kFrameSolid, 310}};

const PageRow kWatermark[] = {
    {.label = "Watermark Type", .kind = K::Choice, .group = "Watermark", .key = "Do Watermark",
     .entries = "None|Watermark Text|Watermark Image"},
};
// The Font row touches more than its own setting: listKey names the list of fonts, while sizeKey
// and styleKey name the same settings that the Font Size and Font Style rows below edit. Renaming
// either key means changing it in both rows.
const PageRow kWatermarkText[] = {
    {.label = "Text", .kind = K::Text, .group = "Watermark", .key = "Text"},
    {.label = "Font", .kind = K::FontList, .group = "Watermark", .key = "Font", .listKey = "Fonts",
     .sizeKey = "Font Size", .styleKey = "Font Style"},
    {.label = "Font Size", .kind = K::Number, .group = "Watermark", .key = "Font Size", .unit = "Points"},
    {.label = "Font Leading", .kind = K::Number, .group = "Watermark", .key = "Font Leading", .unit = "Pixels"},
    {.label = "Font Color", .kind = K::ColourList, .group = "Watermark", .key = "Font Color", .listKey = "Font Colors"},
    {.label = "Font Style", .kind = K::Choice, .group = "Watermark", .key = "Font Style",
     .entries = "Regular|Bold|Italic|Bold Italic"},
    {.label = "Font Effect", .kind = K::Choice, .group = "Watermark", .key = "Font Effect",
     .entries = "None|Underline|Strikeout"},
    {.label = "Antialiasing", .kind = K::Check, .group = "Watermark", .key = "Text Antialiasing"},
    {.label = "Text Alignment", .kind = K::Choice, .group = "Watermark", .key = "Text Alignment",
     .entries = "Align Left|Align Center|Align Right"},
    {.label = "Text Padding", .kind = K::Number, .group = "Watermark", .key = "Text Padding", .unit = "Pixels"},
    {.label = "Text Opacity", .kind = K::SliderSpin, .group = "Watermark", .key = "Text Opacity", .min = 1, .max = 255},
    {.label = "Background Color", .kind = K::ColourList, .group = "Watermark", .key = "Back Color", .listKey = "Back Colors"},
    {.label = "Background Opacity", .kind = K::SliderSpin, .group = "Watermark", .key = "Back Opacity", .min = 1, .max = 255},
    {.label = "Boundary", .kind = K::Choice, .group = "Watermark", .key = "Text Boundary", .entries = "Bound Image|Bound Frame"},
    {.label = "Position", .kind = K::Choice, .group = "Watermark", .key = "Text Position", .entries = kPosition},
    {.label = "X-Offset", .kind = K::Number, .group = "Watermark", .key = "Text X Offset", .unit = "Pixels"},
    {.label = "Y-Offset", .kind = K::Number, .group = "Watermark", .key = "Text Y Offset", .unit = "Pixels"},
    {.label = "Rotation Angle", .kind = K::SliderSpin, .group = "Watermark", .key = "Text Rotation", .min = 0, .max = 360},
    {.label = "Size", .kind = K::Choice, .group = "Watermark", .key = "Text Size", .entries = "Fixed"},
    {.label = "Scale", .kind = K::SliderSpin, .group = "Watermark", .key = "Text Scale", .min = 1, .max = 200},
};
// Labels such as Position, Boundary and Scale also occur in the text panel, and both panels store
// into the group Watermark. The Image prefix in the keys keeps the settings apart, so identify a
// row by its key and not by its label.
const PageRow kWatermarkPicture[] = {
    {.label = "Image", .kind = K::PictureText, .group = "Watermark", .key = "Image"},
    {.label = "Image Greyscale", .kind = K::Check, .group = "Watermark", .key = "Image Greyscale"},
    {.label = "Opacity", .kind = K::SliderSpin, .group = "Watermark", .key = "Image Opacity", .min = 1, .max = 255},
    {.label = "Boundary", .kind = K::Choice, .group = "Watermark", .key = "Image Boundary", .entries = "Bound Image|Bound Frame"},
    {.label = "Position", .kind = K::Choice, .group = "Watermark", .key = "Image Position", .entries = kPosition},
    {.label = "X-Offset", .kind = K::Number, .group = "Watermark", .key = "Image X Offset", .unit = "Pixels"},
    {.label = "Y-Offset", .kind = K::Number, .group = "Watermark", .key = "Image Y Offset", .unit = "Pixels"},
    {.label = "Rotation Angle", .kind = K::SliderSpin, .group = "Watermark", .key = "Image Rotation", .min = 0, .max = 360},
    {.label = "Size", .kind = K::Choice, .group = "Watermark", .key = "Image Size", .entries = "Fixed"},
    {.label = "Scale", .kind = K::SliderSpin, .group = "Watermark", .key = "Image Scale", .min = 1, .max = 200},
};
const PagePanel kWatermarkPanels[] = {{"text", kWatermarkText, 610}, {"picture", kWatermarkPicture, 310}};

// Custom is entry 2 of File Timestamp, the value that enables Custom Timestamp in kRules. Out
// Folders Number is compared with the length of the window's folder list after an interface
// change, and a difference refills that list. Keep Subfolders is marked hidden but is still a row,
// so AllPageRows returns it.
const PageRow kAdvanced[] = {
    {.label = "Filename Mask", .kind = K::Text, .group = "Advanced", .key = "Filename Mask"},
    {.label = "File Timestamp", .kind = K::Choice, .group = "Advanced", .key = "File Timestamp",
     .entries = "Current|Original|Custom"},
    {.label = "Custom Timestamp", .kind = K::Date, .group = "Advanced", .key = "Custom Timestamp"},
    {.label = "Out Folders History", .kind = K::Choice, .group = "Advanced", .key = "Out Folders History",
     .entries = "Clean On Exit|Keep Folders"},
    {.label = "Out Folders Number", .kind = K::SliderSpin, .group = "Advanced", .key = "Out Folders Number", .min = 1, .max = 50},
    {.label = "Keep Subfolders", .kind = K::Check, .group = "Advanced", .key = "Keep Subfolders", .hidden = true},
};

// The position in this table is the page number: AllPageRows indexes it from 0 to PageCount - 1,
// and the rules name pages by PageIndex. The order must therefore match PageIndex, and the table
// needs at least PageCount entries. Empty braces mean a page without panels.
const PreferencesPage kPages[] = {
    {"General", kGeneral, {}},
    {"Interface", kInterface, {}},
    {"Input", kInput, kInputPanels},
    {"Output", kOutput, kOutputPanels},
    {"Transform", kTransform, {}, 375},
    {"Adjustment", kAdjustment, {}},
    {"Frame", kFrame, kFramePanels},
    {"Watermark", kWatermark, kWatermarkPanels},
    {"Advanced", kAdvanced, {}},
};

// Values are compared with the controlling setting: 1 stands for a ticked check box, and for a
// choice it is the entry position from 0. RAW Load As at 2 (RGB16) enables the header rows and
// disables Tone Mapping; at 3 (RGB24) both rules are off. Two rules may share a controller, as
// with Do Watermark, where 0 hides both panels, so one change can affect several rules.
// ShowFormatPanel rules list no values because they follow the chosen format.
const DependencyRule kRules[] = {
    {.group = "Input", .key = "Format", .effect = RuleEffect::ShowFormatPanel, .page = PageIndex::Input},
    {.group = "Input", .key = "RAW Load As", .effect = RuleEffect::Enable, .values = {1, 2},
     .rows = {"RAW Header Size", "RAW Image Width", "RAW Image Height"}},
    {.group = "Input", .key = "RAW Load As", .effect = RuleEffect::Enable, .values = {4, 5}, .rows = {"RAW Tone Mapping"}},
    {.group = "Output", .key = "Format", .effect = RuleEffect::ShowFormatPanel, .page = PageIndex::Output},
    {.group = "Transform", .key = "Do Image Rotation", .effect = RuleEffect::Enable, .values = {1},
     .rows = {"Image Rotation Type", "Image Rotation", "Image Rotation Back Color"}},
    {.group = "Transform", .key = "Do Image Resize", .effect = RuleEffect::Enable, .values = {1},
     .rows = {"Image Width", "Image Height", "Keep Aspect Ratio", "Image Resize Type", "Image Resize Algorithm"}},
    {.group = "Adjustment", .key = "Do Image Threshold", .effect = RuleEffect::Enable, .values = {1},
     .rows = {"Image Threshold"}},
    {.group = "Frame", .key = "Do Frame", .effect = RuleEffect::Show, .values = {1}, .panels = {"solid"},
     .page = PageIndex::Frame},
    {.group = "Watermark", .key = "Do Watermark", .effect = RuleEffect::Show, .values = {1}, .panels = {"text"},
     .page = PageIndex::Watermark},
    {.group = "Watermark", .key = "Do Watermark", .effect = RuleEffect::Show, .values = {2}, .panels = {"picture"},
     .page = PageIndex::Watermark},
    {.group = "Watermark", .key = "Text Size", .effect = RuleEffect::Show, .values = {1}, .rows = {"Text Scale"}},
    {.group = "Watermark", .key = "Image Size", .effect = RuleEffect::Show, .values = {1}, .rows = {"Image Scale"}},
    {.group = "Advanced", .key = "File Timestamp", .effect = RuleEffect::Enable, .values = {2},
     .rows = {"Custom Timestamp"}},
};

// Common path of the three row lookups and of RuleTargetRows, so a missing name is handled the
// same way in each.
const SettingRow* Lookup(const char* group, const char* key)
{
    // Many rows lack a unit or list key, and one lacks group and key altogether. Returning here
    // keeps such rows from being searched for under an empty name.
    if (!group || !key) return nullptr;
    return FindSetting(QString::fromLatin1(group), QString::fromLatin1(key));
}

}  // namespace

// The span views a table with static storage, so it and pointers to its elements stay valid for
// the whole run.
std::span<const PreferencesPage> PreferencesPages()
{
    return kPages;
}

// Null means that the row stores nothing, as with the PCX Compression row.
const SettingRow* RowSetting(const PageRow& row)
{
    return Lookup(row.group, row.key);
}

// Null for a row with a fixed unit or none. For Image Width in the group Transform it looks up
// Image Width Unit in the same group.
const SettingRow* RowUnitSetting(const PageRow& row)
{
    return Lookup(row.group, row.unitKey);
}

// Finds the setting that holds the choices rather than the chosen value: for Font Color that is
// Font Colors. Null for rows without a listKey.
const SettingRow* RowListSetting(const PageRow& row)
{
    return Lookup(row.group, row.listKey);
}

// A row without entries gives an empty list, which a caller can tell from a list of one, such as
// Fixed.
QStringList RowEntries(const PageRow& row)
{
    // split keeps empty parts by default, so a doubled or trailing bar would add a blank entry and
    // take up a position.
    if (row.entries) return QString::fromLatin1(row.entries).split(u'|');
    return {};
}

std::span<const DependencyRule> DependencyRules()
{
    return kRules;
}

// True means the rule's targets are to be enabled or shown, false the opposite. With values {4,
// 5}, 5 gives true and 3 gives false. An empty list gives false for every value, so the result
// says nothing about ShowFormatPanel rules.
bool RuleTargetsOn(const DependencyRule& rule, int value)
{
    for (int v : rule.values) {
        if (v == value) return true;
    }
    return false;
}

// Returns one result per key in rule.rows, in the same order, so a result can be matched to its
// key by position. Panels are not covered: a rule that names only panels gives an empty vector.
std::vector<const SettingRow*> RuleTargetRows(const DependencyRule& rule)
{
    std::vector<const SettingRow*> out;
    // Targets are looked up in the controller's own group unless the rule sets rowGroup.
    for (const char* key : rule.rows) out.push_back(Lookup(rule.rowGroup ? rule.rowGroup : rule.group, key));
    return out;
}

// Lists rows page by page, a page's own rows first and then those of its panels. For Frame that is
// Do Frame with a null panel, followed by the rows of solid.
std::vector<RowRef> AllPageRows()
{
    std::vector<RowRef> out;
    for (int p = 0; p < PageCount; ++p) {
        const PreferencesPage& page = kPages[p];
        // The loops bind by reference because RowRef keeps the addresses; a copied row or panel
        // would leave a dangling pointer after its iteration.
        for (const PageRow& row : page.rows) out.push_back({p, nullptr, &row});
        for (const PagePanel& panel : page.panels) {
            for (const PageRow& row : panel.rows) out.push_back({p, &panel, &row});
        }
    }
    return out;
}

}  // namespace quorvel
