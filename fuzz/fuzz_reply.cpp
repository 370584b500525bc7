// Fuzz target: bytes as an update server's reply, read by the same code as the
// socket's, handed over in pieces whose sizes the first byte picks. The pieces
// must not change the answer: the whole reply in one read gives the same.

#include "update/update_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace quorvel;

namespace {

class MemorySource : public ReplySource {
public:
    MemorySource(const uint8_t* data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {}
    bool WaitReadable(int) override { return true; }
    long ReadSome(char* buffer, std::size_t size) override
    {
        // Every other call finds nothing there yet, as a slow peer's socket would.
        if (piece_ > 1 && (calls_++ % 2) == 1) return -2;
        if (at_ == size_) return 0;
        const std::size_t n = std::min({size, piece_, size_ - at_});
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
    unsigned calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64u;
    ++data;
    --size;
    HttpLimits limits;
    limits.pollMs = 0;
    MemorySource pieces(data, size, piece);
    const QString text = ReadReplyBodyStart(pieces, limits);
    MemorySource whole(data, size, size + 1);
    if (ReadReplyBodyStart(whole, limits) != text) __builtin_trap();
    if (text.size() > 3) __builtin_trap();
    (void)ClassifyUpdateValue(UpdateValue(text), 250);
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
