#include "NativeAudioDecoder.h"

#include "Native/FfmpegDecoder.h"
#include "Native/MediaStatus.h"
#include "Native/PassReads.h"
#include "Native/SectionedDecode.h"
#include "NativeAudioPlayer.h"

#include <QDebug>

#include <algorithm>

namespace ZADovuzIdida {

NativeAudioDecoder::NativeAudioDecoder(QObject* parent)
    : NativeAudioDecoderBase(parent), m_pFile(std::make_unique<FfmpegDecoder>())
{
}

NativeAudioDecoder::~NativeAudioDecoder() = default;

void NativeAudioDecoder::initInputInfo(const QString& path)
{
    NativeAudioPlayer probe;
    probe.setMedia(path);
    m_nSourceDuration = probe.duration();
    m_nSourceChannels = probe.numberOfChannels();
}

void NativeAudioDecoder::setFile(const QString& path, const int& sampleRate, const int& bitsPerSample,
                                 const int& channels)
{
    Q_UNUSED(bitsPerSample)
    finish();
    m_nSectionsDamaged = 0;
    m_fSectionsPeak = 0.0f;
    m_fSectionsLonePeak = 0.0f;
    m_nFailure = 0;
    m_nChannels = channels;
    m_nFramesRead = 0;
    m_bCutShort = false;
    // A second pass over the same file is compared with the first.
    m_pReadsBefore = path == m_strPath ? std::move(m_pReads) : nullptr;
    m_pReads = std::make_shared<PassReads>();
    m_strPath = path;

    initInputInfo(path);
    m_bFinished = false;
    m_nOpenStatus = m_pFile->open(path, m_pReads);
    checkResult(m_nOpenStatus, "ExtAudioFileOpenURL failed");
    // Floats all the way: nothing is cut or rounded before the caller's gain.
    const FfmpegDecoder::SampleFormat format = FfmpegDecoder::SampleFormat::F32;
    if (!checkResult(m_pFile->setOutputFormat(sampleRate, format), "Couldn't set client data format on input ext file"))
        return;
    if (m_nSectionThreads > 0 && SectionedDecode::suits(*m_pFile, sampleRate))
        m_pSections =
            std::make_unique<SectionedDecode>(path, sampleRate, format, m_nSectionThreads, *m_pFile, m_pLender);
}

int NativeAudioDecoder::read(float* buffer, int count)
{
    if (m_strPath.isEmpty()) {
        qDebug() << "File not set";
        return 0;
    }
    if (m_bFinished)
        return 0;
    const int frames = std::max(count, 0) / 2;
    if (!m_pFile->isReady()) {
        checkResult(m_nOpenStatus != 0 ? m_nOpenStatus : kStatusUnspecified, "Couldn't read from input file");
        return 0;
    }
    if (frames == 0)
        return 0;

    // Stereo floats straight into the caller's buffer.
    int status = 0;
    const int got = m_pSections ? m_pSections->read(buffer, frames, &status) : m_pFile->read(buffer, frames, &status);
    // Data that ends early ends the sound; a file that gives none at all can not be read.
    if (status == kStatusTruncated && (got > 0 || m_nFramesRead > 0)) {
        m_bCutShort = true;
        status = 0;
    }
    if (!checkResult(status, "Couldn't read from input file") || got <= 0)
        return 0;
    m_nFramesRead += quint32(got);
    if (m_nChannels >= 2)
        return 2 * got;

    // The mean of the pair: linear, never above the louder side, a mono source or equal sides as they are.
    for (int i = 0; i < got; ++i)
        buffer[i] = (buffer[2 * i] + buffer[2 * i + 1]) * 0.5f;
    return got;
}

int NativeAudioDecoder::damagedPackets() const
{
    return m_pSections ? m_pSections->damagedPackets() : m_nSectionsDamaged + m_pFile->damagedPackets();
}

float NativeAudioDecoder::sourcePeak() const
{
    return m_pSections ? m_pSections->sourcePeaks().fSource : std::max(m_fSectionsPeak, m_pFile->sourcePeaks().fSource);
}

float NativeAudioDecoder::loneChannelPeak() const
{
    const bool bMono = m_nChannels < 2;
    return m_pSections ? m_pSections->sourcePeaks().lone(bMono)
                       : std::max(m_fSectionsLonePeak, m_pFile->sourcePeaks().lone(bMono));
}

void NativeAudioDecoder::finish()
{
    if (m_pSections) {
        m_nSectionsDamaged = m_pSections->damagedPackets();
        const FfmpegDecoder::SourcePeaks peaks = m_pSections->sourcePeaks();
        m_fSectionsPeak = peaks.fSource;
        m_fSectionsLonePeak = peaks.lone(m_nChannels < 2);
    }
    m_pSections.reset();
    m_pFile->close();
    m_bFinished = true;
}

bool NativeAudioDecoder::sourceChanged() const
{
    if (!m_pReads)
        return false;
    return m_pReads->changedWithin() ||
           (m_pReadsBefore && (m_pReadsBefore->changedWithin() || m_pReads->changedSince(*m_pReadsBefore)));
}

QString NativeAudioDecoder::failure() const
{
    // Of a file read in part, only a read the system failed: the rest of such failures lies in what was read.
    const bool bTold = m_nFramesRead == 0 || (m_pReads && m_pReads->readFailure() == m_nFailure);
    return m_nFailure != 0 && bTold ? statusReason(m_nFailure) : QString();
}

bool NativeAudioDecoder::checkResult(int status, const char* operation)
{
    if (status == 0)
        return true;
    if (m_nFailure == 0)
        m_nFailure = status;
    emit error(statusMessage(status, operation));
    return false;
}

} // namespace ZADovuzIdida
