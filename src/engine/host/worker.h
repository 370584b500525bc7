#pragma once
// The conversion worker: takes the job's files one by one on its own thread.

#include "engine/host/conversion_job.h"
#include "engine/host/limits.h"
#include "settings/app_settings.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvel {

// Shared between the worker and the thread that started it.
struct ConversionProgress {
    std::mutex progressLock;
    int32_t fileIndex = 0;
    QString currentFile;
    int32_t convertedCount = 0;
    QString lastOutput;  // the output path of the last file converted
    std::atomic<int8_t> running{0};  // the stop request: cleared under progressLock
    // Set by the worker as its last act, after convertedCount: the thread may be joined.
    std::atomic<bool> ended{false};

    // A pause is only a request: the worker parks at its next progress update,
    // before it takes progressLock, so a paused worker never holds a lock.
    std::mutex pauseLock;
    std::condition_variable pauseChanged;
    bool pauseRequested = false;  // under pauseLock
    bool parked = false;          // under pauseLock: the worker is waiting for the resume

    // The file in hand: its stop request (which also ends the run) and its progress.
    FileControl file;
};

// Stops the run and the file in hand: that file is not written and does not count.
void CancelConversion(ConversionProgress& progress);

std::thread StartConversionWorker(ConversionProgress& progress, const AppSettings& s, ConversionJob& job);
// Starts a thread on the body it is given; throws std::system_error when none can start.
using WorkerLauncher = std::thread (*)(std::function<void()> body);
// As StartConversionWorker, but false (and running cleared, ended set) when no
// thread can be started, instead of an exception.
bool TryStartConversionWorker(ConversionProgress& progress, const AppSettings& s, ConversionJob& job,
                              std::thread& handle, WorkerLauncher launch = nullptr);
void PauseConversionWorker(ConversionProgress& progress);
void ResumeConversionWorker(ConversionProgress& progress);
bool ConversionWorkerEnded(const ConversionProgress& progress);
// True while the worker waits at a progress update for the resume (for tests and diagnostics).
bool ConversionWorkerParked(ConversionProgress& progress);
int RunConversionWorker(ConversionProgress& progress, const AppSettings& s, ConversionJob& job);
// 1 when the output file was written, else 0; what became of the file goes
// into result. A stop through task.control leaves no file and keeps any previous output.
int ConvertOneFile(const AppSettings& s, const ConversionTask& task, ConversionResult& result);

// Width and height from a PNG signature and IHDR header; false when the bytes
// do not start like a PNG.
bool PngHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);
// PNG header check, before anything is decoded: false for a file that claims an
// image too large to convert. Files that are not PNG pass (the loader refuses them).
bool PngHeaderAcceptable(const QString& path);

// The image data of a PNG against the rows its header states, read through
// `fd` from the file's start without moving its offset.
struct PngImageData {
    bool png = false;        // a PNG signature and IHDR of a form PNG has
    bool tooShort = false;   // its IDAT bytes cannot inflate to the rows at any ratio deflate allows
    uint32_t width = 0, height = 0;
    uint64_t idatBytes = 0;  // counted up to where the bound is met
};
// Such a file fails in every reader, FreeImage's after it took memory for the
// whole picture: it is refused first.
PngImageData ReadPngImageData(int fd);
QString NotEnoughImageDataReason(const PngImageData& data);

}  // namespace quorvel
