/*
 * Plays a list of local audio URLs, one after another, through the single AudioPlayer. The class
 * is itself a single instance. The list sits beside m_lstIndexes, which maps each play position to
 * an index in the list, and m_nCurrent is the position being played. Each finished item starts the
 * next one. After the last item, the position goes back to 0 and finished is emitted. Transport
 * and state calls are passed on to AudioPlayer. The shuffle and loop modes are only stored and
 * read back here.
 */
#include "AudioListPlayer.h"

#include "AudioPlayer.h"

#include <MTools/LocalFileUrl.h>

#include <QDir>
#include <QFileInfo>

namespace ZADovuzIdida {

AudioListPlayer* AudioListPlayer::m_uniqueInstance = nullptr;

AudioListPlayer* AudioListPlayer::instance()
{
    // Created on the first call and kept; nothing here deletes it.
    if (!m_uniqueInstance)
        m_uniqueInstance = new AudioListPlayer();
    return m_uniqueInstance;
}

AudioListPlayer::AudioListPlayer()
{
    AudioPlayer* player = AudioPlayer::instance();
    // Forwards the player's stopped signal unchanged; finished goes through slotFinished to
    // advance the list.
    connect(player, SIGNAL(stopped()), this, SIGNAL(stopped()));
    connect(player, SIGNAL(finished()), this, SLOT(slotFinished()));
}

void AudioListPlayer::setPlayList(const QDir& dir, const QStringList& nameFilters)
{
    QList<QUrl> urls;
    // Only files matching the filters are listed, in the order the filesystem gives them; an empty
    // result leaves the current list as it was.
    const QStringList names = dir.entryList(nameFilters, QDir::Files, QDir::Unsorted);
    for (const QString& name : names)
        urls.append(MTools::LocalFileUrl::fromPath(dir.absoluteFilePath(name)));
    setPlayList(urls);
}

void AudioListPlayer::setPlayList(const QList<QUrl>& urls)
{
    // An empty list changes nothing: the old list, position and playback stay.
    if (urls.isEmpty())
        return;
    AudioPlayer::instance()->stop();
    m_lstPlayList = urls;
    m_nCurrent = 0;
    regenerateIndexes();
    // Replacing the list starts its first item at once.
    playItem(0);
    emit nextTriggered();
}

void AudioListPlayer::regenerateIndexes()
{
    // The order is the identity; e.g. three items give 0, 1, 2.
    m_lstIndexes.clear();
    for (int i = 0; i < m_lstPlayList.size(); ++i)
        m_lstIndexes.append(i);
}

void AudioListPlayer::appendToPlayList(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    // Appending keeps the current position and playback; only the index order is rebuilt.
    m_lstPlayList.append(urls);
    regenerateIndexes();
    emit listChanged();
}

// A position out of range gives -1.
int AudioListPlayer::index(int k) const { return m_lstIndexes.value(k, -1); }

QList<QUrl> AudioListPlayer::playList() const { return m_lstPlayList; }

void AudioListPlayer::playItem(int k)
{
    // k must be a valid position, since at() is used on both lists.
    AudioPlayer::instance()->play(MTools::LocalFileUrl::toPath(m_lstPlayList.at(m_lstIndexes.at(k))), false);
}

bool AudioListPlayer::validCurrent() const { return m_nCurrent >= 0 && m_nCurrent < m_lstIndexes.size(); }

void AudioListPlayer::slotFinished()
{
    // E.g. with three items, finishing position 2 moves to 3, which wraps to 0 and emits finished
    // without playing anything.
    ++m_nCurrent;
    if (m_nCurrent >= m_lstIndexes.size()) {
        m_nCurrent = 0;
        emit finished();
        return;
    }
    playItem(m_nCurrent);
    emit nextTriggered();
}

void AudioListPlayer::slotPlayNext()
{
    // There is no wrap: at the last position this does nothing, and slotPlayPrevious likewise does
    // nothing at position 0.
    if (m_nCurrent + 1 >= m_lstIndexes.size())
        return;
    ++m_nCurrent;
    AudioPlayer::instance()->stop();
    playItem(m_nCurrent);
    emit nextTriggered();
}

void AudioListPlayer::slotPlayPrevious()
{
    if (m_nCurrent < 1)
        return;
    --m_nCurrent;
    AudioPlayer::instance()->stop();
    playItem(m_nCurrent);
    emit previousTriggered();
}

void AudioListPlayer::slotPlayFromList(const QUrl& url)
{
    const int n = m_lstIndexes.size();
    // Searches forward from the item after the current one, then backward from the one before it;
    // the current item is never matched, and an unknown URL changes nothing. Unlike next and
    // previous, the player is not stopped first.
    for (int k = m_nCurrent + 1; k < n; ++k) {
        if (m_lstPlayList.at(m_lstIndexes.at(k)) == url) {
            m_nCurrent = k;
            playItem(k);
            emit nextTriggered();
            return;
        }
    }
    for (int k = qMin(m_nCurrent, n) - 1; k >= 0; --k) {
        if (m_lstPlayList.at(m_lstIndexes.at(k)) == url) {
            m_nCurrent = k;
            playItem(k);
            emit previousTriggered();
            return;
        }
    }
}

// Always an empty pixmap.
QPixmap AudioListPlayer::currentCover() const { return QPixmap(); }

int AudioListPlayer::currentNumber() const { return m_nCurrent; }

int AudioListPlayer::currentIndex() const { return validCurrent() ? m_lstIndexes.at(m_nCurrent) : -1; }

QString AudioListPlayer::currentName() const
{
    // The name is the last part of the URL's string form, taken through QFileInfo.
    return validCurrent() ? QFileInfo(currentUrl().toString()).fileName() : QString();
}

QUrl AudioListPlayer::currentUrl() const
{
    return validCurrent() ? m_lstPlayList.at(m_lstIndexes.at(m_nCurrent)) : QUrl();
}

void AudioListPlayer::play(const QString& path) { AudioPlayer::instance()->play(path, false); }

void AudioListPlayer::play() { AudioPlayer::instance()->play(); }

void AudioListPlayer::stop() { AudioPlayer::instance()->stop(); }

void AudioListPlayer::pause() { AudioPlayer::instance()->pause(); }

bool AudioListPlayer::isPlaying() const { return AudioPlayer::instance()->isPlaying(); }

bool AudioListPlayer::isStopped() const { return AudioPlayer::instance()->isStopped(); }

bool AudioListPlayer::isPaused() const { return AudioPlayer::instance()->isPaused(); }

bool AudioListPlayer::isMuted() const { return AudioPlayer::instance()->isMuted(); }

double AudioListPlayer::volume() const { return AudioPlayer::instance()->volume(); }

QAbstractItemModel* AudioListPlayer::playListModel() const { return m_pPlayListModel; }

void AudioListPlayer::setMuted(bool muted) { AudioPlayer::instance()->setMuted(muted); }

void AudioListPlayer::setVolume(double volume) { AudioPlayer::instance()->setVolume(volume); }

void AudioListPlayer::setShuffleMode(bool on) { m_bShuffleMode = on; }

void AudioListPlayer::setLoopMode(bool on) { m_bLoopMode = on; }

bool AudioListPlayer::isShuffleMode() const { return m_bShuffleMode; }

bool AudioListPlayer::isLoopMode() const { return m_bLoopMode; }

} // namespace ZADovuzIdida
