#pragma once
// The peak of a decoded frame's own channels in whatever sample format the codec gave it, before any mix.

struct AVFrame;

namespace ZADovuzIdida {

// The largest magnitude among samples [first, first + count) of every channel of frame, full scale 1; NaN counts
// for nothing, and a format that is not PCM gives 0.
float framePeak(const AVFrame* frame, int first, int count);

} // namespace ZADovuzIdida
