#include "FramePeak.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ZADovuzIdida {

namespace {

// The largest distance from middle among values [from, to) of each plane, over full.
template <typename T>
double planesPeak(const AVFrame* frame, int planes, size_t from, size_t to, double middle, double full)
{
    T lowest = T(middle);
    T highest = T(middle);
    for (int plane = 0; plane < planes; ++plane) {
        const T* values = reinterpret_cast<const T*>(frame->extended_data[plane]);
        for (size_t i = from; i < to; ++i) {
            lowest = std::min(lowest, values[i]);
            highest = std::max(highest, values[i]);
        }
    }
    return std::max(double(highest) - middle, middle - double(lowest)) / full;
}

} // namespace

float framePeak(const AVFrame* frame, int first, int count)
{
    const int channels = frame->ch_layout.nb_channels;
    if (first < 0 || count <= 0 || first + count > frame->nb_samples || channels <= 0)
        return 0.0f;
    const AVSampleFormat format = AVSampleFormat(frame->format);
    const bool bPlanar = av_sample_fmt_is_planar(format);
    const int planes = bPlanar ? channels : 1;
    const size_t step = bPlanar ? 1 : size_t(channels);
    const size_t from = size_t(first) * step;
    const size_t to = size_t(first + count) * step;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return float(planesPeak<uint8_t>(frame, planes, from, to, 128.0, 128.0));
    case AV_SAMPLE_FMT_S16:
        return float(planesPeak<int16_t>(frame, planes, from, to, 0.0, 32768.0));
    case AV_SAMPLE_FMT_S32:
        return float(planesPeak<int32_t>(frame, planes, from, to, 0.0, 2147483648.0));
    case AV_SAMPLE_FMT_S64:
        return float(planesPeak<int64_t>(frame, planes, from, to, 0.0, 9223372036854775808.0));
    case AV_SAMPLE_FMT_FLT:
        return float(planesPeak<float>(frame, planes, from, to, 0.0, 1.0));
    case AV_SAMPLE_FMT_DBL:
        return float(planesPeak<double>(frame, planes, from, to, 0.0, 1.0));
    default:
        return 0.0f;
    }
}

} // namespace ZADovuzIdida
