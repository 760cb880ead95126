#pragma once
// What tells that a file was written to: its size and modification time, to the nanosecond the file system keeps.

#include <QString>

class SourceStamp
{
public:
    // The stamp of path now; one that tells nothing where the file can not be looked at.
    static SourceStamp of(const QString& path);

    bool operator==(const SourceStamp& other) const;
    bool operator!=(const SourceStamp& other) const { return !(*this == other); }

private:
    bool m_bKnown = false;
    qint64 m_nSize = 0;
    qint64 m_nSeconds = 0;
    long m_nNanoseconds = 0;
};
