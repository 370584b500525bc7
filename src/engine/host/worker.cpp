/*
 * Converts a job's queued files one after another on a worker thread, while other threads steer
 * and watch it through ConversionProgress. Progress is reset before the thread starts; the loop
 * then looks for a pause or a stop before each file, and the file's hold hook can park it in the
 * middle of one. The pause state is guarded by pauseLock, the current file and the counts by
 * progressLock, and ended is set last. The PNG functions read header fields and chunk lengths
 * without decoding the picture.
 */
#include "engine/host/worker.h"

#include "engine/host/naming.h"
#include "platform/clock_random.h"
#include "platform/console.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <exception>
#include <system_error>
#include <vector>

namespace quorvel {

namespace {

// "Custom Timestamp" holds local wall-clock seconds; files want real epoch seconds.
int64_t LocalSecondsToEpoch(int64_t localSeconds)
{
    // Reading the number as UTC yields the clock time it spells, and changing the time spec keeps
    // that clock time but calls it local. 43200 is 12:00, which in a zone one hour ahead of UTC is
    // 39600.
    QDateTime wall = QDateTime::fromSecsSinceEpoch(localSeconds, Qt::UTC);
    wall.setTimeSpec(Qt::LocalTime);
    return wall.toSecsSinceEpoch();
}

void ApplyTimestamp(const AppSettings& s, const QString& input, const QString& output)
{
    // With any other setting, or when the input's time cannot be read, the output's time is left
    // alone.
    if (s.fileTimestamp == TimestampOriginal) {
        int64_t seconds = 0;
        if (FileModifiedTime(input, seconds)) SetFileModifiedTime(output, seconds);
    } else if (s.fileTimestamp == TimestampCustom) {
        SetFileModifiedTime(output, LocalSecondsToEpoch(s.customTimestamp));
    }
}

void HonourPause(ConversionProgress& progress)
{
    std::unique_lock<std::mutex> lock(progress.pauseLock);
    if (!progress.pauseRequested) return;
    progress.parked = true;
    // The same condition variable serves whoever waits for the worker to park and the worker
    // waiting to go on, so both sides notify all.
    progress.pauseChanged.notify_all();
    progress.pauseChanged.wait(lock, [&progress] { return !progress.pauseRequested; });
    progress.parked = false;
}

// Must run before the worker exists: most fields are set here without their lock, and a pause or
// cancel asked for after the start must not be wiped out.
void ResetProgress(ConversionProgress& progress)
{
    progress.fileIndex = 0;
    progress.currentFile.clear();
    progress.convertedCount = 0;
    progress.lastOutput.clear();
    progress.file.cancel.store(false);
    progress.file.permille.store(0);
    progress.ended.store(false);
    {
        std::lock_guard<std::mutex> guard(progress.pauseLock);
        progress.pauseRequested = false;
        progress.parked = false;
        progress.file.holdRequested.store(false);
    }
    progress.running.store(1);
}

std::thread LaunchThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

}  // namespace

std::thread StartConversionWorker(ConversionProgress& progress, const AppSettings& s, ConversionJob& job)
{
    ResetProgress(progress);
    // The thread holds references, so progress, settings and job must outlive it.
    return std::thread([&progress, &s, &job] { RunConversionWorker(progress, s, job); });
}

bool TryStartConversionWorker(ConversionProgress& progress, const AppSettings& s, ConversionJob& job,
                              std::thread& handle, WorkerLauncher launch)
{
    ResetProgress(progress);
    if (launch == nullptr) launch = LaunchThread;
    try {
        handle = launch([&progress, &s, &job] { RunConversionWorker(progress, s, job); });
    } catch (const std::system_error&) {
        // No worker will run to set these, so the failed start is marked as ended here.
        progress.running.store(0);
        progress.ended.store(true);
        return false;
    }
    return handle.joinable();
}

void PauseConversionWorker(ConversionProgress& progress)
{
    std::lock_guard<std::mutex> guard(progress.pauseLock);
    // HonourPause waits on pauseRequested; holdRequested is the atomic copy for the file in hand,
    // and both change under the same lock.
    progress.pauseRequested = true;
    progress.file.holdRequested.store(true, std::memory_order_release);
}

void ResumeConversionWorker(ConversionProgress& progress)
{
    {
        std::lock_guard<std::mutex> guard(progress.pauseLock);
        progress.pauseRequested = false;
        progress.file.holdRequested.store(false, std::memory_order_release);
    }
    progress.pauseChanged.notify_all();
}

// Does not lift a pause: a parked worker sees the stop only after ResumeConversionWorker lets it
// go on.
void CancelConversion(ConversionProgress& progress)
{
    RequestFileCancel(&progress.file);
    std::lock_guard<std::mutex> guard(progress.progressLock);
    progress.running.store(0);
}

bool ConversionWorkerEnded(const ConversionProgress& progress)
{
    // Pairs with the release store at the end of RunConversionWorker: a caller that reads true
    // here also sees the results written before it.
    return progress.ended.load(std::memory_order_acquire);
}

bool ConversionWorkerParked(ConversionProgress& progress)
{
    std::lock_guard<std::mutex> guard(progress.pauseLock);
    return progress.parked;
}

int RunConversionWorker(ConversionProgress& progress, const AppSettings& s, ConversionJob& job)
{
    const bool debug = IsDebugRun(job);
    int32_t taken = 0;
    int32_t converted = 0;
    FileControl* const outerControl = job.control;
    job.control = &progress.file;
    // A pause also holds the file in hand at its next check, so that a stop
    // answered meanwhile still finds it unwritten.
    progress.file.hold = [&progress] { HonourPause(progress); };
    for (auto it = job.files.begin(); it != job.files.end(); ++it) {
        // A pause lands here, before the file is taken, so a stop answered
        // while parked takes no further file.
        HonourPause(progress);
        if (!progress.running.load() || FileCancelled(&progress.file)) break;
        // Counted before it is published, so fileIndex starts at 1 for the first file.
        ++taken;
        const ConversionTask task = TaskForFile(job, it->first, it->second);
        ConversionResult& done = it->second.result;
        done = StartingResult(task);
        {
            std::lock_guard<std::mutex> guard(progress.progressLock);
            progress.fileIndex = taken;
            progress.currentFile = task.input;
            progress.file.permille.store(0);
        }
        if (debug) PrintLine(QStringLiteral("Processing: ") + task.input);
        int result = 0;
        try {
            result = ConvertOneFile(s, task, done);
        } catch (const std::exception&) {
            // Out of memory deep in a library: this file is not converted, the run goes on.
            result = 0;
        }
        // Done for a failed file too, before the next task is made from the job.
        CarryToNextFile(job, done);
        if (debug) {
            PrintLine(QStringLiteral("Saving As: ") + done.outputPath);
            PrintLine(result == 1 ? QStringLiteral("OK") : QStringLiteral("Not OK"));
        }
        // A success clears the text an earlier run may have left on the entry.
        it->second.failure = result == 1 ? QString() : done.failure;
        if (result == 1) {
            // Only a converted file uses up its number: with the counter at 7, a failure leaves 7
            // for the next file and a success moves it to 8.
            job.randomValue = RandomInRange(1, 99999);
            job.counter += 1;
            ++converted;
            ApplyTimestamp(s, task.input, done.outputPath);
            std::lock_guard<std::mutex> guard(progress.progressLock);
            progress.lastOutput = done.outputPath;
        }
    }
    job.control = outerControl;
    // A pause asked for during the last file parks here, so the end is not announced until it is
    // lifted.
    HonourPause(progress);
    {
        std::lock_guard<std::mutex> guard(progress.progressLock);
        progress.convertedCount = converted;
    }
    // This flag marks the end, not running, which still holds 1 after a queue that was not
    // cancelled.
    progress.ended.store(true, std::memory_order_release);
    return 0;
}

bool PngHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    // The 24 bytes are the signature (8), the chunk's length and type (4 each), and the width and
    // height (4 each). The size test comes first because the comparisons read up to byte 16.
    if (size < 24 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores numbers with the high byte first: 00 00 04 00 is 1024.
    auto be32 = [&](size_t at) {
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
               uint32_t(data[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// Refuses only a PNG whose header gives too large a texture; a file that does not open or has no
// such header passes. 16384 x 16384 takes 2^30 bytes and passes, 32768 x 16384 takes 2^31 and does
// not.
bool PngHeaderAcceptable(const QString& path)
{
    QFile file;
    if (!OpenNamedFile(file, path)) return true;
    const QByteArray head = file.read(24);
    uint32_t width = 0, height = 0;
    if (!PngHeaderSize(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size()), width, height))
        return true;
    return !TextureTooLarge(width, height);
}

PngImageData ReadPngImageData(int fd)
{
    PngImageData data;
    // The signature and the whole IHDR chunk, 8 + 25 bytes; bytes 24, 25 and 28 are the bit depth,
    // colour type and interlace method. pread leaves the descriptor's own position where it was.
    uint8_t head[33];
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        !PngHeaderSize(head, sizeof head, data.width, data.height))
        return data;
    const uint64_t inflated = PngInflatedBytes(data.width, data.height, head[24], head[25], head[28] == 1);
    if (inflated == 0) return data;
    data.png = true;
    // The chunk headers are read in blocks: a file of many small chunks costs
    // a read per block, and the walk ends as soon as the data is enough.
    const uint64_t needed = inflated / DeflateLargestRatio;
    std::vector<uint8_t> block(64 * 1024);
    uint64_t blockAt = 0, blockSize = 0;
    for (uint64_t at = 8; data.idatBytes <= needed;) {
        // A chunk's length and type must lie wholly in the block; otherwise a new block is read
        // starting at that chunk. The zero block size forces the first read.
        if (at < blockAt || at + 8 > blockAt + blockSize) {
            ssize_t n;
            do n = ::pread(fd, block.data(), block.size(), static_cast<off_t>(at));
            while (n < 0 && errno == EINTR);
            if (n < 8) break;  // the end of the file, or no more to read
            blockAt = at;
            blockSize = static_cast<uint64_t>(n);
        }
        const uint8_t* chunk = block.data() + (at - blockAt);
        const uint32_t length = (uint32_t(chunk[0]) << 24) | (uint32_t(chunk[1]) << 16) | (uint32_t(chunk[2]) << 8) | chunk[3];
        // libpng takes no longer chunk; past one the file is FreeImage's to refuse.
        if (length > 0x7FFFFFFFu) return data;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) data.idatBytes += length;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        // Past the data and the 12 bytes around it: length, type and checksum.
        at += uint64_t{length} + 12;
    }
    // A plain 1000 x 1000 RGBA picture of 8 bits inflates to 1000 * 4001 = 4001000 bytes, and
    // 4001000 / 1032 is 3876: with 3875 bytes of image data it is too short, with 3876 it is not.
    data.tooShort = DeflateCannotMake(inflated, data.idatBytes);
    return data;
}

// Meant for data marked tooShort: the walk then did not stop early for having enough, so the byte
// count covers every IDAT chunk it met.
QString NotEnoughImageDataReason(const PngImageData& data)
{
    return QStringLiteral("not enough image data: %1 bytes cannot make %2x%3 pixels")
        .arg(data.idatBytes)
        .arg(data.width)
        .arg(data.height);
}

}  // namespace quorvel
