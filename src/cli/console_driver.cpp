/*
 * Runs one conversion from the command line: takes the input argument out of the job, checks the
 * output folder, the formats and the settings in that order, queues a single file, converts it on
 * a worker thread and prints the outcome. Driver holds the checks for both entry points:
 * RunConsoleConversion goes through the full run, while CheckConsoleSettings uses the format and
 * settings checks alone and hands back the error text. Debug lines are mixed in with the checks,
 * so a refusal also ends the dump. A text watermark's font is loaded during the settings check, so
 * later exits have to release it.
 */
#include "cli/console_driver.h"

#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/failure_reason.h"
#include "engine/host/run_rules.h"
#include "engine/host/worker.h"
#include "platform/console.h"
#include "platform/files.h"
#include "settings/app_settings.h"
#include "settings/format_lists.h"
#include "settings/keywords.h"

#include <system_error>

namespace quorvel {

namespace {

// Keeps references to the settings and the job, so both must outlive it, and edits the job in
// place: empty formats are filled in and the output folder is rewritten. Debug mode is read from
// the job once, at construction; a later change of runMode has no effect here.
class Driver {
public:
    Driver(bool quiet, AppSettings& s, ConversionJob& job, bool printErrors = true)
        : quiet_(quiet), printErrors_(printErrors), debug_(job.runMode == QLatin1String("DEBUG")), s_(s), job_(job) {}

    int Run();
    bool CheckFormats();
    bool CheckSettings();
    const QString& error() const { return error_; }

private:
    // Progress lines are what a quiet run drops. Errors and the lines saying that the conversion
    // is not complete do not pass through here and still appear.
    void Status(const QString& text) { if (!quiet_) PrintLine(text); }
    // Depends on the run mode and not on quiet_: a quiet run in DEBUG mode still prints its dump.
    void Debug(const QString& text) { if (debug_) PrintLine(text); }
    // The text is kept even when it is not printed: that is how CheckConsoleSettings gets the
    // reason through error(). Callers make no further check after it, so error_ holds the first
    // refusal.
    void Error(const char* text)
    {
        error_ = QLatin1String(text);
        if (printErrors_) PrintLine(QStringLiteral("Error: ") + error_);
    }
    bool CheckOutputFolder();
    // Prints "key: text" when the Output setting of that key is not at its
    // default, and says whether it is not.
    bool DebugChanged(const char* key, const QString& text);

    bool quiet_;
    bool printErrors_;
    QString error_;
    bool debug_;
    // Both flags are set by CheckFormats and read by Run after the conversion, to decide whether
    // the written DDS format and the built mipmaps get a debug line.
    bool formatChanged_ = false;
    bool mipmapsChanged_ = false;
    AppSettings& s_;
    ConversionJob& job_;
    QString input_;  // the input file, once taken from the argument
};

QString N(int64_t v) { return QString::number(v); }

// Compares numbers, not text: the row's default is parsed as an integer and set against the stored
// value. A key with no row in the Output group counts as unchanged. The return value does not
// depend on debug mode, though the printed line does.
bool Driver::DebugChanged(const char* key, const QString& text)
{
    const SettingRow* row = FindSetting(QStringLiteral("Output"), QLatin1String(key));
    if (!row || SettingNumber(s_, *row) == QByteArray(row->defaultText).toLongLong()) return false;
    Debug(QLatin1String(key) + QStringLiteral(": ") + text);
    return true;
}

// Works on the job's own string, so the resolved path is what the rest of the run sees. With a
// program folder of /opt/app/, the argument ./out loses its first two characters, becomes
// /opt/app/out and then /opt/app/out/ before the directory test.
bool Driver::CheckOutputFolder()
{
    QString& folder = job_.outputFolder;
    // Falls back to the folder of the input, which is why Run fills input_ before calling here.
    if (folder.isEmpty()) folder = FolderPart(input_);
    Debug(QStringLiteral("Output: ") + folder);
    // Tested before the program folder is put in front, since after that the path would no longer
    // begin with the dots.
    if (folder.startsWith(QLatin1String(".."))) {
        Error("Incorrect output folder");
        return false;
    }
    // Relative folders live beside the executable, not in the current directory.
    if (!folder.startsWith(u'/')) {
        if (folder.startsWith(QLatin1String("./"))) folder = folder.mid(2);
        // Joined without a separator, so programFolder has to end in a slash.
        folder = job_.programFolder + folder;
    }
    if (!folder.endsWith(u'/')) folder += u'/';
    if (!IsDirectory(folder)) {
        Error("Invalid output folder");
        return false;
    }
    return true;
}

// Fills in missing formats from the first entry of each supported list, then checks the output
// format before the bit depth, because the depth is judged for that format. No font is loaded
// here, so Run can leave on false without releasing one.
bool Driver::CheckFormats()
{
    if (job_.inputFormat.isEmpty()) job_.inputFormat = SupportedInputFormats().value(0);
    if (job_.outputFormat.isEmpty()) job_.outputFormat = SupportedOutputFormats().value(0);
    Debug(QStringLiteral("Conversion: ") + job_.outputFormat);
    if (!IsSupportedOutputFormat(job_.outputFormat)) {
        Error("Invalid conversion type");
        return false;
    }
    Debug(QStringLiteral("DDS BPP: ") + N(s_.ddsBpp));
    if (!IsValidBitDepth(Formats(), job_.outputFormat, s_.ddsBpp)) {
        Error("Invalid dds-bpp value");
        return false;
    }
    // Our DDS and mipmap settings join the dump only when they are not at
    // their defaults: at the defaults it stays the older program's dump.
    formatChanged_ = DebugChanged("DDS Format", KeywordName(DdsFormat, s_.ddsFormat));
    // The results of these three calls are dropped: formatChanged_ follows the DDS Format setting
    // alone.
    DebugChanged("DDS Quality", KeywordName(DdsQuality, s_.ddsQuality));
    DebugChanged("DDS Color Space", KeywordName(DdsColorSpace, s_.ddsColorSpace));
    DebugChanged("DDS Header", KeywordName(DdsHeader, s_.ddsHeader));
    mipmapsChanged_ = DebugChanged("Mipmap Filter", KeywordName(MipmapFilter, s_.mipmapFilter));
    // Joined with |= and not ||, which would skip the later calls once one had returned true, and
    // their debug lines with them.
    mipmapsChanged_ |= DebugChanged("Mipmap Alpha", N(s_.mipmapAlpha));
    mipmapsChanged_ |= DebugChanged("Alpha Coverage", N(s_.alphaCoverage));
    mipmapsChanged_ |= DebugChanged("Normal Map", N(s_.normalMap));
    mipmapsChanged_ |= DebugChanged("Mipmap Levels", N(s_.mipmapLevels));
    mipmapsChanged_ |= DebugChanged("Mipmap Min Size", N(s_.mipmapMinSize));
    return true;
}

// Walks the operations in a fixed order, dumping their settings and stopping at the first bad one.
// Values of an operation that is switched off are neither printed nor checked: a brightness of 200
// passes while colour correction is off and is refused once it is on. A true result may leave the
// watermark font loaded.
bool Driver::CheckSettings()
{
    const AppSettings& s = s_;
    if (s.doImageRotation) {
        Debug(QStringLiteral("Image Rotation Type: ") + KeywordName(RotationType, s.imageRotationType));
        Debug(QStringLiteral("Image Rotation: ") + N(s.imageRotation));
        Debug(QStringLiteral("Image Rotation Back Color: ") + s.imageRotationBackColor);
    }
    if (s.doImageResize) {
        // One call finds the refusal, and the lines below report it next to the value it concerns,
        // so a refused width leaves the height out of the dump.
        const RunRefusal resize = CheckResizeValues(s);
        Debug(QStringLiteral("Width: ") + N(s.imageWidth) + u' ' + KeywordName(SizeUnit, s.imageWidthUnit));
        if (resize == RunRefusal::ZeroWidth) { Error("Invalid width value"); return false; }
        Debug(QStringLiteral("Height: ") + N(s.imageHeight) + u' ' + KeywordName(SizeUnit, s.imageHeightUnit));
        if (resize == RunRefusal::ZeroHeight) { Error("Invalid height value"); return false; }
        Debug(QStringLiteral("Keep Aspect Ratio: ") + N(s.keepAspectRatio));
        Debug(QStringLiteral("Image Resize Type: ") + KeywordName(ResizeScope, s.imageResizeType));
        Debug(QStringLiteral("Image Resize Algorithm: ") + KeywordName(ResizeFilter, s.imageResizeAlgorithm));
    }
    Debug(QStringLiteral("Flip Horizontal: ") + N(s.doImageFlipHorizontal));
    Debug(QStringLiteral("Flip Vertical: ") + N(s.doImageFlipVertical));
    if (s.doImageColorCorrection) {
        Debug(QStringLiteral("Brightness: ") + N(s.imageBrightness));
        // Both ends are allowed: -100 and 100 pass, 101 is refused.
        if (s.imageBrightness < -100 || s.imageBrightness > 100) { Error("Invalid brightness value"); return false; }
        Debug(QStringLiteral("Contrast: ") + N(s.imageContrast));
        if (s.imageContrast < -100 || s.imageContrast > 100) { Error("Invalid contrast value"); return false; }
        // Printed to two decimals but tested in full: 9.994 shows as 9.99 and is still refused.
        Debug(QStringLiteral("Gamma: ") + QString::number(static_cast<double>(s.imageGamma), 'f', 2));
        // Written so that NaN fails too: it would poison the gamma table.
        if (!(s.imageGamma >= 0.01f && s.imageGamma <= 9.99f)) { Error("Invalid gamma value"); return false; }
        Debug(QStringLiteral("Invert: ") + N(s.imageInvert));
    }
    Debug(QStringLiteral("Greyscale: ") + N(s.doImageGreyscale));
    if (s.doImageThreshold) Debug(QStringLiteral("Image Threshold: ") + N(s.imageThreshold));
    // Said now, not found out file by file: without the module nothing can be framed or marked.
    if ((s.doFrame != FrameNone || s.doWatermark != WatermarkNone) && !Drawing()) {
        Error("Frame and watermark drawing unavailable");
        return false;
    }
    Debug(QStringLiteral("Frame: ") + KeywordName(FrameType, s.doFrame));
    if (s.doFrame == FrameSolid) {
        Debug(QStringLiteral("Frame left: ") + N(s.solidLeft));
        Debug(QStringLiteral("Frame right: ") + N(s.solidRight));
        Debug(QStringLiteral("Frame top: ") + N(s.solidTop));
        Debug(QStringLiteral("Frame bottom: ") + N(s.solidBottom));
        Debug(QStringLiteral("Frame left color: ") + s.solidLeftColor);
        Debug(QStringLiteral("Frame right color: ") + s.solidRightColor);
        Debug(QStringLiteral("Frame top color: ") + s.solidTopColor);
        Debug(QStringLiteral("Frame bottom color: ") + s.solidBottomColor);
        Debug(QStringLiteral("Frame opacity: ") + N(s.solidOpacity));
    }
    Debug(QStringLiteral("Watermark: ") + KeywordName(WatermarkType, s.doWatermark));
    if (s.doWatermark == WatermarkText) {
        Debug(QStringLiteral("Watermark text: ") + s.text);
        Debug(QStringLiteral("Watermark font: ") + s.font);
        Debug(QStringLiteral("Watermark font size: ") + N(s.fontSize));
        Debug(QStringLiteral("Watermark font leading: ") + N(s.fontLeading));
        Debug(QStringLiteral("Watermark font color: ") + s.fontColor);
        Debug(QStringLiteral("Watermark font style: ") + KeywordName(FontStyle, s.fontStyle));
        Debug(QStringLiteral("Watermark font effect: ") + KeywordName(FontEffect, s.fontEffect));
        Debug(QStringLiteral("Watermark text antialiasing: ") + N(s.textAntialiasing));
        Debug(QStringLiteral("Watermark text alignment: ") + KeywordName(TextAlignment, s.textAlignment));
        Debug(QStringLiteral("Watermark text padding: ") + N(s.textPadding));
        Debug(QStringLiteral("Watermark text opacity: ") + N(s.textOpacity));
        Debug(QStringLiteral("Watermark background color: ") + s.backColor);
        Debug(QStringLiteral("Watermark background opacity: ") + N(s.backOpacity));
        Debug(QStringLiteral("Watermark boundary: ") + KeywordName(Boundary, s.textBoundary));
        Debug(QStringLiteral("Watermark position: ") + KeywordName(Position, s.textPosition));
        Debug(QStringLiteral("Watermark offset (x/y): ") + N(s.textXOffset) + u'/' + N(s.textYOffset));
        Debug(QStringLiteral("Watermark rotation: ") + N(s.textRotation));
        Debug(QStringLiteral("Watermark size/mode: ") + KeywordName(SizeMode, s.textSize));
        // Passing LoadRunFont makes the check try the font itself. It comes last so that the dump
        // has the font settings even when the font is refused.
        if (CheckWatermarkValues(s, LoadRunFont) != RunRefusal::None) { Error("Invalid watermark font"); return false; }
    }
    if (s.doWatermark == WatermarkPicture) {
        Debug(QStringLiteral("Watermark image: ") + s.image);
        Debug(QStringLiteral("Watermark greyscale: ") + N(s.imageGreyscale));
        Debug(QStringLiteral("Watermark opacity: ") + N(s.imageOpacity));
        Debug(QStringLiteral("Watermark boundary: ") + KeywordName(Boundary, s.imageBoundary));
        Debug(QStringLiteral("Watermark position: ") + KeywordName(Position, s.imagePosition));
        Debug(QStringLiteral("Watermark offset (x/y): ") + N(s.imageXOffset) + u'/' + N(s.imageYOffset));
        Debug(QStringLiteral("Watermark rotation: ") + N(s.wmImageRotation));
        Debug(QStringLiteral("Watermark size/mode: ") + KeywordName(SizeMode, s.imageSize));
        // An empty name and a missing file are one refusal here.
        if (CheckWatermarkValues(s, nullptr) != RunRefusal::None) { Error("Invalid watermark image"); return false; }
    }
    Debug(QStringLiteral("Filename Mask: ") + s.filenameMask);
    Debug(QStringLiteral("File Timestamp: ") + KeywordName(TimestampMode, s.fileTimestamp));
    if (s.fileTimestamp == TimestampCustom) Debug(QStringLiteral("Custom Timestamp: ") + N(s.customTimestamp));
    Debug(QStringLiteral("Keep Subfolders: ") + N(s.keepSubfolders));
    return true;
}

// Returns 0 on every path; the outcome is told by the printed lines and by the failure texts left
// in the job.
int Driver::Run()
{
    Status(CatalogueText(QStringLiteral("General"), QStringLiteral("Preparing")));
    Debug(QStringLiteral("Input: ") + job_.inputArgument);
    // A name without an extension is refused before its size is asked for. Either way the argument
    // is cleared from the job, so one run uses it up.
    if (ExtensionPart(job_.inputArgument).isEmpty()) {
        job_.inputArgument.clear();
        Error("Invalid input file");
        return 0;
    }
    input_ = job_.inputArgument;
    job_.inputArgument.clear();
    // Zero counts as a refusal, so an empty file stops here too.
    if (FileSize(input_) <= 0) {
        Error("Invalid input file");
        // Such a name names no file here; saying so spares the search for a missing one.
        if (!IsUtf8Name(input_))
            PrintErrorLine(ProgramBaseName() + QStringLiteral(": ") + PrintableName(input_) + QStringLiteral(": ") + NameNotUtf8Reason());
        return 0;
    }
    if (!CheckOutputFolder()) return 0;
    if (!CheckFormats()) return 0;
    // The font can be loaded from here on, so this exit and the later ones release it; the two
    // checks above have none to release.
    if (!CheckSettings()) {
        ReleaseRunFont();
        return 0;
    }
    // Said once, not file by file: without the engine no file converts.
    if (!Engine()) {
        Error("Conversion engine unavailable");
        ReleaseRunFont();
        return 0;
    }
    // A depth of 0 asks for an automatic choice: it sets autoBpp to 1, while 32 gives a target of
    // 32 and autoBpp 0.
    job_.targetBpp = s_.ddsBpp;
    job_.autoBpp = s_.ddsBpp == 0 ? 1 : 0;

    Status(CatalogueText(QStringLiteral("General"), QStringLiteral("Importing")));
    // Lower-cased so that LIST.TXT is held back like list.txt. Both list extensions leave queued
    // at 0 and end in the empty-input message below.
    const QString ext = ExtensionPart(input_).toLower();
    int queued = 0;
    if (ext != QLatin1String("txt") && ext != QLatin1String("lst"))
        queued = QueueInputFile(job_, Formats(), input_, job_.inputArgument) ? 1 : 0;
    Status(FillPlaceholders(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Import complete")), N(queued)));
    // Leaving here when nothing was queued also covers the read of job_.files.begin() after the
    // run, which needs an entry to exist.
    if (queued == 0) {
        PrintLine(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete")));
        PrintLine(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Empty input files")));
        ReleaseRunFont();
        return 0;
    }

    // Declared before the signal scope, which is given its cancel flag, so that the scope is
    // destroyed first.
    ConversionProgress progress;
    // From here Ctrl+C or a kill stops the file in hand: no output, no temporary file.
    StopSignalScope stops(progress.file.cancel);
    Status(CatalogueText(QStringLiteral("General"), QStringLiteral("Converting")));
    try {
        std::thread worker = StartConversionWorker(progress, s_, job_);
        // The start clears the record: a signal that came before it is passed on again.
        if (CaughtStopSignal() != 0) CancelConversion(progress);
        // The count and the file results are read after the join, when the worker can no longer
        // change them.
        worker.join();
    } catch (const std::system_error&) {
        // No thread to convert on (a process or memory limit): nothing was converted.
        progress.convertedCount = 0;
    }
    const int converted = progress.convertedCount;
    // A stop that came before the file was taken still says why nothing was written.
    if (CaughtStopSignal() != 0 && converted == 0) {
        // Entries that already carry a reason keep it; the stop fills in the blank ones.
        for (auto& entry : job_.files) {
            if (entry.second.failure.isEmpty()) entry.second.failure = StoppedReason();
        }
    }
    ReportFailedFiles(job_);
    // What was written is news only where a setting asked for something else
    // than DevIL's file or chain.
    const ConversionResult& done = job_.files.begin()->second.result;
    if (formatChanged_ && !done.writtenDds.isEmpty()) Debug(QStringLiteral("DDS written: ") + done.writtenDds);
    if (mipmapsChanged_ && !done.builtMipmaps.isEmpty()) Debug(QStringLiteral("Mipmaps built: ") + done.builtMipmaps);

    if (converted != 0) {
        Status(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Conversion complete")));
        Status(FillPlaceholders(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Files converted")), N(converted), N(queued)));
    } else {
        PrintLine(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete")));
    }
    if (s_.doWatermark == WatermarkText && RunFontLoaded()) ReleaseRunFont();
    return 0;
}

}  // namespace

// Takes the shared settings from Settings(), where CheckConsoleSettings is handed them by its
// caller.
int RunConsoleConversion(bool quiet, ConversionJob& job)
{
    return Driver(quiet, Settings(), job).Run();
}

// Uses a Driver that prints neither status nor errors. On success error becomes an empty string,
// the job gets its target depth and the font stays loaded for the conversion; on failure the font
// is released here and the depths are left as they were. Formats that were empty in the job are
// filled in either way.
bool CheckConsoleSettings(AppSettings& s, ConversionJob& job, QString& error)
{
    Driver checks(true, s, job, false);
    const bool ok = checks.CheckFormats() && checks.CheckSettings();
    error = checks.error();
    if (!ok) {
        ReleaseRunFont();
        return false;
    }
    job.targetBpp = s.ddsBpp;
    job.autoBpp = s.ddsBpp == 0 ? 1 : 0;
    return true;
}

// An empty failure text stands for no failure, so such entries are skipped and not counted. The
// job is not changed, so a second call would print the same lines again.
int ReportFailedFiles(const ConversionJob& job)
{
    int failed = 0;
    const QString program = ProgramBaseName();
    for (const auto& [path, entry] : job.files) {
        if (entry.failure.isEmpty()) continue;
        PrintErrorLine(program + QStringLiteral(": ") + path + QStringLiteral(": ") + entry.failure);
        ++failed;
    }
    return failed;
}

}  // namespace quorvel
