#pragma once
// The length a WAV file's data chunk declares, which a file cut short no longer holds whole.

#include <QString>
#include <QtGlobal>

namespace ZADovuzIdida {

// The bytes the data chunk of the RIFF or RF64 WAVE file at path declares, read from its chunk headers (an RF64 file's
// from its ds64 chunk); -1 when the file has none that it can reach or declares no length: 0, the largest size, as a
// recording under way leaves, or one of 2 GiB - 8 KiB or more, as a writer into a pipe leaves.
qint64 waveDataBytes(const QString& path);

} // namespace ZADovuzIdida
