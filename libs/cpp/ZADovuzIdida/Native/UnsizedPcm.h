#pragma once
// The samples of a file whose header FFmpeg's demuxer can not size: an AIFF written before its length was known, as
// ffmpeg writes one into a pipe or a writer killed leaves it, declares no sound (no frames, an empty sound chunk),
// which the demuxer refuses or reads as none; an AU file's data size of 2 GiB or more, arecord's placeholder
// 0xFFFFFFFE among them, is refused, as is any little-endian AU (".snd" reversed, as libsndfile writes one) and a W64
// file whose data chunk's size is a placeholder; at a WAV's placeholder the demuxer ends the sound. The samples run
// from the header to the file's end, or to where a true length ends, but for what follows them that is no sound.

#include <QString>
#include <QtGlobal>

namespace ZADovuzIdida {

struct UnsizedPcm
{
    // FFmpeg's demuxer: of its bare samples, or its WAV demuxer told to read past the data chunk's length; none where
    // the file is no such file, which is FFmpeg's own to open.
    const char* demuxer = nullptr;
    int nSampleRate = 0;
    int nChannels = 0;
    // Where the samples begin.
    qint64 nDataOffset = 0;
    // The bytes of samples the header declares, true though the demuxer can not take it; -1 where it declares none or
    // a placeholder.
    qint64 nDeclaredBytes = -1;
    // Where the sound ends: where the bytes declared do, or before what follows the sound to the file's end that is no
    // sound (a chunk, the writer's header written again); -1 where it goes on to the file's end.
    qint64 nSoundEnd = -1;
};

UnsizedPcm unsizedPcm(const QString& path);

} // namespace ZADovuzIdida
