#pragma once
// Watches folders from outside the code, as sync and backup tools do: a file closed after being opened for writing,
// its contents or its attributes changed.

#include <QHash>
#include <QStringList>

namespace TestKit {

class WriteWatch
{
public:
    explicit WriteWatch(const QStringList& folders);
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // What was seen since the watch began or was last asked, a "path: what" line each; a folder that can not be
    // watched, or events lost, are lines too.
    QStringList writes();

private:
    int m_fd;
    QHash<int, QString> m_hashFolders;
    QStringList m_lstWrites;
};

} // namespace TestKit
