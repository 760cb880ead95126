#pragma once
// How long a file's name may be, for the tool and the program that runs it: one rule for every name they make.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

#include <unistd.h>

namespace NameLength {

// The most bytes of any name. exFAT and NTFS drives take 255 UTF-16 units, which their FUSE drivers tell as 255 and
// the kernel does not hold names to; a name of at most 255 UTF-8 bytes has at most 255 units, so it fits them too.
constexpr size_t kMaxBytes = NAME_MAX;

// The most bytes a name in folder may have: what its file system tells (of its nearest existing folder when it is
// not made yet), never more than kMaxBytes. A drive may still refuse a name within it; the maker of the file reports
// that as the drive's refusal.
inline size_t maxBytes(std::string folder)
{
    for (;;) {
        errno = 0;
        const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
        if (limit > 0)
            return std::min(size_t(limit), kMaxBytes);
        if (errno != ENOENT || folder.empty() || folder == "/")
            return kMaxBytes;
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
}

// The length of the longest start of name of at most room bytes that does not end inside a UTF-8 sequence; a byte
// that no lead byte before it begins a sequence with counts as a character of its own.
inline size_t cut(const std::string& name, size_t room)
{
    if (name.size() <= room)
        return name.size();
    const auto byte = [&name](size_t i) { return static_cast<unsigned char>(name[i]); };
    // The start of the sequence that the byte at room would continue, at most three bytes before it.
    size_t start = room;
    while (start > 0 && room - start < 3 && (byte(start) & 0xC0) == 0x80)
        --start;
    const unsigned char lead = byte(start);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start < room && start + length > room ? start : room;
}

} // namespace NameLength
