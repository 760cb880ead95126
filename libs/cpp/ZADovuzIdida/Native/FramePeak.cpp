/*
 * Finds each channel's peak over a range of a decoded frame. channelPeaks chooses the value type
 * and its middle and full scale from the packed form of the sample format; peaksOf walks one plane
 * per channel or one interleaved buffer, and interleavedPeaks keeps the lowest and highest value
 * of each channel before distance scales them.
 */
#include "FramePeak.h"

#include "FfmpegDecoder.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ZADovuzIdida {

namespace {

// For 16-bit values -16384 and 8192 around 0 over 32768 this gives 16384 / 32768 = 0.5; for
// unsigned 8-bit values 0 and 200 around 128 it gives 128 / 128 = 1.
template <typename T> float distance(T lowest, T highest, double middle, double full)
{
    return float(std::max(double(highest) - middle, middle - double(lowest)) / full);
}

// Of interleaved values, the channels' extremes side by side; a stride the compiler knows for the usual counts.
template <typename T, int Channels>
void interleavedPeaks(const T* values, int channels, size_t count, double middle, double full, float* peaks)
{
    // 0 means the count is known only at run time.
    const int n = Channels > 0 ? Channels : channels;
    T lowest[FfmpegDecoder::MaxSourceChannels];
    T highest[FfmpegDecoder::MaxSourceChannels];
    // Starting at middle makes silence give 0; a NaN compares false, so std::min and std::max keep
    // the current extreme.
    std::fill(lowest, lowest + n, T(middle));
    std::fill(highest, highest + n, T(middle));
    for (size_t i = 0; i < count; ++i, values += n) {
        for (int c = 0; c < n; ++c) {
            lowest[c] = std::min(lowest[c], values[c]);
            highest[c] = std::max(highest[c], values[c]);
        }
    }
    for (int c = 0; c < n; ++c)
        peaks[c] = distance(lowest[c], highest[c], middle, full);
}

// The largest distance from middle among values [first, first + count) of each channel, over full.
template <typename T>
void peaksOf(const AVFrame* frame, int channels, size_t first, size_t count, double middle, double full, float* peaks)
{
    // Planar frames hold each channel in its own buffer, indexed directly from first.
    if (av_sample_fmt_is_planar(AVSampleFormat(frame->format))) {
        for (int c = 0; c < channels; ++c) {
            const T* values = reinterpret_cast<const T*>(frame->extended_data[c]);
            T lowest = T(middle);
            T highest = T(middle);
            for (size_t i = first; i < first + count; ++i) {
                lowest = std::min(lowest, values[i]);
                highest = std::max(highest, values[i]);
            }
            peaks[c] = distance(lowest, highest, middle, full);
        }
        return;
    }
    // Interleaved values of sample first start first * channels values in.
    const T* values = reinterpret_cast<const T*>(frame->extended_data[0]) + first * size_t(channels);
    if (channels == 1)
        interleavedPeaks<T, 1>(values, channels, count, middle, full, peaks);
    else if (channels == 2)
        interleavedPeaks<T, 2>(values, channels, count, middle, full, peaks);
    else
        interleavedPeaks<T, 0>(values, channels, count, middle, full, peaks);
}

} // namespace

void channelPeaks(const AVFrame* frame, int first, int count, float* peaks)
{
    const int channels = frame->ch_layout.nb_channels;
    // Zeroed before the checks, so every early return leaves zeros; the clamp keeps the fill
    // within peaks even for a negative or large channel count.
    std::fill(peaks, peaks + std::clamp(channels, 0, FfmpegDecoder::MaxSourceChannels), 0.0f);
    if (first < 0 || count <= 0 || first + count > frame->nb_samples || channels <= 0 ||
        channels > FfmpegDecoder::MaxSourceChannels)
        return;
    const size_t from = size_t(first);
    const size_t n = size_t(count);
    // Planar and interleaved forms of one format share a case; peaksOf tells them apart.
    switch (av_get_packed_sample_fmt(AVSampleFormat(frame->format))) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit samples center on 128.
        return peaksOf<uint8_t>(frame, channels, from, n, 128.0, 128.0, peaks);
    case AV_SAMPLE_FMT_S16:
        return peaksOf<int16_t>(frame, channels, from, n, 0.0, 32768.0, peaks);
    case AV_SAMPLE_FMT_S32:
        return peaksOf<int32_t>(frame, channels, from, n, 0.0, 2147483648.0, peaks);
    case AV_SAMPLE_FMT_S64:
        return peaksOf<int64_t>(frame, channels, from, n, 0.0, 9223372036854775808.0, peaks);
    case AV_SAMPLE_FMT_FLT:
        return peaksOf<float>(frame, channels, from, n, 0.0, 1.0, peaks);
    case AV_SAMPLE_FMT_DBL:
        return peaksOf<double>(frame, channels, from, n, 0.0, 1.0, peaks);
    // Other formats leave the zeros.
    default:
        return;
    }
}

} // namespace ZADovuzIdida
