#pragma once
// What a file holds: its size and a digest of all its bytes, to tell whether its bytes changed between two looks.

#include <QString>

#include <array>

class SourceContent
{
public:
    // The content of path now; where the file can not be read whole, an unknown one, which equals no known content.
    static SourceContent of(const QString& path);

    bool operator==(const SourceContent& other) const;
    bool operator!=(const SourceContent& other) const { return !(*this == other); }

private:
    void read(int fd);

    bool m_bKnown = false;
    qint64 m_nSize = 0;
    std::array<quint64, 4> m_aLanes{};
};
