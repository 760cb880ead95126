/*
 * Presents a list of audio file paths as a Qt list model, one row per path, with each row's
 * duration measured in the background. The paths and a vector of shared futures are kept
 * index-aligned: setPlayList and appendToPlayList fill both through measure, and removeRows cuts
 * both over the same range. The futures are completed by tasks on m_poolDurations. Asking data for
 * DurationRole blocks until that row is measured, while measuredSeconds only polls and reports
 * unfinished rows as -1. The tasks call back into this object, so the destructor must drain the
 * pool before the members go away.
 */
#include "PlayListModel.h"

#include "NativeAudioTools.h"

#include <MTools/LocalFileUrl.h>

#include <QDateTime>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>

namespace ZADovuzIdida {

PlayListModel::PlayListModel(QObject* parent) : QAbstractListModel(parent)
{
    // Keeps the pool at one thread or more, whatever idealThreadCount reports.
    m_poolDurations.setMaxThreadCount(std::max(QThread::idealThreadCount(), 1));
}

PlayListModel::~PlayListModel()
{
    // clear drops queued tasks and waitForDone waits for running ones; both are needed because
    // every task calls audioFileDuration on this object.
    m_poolDurations.clear();
    m_poolDurations.waitForDone();
}

// Returns one future per path, in the order of paths. The promise is held by a shared_ptr so it
// outlives this call inside the pool task. The futures are shared so data can call get repeatedly
// on the stored copies.
QVector<std::shared_future<QTime>> PlayListModel::measure(const QStringList& paths)
{
    QVector<std::shared_future<QTime>> futures;
    futures.reserve(paths.size());
    for (const QString& path : paths) {
        auto duration = std::make_shared<std::promise<QTime>>();
        futures << duration->get_future().share();
        m_poolDurations.start([this, duration, path] { duration->set_value(audioFileDuration(path)); });
    }
    return futures;
}

int PlayListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; answering the row count for them would make every row look like a parent.
    return parent.isValid() ? 0 : m_lstPaths.size();
}

QVariant PlayListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_lstPaths.size())
        return QVariant();
    const int row = index.row();
    const QString& path = m_lstPaths.at(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QFileInfo(path).fileName();
    case LastModifiedRole:
        return QFileInfo(path).lastModified();
    case PathRole:
        return path;
    case DurationRole:
        // get blocks the calling thread until the pool has measured this row.
        return m_vecDurations.at(row).get();
    default:
        return QVariant();
    }
}

QVector<qint64> PlayListModel::measuredSeconds() const
{
    QVector<qint64> seconds;
    seconds.reserve(m_vecDurations.size());
    for (const std::shared_future<QTime>& duration : m_vecDurations) {
        // A zero wait only polls, so this never blocks on a pending measurement.
        const bool bMeasured = duration.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        // Seconds from midnight: a duration of 00:03:05 gives 185. An unreadable file was measured
        // as 00:00 and gives 0, not -1.
        seconds << (bMeasured ? QTime(0, 0).secsTo(duration.get()) : -1);
    }
    return seconds;
}

QTime PlayListModel::audioFileDuration(const QString& path) const
{
    const QTime start(0, 0, 0, 0);
    // duration() is -1 exactly when the file is not playable, so one probe answers both questions.
    const qint64 seconds = NativeAudioTools::duration(MTools::LocalFileUrl::fromPath(path));
    if (seconds < 0)
        return start;
    // Durations wrap at one day: 90061 seconds gives 90061 % 86400 = 3661, shown as 01:01:01.
    return start.addSecs(int(seconds % 86400));
}

bool PlayListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.model() != this || index.row() >= m_lstPaths.size())
        return false;
    // Only the path changes; the row keeps the duration measured for the path it had before.
    m_lstPaths[index.row()] = value.toString();
    // An empty role list tells views that every role of the row may have changed.
    emit dataChanged(index, index, {});
    return true;
}

QVariant PlayListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return QStringLiteral("Number");
    // Vertical headers are zero-based: section 0 is shown as "0".
    return QString::number(section);
}

QStringList PlayListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* PlayListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this && index.row() < m_lstPaths.size())
            urls << MTools::LocalFileUrl::fromPath(m_lstPaths.at(index.row()));
    }
    // The caller takes ownership of the returned object, as QAbstractItemModel::mimeData expects.
    QMimeData* pData = new QMimeData;
    pData->setUrls(urls);
    return pData;
}

bool PlayListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    const int first = qMax(0, row);
    // The sum is done in 64 bits so row + count cannot overflow. With 10 rows, row -2 and count 5
    // give first 0 and last 2, which removes rows 0 to 2.
    const int last = int(qMin<qint64>(qint64(row) + count - 1, m_lstPaths.size() - 1));
    // Zero or negative counts, or ranges past the end, remove nothing and still report success.
    if (first > last)
        return true;
    beginRemoveRows(parent, first, last);
    m_lstPaths.erase(m_lstPaths.begin() + first, m_lstPaths.begin() + last + 1);
    m_vecDurations.remove(first, last - first + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex& index) const
{
    // The root only takes drops; an editable root breaks the item model contract.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
}

void PlayListModel::setPlayList(const QStringList& paths)
{
    beginResetModel();
    // Measurements of the old rows that have not begun are dropped with their rows.
    m_poolDurations.clear();
    m_lstPaths = paths;
    m_vecDurations = measure(paths);
    endResetModel();
}

void PlayListModel::setPlayList(const QDir& dir, const QStringList& nameFilters)
{
    QStringList paths;
    for (const QString& name : dir.entryList(nameFilters, QDir::Files, QDir::Time))
        paths << dir.absoluteFilePath(name);
    setPlayList(paths);
}

void PlayListModel::appendToPlayList(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Appending resets the whole model, so views reload every row. The pool is not cleared, so
    // measurements of earlier rows go on.
    beginResetModel();
    m_lstPaths << paths;
    m_vecDurations << measure(paths);
    endResetModel();
}

QStringList PlayListModel::playList() const { return m_lstPaths; }

} // namespace ZADovuzIdida
