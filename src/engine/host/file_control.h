#pragma once
// The file in hand as another thread (or a signal handler) sees it: a stop
// request that the pipeline and every encoder poll between their steps, and
// how far the file has come. Lock-free, so a signal handler may raise it.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

namespace quorvel {

struct FileControl {
    std::atomic<bool> cancel{false};
    std::atomic<int32_t> permille{0};  // 0..1000 of the file in hand
    // A pause (the stop question is open): each check waits in `hold` until it is lifted.
    std::atomic<bool> holdRequested{false};
    std::function<void()> hold;
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);
};

// The check between steps: waits out a pause, then true once a stop of the
// file in hand was asked for; false without a control.
inline bool FileCancelled(const FileControl* control)
{
    if (!control) return false;
    if (control->holdRequested.load(std::memory_order_acquire) && control->hold) control->hold();
    return control->cancel.load(std::memory_order_relaxed);
}

inline void RequestFileCancel(FileControl* control)
{
    if (control) control->cancel.store(true, std::memory_order_relaxed);
}

// Progress only moves forward within a file.
inline void ReportFileProgress(FileControl* control, int32_t permille)
{
    if (!control) return;
    int32_t seen = control->permille.load(std::memory_order_relaxed);
    while (seen < permille && !control->permille.compare_exchange_weak(seen, permille, std::memory_order_relaxed)) {
    }
}

// Where each stage of a file ends, in permille of the file: decoding is the
// longest on one core, the encoder's share moves with its block rows.
inline constexpr int32_t LoadedPermille = 300;
inline constexpr int32_t StepsDonePermille = 450;
inline constexpr int32_t MipmapsDonePermille = 550;
inline constexpr int32_t EncodedPermille = 950;

// `done` of `total` units of the encoding stage.
inline void ReportEncoding(FileControl* control, uint64_t done, uint64_t total)
{
    if (!control || total == 0) return;
    const uint64_t span = EncodedPermille - MipmapsDonePermille;
    ReportFileProgress(control, MipmapsDonePermille + static_cast<int32_t>(span * std::min(done, total) / total));
}

}  // namespace quorvel
