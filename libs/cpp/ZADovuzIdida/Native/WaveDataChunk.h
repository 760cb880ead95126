#pragma once
// The length a WAV or W64 file's data chunk declares, which a file cut short no longer holds whole, and the sizes that
// writers of WAV, AIFF and AU files leave there before they know it.

#include <QString>
#include <QtGlobal>

namespace ZADovuzIdida {

// The bytes the data chunk of the RIFF, RF64 or W64 WAVE file at path, of frames of blockAlign bytes, declares, read
// from its chunk headers (an RF64 file's from its ds64 chunk); -1 when the file has none that it can reach or declares
// a placeholder, which *pPlaceholder tells.
qint64 waveDataBytes(const QString& path, int blockAlign, bool* pPlaceholder);
// True when bytes of sound, in whole frames of blockAlign bytes, are what a writer declares before it knows the
// length, as when it writes into a pipe or is killed: 0, all ones, 0x7FFFFFFF, sox's 0x7FFFF000 (WAV) and 0x7F000000
// (AIFF), arecord's 0x80000000 (0x7FFFFF00 of older ones; 0xFFFFFFFE of AU), GStreamer's 0x7FFF0000; each as many
// whole frames as it holds.
bool isPlaceholderSize(quint64 bytes, int blockAlign);

} // namespace ZADovuzIdida
