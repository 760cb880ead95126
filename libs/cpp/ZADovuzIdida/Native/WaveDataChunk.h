#pragma once
// The length a WAV file's data chunk declares, which a file cut short no longer holds whole.

#include <QString>
#include <QtGlobal>

namespace ZADovuzIdida {

// The bytes the data chunk of the RIFF or RF64 WAVE file at path declares, read from its chunk headers; -1 when the
// file has none that it can reach or declares no length (0, or the largest size, as a recording under way leaves).
qint64 waveDataBytes(const QString& path);

} // namespace ZADovuzIdida
