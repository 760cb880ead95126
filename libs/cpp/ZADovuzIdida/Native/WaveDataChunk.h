#pragma once
// What a WAV or W64 file's header tells of its sound: its form and the length its data chunk declares, which a file
// cut short no longer holds whole; the sizes that writers of WAV, AIFF and AU files leave there before they know it;
// and a chunk after the sound that ends with the file, as a tag is appended.

#include <QString>
#include <QtGlobal>

class QFile;

namespace ZADovuzIdida {

struct WaveData
{
    // Of the fmt chunk: the format tag (an extensible format's sub-format), channels, rate, bytes of a frame, bits.
    int nFormatTag = 0;
    int nChannels = 0;
    int nSampleRate = 0;
    int nBlockAlign = 0;
    int nBits = 0;
    // Where the data chunk's bytes begin; -1 where the file has none that can be reached.
    qint64 nDataOffset = -1;
    // The bytes the data chunk declares, of an RF64 file in its ds64 chunk; -1 where it declares a placeholder.
    qint64 nDeclaredBytes = -1;
    bool bPlaceholder = false;
    bool bW64 = false;
};

// The header of the RIFF, RF64 or W64 WAVE file at path; of file, of one that begins at at.
WaveData waveData(const QString& path);
WaveData waveData(QFile& file, qint64 at);
// True when bytes of sound, in whole frames of blockAlign bytes, are what a writer declares before it knows the
// length, as when it writes into a pipe or is killed: 0, all ones, 0x7FFFFFFF, sox's 0x7FFFF000 (WAV) and 0x7F000000
// (AIFF), arecord's 0x80000000 (0x7FFFFF00 of older ones; 0xFFFFFFFE of AU), GStreamer's 0x7FFF0000; each as many
// whole frames as it holds.
bool isPlaceholderSize(quint64 bytes, int blockAlign);
// Where a chunk (four letters, then its size in 4 bytes, big-endian where bBigEndian) begins that ends where the file
// does, whole frames of blockAlign bytes after the sound's start at dataOffset; the file's size where none does.
qint64 chunkEndingFile(QFile& file, qint64 dataOffset, int blockAlign, bool bBigEndian);

} // namespace ZADovuzIdida
