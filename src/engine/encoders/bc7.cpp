// Our BC7 encoder. Each candidate (mode, shape, rotation) gets a line fit per
// subset, quantised endpoints with their p-bits and the best index per pixel;
// the candidate of least squared error is written. Effort decides how many
// candidates are tried and how long each fit is refined.

#include "engine/encoders/bc7.h"
#include "engine/encoders/bc7_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel {

namespace {

using bc7::kModes;
using bc7::ModeLayout;

// Nearest code of every 8-bit value for an endpoint channel of `bits` bits,
// with a p-bit of 0, of 1, or none; and the value that code decodes to.
struct Quantiser {
    uint8_t code[256];
    uint8_t value[256];
};

enum PBit { kP0 = 0, kP1 = 1, kNoP = 2 };

struct QuantTables {
    Quantiser q[9][3];
    QuantTables()
    {
        for (int bits = 1; bits <= 8; ++bits) {
            for (int p = 0; p < 3; ++p) {
                const int width = p == kNoP ? bits : bits + 1;
                if (width > 8) continue;
                for (int v = 0; v < 256; ++v) {
                    int bestCode = 0, bestValue = 0, bestDiff = 1 << 20;
                    for (int c = 0; c < (1 << bits); ++c) {
                        const unsigned full = p == kNoP ? unsigned(c) : (unsigned(c) << 1) | unsigned(p);
                        const unsigned shifted = full << (8 - width);
                        const int value = int(shifted | (shifted >> width));
                        const int diff = std::abs(value - v);
                        if (diff < bestDiff) bestDiff = diff, bestCode = c, bestValue = value;
                    }
                    q[bits][p].code[v] = uint8_t(bestCode);
                    q[bits][p].value[v] = uint8_t(bestValue);
                }
            }
        }
    }
};

const QuantTables& Tables()
{
    static const QuantTables tables;
    return tables;
}

int ToByte(float v)
{
    return std::clamp(int(v + 0.5f), 0, 255);
}

// How one subset's endpoints are stored.
struct FitLayout {
    int channels[4];
    int channelCount;
    int bits;
    int pbits;  // 0 none, 1 one per endpoint, 2 one shared by both
    int indexBits;
    int fixedP = -1;  // the p-bit of both endpoints when it is not free
};

// A subset's quantised endpoints and the indices of its pixels.
struct SubsetFit {
    uint8_t code[2][4] = {};   // by position in FitLayout::channels
    uint8_t value[2][4] = {};  // decoded 8-bit values, same order
    uint8_t p[2] = {};
    float error = 0;
};

struct Search {
    int refineSteps;
    bool allPBits;  // try every p-bit choice instead of the nearest
    int nudgePasses;  // rounds of moving single endpoint codes by one step
};

// The 8-bit value an endpoint channel code decodes to.
int Decoded(int code, int bits, int pbit)
{
    const int width = pbit == kNoP ? bits : bits + 1;
    const unsigned full = pbit == kNoP ? unsigned(code) : (unsigned(code) << 1) | unsigned(pbit);
    const unsigned shifted = full << (8 - width);
    return int(shifted | (shifted >> width));
}

// The pixels of a block as floats, row order, RGBA.
struct Pixels {
    float v[16][4];
};

class SubsetFitter {
public:
    SubsetFitter(const Pixels& px, const int* members, int count, const FitLayout& layout, const Search& search)
        : members_(members), count_(count), layout_(layout), search_(search),
          weights_(bc7::WeightsFor(layout.indexBits)), levels_(1 << layout.indexBits)
    {
        // The subset's own channels, packed; the unused ones stay 0.
        for (int m = 0; m < count; ++m)
            for (int c = 0; c < 4; ++c) p_[m][c] = c < layout.channelCount ? px.v[members[m]][layout.channels[c]] : 0.0f;
    }

    // Fits the subset; `indices` is indexed by pixel of the block.
    SubsetFit Fit(uint8_t indices[16])
    {
        float lo[4], hi[4];
        InitialLine(lo, hi);
        SubsetFit best;
        best.error = Evaluate(lo, hi, best, indices);
        uint8_t trial[16];
        for (int step = 0; step < search_.refineSteps; ++step) {
            if (!LeastSquares(indices, lo, hi)) break;
            SubsetFit f;
            f.error = Evaluate(lo, hi, f, trial);
            if (f.error >= best.error) break;
            best = f;
            for (int m = 0; m < count_; ++m) indices[members_[m]] = trial[members_[m]];
        }
        for (int pass = 0; pass < search_.nudgePasses && Nudge(best, indices); ++pass) {
        }
        return best;
    }

private:
    // Rounding each channel to its nearest code is not always best: tries
    // every endpoint channel one code up and down, and every p-bit flipped.
    bool Nudge(SubsetFit& best, uint8_t indices[16]) const
    {
        bool improved = false;
        uint8_t trial[16];
        auto consider = [&](const SubsetFit& f) {
            SubsetFit g = f;
            for (int e = 0; e < 2; ++e)
                for (int c = 0; c < layout_.channelCount; ++c)
                    g.value[e][c] = uint8_t(Decoded(g.code[e][c], layout_.bits, layout_.pbits ? int(g.p[e]) : int(kNoP)));
            g.error = Assign(g, trial);
            if (g.error < best.error) {
                best = g;
                for (int m = 0; m < count_; ++m) indices[members_[m]] = trial[members_[m]];
                improved = true;
            }
        };
        const int top = (1 << layout_.bits) - 1;
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < layout_.channelCount; ++c)
                for (int delta : {-1, 1}) {
                    const int code = best.code[e][c] + delta;
                    if (code < 0 || code > top) continue;
                    SubsetFit f = best;
                    f.code[e][c] = uint8_t(code);
                    consider(f);
                }
        if (layout_.fixedP < 0 && layout_.pbits == 1) {
            for (int e = 0; e < 2; ++e) {
                SubsetFit f = best;
                f.p[e] ^= 1;
                consider(f);
            }
        } else if (layout_.fixedP < 0 && layout_.pbits == 2) {
            SubsetFit f = best;
            f.p[0] ^= 1;
            f.p[1] ^= 1;
            consider(f);
        }
        return improved;
    }

    float Channel(int member, int c) const { return p_[member][c]; }

    // Ends of the principal axis through the pixels, as far as they reach.
    void InitialLine(float lo[4], float hi[4]) const
    {
        const int nc = layout_.channelCount;
        float mean[4] = {};
        for (int m = 0; m < count_; ++m)
            for (int c = 0; c < nc; ++c) mean[c] += Channel(m, c);
        for (int c = 0; c < nc; ++c) mean[c] /= float(count_);
        float cov[4][4] = {};
        for (int m = 0; m < count_; ++m) {
            float d[4];
            for (int c = 0; c < nc; ++c) d[c] = Channel(m, c) - mean[c];
            for (int a = 0; a < nc; ++a)
                for (int b = a; b < nc; ++b) cov[a][b] += d[a] * d[b];
        }
        for (int a = 0; a < nc; ++a)
            for (int b = 0; b < a; ++b) cov[a][b] = cov[b][a];
        // Power iteration from the widest channel.
        float axis[4] = {};
        int widest = 0;
        for (int c = 1; c < nc; ++c)
            if (cov[c][c] > cov[widest][widest]) widest = c;
        for (int c = 0; c < nc; ++c) axis[c] = cov[widest][c];
        for (int it = 0; it < 6; ++it) {
            float next[4] = {};
            float norm = 0;
            for (int a = 0; a < nc; ++a) {
                for (int b = 0; b < nc; ++b) next[a] += cov[a][b] * axis[b];
                norm = std::max(norm, std::fabs(next[a]));
            }
            if (norm <= 0) break;
            for (int c = 0; c < nc; ++c) axis[c] = next[c] / norm;
        }
        float len = 0;
        for (int c = 0; c < nc; ++c) len += axis[c] * axis[c];
        if (len <= 1e-12f) {
            for (int c = 0; c < nc; ++c) lo[c] = hi[c] = mean[c];
            return;
        }
        float tmin = 1e30f, tmax = -1e30f;
        for (int m = 0; m < count_; ++m) {
            float t = 0;
            for (int c = 0; c < nc; ++c) t += (Channel(m, c) - mean[c]) * axis[c];
            tmin = std::min(tmin, t);
            tmax = std::max(tmax, t);
        }
        for (int c = 0; c < nc; ++c) {
            lo[c] = std::clamp(mean[c] + axis[c] * tmin / len, 0.0f, 255.0f);
            hi[c] = std::clamp(mean[c] + axis[c] * tmax / len, 0.0f, 255.0f);
        }
    }

    // Endpoints that best reproduce the pixels with the indices they have now.
    bool LeastSquares(const uint8_t indices[16], float lo[4], float hi[4]) const
    {
        float aa = 0, ab = 0, bb = 0, xa[4] = {}, xb[4] = {};
        for (int m = 0; m < count_; ++m) {
            const float w = weights_[indices[members_[m]]] / 64.0f;
            const float u = 1.0f - w;
            aa += u * u;
            ab += u * w;
            bb += w * w;
            for (int c = 0; c < layout_.channelCount; ++c) {
                xa[c] += u * Channel(m, c);
                xb[c] += w * Channel(m, c);
            }
        }
        const float det = aa * bb - ab * ab;
        if (std::fabs(det) < 1e-6f) return false;
        for (int c = 0; c < layout_.channelCount; ++c) {
            lo[c] = std::clamp((bb * xa[c] - ab * xb[c]) / det, 0.0f, 255.0f);
            hi[c] = std::clamp((aa * xb[c] - ab * xa[c]) / det, 0.0f, 255.0f);
        }
        return true;
    }

    // Quantises one endpoint with p-bit `p`; returns its squared rounding error.
    float Quantise(const float e[4], int p, uint8_t code[4], uint8_t value[4]) const
    {
        const Quantiser& q = Tables().q[layout_.bits][p];
        float err = 0;
        for (int c = 0; c < layout_.channelCount; ++c) {
            const int v = ToByte(e[c]);
            code[c] = q.code[v];
            value[c] = q.value[v];
            const float d = float(value[c]) - e[c];
            err += d * d;
        }
        return err;
    }

    // Quantises the line lo..hi into `fit` and picks indices; returns the error.
    float Evaluate(const float lo[4], const float hi[4], SubsetFit& fit, uint8_t indices[16]) const
    {
        if (layout_.pbits == 0) {
            Quantise(lo, kNoP, fit.code[0], fit.value[0]);
            Quantise(hi, kNoP, fit.code[1], fit.value[1]);
            return Assign(fit, indices);
        }
        if (layout_.fixedP >= 0) {
            fit.p[0] = fit.p[1] = uint8_t(layout_.fixedP);
            Quantise(lo, layout_.fixedP, fit.code[0], fit.value[0]);
            Quantise(hi, layout_.fixedP, fit.code[1], fit.value[1]);
            return Assign(fit, indices);
        }
        if (layout_.pbits == 1 && !search_.allPBits) {
            for (int e = 0; e < 2; ++e) {
                const float* end = e ? hi : lo;
                uint8_t c0[4], v0[4], c1[4], v1[4];
                const float e0 = Quantise(end, kP0, c0, v0);
                const float e1 = Quantise(end, kP1, c1, v1);
                fit.p[e] = e1 < e0;
                std::memcpy(fit.code[e], fit.p[e] ? c1 : c0, 4);
                std::memcpy(fit.value[e], fit.p[e] ? v1 : v0, 4);
            }
            return Assign(fit, indices);
        }
        // Every combination the mode allows, judged by the whole subset's error.
        const int combos = layout_.pbits == 2 ? 2 : 4;
        float bestErr = 1e30f;
        uint8_t trial[16];
        for (int k = 0; k < combos; ++k) {
            SubsetFit f;
            f.p[0] = uint8_t(k & 1);
            f.p[1] = uint8_t(layout_.pbits == 2 ? (k & 1) : (k >> 1));
            Quantise(lo, f.p[0], f.code[0], f.value[0]);
            Quantise(hi, f.p[1], f.code[1], f.value[1]);
            const float err = Assign(f, trial);
            if (err < bestErr) {
                bestErr = err;
                fit = f;
                for (int m = 0; m < count_; ++m) indices[members_[m]] = trial[members_[m]];
            }
        }
        return bestErr;
    }

    // The nearest palette entry of every pixel, as the decoder blends them.
    float Assign(const SubsetFit& fit, uint8_t indices[16]) const
    {
        const int nc = layout_.channelCount;
        // Four channels always (the unused ones 0 on both sides): fixed-size
        // loops the compiler turns into vector code.
        float palette[16][4] = {};
        for (int k = 0; k < levels_; ++k)
            for (int c = 0; c < nc; ++c)
                palette[k][c] =
                    float(((64 - weights_[k]) * fit.value[0][c] + weights_[k] * fit.value[1][c] + 32) >> 6);
        auto distance = [&](int m, int k) {
            float err = 0;
            for (int c = 0; c < 4; ++c) {
                const float d = palette[k][c] - p_[m][c];
                err += d * d;
            }
            return err;
        };
        float total = 0;
        for (int m = 0; m < count_; ++m) {
            float best = distance(m, 0);
            int bestK = 0;
            for (int k = 1; k < levels_; ++k) {
                const float err = distance(m, k);
                if (err < best) best = err, bestK = k;
            }
            indices[members_[m]] = uint8_t(bestK);
            total += best;
        }
        return total;
    }

    float p_[16][4];
    const int* members_;
    int count_;
    FitLayout layout_;
    Search search_;
    const uint8_t* weights_;
    int levels_;
};

// One way of writing the block, ready to pack.
struct Candidate {
    int mode = 6;
    int partition = 0;
    int rotation = 0;
    int selector = 0;
    SubsetFit colour[3];  // modes 4 and 5: the colour ends; else the whole endpoints
    SubsetFit alpha;      // modes 4 and 5 only
    uint8_t indices[16] = {};
    uint8_t alphaIndices[16] = {};
    float error = 1e30f;
};

// Modes 0, 1, 2, 3, 6 and 7: every channel shares the subset's indices.
// When the block's alpha is only 0 and 255 (`hardAlpha`, opaque blocks among
// them), a subset of one alpha keeps it exactly: the alpha modes store the
// bottom or top alpha code with both p-bits alike and fit the colour alone.
Candidate FitShared(const Pixels& px, int mode, int partition, bool hardAlpha, const Search& search)
{
    const ModeLayout& m = kModes[mode];
    Candidate cand;
    cand.mode = mode;
    cand.partition = partition;
    cand.error = 0;
    const int topAlpha = (1 << m.alphaBits) - 1;
    for (int s = 0; s < m.subsets; ++s) {
        int members[16], count = 0;
        for (int i = 0; i < 16; ++i)
            if (bc7::SubsetOf(m.subsets, partition, i) == s) members[count++] = i;
        int fixedAlpha = hardAlpha ? int(px.v[members[0]][3]) : -1;
        for (int k = 1; k < count && fixedAlpha >= 0; ++k)
            if (int(px.v[members[k]][3]) != fixedAlpha) fixedAlpha = -1;
        FitLayout layout{{0, 1, 2, 3}, m.alphaBits && fixedAlpha < 0 ? 4 : 3, m.colourBits,
                     m.endpointPBits ? 1 : m.sharedPBits ? 2 : 0, m.indexBits};
        if (m.alphaBits && fixedAlpha >= 0) layout.fixedP = fixedAlpha ? 1 : 0;
        SubsetFitter fitter(px, members, count, layout, search);
        cand.colour[s] = fitter.Fit(cand.indices);
        cand.error += cand.colour[s].error;
        if (!m.alphaBits) {
            for (int k = 0; k < count; ++k) cand.error += (255.0f - px.v[members[k]][3]) * (255.0f - px.v[members[k]][3]);
        } else if (fixedAlpha >= 0) {
            for (int e = 0; e < 2; ++e) {
                cand.colour[s].code[e][3] = uint8_t(fixedAlpha ? topAlpha : 0);
                cand.colour[s].value[e][3] = uint8_t(fixedAlpha);
            }
        }
    }
    return cand;
}

// Modes 4 and 5: colour and alpha fitted apart, after swapping the rotated
// channel into alpha's place.
Candidate FitSplit(const Pixels& source, int mode, int rotation, int selector, const Search& search)
{
    const ModeLayout& m = kModes[mode];
    Pixels px = source;
    if (rotation)
        for (auto& p : px.v) std::swap(p[rotation - 1], p[3]);
    Candidate cand;
    cand.mode = mode;
    cand.rotation = rotation;
    cand.selector = selector;
    const int colourIndexBits = selector ? m.secondIndexBits : m.indexBits;
    const int alphaIndexBits = selector ? m.indexBits : m.secondIndexBits;
    static constexpr int all[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    SubsetFitter colour(px, all, 16, FitLayout{{0, 1, 2, 0}, 3, m.colourBits, 0, colourIndexBits}, search);
    cand.colour[0] = colour.Fit(cand.indices);
    SubsetFitter alpha(px, all, 16, FitLayout{{3, 0, 0, 0}, 1, m.alphaBits, 0, alphaIndexBits}, search);
    cand.alpha = alpha.Fit(cand.alphaIndices);
    cand.error = cand.colour[0].error + cand.alpha.error;
    return cand;
}

// Writes fields into the block, lowest bit first.
class BitWriter {
public:
    explicit BitWriter(uint8_t out[16]) : out_(out) { std::memset(out_, 0, 16); }
    void Write(unsigned value, int count)
    {
        for (int i = 0; i < count; ++i, ++pos_) out_[pos_ >> 3] |= uint8_t(((value >> i) & 1) << (pos_ & 7));
    }

private:
    uint8_t* out_;
    int pos_ = 0;
};

// The anchor pixel's index must have its top bit clear: where it has not,
// the subset's endpoints trade places and its indices are mirrored.
void FixAnchor(SubsetFit& fit, uint8_t indices[16], int subsets, int partition, int subset, int indexBits)
{
    const int top = (1 << indexBits) - 1;
    if (indices[bc7::AnchorOf(subsets, partition, subset)] <= top / 2) return;
    std::swap(fit.code[0], fit.code[1]);
    std::swap(fit.value[0], fit.value[1]);
    std::swap(fit.p[0], fit.p[1]);
    for (int i = 0; i < 16; ++i)
        if (bc7::SubsetOf(subsets, partition, i) == subset) indices[i] = uint8_t(top - indices[i]);
}

void Pack(Candidate c, uint8_t out[16])
{
    const ModeLayout& m = kModes[c.mode];
    BitWriter w(out);
    w.Write(1u << c.mode, c.mode + 1);
    w.Write(unsigned(c.partition), m.partitionBits);
    w.Write(unsigned(c.rotation), m.rotationBits);
    w.Write(unsigned(c.selector), m.selectorBits);
    if (m.secondIndexBits) {
        const int colourIndexBits = c.selector ? m.secondIndexBits : m.indexBits;
        const int alphaIndexBits = c.selector ? m.indexBits : m.secondIndexBits;
        FixAnchor(c.colour[0], c.indices, 1, 0, 0, colourIndexBits);
        FixAnchor(c.alpha, c.alphaIndices, 1, 0, 0, alphaIndexBits);
        for (int ch = 0; ch < 3; ++ch)
            for (int e = 0; e < 2; ++e) w.Write(c.colour[0].code[e][ch], m.colourBits);
        for (int e = 0; e < 2; ++e) w.Write(c.alpha.code[e][0], m.alphaBits);
        // The first index set in the block is the narrow one.
        const uint8_t* narrow = c.selector ? c.alphaIndices : c.indices;
        const uint8_t* wide = c.selector ? c.indices : c.alphaIndices;
        for (int i = 0; i < 16; ++i) w.Write(narrow[i], i == 0 ? m.indexBits - 1 : m.indexBits);
        for (int i = 0; i < 16; ++i) w.Write(wide[i], i == 0 ? m.secondIndexBits - 1 : m.secondIndexBits);
        return;
    }
    for (int s = 0; s < m.subsets; ++s) FixAnchor(c.colour[s], c.indices, m.subsets, c.partition, s, m.indexBits);
    const int channels = m.alphaBits ? 4 : 3;
    for (int ch = 0; ch < channels; ++ch)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e) {
                w.Write(c.colour[s].code[e][ch], ch == 3 ? m.alphaBits : m.colourBits);
            }
    if (m.endpointPBits)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e) w.Write(c.colour[s].p[e], 1);
    if (m.sharedPBits)
        for (int s = 0; s < m.subsets; ++s) w.Write(c.colour[s].p[0], 1);
    for (int i = 0; i < 16; ++i) {
        const int s = bc7::SubsetOf(m.subsets, c.partition, i);
        const bool anchor = bc7::AnchorOf(m.subsets, c.partition, s) == i;
        w.Write(c.indices[i], anchor ? m.indexBits - 1 : m.indexBits);
    }
}

// Per pixel: its channels and their pairwise products, summed per subset to
// find how far the subset's pixels lie off their principal line.
struct Moments {
    static constexpr int kPairs[10][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1},
                                          {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
    float v[16][14];
    float total[14];
    explicit Moments(const Pixels& px)
    {
        std::fill(total, total + 14, 0.0f);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 4; ++c) v[i][c] = px.v[i][c];
            for (int k = 0; k < 10; ++k) v[i][4 + k] = px.v[i][kPairs[k][0]] * px.v[i][kPairs[k][1]];
            for (int k = 0; k < 14; ++k) total[k] += v[i][k];
        }
    }
};

// Squared distance of `n` pixels with sums `m` from their best line over the
// first `channels` channels: the least error any endpoints could give them.
template <int channels>
float LineResidual(const float m[14], float n)
{
    if (n < 2) return 0;
    float cov[4][4] = {};
    float trace = 0;
    for (int k = 0; k < 10; ++k) {
        const int a = Moments::kPairs[k][0], b = Moments::kPairs[k][1];
        if (b >= channels) continue;
        cov[a][b] = cov[b][a] = m[4 + k] - m[a] * m[b] / n;
        if (a == b) trace += cov[a][a];
    }
    // Largest eigenvalue: power steps from the widest channel, then the
    // Rayleigh quotient (never above the true value).
    int widest = 0;
    for (int c = 1; c < channels; ++c)
        if (cov[c][c] > cov[widest][widest]) widest = c;
    float axis[4];
    for (int c = 0; c < channels; ++c) axis[c] = cov[widest][c];
    for (int it = 0; it < 3; ++it) {
        float next[4] = {}, norm = 0;
        for (int a = 0; a < channels; ++a) {
            for (int b = 0; b < channels; ++b) next[a] += cov[a][b] * axis[b];
            norm = std::max(norm, std::fabs(next[a]));
        }
        if (norm <= 0) return std::max(0.0f, trace);
        for (int a = 0; a < channels; ++a) axis[a] = next[a] / norm;
    }
    float num = 0, den = 0;
    for (int a = 0; a < channels; ++a) {
        float row = 0;
        for (int b = 0; b < channels; ++b) row += cov[a][b] * axis[b];
        num += axis[a] * row;
        den += axis[a] * axis[a];
    }
    return std::max(0.0f, trace - (den > 0 ? num / den : 0));
}

// The least error of each of the 64 shapes of `subsets` subsets, by line fits.
template <int channels>
void ShapeScores(const Moments& mo, int subsets, float score[64])
{
    for (int p = 0; p < 64; ++p) {
        float sums[3][14] = {};
        float n[3] = {};
        for (int i = 0; i < 16; ++i) {
            const int s = bc7::SubsetOf(subsets, p, i);
            if (s == 0) continue;
            n[s] += 1;
            for (int k = 0; k < 14; ++k) sums[s][k] += mo.v[i][k];
        }
        n[0] = 16 - n[1] - n[2];
        for (int k = 0; k < 14; ++k) sums[0][k] = mo.total[k] - sums[1][k] - sums[2][k];
        float total = 0;
        for (int s = 0; s < subsets; ++s) total += LineResidual<channels>(sums[s], n[s]);
        score[p] = total;
    }
}

// The `count` shapes below `shapes` of least score, best first.
int BestShapes(const float score[64], int shapes, int count, int order[64])
{
    for (int p = 0; p < shapes; ++p) order[p] = p;
    count = std::min(count, shapes);
    std::partial_sort(order, order + count, order + shapes, [&](int a, int b) { return score[a] < score[b]; });
    return count;
}

// The few candidates of least error so far, best first: the ones whose
// endpoints are nudged at the end.
class Finalists {
public:
    explicit Finalists(int size) : size_(std::clamp(size, 1, kMost)) {}
    void Offer(const Candidate& c)
    {
        int at = count_;
        while (at > 0 && c.error < list_[at - 1].error) --at;
        if (at >= size_) return;
        count_ = std::min(count_ + 1, size_);
        for (int i = count_ - 1; i > at; --i) list_[i] = list_[i - 1];
        list_[at] = c;
    }
    float BestError() const { return count_ ? list_[0].error : 1e30f; }
    int Count() const { return count_; }
    const Candidate& operator[](int i) const { return list_[i]; }

private:
    static constexpr int kMost = 4;
    Candidate list_[kMost];
    int size_;
    int count_ = 0;
};

// How far each effort searches. Fast: mode 6 alone. Normal: mode 6; modes 3
// and 1 on the three likeliest shapes (mode 7 when the block has alpha);
// mode 5 in every rotation, mode 4 too when the block has alpha; the winner
// nudged. Best: eight shapes, modes 2 and 0 on four shapes of three subsets,
// mode 4 always, every p-bit choice, longer refinement, three finalists nudged.
struct Plan {
    Search search;
    int finalNudges;        // nudge passes on the finalists' endpoints
    int finalists;
    int twoSubsetShapes;    // modes 1 and 3 (opaque) or 7 (alpha): shapes tried
    int threeSubsetShapes;  // modes 0 and 2 (opaque)
    int rotations;          // modes 4 and 5: rotations tried (0: not tried)
    bool mode4WhenOpaque;   // mode 4 for opaque blocks too (its 2-bit colour seldom wins there)
};

Plan PlanFor(Bc7Effort effort)
{
    switch (effort) {
    case Bc7Effort::Fast: return {{1, false, 0}, 0, 1, 0, 0, 0, false};
    case Bc7Effort::Normal: return {{2, false, 0}, 1, 1, 3, 0, 4, false};
    case Bc7Effort::Best: break;
    }
    return {{4, true, 0}, 4, 3, 8, 4, 4, true};
}

}  // namespace

namespace {

// Whether the block as written decodes to exactly the alpha of `rgba`.
bool KeepsAlpha(const Candidate& c, const uint8_t rgba[64])
{
    uint8_t block[16], decoded[64];
    Pack(c, block);
    DecodeBc7Block(block, decoded);
    for (int i = 0; i < 16; ++i)
        if (decoded[4 * i + 3] != rgba[4 * i + 3]) return false;
    return true;
}

// The two-subset shape whose subsets are the clear and the solid pixels, or -1.
int ShapeOfAlpha(const uint8_t rgba[64])
{
    int clear = 0;
    for (int i = 0; i < 16; ++i) clear |= (rgba[4 * i + 3] == 0) << i;
    for (int p = 0; p < 64; ++p) {
        int second = 0;
        for (int i = 0; i < 16; ++i) second |= (bc7::SubsetOf(2, p, i) == 1) << i;
        if (second == clear || second == (~clear & 0xFFFF)) return p;
    }
    return -1;
}

}  // namespace

void EncodeBc7Block(const uint8_t rgba[64], Bc7Effort effort, uint8_t out[16])
{
    Pixels px;
    bool opaque = true, hardAlpha = true;
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 4; ++c) px.v[i][c] = rgba[4 * i + c];
        opaque = opaque && rgba[4 * i + 3] == 255;
        hardAlpha = hardAlpha && (rgba[4 * i + 3] == 255 || rgba[4 * i + 3] == 0);
    }
    // Cut-out alpha (only 0 and 255) must come back exactly, or alpha tests
    // fringe: a candidate that misses it by a step is not taken. Opaque blocks
    // keep 255 in every candidate.
    const bool checkAlpha = hardAlpha && !opaque;
    Plan plan = PlanFor(effort);
    // One colour over the whole block (flat fills, borders): cheap to get
    // exact, and a one-step error there shows as banding.
    if (std::all_of(rgba, rgba + 64, [&](const uint8_t& v) { return v == rgba[(&v - rgba) % 4]; })) {
        plan.search.allPBits = true;
        plan.finalNudges = std::max(plan.finalNudges, 4);
    }
    Finalists best(plan.finalists);
    auto offer = [&](const Candidate& c) {
        if (!checkAlpha || KeepsAlpha(c, rgba)) best.Offer(c);
    };
    offer(FitShared(px, 6, 0, hardAlpha, plan.search));
    if (plan.twoSubsetShapes || plan.threeSubsetShapes) {
        const Moments moments(px);
        float score[64];
        int order[64];
        // A shape whose line fits already miss by more than the best so far
        // cannot win: it is not fitted.
        if (opaque) ShapeScores<3>(moments, 2, score);
        else ShapeScores<4>(moments, 2, score);
        const int two = BestShapes(score, 64, plan.twoSubsetShapes, order);
        for (int k = 0; k < two && score[order[k]] < best.BestError(); ++k) {
            if (opaque) {
                offer(FitShared(px, 3, order[k], hardAlpha, plan.search));
                offer(FitShared(px, 1, order[k], hardAlpha, plan.search));
            } else {
                offer(FitShared(px, 7, order[k], hardAlpha, plan.search));
            }
        }
        // The shape that parts clear from solid pixels keeps both alphas exact.
        if (checkAlpha) {
            const int shape = ShapeOfAlpha(rgba);
            if (shape >= 0 && std::find(order, order + two, shape) == order + two)
                offer(FitShared(px, 7, shape, hardAlpha, plan.search));
        }
        if (opaque && plan.threeSubsetShapes) {
            ShapeScores<3>(moments, 3, score);
            const int three = BestShapes(score, 64, plan.threeSubsetShapes, order);
            for (int k = 0; k < three && score[order[k]] < best.BestError(); ++k)
                offer(FitShared(px, 2, order[k], hardAlpha, plan.search));
            // Mode 0 has the first 16 shapes only.
            const int first = BestShapes(score, 16, plan.threeSubsetShapes, order);
            for (int k = 0; k < first && score[order[k]] < best.BestError(); ++k)
                offer(FitShared(px, 0, order[k], hardAlpha, plan.search));
        }
    }
    // With a rotation, modes 4 and 5 give one colour channel indices of its own.
    // Unrotated, their alpha of its own takes 0 and 255 exactly: the one
    // candidate a cut-out block always has.
    const int rotations = checkAlpha ? std::max(plan.rotations, 1) : plan.rotations;
    for (int r = 0; r < rotations; ++r) {
        offer(FitSplit(px, 5, r, 0, plan.search));
        if (!opaque || plan.mode4WhenOpaque) {
            offer(FitSplit(px, 4, r, 0, plan.search));
            offer(FitSplit(px, 4, r, 1, plan.search));
        }
    }
    // The finalists again, their endpoints nudged code by code.
    Candidate winner = best.Count() ? best[0] : FitSplit(px, 5, 0, 0, plan.search);
    if (plan.finalNudges) {
        Search nudged = plan.search;
        nudged.nudgePasses = plan.finalNudges;
        for (int i = 0; i < best.Count(); ++i) {
            const Candidate& c = best[i];
            const Candidate refit = c.mode == 4 || c.mode == 5
                                        ? FitSplit(px, c.mode, c.rotation, c.selector, nudged)
                                        : FitShared(px, c.mode, c.partition, hardAlpha, nudged);
            if (refit.error < winner.error && (!checkAlpha || KeepsAlpha(refit, rgba))) winner = refit;
        }
    }
    Pack(winner, out);
}

}  // namespace quorvel
