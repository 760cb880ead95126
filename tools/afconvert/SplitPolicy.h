#pragma once
// How an encode in parts is cut at each setting: the grid of its joins, each part's lead-in, and the most parts an
// input is cut in.

#include "EncodeParts.h"

#include <algorithm>

namespace SplitPolicy {

// Samples of one AAC-LC frame: every join lies on this grid.
constexpr int kFrameSamples = 1024;
// AAC frames encoded before a part and dropped, so that the encoder's adaptive state settles where a whole encode has
// it; a part starting at the input's start has none.
constexpr int kLeadFrames = 64;
// Parts at least four times their lead-in, so that all lead-ins together cost at most a quarter of a whole encode.
constexpr int kPartLeads = 4;
// Where the encoder's rate control settles over minutes instead (its quantizer scale, which starts anew in every
// encoder and cannot be set without retuning it), a part's lead-in lasts this many seconds, and the part at least
// seven lead-ins, so that they cost at most 15 % more than a whole encode: at 96 kHz and 320 kbit/s, 60 s still left
// the second after a join up to 1 dB worse than whole.
constexpr int kSlowLeadSeconds = 90;
constexpr int kLongLeadParts = 7;
// Below this sample rate the psychoacoustic model's lasting state (its bit reservoir, its range of perceptual entropy,
// the bands whose minimum SNR it lowered for good) strays far from a whole encode's for tens of seconds after a short
// lead-in, and further when the reservoir is drained: a part there gets kLowRateLeadSeconds of lead-in, undrained,
// and lasts at least kLongLeadParts of them.
constexpr int kLowRateBelow = 32000;
constexpr int kLowRateLeadSeconds = 20;

// Whether the rate control settles slowly at this sample rate, bit rate and channel count: at 88.2 kHz and above
// from 128 kbit/s a channel on.
constexpr bool settlesSlowly(int sampleRate, long bitRate, int channels)
{
    return sampleRate >= 88200 && bitRate / std::max(channels, 1) >= 128000;
}

// How a part is led in at one setting: the AAC frames encoded before it and dropped, whether the bit reservoir is
// drained at their start, and how many lead-ins the part lasts at least.
struct LeadIn
{
    long long frames;
    bool bDrained;
    int partLeads;
};

constexpr LeadIn leadIn(int sampleRate, long bitRate, int channels)
{
    if (settlesSlowly(sampleRate, bitRate, channels))
        return {(long long)kSlowLeadSeconds * sampleRate / kFrameSamples, true, kLongLeadParts};
    if (sampleRate < kLowRateBelow)
        return {(long long)kLowRateLeadSeconds * sampleRate / kFrameSamples, false, kLongLeadParts};
    return {kLeadFrames, true, kPartLeads};
}

// The most parts an input of samples sample frames is cut in at this setting: 1 when it is too short for two.
constexpr int mostParts(long long samples, int sampleRate, long bitRate, int channels)
{
    const LeadIn lead = leadIn(sampleRate, bitRate, channels);
    const long long parts = samples / kFrameSamples / (lead.partLeads * std::max(lead.frames, 1LL));
    return int(std::clamp<long long>(parts, 1, EncodeParts::kMaxParts));
}

} // namespace SplitPolicy
