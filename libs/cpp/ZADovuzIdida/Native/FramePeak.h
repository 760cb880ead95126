#pragma once
// The peaks of a decoded frame's own channels in whatever sample format the codec gave it, before any mix.

struct AVFrame;

namespace ZADovuzIdida {

// The largest magnitude among samples [first, first + count) of each channel of frame, full scale 1, into peaks (one
// for each channel, at most FfmpegDecoder::MaxSourceChannels); NaN counts for nothing, and a format that is not PCM
// gives 0.
void channelPeaks(const AVFrame* frame, int first, int count, float* peaks);

} // namespace ZADovuzIdida
