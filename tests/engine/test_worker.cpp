#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/failure_reason.h"
#include "engine/host/format_table.h"
#include "engine/host/naming.h"
#include "engine/pipeline/output_depth.h"
#include "engine/host/worker.h"
#include "image_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <IL/il.h>
#include <IL/ilu.h>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <malloc.h>
#include <stdexcept>
#include <system_error>
#include <thread>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

class Worker : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ilInit();
        iluInit();
        UseEngine(&BuiltInEngine());
        BuildInputFormats(Formats());
        BuildOutputFormats(Formats());
        BuildAcceptedInputExtensions(Formats());
    }
    void SetUp() override
    {
        ResetSettings(s, true);
        ResetConversionJob(job);
        job.outputFolder = out.path() + u'/';
        job.outputFormat = QStringLiteral("dds");
        job.inputFormat = QStringLiteral("png");
        job.autoBpp = 1;
        job.consoleRun = 1;
    }
    QString MakePng(const QString& name, int size) { return quorvel::test::WriteNoisyPng(in.file(name), size, 1); }
    // The file `current` alone, as the job's worker would hand it over; what became of it is `done`.
    int Convert() { return ConvertOneFile(s, TaskForFile(job, current), done); }
    AppSettings s;
    ConversionJob job;
    QString current;
    ConversionResult done;
    TempDir in;
    TempDir out;
};

}  // namespace

TEST_F(Worker, EmptyListEndsAtOnce)
{
    ConversionProgress progress;
    std::thread t = StartConversionWorker(progress, s, job);
    t.join();
    EXPECT_EQ(progress.convertedCount, 0);
    EXPECT_EQ(progress.fileIndex, 0);
}

TEST_F(Worker, VanishedInputIsNotConverted)
{
    const QString a = MakePng(QStringLiteral("a.png"), 8);
    const QString b = MakePng(QStringLiteral("b.png"), 8);
    job.files[a].queued = 1;
    job.files[b].queued = 1;
    QFile::remove(a);
    ConversionProgress progress;
    std::thread t = StartConversionWorker(progress, s, job);
    t.join();
    EXPECT_EQ(progress.fileIndex, 2);
    EXPECT_EQ(progress.convertedCount, 1);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("b.dds")});
    EXPECT_EQ(job.counter, 2);
}

TEST_F(Worker, StopRequestFinishesTheFileInHand)
{
    for (int i = 1; i <= 5; ++i) job.files[MakePng(QStringLiteral("f%1.png").arg(i), 1024)].queued = 1;
    ConversionProgress progress;
    std::thread t = StartConversionWorker(progress, s, job);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(progress.progressLock);
            if (progress.fileIndex >= 2) {
                progress.running.store(0);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    t.join();
    EXPECT_LT(progress.fileIndex, 5);
    EXPECT_EQ(progress.convertedCount, progress.fileIndex);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()).size(), progress.fileIndex);
}

namespace {

// Polls a condition for up to ten seconds; false when it never held.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int32_t IndexOf(ConversionProgress& progress)
{
    std::lock_guard<std::mutex> guard(progress.progressLock);
    return progress.fileIndex;
}

std::thread RefuseToLaunch(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

// Starts the worker with a pause already requested, so it parks before its first file.
ConversionProgress* pauseAtLaunch = nullptr;
std::thread LaunchPaused(std::function<void()> body)
{
    PauseConversionWorker(*pauseAtLaunch);
    return std::thread(std::move(body));
}

TEST_F(Worker, PauseParksAtTheNextUpdateWithoutHoldingTheLock)
{
    for (int i = 1; i <= 5; ++i) job.files[MakePng(QStringLiteral("p%1.png").arg(i), 512)].queued = 1;
    ConversionProgress progress;
    PauseConversionWorker(progress);  // a request left from an earlier run is forgotten by the start
    std::thread t;
    ASSERT_TRUE(TryStartConversionWorker(progress, s, job, t));
    ASSERT_TRUE(WaitFor([&] { return IndexOf(progress) >= 1; }));
    PauseConversionWorker(progress);
    ASSERT_TRUE(WaitFor([&] { return ConversionWorkerParked(progress) || ConversionWorkerEnded(progress); }));
    ASSERT_TRUE(ConversionWorkerParked(progress));
    const int32_t parkedAt = IndexOf(progress);
    // Parked: the lock is free for the window thread and no further file is taken.
    ASSERT_TRUE(progress.progressLock.try_lock());
    progress.progressLock.unlock();
    EXPECT_FALSE(ConversionWorkerEnded(progress));
    EXPECT_EQ(IndexOf(progress), parkedAt);
    ResumeConversionWorker(progress);
    ASSERT_TRUE(WaitFor([&] { return ConversionWorkerEnded(progress); }));
    t.join();
    EXPECT_FALSE(ConversionWorkerParked(progress));
    EXPECT_EQ(progress.fileIndex, 5);
    EXPECT_EQ(progress.convertedCount, 5);
}

TEST_F(Worker, StopAnsweredWhileParkedTakesNoFurtherFile)
{
    for (int i = 1; i <= 2; ++i) job.files[MakePng(QStringLiteral("q%1.png").arg(i), 16)].queued = 1;
    ConversionProgress progress;
    pauseAtLaunch = &progress;
    std::thread t;
    ASSERT_TRUE(TryStartConversionWorker(progress, s, job, t, LaunchPaused));
    ASSERT_TRUE(WaitFor([&] { return ConversionWorkerParked(progress); }));
    EXPECT_EQ(IndexOf(progress), 0);
    {
        std::lock_guard<std::mutex> guard(progress.progressLock);
        progress.running.store(0);
    }
    ResumeConversionWorker(progress);
    t.join();
    EXPECT_TRUE(ConversionWorkerEnded(progress));
    EXPECT_EQ(progress.fileIndex, 0);
    EXPECT_EQ(progress.convertedCount, 0);
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
}

TEST_F(Worker, EndedIsSetOnlyAfterTheCount)
{
    job.files[MakePng(QStringLiteral("e.png"), 16)].queued = 1;
    ConversionProgress progress;
    pauseAtLaunch = &progress;
    std::thread t;
    ASSERT_TRUE(TryStartConversionWorker(progress, s, job, t, LaunchPaused));
    ASSERT_TRUE(WaitFor([&] { return ConversionWorkerParked(progress); }));
    EXPECT_FALSE(ConversionWorkerEnded(progress));
    ResumeConversionWorker(progress);
    ASSERT_TRUE(WaitFor([&] { return ConversionWorkerEnded(progress); }));
    // Once ended is seen the count is final and the thread joins at once.
    {
        std::lock_guard<std::mutex> guard(progress.progressLock);
        EXPECT_EQ(progress.convertedCount, 1);
    }
    t.join();
}

TEST_F(Worker, ThreadThatCannotStartIsReportedNotThrown)
{
    job.files[MakePng(QStringLiteral("n.png"), 8)].queued = 1;
    ConversionProgress progress;
    std::thread t;
    EXPECT_FALSE(TryStartConversionWorker(progress, s, job, t, RefuseToLaunch));
    EXPECT_FALSE(t.joinable());
    EXPECT_EQ(progress.running.load(), 0);
    EXPECT_TRUE(ConversionWorkerEnded(progress));
    EXPECT_EQ(progress.convertedCount, 0);
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
}

TEST_F(Worker, HugeHeaderIsRefusedBeforeDecoding)
{
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000");
    png += QByteArray(70 - png.size(), '\0');
    const QString path = in.file(QStringLiteral("huge.png"));
    quorvel::test::WriteFile(path, png);
    EXPECT_FALSE(PngHeaderAcceptable(path));
    current = path;
    EXPECT_EQ(Convert(), 0);
    // Just below the limit is still acceptable by header.
    QByteArray ok = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200005a8200005a820806000000");
    quorvel::test::WriteFile(path, ok);
    EXPECT_TRUE(PngHeaderAcceptable(path));
}

// A window run whose engine module cannot be loaded: every file fails with a
// reason, nothing is written.
TEST_F(Worker, FileWithoutTheEngineFailsWithAReason)
{
    UseEngine(nullptr);
    if (Engine()) {
        UseEngine(&BuiltInEngine());
        GTEST_SKIP() << "an engine module lies beside the test program";
    }
    current = MakePng(QStringLiteral("a.png"), 16);
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(done.failure, QStringLiteral("the conversion engine is unavailable"));
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
    UseEngine(&BuiltInEngine());
    EXPECT_EQ(Convert(), 1);
}

TEST_F(Worker, DrawingStepThatCannotRunFailsTheFile)
{
    UseDrawing(nullptr);
    if (Drawing()) GTEST_SKIP() << "a drawing module lies beside the test program";
    const QString a = MakePng(QStringLiteral("a.png"), 16);
    struct Case { int frame; int watermark; };
    for (const Case c : {Case{1, 0}, Case{0, 2}, Case{3, 0}}) {
        SCOPED_TRACE(c.frame * 10 + c.watermark);
        s.doFrame = static_cast<int8_t>(c.frame);
        s.solidLeft = 3;
        s.doWatermark = static_cast<int8_t>(c.watermark);
        s.image = a;
        current = a;
        EXPECT_EQ(Convert(), 0);
        EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
    }
    // With the steps at hand (drawn on a pool thread) the same file converts.
    UseDrawing(&BuiltInDrawing());
    s.doFrame = 1;
    s.doWatermark = 2;
    ConversionProgress progress;
    job.files[a].queued = 1;
    std::thread t = StartConversionWorker(progress, s, job);
    t.join();
    EXPECT_EQ(progress.convertedCount, 1);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("a.dds")});
}

namespace {

// What a text watermark's size and depth macros would show, one line per file drawn.
std::vector<QString> watermarkMacros;

ImagePtr RecordWatermarkMacros(ImagePtr image, int, int, const AppSettings&, const ConversionTask& task,
                               const ConversionResult& result)
{
    QString line;
    for (const char* macro : {"%width%", "%height%", "%bpp%"}) line += NameMacroValue(task, result, QLatin1String(macro)) + u' ';
    watermarkMacros.push_back(line.trimmed());
    return image;
}

}  // namespace

// The watermark is drawn before its file's size is known: within a run it shows
// the file before's size and depth, 0 before the first.
TEST_F(Worker, WatermarkMacrosShowTheFileBefore)
{
    DrawingFunctions recording = BuiltInDrawing();
    recording.drawWatermark = RecordWatermarkMacros;
    UseDrawing(&recording);
    watermarkMacros.clear();
    s.doWatermark = WatermarkText;
    const QString a = MakePng(QStringLiteral("a.png"), 8);
    const QString b = MakePng(QStringLiteral("b.png"), 16);
    job.files[a].queued = 1;
    job.files[b].queued = 1;
    ConversionProgress progress;
    std::thread t = StartConversionWorker(progress, s, job);
    t.join();
    UseDrawing(&BuiltInDrawing());
    EXPECT_EQ(progress.convertedCount, 2);
    const ConversionResult& first = job.files[a].result;
    const int32_t firstBpp = first.writtenBpp ? first.writtenBpp : first.targetBpp;
    EXPECT_GT(firstBpp, 0);
    EXPECT_EQ(watermarkMacros, (std::vector<QString>{QStringLiteral("0 0 0"), QStringLiteral("8 8 %1").arg(firstBpp)}));
    // The names are made once each file's own values are known.
    EXPECT_EQ(job.files[b].result.finalWidth, 16);
}

namespace {

// Bytes the heap has handed out, mapped blocks included.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

TEST_F(Worker, StepThatThrowsFreesThePictureInHand)
{
    DrawingFunctions throwing = BuiltInDrawing();
    throwing.drawFrame = [](ImagePtr, int, int, const AppSettings&) -> ImagePtr {
        throw std::runtime_error("drawing failed");
    };
    UseDrawing(&throwing);
    // 1024 x 1024 x 24 bits: 3 MiB in hand when the step throws.
    current = MakePng(QStringLiteral("big.png"), 1024);
    s.doFrame = 1;
    EXPECT_THROW(Convert(), std::runtime_error);  // first run: the libraries' own start-up allocations
    const size_t before = HeapInUse();
    for (int i = 0; i < 3; ++i) EXPECT_THROW(Convert(), std::runtime_error);
    const size_t after = HeapInUse();
    UseDrawing(&BuiltInDrawing());
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
#if defined(__SANITIZE_ADDRESS__)
    (void)before;
    (void)after;  // the sanitizer's heap is not glibc's; its leak check at exit stands in
#else
    EXPECT_LT(after, before + (size_t{1} << 20));
#endif
}

TEST(OutputDepth, AutoChoosesFromTheLoadedDepth)
{
    FormatTable t;
    BuildOutputFormats(t);
    struct Case { const char* format; int source; int chosen; };
    const Case cases[] = {{"dds", 8, 32}, {"dds", 64, 32}, {"dds", 1, 32}, {"png", 24, 24}, {"png", 16, 24},
                          {"png", 64, 48}, {"bmp", 2, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseAutoBitDepth(t, QLatin1String(c.format), c.source), c.chosen) << c.format << " " << c.source;
}

// A stop may come at any check of the pipeline, our mipmap chain or the
// encoder: wherever it comes, the file is not written, no temporary name is
// left and the previous output of that name stays as it was. The checks are
// counted through the pause hook, which every check passes while a pause is
// asked for. Roads: DevIL's chain and DXT1; our chain into DevIL's DXT1; our
// chain into a block format of ours.
TEST_F(Worker, AStopAtAnyCheckLeavesThePreviousOutputAndNoTemporary)
{
    struct Road {
        int8_t mipmapFilter;
        DdsFormatChoice format;
        int chainChecks;  // checks our chain adds: one before each level below the top
    };
    const Road roads[] = {{MipmapDevil, DdsFormatChoice::Devil, 0},
                          {MipmapKaiser, DdsFormatChoice::Devil, 9},
                          {MipmapBox, DdsFormatChoice::Bc3, 9}};
    const QString input = MakePng(QStringLiteral("big.png"), 512);
    const QString previous = out.file(QStringLiteral("big.dds"));
    const QByteArray before("previous output, not a DDS");
    int devilChainChecks = 0;
    for (const Road& road : roads) {
        s.mipmapFilter = road.mipmapFilter;
        s.ddsFormat = static_cast<int8_t>(road.format);
        int checks = 0;
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE(testing::Message() << "filter " << int(road.mipmapFilter) << ", stop at check " << stopAt);
            ASSERT_LT(stopAt, 500) << "the file never converted";
            quorvel::test::WriteFile(previous, before);
            FileControl control;
            std::atomic<int> seen{0};
            control.holdRequested.store(true);
            control.hold = [&] {
                if (++seen == stopAt) control.cancel.store(true);
            };
            current = input;
            job.control = &control;
            const int result = Convert();
            job.control = nullptr;
            if (seen < stopAt) {
                // Fewer checks than the stop's place: the file converted, and replaced the old one.
                EXPECT_EQ(result, 1);
                EXPECT_EQ(control.permille.load(), 1000);
                EXPECT_NE(quorvel::test::ReadFile(previous), before);
                checks = seen;
                break;
            }
            EXPECT_EQ(result, 0);
            EXPECT_EQ(done.failure, StoppedReason());
            EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("big.dds")});
            EXPECT_EQ(quorvel::test::ReadFile(previous), before);
            EXPECT_LE(control.permille.load(), EncodedPermille);
        }
        // The pipeline's steps and the encoder's block rows: more than the four
        // stages. Our chain's 10 levels are DevIL's, encoded in as many block rows.
        EXPECT_GT(checks, 6);
        if (road.chainChecks == 0) devilChainChecks = checks;
        EXPECT_GE(checks, devilChainChecks + road.chainChecks) << int(road.mipmapFilter);
    }
}

TEST_F(Worker, ProgressMovesThroughTheStagesOfOneFile)
{
    const QString input = MakePng(QStringLiteral("s.png"), 512);
    FileControl control;
    std::vector<int32_t> seen;
    std::mutex lock;
    control.holdRequested.store(true);
    control.hold = [&] {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(control.permille.load());
    };
    current = input;
    job.control = &control;
    ASSERT_EQ(Convert(), 1);
    job.control = nullptr;
    EXPECT_EQ(control.permille.load(), 1000);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    for (int32_t stage : {LoadedPermille, StepsDonePermille, MipmapsDonePermille})
        EXPECT_NE(std::find(seen.begin(), seen.end(), stage), seen.end()) << stage;
    // The encoder moves the bar between its block rows.
    const auto inEncoding = std::count_if(seen.begin(), seen.end(), [](int32_t p) {
        return p > MipmapsDonePermille && p <= EncodedPermille;
    });
    EXPECT_GE(inEncoding, 2);

    // A run keeps where the last file went.
    job.files[input].queued = 1;
    ConversionProgress progress;
    std::thread t = StartConversionWorker(progress, s, job);
    t.join();
    EXPECT_EQ(progress.convertedCount, 1);
    EXPECT_EQ(progress.lastOutput, out.file(QStringLiteral("s.dds")));
    EXPECT_EQ(job.control, nullptr);
}

TEST_F(Worker, CancelStopsTheRunAndTheFileInHand)
{
    for (int i = 1; i <= 3; ++i) job.files[MakePng(QStringLiteral("c%1.png").arg(i), 512)].queued = 1;
    ConversionProgress progress;
    pauseAtLaunch = &progress;
    std::thread t;
    // Parked before the first file: the cancel comes while it is the file in hand's turn.
    ASSERT_TRUE(TryStartConversionWorker(progress, s, job, t, LaunchPaused));
    ASSERT_TRUE(WaitFor([&] { return ConversionWorkerParked(progress); }));
    CancelConversion(progress);
    ResumeConversionWorker(progress);
    t.join();
    EXPECT_EQ(progress.convertedCount, 0);
    EXPECT_TRUE(progress.lastOutput.isEmpty());
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
}
