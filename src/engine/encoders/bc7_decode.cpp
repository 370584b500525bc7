// A BC7 reader written from the format's description, kept apart from the
// encoder's code so that the two check each other.

#include "engine/encoders/bc7.h"
#include "engine/encoders/bc7_tables.h"

#include <cstring>

namespace quorvel {

namespace {

using bc7::ModeLayout;

// Reads fields from the 128 bits of a block, lowest bit first.
class BitReader {
public:
    explicit BitReader(const uint8_t block[16]) : block_(block) {}
    unsigned Read(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++pos_) value |= unsigned((block_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
        return value;
    }
    int Position() const { return pos_; }

private:
    const uint8_t* block_;
    int pos_ = 0;
};

// An endpoint channel of `bits` bits widened to 8 by repeating its top bits.
uint8_t Widen(unsigned value, int bits)
{
    value <<= 8 - bits;
    return uint8_t(value | (value >> bits));
}

uint8_t Blend(uint8_t e0, uint8_t e1, int weight)
{
    return uint8_t(((64 - weight) * e0 + weight * e1 + 32) >> 6);
}

}  // namespace

void DecodeBc7Block(const uint8_t block[16], uint8_t rgba[64])
{
    int mode = 0;
    while (mode < 8 && !((block[0] >> mode) & 1)) ++mode;
    if (mode == 8) {
        std::memset(rgba, 0, 64);
        return;
    }
    const ModeLayout& m = bc7::kModes[mode];
    BitReader bits(block);
    bits.Read(mode + 1);
    const int partition = int(bits.Read(m.partitionBits));
    const int rotation = int(bits.Read(m.rotationBits));
    const int selector = int(bits.Read(m.selectorBits));

    // Endpoints: channel by channel, each over every endpoint of every subset.
    const int endpoints = m.subsets * 2;
    unsigned raw[6][4] = {};
    for (int c = 0; c < 3; ++c)
        for (int e = 0; e < endpoints; ++e) raw[e][c] = bits.Read(m.colourBits);
    for (int e = 0; e < endpoints; ++e) raw[e][3] = m.alphaBits ? bits.Read(m.alphaBits) : 0;

    int colourBits = m.colourBits, alphaBits = m.alphaBits;
    if (m.endpointPBits || m.sharedPBits) {
        unsigned p[6];
        if (m.endpointPBits) {
            for (int e = 0; e < endpoints; ++e) p[e] = bits.Read(1);
        } else {
            for (int s = 0; s < m.subsets; ++s) p[2 * s] = p[2 * s + 1] = bits.Read(1);
        }
        for (int e = 0; e < endpoints; ++e)
            for (int c = 0; c < 4; ++c) raw[e][c] = (raw[e][c] << 1) | p[e];
        ++colourBits;
        if (alphaBits) ++alphaBits;
    }
    uint8_t ends[6][4];
    for (int e = 0; e < endpoints; ++e) {
        for (int c = 0; c < 3; ++c) ends[e][c] = Widen(raw[e][c], colourBits);
        ends[e][3] = alphaBits ? Widen(raw[e][3], alphaBits) : 255;
    }

    // Indices: the anchor pixel of each subset has its top bit left out.
    auto readIndices = [&](int indexBits, bool bySubset, unsigned out[16]) {
        for (int i = 0; i < 16; ++i) {
            const int s = bySubset ? bc7::SubsetOf(m.subsets, partition, i) : 0;
            const bool anchor = bc7::AnchorOf(m.subsets, partition, s) == i;
            out[i] = bits.Read(anchor ? indexBits - 1 : indexBits);
        }
    };
    unsigned first[16], second[16];
    readIndices(m.indexBits, true, first);
    if (m.secondIndexBits) readIndices(m.secondIndexBits, false, second);

    for (int i = 0; i < 16; ++i) {
        const int s = bc7::SubsetOf(m.subsets, partition, i);
        const uint8_t* e0 = ends[2 * s];
        const uint8_t* e1 = ends[2 * s + 1];
        uint8_t* px = rgba + 4 * i;
        if (!m.secondIndexBits) {
            const int w = bc7::WeightsFor(m.indexBits)[first[i]];
            for (int c = 0; c < 4; ++c) px[c] = Blend(e0[c], e1[c], w);
        } else {
            // The selector bit hands the wider index set to the colour.
            int colourW = bc7::WeightsFor(m.indexBits)[first[i]];
            int alphaW = bc7::WeightsFor(m.secondIndexBits)[second[i]];
            if (selector) {
                colourW = bc7::WeightsFor(m.secondIndexBits)[second[i]];
                alphaW = bc7::WeightsFor(m.indexBits)[first[i]];
            }
            for (int c = 0; c < 3; ++c) px[c] = Blend(e0[c], e1[c], colourW);
            px[3] = Blend(e0[3], e1[3], alphaW);
        }
        if (rotation) {
            const uint8_t t = px[3];
            px[3] = px[rotation - 1];
            px[rotation - 1] = t;
        }
    }
}

}  // namespace quorvel
