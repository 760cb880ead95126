/*
 * Answers questions about local audio files. Playability and duration come from AssetProbe, and
 * the peak comes from decoding the whole file with FFmpeg.
 */
#include "NativeAudioTools.h"

#include "Native/AssetProbe.h"
#include "Native/FfmpegDecoder.h"

#include <MTools/LocalFileUrl.h>
#include <ZADovuzIdida/_VozIdavi/Common/SampleRange.h>

#include <algorithm>
#include <vector>

namespace ZADovuzIdida {

bool NativeAudioTools::isPlayable(const QUrl& url)
{
    return url.isLocalFile() && AssetProbe::probe(MTools::LocalFileUrl::toPath(url)).playable;
}

qint64 NativeAudioTools::duration(const QUrl& url)
{
    // A URL that is not local, or a file that is not playable, gives -1.
    if (!url.isLocalFile())
        return -1;
    const AssetProbe probe = AssetProbe::probe(MTools::LocalFileUrl::toPath(url));
    return probe.playable ? probe.seconds : -1;
}

float NativeAudioTools::peak(const QString& path)
{
    FfmpegDecoder decoder;
    if (decoder.open(path) != 0 || decoder.setOutputFormat(decoder.sourceRate(), FfmpegDecoder::SampleFormat::F32) != 0)
        return -1.0f;
    // Each read fills up to Frames frames, and 2 × n floats are scanned, two values per frame.
    constexpr int Frames = 4096;
    std::vector<float> buffer(2 * Frames);
    float peak = 0.0f;
    int status = 0;
    for (int n = decoder.read(buffer.data(), Frames, &status); n > 0;
         n = decoder.read(buffer.data(), Frames, &status)) {
        peak = std::max(peak, SampleRange::absolutePeak(buffer.data(), 2 * qint64(n)));
    }
    // Gives -1 when the file cannot be opened or set up, or when the decoder ends with a nonzero
    // status; otherwise gives the largest magnitude found.
    return status == 0 ? peak : -1.0f;
}

} // namespace ZADovuzIdida
