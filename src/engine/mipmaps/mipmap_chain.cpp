#include "engine/mipmaps/mipmap_chain.h"

#include "engine/host/file_control.h"
#include "engine/host/work_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace quorvel {

namespace {

// Kaiser-windowed sinc: three destination pixels each side, the window's beta 4.
constexpr double kKaiserRadius = 3.0;
constexpr double kKaiserBeta = 4.0;

double BesselI0(double x)
{
    // The power series converges fast for the small arguments of the window.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-16) break;
    }
    return sum;
}

double Sinc(double x)
{
    if (std::abs(x) < 1e-9) return 1.0;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

double KaiserWeight(double d)
{
    const double t = d / kKaiserRadius;
    if (std::abs(t) >= 1.0) return 0.0;
    return Sinc(d) * BesselI0(kKaiserBeta * std::sqrt(1.0 - t * t)) / BesselI0(kKaiserBeta);
}

// Decoding and encoding of one channel value. Stored values stay on the
// 0-255 scale: the box's means of them are then exact in float, and a mean
// halfway between two codes goes to the even one. Always up or always down
// (as a rounding error would have it) shifts the chain a little further at
// every level.
struct Curves {
    float top = 1.0f;  // the decoded value of 255; 255: stored values, rounded to nearest or even
    std::array<float, 256> decode{};
    // Linear values halfway between two codes: a value's code is how many lie at or below it.
    std::array<float, 255> midpoints{};
    std::array<uint8_t, 4097> bucket{};  // the code of i / 4096
};

const Curves& SrgbCurves()
{
    static const Curves curves = [] {
        Curves c;
        for (int v = 0; v < 256; ++v) c.decode[v] = static_cast<float>(SrgbToLinear(v / 255.0));
        for (int v = 0; v < 255; ++v) c.midpoints[v] = static_cast<float>(SrgbToLinear((v + 0.5) / 255.0));
        for (size_t i = 0; i < c.bucket.size(); ++i)
            c.bucket[i] = static_cast<uint8_t>(
                std::upper_bound(c.midpoints.begin(), c.midpoints.end(), static_cast<float>(i / 4096.0)) - c.midpoints.begin());
        return c;
    }();
    return curves;
}

const Curves& StoredCurves()
{
    static const Curves curves = [] {
        Curves c;
        c.top = 255.0f;
        for (int v = 0; v < 256; ++v) c.decode[v] = static_cast<float>(v);
        for (int v = 0; v < 255; ++v) c.midpoints[v] = static_cast<float>(v + 0.5);
        return c;
    }();
    return curves;
}

// Nearest, halves to even (the default rounding of a float add), for 0 <= v < 2^22.
inline uint8_t RoundEven(float v)
{
    constexpr float kShift = 12582912.0f;  // 1.5 * 2^23: the sum keeps no fraction
    return static_cast<uint8_t>(static_cast<int>((v + kShift) - kShift));
}

template <bool Srgb>
inline uint8_t Encode(const Curves& c, float v)
{
    if constexpr (!Srgb) {
        return RoundEven(v);
    } else {
        // A bucket of 1/4096 holds at most one midpoint (the closest two, at the
        // curve's linear foot, lie 1/3295 apart): its first code, or the next.
        const uint8_t k = c.bucket[static_cast<size_t>(v * 4096.0f)];
        return static_cast<uint8_t>(k + (k < 255 && v >= c.midpoints[k]));
    }
}

struct LevelJob {
    const LevelView* source;
    uint32_t outWidth, outHeight;
    const std::vector<FilterTaps>* rowTaps;
    const std::vector<FilterTaps>* columnTaps;
    const Curves* colour;
    bool normalMap;
    uint8_t* out;
    uint16_t* alpha;  // the filtered alpha in finer steps, for the coverage match; or nullptr
};

// Channels of a filtered pixel: colour 0-2, alpha 3; with alpha weighting the
// colour times alpha follows in 4-6.
template <int C, bool Srgb>
inline void Finish(const LevelJob& job, const float* acc, uint32_t x, uint32_t y, uint8_t* out)
{
    const Curves& colour = *job.colour;
    float rgb[3] = {acc[0], acc[1], acc[2]};
    // Where the filtered alpha is next to nothing the straight colour
    // stands in: a hole takes its neighbours' colour, not black.
    if constexpr (C == 7)
        if (acc[3] > 255.0f / 4096)
            for (int c = 0; c < 3; ++c) rgb[c] = acc[4 + c] / acc[3];
    if (!Srgb && job.normalMap) {
        float v[3], len = 0;
        for (int c = 0; c < 3; ++c) {
            v[c] = 2.0f * rgb[c] / 255.0f - 1.0f;
            len += v[c] * v[c];
        }
        len = std::sqrt(len);
        const int blue = job.source->bgra ? 0 : 2;
        for (int c = 0; c < 3; ++c) rgb[c] = 127.5f * (len > 1e-6f ? v[c] / len + 1.0f : (c == blue ? 2.0f : 1.0f));
    }
    for (int c = 0; c < 3; ++c) out[c] = Encode<Srgb>(colour, std::clamp(rgb[c], 0.0f, colour.top));
    const float a = std::clamp(acc[3], 0.0f, 255.0f);
    out[3] = RoundEven(a);
    if (job.alpha) job.alpha[size_t{y} * job.outWidth + x] = static_cast<uint16_t>(std::lrint(a * 257.0f));
}

template <int C>
inline void Decode(float* acc, const uint8_t* p, float w, const Curves& colour)
{
    const float c0 = colour.decode[p[0]], c1 = colour.decode[p[1]], c2 = colour.decode[p[2]];
    const float a = p[3];
    acc[0] += w * c0;
    acc[1] += w * c1;
    acc[2] += w * c2;
    acc[3] += w * a;
    if constexpr (C == 7) {
        const float wa = w * a;
        acc[4] += wa * c0;
        acc[5] += wa * c1;
        acc[6] += wa * c2;
    }
}

// acc += w * in over n floats; blocks of eight, which the compiler turns into vector operations.
inline void AddScaled(float* __restrict acc, const float* __restrict in, float w, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t k = 0; k < 8; ++k) acc[i + k] += w * in[i + k];
    for (; i < n; ++i) acc[i] += w * in[i];
}

// Any filter and size: each destination row sums its source rows, then its
// columns. Source rows are decoded once into a ring of as many rows as the
// widest vertical window (windows only move down), so the sums run over plain floats.
template <int C, bool Srgb>
void ReduceRows(const LevelJob& job, uint32_t firstRow, uint32_t endRow)
{
    const LevelView& src = *job.source;
    const Curves& colour = *job.colour;
    const size_t width = src.width, rowFloats = width * C;
    uint32_t slots = 1;
    for (uint32_t y = firstRow; y < endRow; ++y) slots = std::max(slots, (*job.rowTaps)[y].count);
    // Kept by each thread from band to band: fresh buffers for every band cost
    // page faults, which threads of one process take in turns.
    thread_local std::vector<float> ring, row;
    thread_local std::vector<int64_t> held;
    ring.resize(std::max(ring.size(), rowFloats * slots));
    row.resize(std::max(row.size(), rowFloats));
    held.assign(slots, -1);  // the source row in each slot
    for (uint32_t y = firstRow; y < endRow; ++y) {
        const FilterTaps& vt = (*job.rowTaps)[y];
        std::fill(row.begin(), row.begin() + static_cast<ptrdiff_t>(rowFloats), 0.0f);
        for (uint32_t t = 0; t < vt.count; ++t) {
            const uint32_t r = vt.first + t;
            float* decoded = ring.data() + (r % slots) * rowFloats;
            if (held[r % slots] != r) {
                held[r % slots] = r;
                std::fill(decoded, decoded + rowFloats, 0.0f);
                const uint8_t* p = src.StoredRow(r);
                for (size_t x = 0; x < width; ++x, p += 4) Decode<C>(decoded + x * C, p, 1.0f, colour);
            }
            AddScaled(row.data(), decoded, vt.weights[t], rowFloats);
        }
        uint8_t* out = job.out + size_t{y} * job.outWidth * 4;
        for (uint32_t x = 0; x < job.outWidth; ++x, out += 4) {
            const FilterTaps& ht = (*job.columnTaps)[x];
            float acc[C] = {};
            const float* in = row.data() + size_t{ht.first} * C;
            for (uint32_t t = 0; t < ht.count; ++t, in += C)
                for (int c = 0; c < C; ++c) acc[c] += ht.weights[t] * in[c];
            Finish<C, Srgb>(job, acc, x, y, out);
        }
    }
}

// The box of an even-sized level: the mean of each 2 x 2, read straight from the source rows.
template <int C, bool Srgb>
void ReduceBoxRows(const LevelJob& job, uint32_t firstRow, uint32_t endRow)
{
    const LevelView& src = *job.source;
    const Curves& colour = *job.colour;
    for (uint32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* p0 = src.StoredRow(2 * y);
        const uint8_t* p1 = src.StoredRow(2 * y + 1);
        uint8_t* out = job.out + size_t{y} * job.outWidth * 4;
        for (uint32_t x = 0; x < job.outWidth; ++x, out += 4, p0 += 8, p1 += 8) {
            float acc[C] = {};
            Decode<C>(acc, p0, 0.25f, colour);
            Decode<C>(acc, p0 + 4, 0.25f, colour);
            Decode<C>(acc, p1, 0.25f, colour);
            Decode<C>(acc, p1 + 4, 0.25f, colour);
            Finish<C, Srgb>(job, acc, x, y, out);
        }
    }
}

}  // namespace

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

uint32_t MipmapLevelCount(uint32_t width, uint32_t height, uint32_t maxLevels, uint32_t minSize)
{
    uint32_t levels = 1;
    while ((width > 1 || height > 1) && (maxLevels == 0 || levels < maxLevels)) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        if (width < minSize || height < minSize) break;
        ++levels;
    }
    return levels;
}

std::vector<FilterTaps> ReductionTaps(MipmapFilterKind filter, uint32_t length)
{
    const uint32_t outLength = std::max(1u, length / 2);
    const double scale = double(length) / outLength;  // source pixels per destination pixel
    const double radius = filter == MipmapFilterKind::Box ? 0.5 : filter == MipmapFilterKind::Triangle ? 1.0 : kKaiserRadius;
    std::vector<FilterTaps> taps(outLength);
    std::vector<double> w;
    for (uint32_t i = 0; i < outLength; ++i) {
        const double centre = (i + 0.5) * scale;
        const auto lo = static_cast<int64_t>(std::floor(centre - radius * scale)) - 1;
        const auto hi = static_cast<int64_t>(std::ceil(centre + radius * scale)) + 1;
        // Source pixels [base, base + w.size()) that taps past the edges fall on.
        const int64_t base = std::max<int64_t>(lo, 0);
        w.assign(static_cast<size_t>(std::min<int64_t>(hi, int64_t{length} - 1) - base + 1), 0.0);
        for (int64_t j = lo; j <= hi; ++j) {
            double weight;
            if (filter == MipmapFilterKind::Box) {
                // The share of the source pixel inside the destination pixel: odd sizes weight their edge pixels.
                weight = std::max(0.0, std::min<double>(j + 1, (i + 1) * scale) - std::max<double>(j, i * scale));
            } else {
                const double d = (j + 0.5 - centre) / scale;
                weight = filter == MipmapFilterKind::Triangle ? std::max(0.0, 1.0 - std::abs(d)) : KaiserWeight(d);
            }
            // Rounding leaves slivers where an interval meets a pixel's edge: they are no tap.
            if (std::abs(weight) < 1e-9) continue;
            w[static_cast<size_t>(std::clamp<int64_t>(j, 0, int64_t{length} - 1) - base)] += weight;
        }
        double sum = 0;
        for (double v : w) sum += v;
        size_t first = 0, last = w.size() - 1;
        while (first < last && w[first] == 0.0) ++first;
        while (last > first && w[last] == 0.0) --last;
        FilterTaps& t = taps[i];
        t.first = static_cast<uint32_t>(base + int64_t(first));
        t.count = static_cast<uint32_t>(last - first + 1);
        for (size_t j = first; j <= last; ++j) t.weights.push_back(static_cast<float>(w[j] / sum));
    }
    return taps;
}

void ReduceLevel(const LevelView& source, const MipmapOptions& options, uint8_t* out, uint16_t* alpha)
{
    const uint32_t outWidth = std::max(1u, source.width / 2), outHeight = std::max(1u, source.height / 2);
    const std::vector<FilterTaps> columns = ReductionTaps(options.filter, source.width);
    const std::vector<FilterTaps> rows = ReductionTaps(options.filter, source.height);
    const bool weighted = options.alphaWeighted && !options.normalMap;
    const bool srgb = options.linearLight && !options.normalMap;
    const LevelJob job{&source, outWidth, outHeight, &rows, &columns, srgb ? &SrgbCurves() : &StoredCurves(),
                       options.normalMap, out, alpha};
    const bool box2x2 = options.filter == MipmapFilterKind::Box && source.width % 2 == 0 && source.height % 2 == 0;
    const auto run = [&](uint32_t first, uint32_t end) {
        if (box2x2) {
            if (weighted)
                srgb ? ReduceBoxRows<7, true>(job, first, end) : ReduceBoxRows<7, false>(job, first, end);
            else
                srgb ? ReduceBoxRows<4, true>(job, first, end) : ReduceBoxRows<4, false>(job, first, end);
        } else {
            if (weighted)
                srgb ? ReduceRows<7, true>(job, first, end) : ReduceRows<7, false>(job, first, end);
            else
                srgb ? ReduceRows<4, true>(job, first, end) : ReduceRows<4, false>(job, first, end);
        }
    };
    // Small levels on the calling thread: waking the helpers would cost more.
    constexpr uint64_t kParallelPixels = 1 << 15;
    const unsigned threads = WorkPool::Shared().Helpers() + 1;
    if (uint64_t{source.width} * source.height < kParallelPixels || threads == 1 || outHeight == 1) {
        run(0, outHeight);
        return;
    }
    // Each thread holds a ring of decoded rows: no more threads than keep
    // those rings within the size of the source level.
    uint32_t widest = 1;
    for (const FilterTaps& t : rows) widest = std::max(widest, t.count);
    const uint64_t ringShare = uint64_t{widest} * (weighted ? 7 : 4) * (box2x2 ? 0 : 1);
    const uint64_t most = ringShare ? std::max<uint64_t>(1, source.height / ringShare) : threads;
    if (most == 1) {
        run(0, outHeight);
        return;
    }
    // Four bands a thread balance the load; fewer bands than threads keep fewer threads busy.
    const uint32_t tasks = most >= threads ? 4 * threads : static_cast<uint32_t>(most);
    const uint32_t band = std::max(1u, (outHeight + tasks - 1) / tasks);
    const uint32_t bands = (outHeight + band - 1) / band;
    WorkPool::Shared().Run(bands, [&](size_t i) {
        const auto first = static_cast<uint32_t>(i * band);
        run(first, std::min(outHeight, first + band));
    });
}

double AlphaCoverage(const uint8_t* pixels, size_t count, int threshold)
{
    if (count == 0) return 0;
    size_t above = 0;
    for (size_t i = 0; i < count; ++i) above += pixels[4 * i + 3] >= threshold;
    return double(above) / double(count);
}

double CoverageScale(const uint16_t* alpha, size_t count, int threshold, double coverage)
{
    if (count == 0 || threshold <= 0) return 1.0;
    std::vector<size_t> histogram(65536, 0);
    for (size_t i = 0; i < count; ++i) ++histogram[alpha[i]];
    // The share wanted is that of the pixels at or above some alpha `cut`:
    // walk down from the top to the cut whose count comes nearest.
    const double wanted = coverage * double(count);
    size_t above = 0;
    int cut = 65536;
    for (int v = 65535; v >= 1; --v) {
        const size_t next = above + histogram[v];
        if (histogram[v] && std::abs(double(next) - wanted) < std::abs(double(above) - wanted)) cut = v;
        above = next;
        if (double(above) >= wanted) break;
    }
    // The scale that puts `cut` just at the threshold's rounding edge, a hair
    // above so that the cut pixel itself counts.
    const double edge = (threshold - 0.5) / 255.0;
    return std::min(65535.0, edge / (cut / 65535.0) * (1.0 + 1e-6));
}

namespace {

// The share of a level's pixels at or above `threshold`, row by row where the rows are padded.
double LevelCoverage(const LevelView& level, int threshold)
{
    if (level.Packed()) return AlphaCoverage(level.pixels, size_t{level.width} * level.height, threshold);
    double above = 0;
    for (uint32_t y = 0; y < level.height; ++y) above += AlphaCoverage(level.StoredRow(y), level.width, threshold);
    return above / level.height;
}

}  // namespace

MipmapChain BuildMipmapChain(const LevelView& top, const MipmapOptions& options, FileControl* control)
{
    MipmapChain chain;
    const uint32_t count = MipmapLevelCount(top.width, top.height, options.maxLevels, options.minSize);
    uint64_t bytes = 0;
    std::vector<uint64_t> offsets;
    for (uint32_t n = 1, w = top.width, h = top.height; n < count; ++n) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        offsets.push_back(bytes);
        bytes += uint64_t{w} * h * 4;
    }
    if (bytes > SIZE_MAX) return chain;
    if (bytes) {
        chain.storage.reset(new (std::nothrow) uint8_t[bytes]);
        if (!chain.storage) return chain;
    }
    const bool keepCoverage = options.coverageThreshold > 0;
    const double coverage =
        keepCoverage ? LevelCoverage(top, options.coverageThreshold) : 0.0;
    std::vector<uint16_t> alpha;
    if (keepCoverage && count > 1) {
        try {
            alpha.resize(size_t{std::max(1u, top.width / 2)} * std::max(1u, top.height / 2));
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
    chain.levels.push_back(top);
    for (uint32_t n = 1; n < count; ++n) {
        if (FileCancelled(control)) return {};
        const LevelView& above = chain.levels.back();
        uint8_t* out = chain.storage.get() + offsets[n - 1];
        ReduceLevel(above, options, out, keepCoverage ? alpha.data() : nullptr);
        LevelView level{out, std::max(1u, above.width / 2), std::max(1u, above.height / 2), above.bgra, above.bottomUp};
        if (keepCoverage) {
            // Scaled before the 8-bit rounding: fewer ties, so small levels can meet the share.
            const size_t pixels = size_t{level.width} * level.height;
            const double scale = CoverageScale(alpha.data(), pixels, options.coverageThreshold, coverage);
            for (size_t i = 0; i < pixels; ++i)
                out[4 * i + 3] = RoundEven(static_cast<float>(std::min(255.0, alpha[i] / 257.0 * scale)));
        }
        chain.levels.push_back(level);
        ReportFileProgress(control, StepsDonePermille + (MipmapsDonePermille - StepsDonePermille) * int32_t(n) / int32_t(count - 1));
    }
    return chain;
}

}  // namespace quorvel
