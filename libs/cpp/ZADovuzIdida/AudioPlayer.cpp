/*
 * Wraps a native player as one process-wide instance that plays a file once or in a loop. A loop
 * runs on a single-shot timer armed for the file's duration after each start. When the timer
 * fires, or when the player reports its end while the timer still runs, the file starts again.
 * m_bStopRequested is the shared flag that makes both paths give up after stop or quit. Volume and
 * mute are read from the application settings when the instance is created and written back on
 * quit or destruction.
 */
#include "AudioPlayer.h"

#include "NativeAudioPlayer.h"

#include <VUVararer/App.h>

#include <QTimer>

namespace ZADovuzIdida {

namespace {

const QString kKeyMute = QStringLiteral("/SoundMute");
const QString kKeyVolume = QStringLiteral("/SoundVolume");

} // namespace

AudioPlayer* AudioPlayer::_uniqueInstance = nullptr;

AudioPlayer* AudioPlayer::instance()
{
    if (!_uniqueInstance) {
        _uniqueInstance = new AudioPlayer;
        VUVararer::App* pApp = VUVararer::App::theApp();
        // Without an application object, the player starts unmuted at half volume.
        const bool bMute = pApp ? pApp->settingsValue(kKeyMute, false).toBool() : false;
        const double dVolume = pApp ? pApp->settingsValue(kKeyVolume, 0.5f).toDouble() : 0.5;
        _uniqueInstance->m_pPlayer->setMuted(bMute);
        _uniqueInstance->m_pPlayer->setVolume(dVolume);
    }
    return _uniqueInstance;
}

AudioPlayer::AudioPlayer() : QObject(nullptr), m_pPlayer(new NativeAudioPlayer(this)), m_pLoopTimer(new QTimer(this))
{
    m_pLoopTimer->setSingleShot(true);
    connect(m_pLoopTimer, SIGNAL(timeout()), this, SLOT(loopedPlay()));
    connect(m_pPlayer, SIGNAL(finished()), this, SLOT(slotPlayerFinished()));
    connect(m_pPlayer, SIGNAL(positionChanged(qint64)), this, SIGNAL(positionChanged(qint64)));
}

AudioPlayer::~AudioPlayer()
{
    slotSetAboutToQuit();
    // Clearing the pointer lets a later instance() build a new player.
    if (_uniqueInstance == this)
        _uniqueInstance = nullptr;
}

void AudioPlayer::play(const QString& path, bool looped)
{
    m_pPlayer->setMedia(path);
    // A looped play clears an earlier stop. A single play cancels any pending loop step, so its
    // end is passed on as finished.
    if (looped)
        m_bStopRequested = false;
    else
        m_pLoopTimer->stop();
    // Stopping first makes play begin at the file's start, even when the player was paused or
    // playing.
    m_pPlayer->stop();
    m_pPlayer->play();
    if (looped)
        armLoopStep();
}

// QTimer takes an int, so the duration in ms is clamped: 3000 arms 3000 ms, and an unknown
// duration of 0 fires at once, where loopedPlay then ends the loop.
void AudioPlayer::armLoopStep() { m_pLoopTimer->start(int(qBound<qint64>(0, m_pPlayer->duration(), INT_MAX))); }

void AudioPlayer::loopedPlay()
{
    if (m_bStopRequested || m_pPlayer->duration() <= 0)
        return;
    m_pPlayer->stop();
    m_pPlayer->play();
    armLoopStep();
}

void AudioPlayer::slotPlayerFinished()
{
    // The end came before the loop step: sought near it, or taken by the sound server faster than it plays.
    if (m_pLoopTimer->isActive() && !m_bStopRequested) {
        play(fileName(), true);
        return;
    }
    emit finished();
}

void AudioPlayer::play() { m_pPlayer->play(); }

void AudioPlayer::pause() { m_pPlayer->pause(); }

void AudioPlayer::stop()
{
    // The flag, not the timer, ends a loop: a pending step still fires, but loopedPlay and
    // slotPlayerFinished see the flag and do not restart.
    m_bStopRequested = true;
    m_pPlayer->stop();
}

void AudioPlayer::slotStop() { stop(); }

qint64 AudioPlayer::duration() const { return m_pPlayer->duration(); }

qint64 AudioPlayer::remainingDuration() const { return duration() - position(); }

qint64 AudioPlayer::position() const { return m_pPlayer->position(); }

void AudioPlayer::setPosition(qint64 ms) { m_pPlayer->setPosition(ms); }

void AudioPlayer::setMedia(const QString& path) { m_pPlayer->setMedia(path); }

void AudioPlayer::setMuted(bool muted) { m_pPlayer->setMuted(muted); }

bool AudioPlayer::isMuted() const { return m_pPlayer->isMuted(); }

void AudioPlayer::setVolume(double volume) { m_pPlayer->setVolume(volume); }

double AudioPlayer::volume() const { return m_pPlayer->volume(); }

bool AudioPlayer::isPlaying() const { return m_pPlayer->isPlaying(); }

bool AudioPlayer::isStopped() const { return m_pPlayer->isStopped(); }

bool AudioPlayer::isPaused() const { return m_pPlayer->isPaused(); }

QString AudioPlayer::fileName() const { return m_pPlayer->fileName(); }

void AudioPlayer::slotSetAboutToQuit()
{
    if (VUVararer::App* pApp = VUVararer::App::theApp()) {
        pApp->setSettingsValue(kKeyVolume, volume());
        pApp->setSettingsValue(kKeyMute, isMuted());
    }
    m_bStopRequested = true;
    m_pPlayer->stop();
}

} // namespace ZADovuzIdida
