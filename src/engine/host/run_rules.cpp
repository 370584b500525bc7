/*
 * Checks what must hold before a run: that a file can be queued and that the resize and watermark
 * settings can be used. The checks return the first refusal they meet and leave the settings
 * unchanged; QueueInputFile alone alters the job.
 */
#include "engine/host/run_rules.h"

#include "platform/files.h"

namespace quorvel {

bool IsInputFileName(const FormatTable& formats, const QString& path)
{
    return IsAcceptedInputExtension(formats, ExtensionPart(path).toLower());
}

QString RelativeSubfolder(const QString& path, const QString& baseFolder)
{
    // Any text contains the empty string, so without this an empty base would give back the whole
    // folder.
    if (path.isEmpty() || baseFolder.isEmpty()) return {};
    QString folder = FolderPart(path);
    if (!folder.contains(baseFolder)) return {};
    return folder.remove(baseFolder);
}

bool QueueInputFile(ConversionJob& job, const FormatTable& formats, const QString& path, const QString& baseFolder)
{
    if (FileSize(path) == 0 || !IsInputFileName(formats, path)) return false;
    // Cleared only once both checks have passed, so a refused file costs the job nothing.
    job.files.clear();
    JobFileEntry& entry = job.files[path];
    entry.subfolder = RelativeSubfolder(path, baseFolder);
    entry.queued = 1;
    return true;
}

RunRefusal CheckResizeValues(const AppSettings& s)
{
    if (!s.doImageResize) return RunRefusal::None;
    if (s.imageWidth == 0) return RunRefusal::ZeroWidth;
    if (s.imageHeight == 0) return RunRefusal::ZeroHeight;
    return RunRefusal::None;
}

RunRefusal CheckWatermarkValues(const AppSettings& s, WatermarkFontLoader loadFont)
{
    if (s.doWatermark == WatermarkText && (loadFont == nullptr || !loadFont(s))) return RunRefusal::WatermarkFont;
    if (s.doWatermark == WatermarkPicture) {
        if (s.image.isEmpty()) return RunRefusal::EmptyWatermarkImage;
        // Unlike the size test in QueueInputFile, this one refuses a negative size as well as 0.
        if (FileSize(s.image) <= 0) return RunRefusal::MissingWatermarkImage;
    }
    return RunRefusal::None;
}

}  // namespace quorvel
