// The per-file pipeline: PNG in, image operations, DDS with its mipmaps out.

#include "engine/pipeline/colour.h"
#include "engine/pipeline/dds_encoder.h"
#include "engine/pipeline/dds_formats.h"
#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/failure_reason.h"
#include "engine/pipeline/geometry.h"
#include "engine/pipeline/mipmap_settings.h"
#include "engine/freeimage/image_handoff.h"
#include "engine/host/naming.h"
#include "engine/pipeline/output_depth.h"
#include "engine/host/picture_limit.h"
#include "engine/png/png_decode.h"
#include "engine/host/worker.h"
#include "platform/files.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

// Writes all bytes or nothing: a short write or a failed close removes the file.
bool WriteWholeFile(const QString& path, const uint8_t* data, size_t size)
{
    const QByteArray native = NativePath(path);
    if (native.isEmpty()) return false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else ok = false;
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        const int why = errno;  // for the failure reason, past the clean-up
        ::unlink(native.constData());
        errno = why;
    }
    return ok;
}

// Both roads end in the one writer (dds_formats.h): the levels of our road,
// or of DevIL's chain cut short, as the plan says; with no levels, DevIL's
// chain as our encoder of DevIL's bytes makes it, or DevIL's own writer where
// ours does not apply.
bool SaveImageAsDds(ILuint name, unsigned width, unsigned height, const DdsPlan& plan,
                    const std::vector<LevelView>& levels, const QString& path, FileControl* control)
{
    DdsBytes dds = !levels.empty() ? EncodeDds(plan, levels, control) : EncodeDdsLikeDevil(name, control);
    if (FileCancelled(control)) return false;
    if (!dds.data && levels.empty()) dds = WriteWithDevil(name, width, height);
    if (!dds.data) return false;
    return WriteWholeFile(path, dds.data.get(), dds.size);
}

// Images deeper than 32 bits leave here as standard bitmaps. 16 bits per channel
// come down to 8 as they are, alpha kept; tone mapping them would change their
// look beyond recognition and drop the alpha. Floating-point images are tone-mapped.
ImagePtr ReduceDeepImage(ImagePtr image)
{
    switch (FreeImage_GetImageType(image.get())) {
    case FIT_RGB16: return WidenTo24Bits(std::move(image));
    case FIT_RGBA16: ReplaceImage(image, FreeImage_ConvertTo32Bits(image.get())); return image;
    default: ReplaceImage(image, FreeImage_TmoDrago03(image.get(), 1.0, 0.0)); return image;
    }
}

// The size the next steps work from: the image's, or none when a step left no image.
void ReadSize(const ImagePtr& image, int& width, int& height)
{
    width = image ? static_cast<int>(FreeImage_GetWidth(image.get())) : 0;
    height = image ? static_cast<int>(FreeImage_GetHeight(image.get())) : 0;
}

// Keeps why the file failed; the result is the failed conversion's 0.
int Failed(ConversionResult& result, const QString& why)
{
    result.failure = why;
    return 0;
}

// The input, opened once for every reader of it.
struct InputFile {
    int fd = -1;
    int error = 0;
    explicit InputFile(const QString& path)
    {
        const QByteArray native = NativePath(path);
        fd = native.isEmpty() ? -1 : ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        error = fd < 0 ? (native.isEmpty() ? ENOENT : errno) : 0;
    }
    ~InputFile()
    {
        if (fd >= 0) ::close(fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
};

// FreeImage reads the open file through stdio, as its own loader would: it is
// never given a name, which its message of a file it cannot open copies into
// a buffer of fixed size (a long one ended the process).
unsigned DLL_CALLCONV ReadStream(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(handle)));
}
unsigned DLL_CALLCONV WriteNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}
int DLL_CALLCONV SeekStream(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(handle), offset, origin);
}
long DLL_CALLCONV TellStream(fi_handle handle)
{
    return std::ftell(static_cast<FILE*>(handle));
}

FIBITMAP* LoadWithFreeImage(int fd)
{
    // A stream of its own over a copy of the descriptor, from the file's start.
    const int copy = ::dup(fd);
    FILE* stream = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
    if (!stream) {
        if (copy >= 0) ::close(copy);
        return nullptr;
    }
    FIBITMAP* image = nullptr;
    if (std::fseek(stream, 0, SEEK_SET) == 0) {
        FreeImageIO io{ReadStream, WriteNothing, SeekStream, TellStream};
        image = FreeImage_LoadFromHandle(FIF_PNG, &io, static_cast<fi_handle>(stream), PNG_DEFAULT);
    }
    std::fclose(stream);
    return image;
}

// The plain PNG forms go from the file straight into DevIL's buffer when no
// step needs a FreeImage bitmap: no bitmap, no 32-bit copy of it, no second copy.
bool DecodesDirectly(const AppSettings& s, const ConversionTask& task, ConversionResult& result,
                     PngDecoder& png, int fd)
{
    const bool stepNeedsBitmap = s.doImageRotation || s.doImageResize || s.doImageFlipHorizontal ||
                                 s.doImageFlipVertical || s.doImageColorCorrection || s.doImageGreyscale ||
                                 s.doImageThreshold || s.doFrame != FrameNone || s.doWatermark != WatermarkNone;
    if (stepNeedsBitmap || ChosenPngReader() != PngReader::Ours) return false;
    const bool readerSound = ReaderMatchesFreeImage();
    // Nothing FreeImage said of the check's own files may become this file's reason.
    TakeFreeImageMessage();
    if (!readerSound || !png.OpenDescriptor(fd)) return false;
    result.loadedBpp = png.FreeImageBpp();
    if (ResolveOutputBitDepth(task, result) == 32) return true;
    png = PngDecoder();
    return false;
}

// The file has come this far; false once a stop of it was asked for.
bool GoesOn(const ConversionTask& task, int32_t permille)
{
    ReportFileProgress(task.control, permille);
    return !FileCancelled(task.control);
}

struct ImageName {
    ILuint name = 0;
    ImageName() { ilGenImages(1, &name); ilBindImage(name); }
    ~ImageName() { ilDeleteImages(1, &name); }
};

// What the load leaves for the steps: a FreeImage bitmap, or our reader with
// the picture decoded, ready to write its pixels where they go.
struct Loaded {
    std::optional<InputFile> input;
    PngDecoder png;
    bool direct = false;
    ImagePtr image;
    int width = 0, height = 0;
};

// The checks that need no pixels, then the picture read; a reason when the file fails.
QString LoadInput(const AppSettings& s, const ConversionTask& task, ConversionResult& result, Loaded& in)
{
    // Refuse a file that claims a huge image before the decoder allocates for it.
    if (!PngHeaderAcceptable(task.input)) return HeaderTooLargeReason(task.input);
    const InputFile& input = in.input.emplace(task.input);
    if (input.fd < 0) return QString::fromLocal8Bit(std::strerror(input.error));
    // Data too short for the rows fails in every reader: before FreeImage takes memory for them.
    const PngImageData data = ReadPngImageData(input.fd);
    if (data.tooShort) return NotEnoughImageDataReason(data);
    // The picture and what the steps make of it, against the pixel limit, before anything is decoded.
    if (data.png)
        if (const QString why = PictureLimitReason(s, data.width, data.height); !why.isEmpty()) return why;

    TakeFreeImageMessage();
    in.direct = DecodesDirectly(s, task, result, in.png, input.fd);
    if (!in.direct && !FreeImageAvailable()) return QStringLiteral("the image library FreeImage could not be loaded");
    in.image.reset(in.direct ? nullptr : LoadWithFreeImage(input.fd));
    ReadSize(in.image, in.width, in.height);
    if (!in.direct) result.loadedBpp = in.image ? static_cast<int32_t>(FreeImage_GetBPP(in.image.get())) : 0;
    if (!in.direct && (in.width == 0 || in.height == 0)) return LoadFailureReason(task.input);
    if (!GoesOn(task, LoadedPermille)) return StoppedReason();
    // 16-bit grey is no standard bitmap; the operations and the output step need one.
    if (in.image && FreeImage_GetImageType(in.image.get()) == FIT_UINT16)
        ReplaceImage(in.image, FreeImage_ConvertTo8Bits(in.image.get()));
    return {};
}

// The geometry and colour steps, frame, watermark and the output depth, each by its setting.
QString ApplySteps(const AppSettings& s, const ConversionTask& task, ConversionResult& result, Loaded& in)
{
    ImagePtr& image = in.image;
    int& width = in.width;
    int& height = in.height;
    // Rotation and resize change the size the frame and watermark are drawn for.
    if (s.doImageRotation) {
        image = RotateImage(std::move(image), s);
        ReadSize(image, width, height);
        if (const QString why = PixelLimitReason(s, width, height); !why.isEmpty()) return why;
    }
    if (s.doImageResize) {
        if (const QString why = ResizeLimitReason(s, width, height); !why.isEmpty()) return why;
        image = ResizeImage(std::move(image), width, height, s);
        ReadSize(image, width, height);
    }
    if (image && FreeImage_GetBPP(image.get()) > 32) image = ReduceDeepImage(std::move(image));
    FlipImage(image.get(), s);
    if (s.doImageColorCorrection) image = AdjustImageColors(std::move(image), s);
    if (s.doImageGreyscale) image = GreyscaleImage(std::move(image), s);
    if (s.doImageThreshold) image = ThresholdImage(std::move(image), s);
    if (s.doFrame != FrameNone) image = DrawFrameStep(std::move(image), width, height, s);
    if (s.doWatermark != WatermarkNone) {
        // Drawn before this file's size and DDS depth are known: the macros show the file before's.
        ConversionResult before = result;
        before.finalWidth = task.previousWidth;
        before.finalHeight = task.previousHeight;
        before.writtenBpp = task.previousWrittenBpp;
        image = DrawWatermarkStep(std::move(image), width, height, s, task, before);
    }
    image = ApplyOutputBitDepth(std::move(image), task, result);
    if (!GoesOn(task, StepsDonePermille)) return StoppedReason();
    return {};
}

// The written temporary takes the output's name; a reason when it cannot.
QString PutInPlace(const ConversionTask& task, ConversionResult& result)
{
    // A stop that came while the bytes were written: the old output stays.
    if (FileCancelled(task.control)) {
        DeleteFile(result.tempPath);
        return StoppedReason();
    }
    // An existing output is always replaced, but only by the finished file: the
    // rename swaps it in at once, so a failed conversion keeps the old one.
    bool renamed = RenameFile(result.tempPath, result.outputPath);
    int why = errno;
    if (!renamed && FileSize(result.outputPath) >= 0) {
        // Some file systems want the old file gone first.
        renamed = DeleteFile(result.outputPath) && RenameFile(result.tempPath, result.outputPath);
        if (!renamed) why = errno;
    }
    // A file that cannot take its final name is no conversion, and leaves no temporary behind.
    if (!renamed) {
        DeleteFile(result.tempPath);
        result.writeError = why;
        return WriteFailureReason(result.outputPath, why);
    }
    return {};
}

}  // namespace

int EngineConvertOneFile(const AppSettings& s, const ConversionTask& task, ConversionResult& result)
{
    result = StartingResult(task);
    Loaded in;
    if (const QString why = LoadInput(s, task, result, in); !why.isEmpty()) return Failed(result, why);
    if (const QString why = ApplySteps(s, task, result, in); !why.isEmpty()) return Failed(result, why);
    const bool direct = in.direct;
    PngDecoder& png = in.png;
    ImagePtr& image = in.image;

    // With the direct road no step ran and there is no bitmap.
    const unsigned finalWidth = direct ? png.Width() : image ? FreeImage_GetWidth(image.get()) : 0;
    const unsigned finalHeight = direct ? png.Height() : image ? FreeImage_GetHeight(image.get()) : 0;
    const size_t pitch = size_t{finalWidth} * 4;
    const size_t bytes = pitch * finalHeight;
    if (bytes == 0 || TextureTooLarge(finalWidth, finalHeight))
        return Failed(result, bytes == 0 ? QStringLiteral("an image operation failed (out of memory?)")
                                      : TooLargeReason(finalWidth, finalHeight));

    // DevIL holds the pixels only where it builds the chain; our chain takes
    // them from a buffer of ours, and DevIL is not asked at all.
    const bool ownChain = UsesOwnFilter(s);
    std::unique_ptr<uint8_t[]> ownPixels;
    std::optional<ImageName> il;
    uint8_t* pixels = nullptr;
    if (ownChain) {
        // Not zeroed: every byte is decoded into.
        ownPixels.reset(new (std::nothrow) uint8_t[bytes]);
        pixels = ownPixels.get();
    } else {
        ilEnable(IL_FILE_OVERWRITE);
        il.emplace();
        const ILint depth = ilGetInteger(IL_IMAGE_DEPTH);
        // The raw pixels go straight into DevIL's own buffer of exactly that size:
        // one copy of the whole picture fewer than filling a buffer of ours first.
        if (ilTexImage(finalWidth, finalHeight, static_cast<ILuint>(depth), 4, IL_BGRA, IL_UNSIGNED_BYTE, nullptr))
            pixels = ilGetData();
    }
    if (!pixels) return Failed(result, QStringLiteral("out of memory"));
    if (direct) png.DecodeInto(pixels);
    else FreeImage_ConvertToRawBits(pixels, image.get(), static_cast<int>(pitch), 32, 0x00FF0000, 0x0000FF00, 0x000000FF, FALSE);
    // One copy of the pixels at a time: the bitmap goes once its pixels are in the buffer.
    image.reset();
    if (!ownChain) iluBuildMipmaps();

    // Our road: the format is known before the name is made ("%bpp%").
    DdsPlan plan;
    MipmapChain chain;
    QString mipmaps;
    if (s.ddsFormat != static_cast<int8_t>(DdsFormatChoice::Devil) || WantsOwnMipmaps(s)) {
        // Rows bottom up, B, G, R, A, as DevIL holds them.
        std::vector<LevelView> levels;
        if (ownChain) levels.push_back({pixels, finalWidth, finalHeight, true, true});
        else if (!ReadDevilLevels(il->name, levels)) levels.clear();
        const QString why = PrepareOurDds(s, levels, plan, chain, mipmaps, task.control);
        if (!why.isEmpty()) return Failed(result, FileCancelled(task.control) ? StoppedReason() : why);
    }
    if (!GoesOn(task, MipmapsDonePermille)) return Failed(result, StoppedReason());
    result.writtenBpp = plan.format ? static_cast<int32_t>(plan.format->bitsPerPixel) : 0;

    result.finalWidth = static_cast<int32_t>(finalWidth);
    result.finalHeight = static_cast<int32_t>(finalHeight);
    result.outputPath = BuildOutputPath(s, task, result);
    result.tempPath = BuildTempPath(s, task);

    errno = 0;
    if (!SaveImageAsDds(il ? il->name : 0, finalWidth, finalHeight, plan, chain.levels, result.tempPath, task.control)) {
        if (FileCancelled(task.control)) return Failed(result, StoppedReason());
        result.writeError = errno;
        return Failed(result, errno ? WriteFailureReason(result.outputPath, errno) : QStringLiteral("the DDS encoder failed"));
    }
    if (const QString why = PutInPlace(task, result); !why.isEmpty()) return Failed(result, why);
    if (!chain.levels.empty()) {
        result.writtenDds = DescribeDds(plan);
        result.builtMipmaps = mipmaps;
    }
    result.writtenFormat = DdsFormatKeyword(plan);
    ReportFileProgress(task.control, 1000);
    return 1;
}

}  // namespace quorvel
