#pragma once
// Decodes any readable audio or video file into interleaved float samples at a chosen rate, stereo or mixed to mono.

#include "NativeAudioDecoderBase.h"

#include <memory>

namespace ZADovuzIdida {

class FfmpegDecoder;
class PassReads;
class SectionedDecode;

class NativeAudioDecoder : public NativeAudioDecoderBase
{
    Q_OBJECT

public:
    explicit NativeAudioDecoder(QObject* parent = nullptr);
    ~NativeAudioDecoder() override;

    // Opens path and fixes the output: floats at sampleRate as the source decodes, values beyond full scale kept,
    // whatever bitsPerSample; two channels, mixed down to their mean in read() when channels is below 2. A file still
    // open is closed first. Failures are reported through error().
    void setFile(const QString& path, const int& sampleRate, const int& bitsPerSample, const int& channels) override;
    // Returns 2 x frames in stereo, frames in mono; 0 at the end, on failure, without a file and after finish().
    int read(float* buffer, int count) override;
    void finish() override;
    // Since setFile, also after finish().
    int damagedPackets() const override;
    // Since setFile, at the source's own rate, also after finish().
    float sourcePeak() const override;
    // Since setFile, at the source's rate, also after finish().
    float loneChannelPeak() const override;
    // The first failure since setFile, also after finish().
    QString failure() const override;
    // Since setFile, also after finish().
    bool cutShort() const override { return m_bCutShort; }
    bool sourceChanged() const override;
    // A file longer than two sections that decodes the same in sections (PCM, FLAC, MP3 or Vorbis at the output
    // rate) is decoded in sections of ten seconds on nThreads threads, ahead of read().
    void setSectionThreads(int nThreads, CoreLender* pLender = nullptr) override
    {
        m_nSectionThreads = nThreads;
        m_pLender = pLender;
    }

    QString path() const { return m_strPath; }

private:
    bool checkResult(int status, const char* operation);
    void initInputInfo(const QString& path);

    qint64 m_nSourceDuration = 0;
    std::unique_ptr<FfmpegDecoder> m_pFile;
    // What the reads of the file set last got, and what those after the setFile before got where it set the same path.
    std::shared_ptr<PassReads> m_pReads;
    std::shared_ptr<PassReads> m_pReadsBefore;
    // While the open file is decoded in sections.
    std::unique_ptr<SectionedDecode> m_pSections;
    int m_nSectionThreads = 0;
    CoreLender* m_pLender = nullptr;
    // Damaged packets of the sections of the file last finished.
    int m_nSectionsDamaged = 0;
    // The source's peak, and the loudest of its channels alone in the output, over the sections of the file last
    // finished.
    float m_fSectionsPeak = 0.0f;
    float m_fSectionsLonePeak = 0.0f;
    int m_nOpenStatus = 0;
    // The first failed status since setFile.
    int m_nFailure = 0;
    bool m_bFinished = false;
    bool m_bCutShort = false;
    quint32 m_nFramesRead = 0;
    int m_nSourceChannels = 0;
    int m_nChannels = 2;
};

} // namespace ZADovuzIdida
