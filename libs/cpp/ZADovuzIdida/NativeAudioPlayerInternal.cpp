/*
 * Plays one file through Qt's default audio output, with a DecoderDevice as the pull source.
 * setMedia unloads the last file and probes the new one, and every other call does nothing unless
 * that probe found it playable. play() builds the output on first use, and a 500 ms timer polls
 * slotPositionChanged, which emits the position while sound moves and otherwise unloads and emits
 * finished. The position is m_nStartMs plus the output's processed time, so a seek restarts the
 * output and moves m_nStartMs.
 */
#include "NativeAudioPlayerInternal.h"

#include "Native/DecoderDevice.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>

namespace ZADovuzIdida {

namespace {

// What the caller asked for last; a poll never ends the file while it is Stopped or Paused.
enum State { Playing = 0, Stopped = 1, Paused = 2 };

qreal outputVolume(double volume) { return qBound(0.0, volume, 1.0); }

// Polls (500 ms each) of an output clock that stands still before the sound counts as lost.
constexpr int StalledPollsLimit = 20;

} // namespace

NativeAudioPlayerInternal::NativeAudioPlayerInternal(QObject* parent) : QObject(parent)
{
    // The poll interval that StalledPollsLimit counts in: 20 polls are about ten seconds.
    m_timer.setInterval(500);
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(slotPositionChanged()));
}

NativeAudioPlayerInternal::~NativeAudioPlayerInternal() { unload(); }

void NativeAudioPlayerInternal::unload()
{
    // Qt's output runs due timers while it is destroyed: they must find no file left to play, end or restart.
    const std::unique_ptr<DecoderDevice> pDevice = std::move(m_pDevice);
    // Locals are destroyed in reverse order, so the output goes before the device it reads from,
    // and it is stopped before either goes.
    const std::unique_ptr<QAudioOutput> pOutput = std::move(m_pOutput);
    m_bLoaded = false;
    m_probe = MediaProbe();
    m_nStartMs = 0;
    // A Qt output destroyed while it runs can still feed the stream it has just closed.
    if (pOutput)
        pOutput->stop();
}

void NativeAudioPlayerInternal::setBalance(float pan)
{
    m_fBalance = pan;
    if (!m_bLoaded)
        return;
    // Pan is applied only to a loaded file; setMedia resets it to 0, and makeOutput hands it to a
    // device built later.
    m_fPan = pan;
    if (m_pDevice)
        m_pDevice->setPan(pan);
}

void NativeAudioPlayerInternal::setMedia(const QString& path)
{
    if (m_bLoaded && m_pOutput)
        m_pOutput->stop();
    unload();
    m_probe = MediaProbe::probe(path);
    m_bLoaded = m_probe.playable;
    m_strPath = path;
    m_fPan = 0.0f;
}

bool NativeAudioPlayerInternal::makeOutput()
{
    if (m_pOutput)
        return true;
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull()) {
        qWarning() << "NativeAudioPlayer: no audio output device";
        return false;
    }
    QAudioFormat format;
    // The decoder is opened below at whichever rate the format ends with, 44100 where the device
    // prefers none.
    format.setSampleRate(device.preferredFormat().sampleRate() > 0 ? device.preferredFormat().sampleRate() : 44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec("audio/pcm");
    if (!device.isFormatSupported(format)) {
        // A nearest format may change the rate but must stay 16-bit signed little-endian stereo,
        // the only layout the device is fed.
        format = device.nearestFormat(format);
        if (format.channelCount() != 2 || format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt ||
            format.byteOrder() != QAudioFormat::LittleEndian) {
            qWarning() << "NativeAudioPlayer: the output device takes no 16-bit stereo";
            return false;
        }
    }
    auto source = std::make_unique<DecoderDevice>();
    // A position set before any output existed is sought here, before the first sound.
    if (!source->openFile(m_strPath, format.sampleRate()) || (m_nStartMs > 0 && !source->seekTo(m_nStartMs))) {
        qWarning() << "NativeAudioPlayer: cannot decode" << m_strPath;
        return false;
    }
    source->setPan(m_fPan);
    m_pDevice = std::move(source);
    m_pOutput = std::make_unique<QAudioOutput>(device, format);
    return true;
}

void NativeAudioPlayerInternal::play()
{
    if (!m_bLoaded)
        return;
    // Without an output the next poll sees a player that is not playing and ends the file.
    if (makeOutput()) {
        m_pOutput->setVolume(outputVolume(m_dVolume));
        // A paused output resumes and a stopped one restarts from the device; one already active
        // or idle is left running.
        if (m_pOutput->state() == QAudio::SuspendedState)
            m_pOutput->resume();
        else if (m_pOutput->state() == QAudio::StoppedState)
            startOutput();
    }
    m_nStalledPolls = 0;
    m_timer.start();
    m_nState = Playing;
}

void NativeAudioPlayerInternal::play(const QString& path)
{
    setMedia(path);
    play();
}

void NativeAudioPlayerInternal::stop()
{
    if (!m_bLoaded)
        return;
    m_timer.stop();
    if (m_pOutput)
        m_pOutput->stop();
    if (m_pDevice)
        m_pDevice->seekTo(0);
    m_nStartMs = 0;
    m_nState = Stopped;
}

void NativeAudioPlayerInternal::pause()
{
    if (!m_bLoaded)
        return;
    if (m_pOutput && m_pOutput->state() != QAudio::StoppedState)
        m_pOutput->suspend();
    m_nState = Paused;
}

bool NativeAudioPlayerInternal::isPaused() const { return m_nState == Paused; }

bool NativeAudioPlayerInternal::isStopped() const { return m_nState == Stopped; }

bool NativeAudioPlayerInternal::isPlaying() const
{
    if (!m_bLoaded || !m_pOutput)
        return false;
    const QAudio::State state = m_pOutput->state();
    // Idle while the decoder still has sound means the output ran dry for a moment, not that the
    // file ended.
    if (state == QAudio::ActiveState || (state == QAudio::IdleState && !m_pDevice->decoderAtEnd()))
        return true;
    // Idle with the decoder at its end: still playing while processed time is more than 20 ms
    // short of delivered, e.g. 4.97 s of 5.0 s gives 4990000 < 5000000.
    if (state != QAudio::IdleState)
        return false;
    // All sound is handed over; it plays until the output's clock reaches its end.
    return m_pOutput->processedUSecs() + 20000 < m_pDevice->deliveredUSecs();
}

bool NativeAudioPlayerInternal::outputAdvancing()
{
    if (!m_pOutput)
        return true;
    const qint64 played = m_pOutput->processedUSecs();
    // E.g. processedUSecs 3000000 on two polls in a row counts one stalled poll; any change resets
    // the count.
    const bool moving = played != m_nLastPlayedUSecs;
    m_nLastPlayedUSecs = played;
    m_nStalledPolls = moving ? 0 : m_nStalledPolls + 1;
    // All sound handed over: an output clock that stopped between two polls ends the file even short of its end.
    if (m_pOutput->state() == QAudio::IdleState && m_pDevice->decoderAtEnd())
        return moving;
    // Before that, only a clock that stood still for a long while ends it: a stream the sound server dropped.
    return m_nStalledPolls < StalledPollsLimit;
}

void NativeAudioPlayerInternal::startOutput()
{
    m_pDevice->resetDelivered();
    // -1 matches no processed time, so the first poll after a start counts as moving.
    m_nLastPlayedUSecs = -1;
    m_nStalledPolls = 0;
    m_pOutput->start(m_pDevice.get());
}

double NativeAudioPlayerInternal::seconds() const
{
    double value = m_nStartMs / 1000.0;
    // processedUSecs counts from the last start(), which is why a seek restarts the output and
    // keeps its offset in m_nStartMs.
    if (m_pOutput && m_pOutput->state() != QAudio::StoppedState)
        value += m_pOutput->processedUSecs() / 1e6;
    return value;
}

qint64 NativeAudioPlayerInternal::position() const
{
    if (!m_bLoaded)
        return 0;
    return qRound64(float(seconds() * 1000.0));
}

void NativeAudioPlayerInternal::setPosition(long long ms)
{
    if (!m_bLoaded)
        return;
    ms = qMax(0LL, ms);
    if (!m_pOutput) {
        m_nStartMs = ms;
        return;
    }
    const QAudio::State state = m_pOutput->state();
    m_pOutput->stop();
    // Where the device can not seek, the position counts from 0.
    m_nStartMs = m_pDevice->seekTo(ms) ? ms : 0;
    if (state != QAudio::StoppedState) {
        startOutput();
        // A paused output is restarted to take the new position, then suspended again so it stays
        // paused.
        if (state == QAudio::SuspendedState)
            m_pOutput->suspend();
    }
}

void NativeAudioPlayerInternal::setVolume(int v)
{
    if (v > 100)
        v = 100;
    // E.g. 50 becomes 0.5; values above 100 are taken as 100.
    m_dVolume = double(float(v) / 100.0f);
    if (m_pOutput)
        m_pOutput->setVolume(outputVolume(m_dVolume));
}

int NativeAudioPlayerInternal::volume() const { return int(m_dVolume * 100.0); }

qint64 NativeAudioPlayerInternal::duration() const { return m_bLoaded ? m_probe.durationMs : 0; }

int NativeAudioPlayerInternal::numberOfChannels() const { return m_bLoaded ? m_probe.channels : 0; }

void NativeAudioPlayerInternal::slotPositionChanged()
{
    if (!m_bLoaded)
        return;
    if (isPlaying() && outputAdvancing()) {
        emit positionChanged(position());
        return;
    }
    // Not playing while paused or stopped is expected, so the file stays loaded.
    if (m_nState == Stopped || m_nState == Paused)
        return;
    m_timer.stop();
    // Unloaded before finished is emitted, so the file is already gone for handlers of that
    // signal.
    unload();
    emit finished();
}

} // namespace ZADovuzIdida
