#pragma once
// Whether a file's data goes on after a time in any of its streams, as a sound track shorter than its video's does.

#include <QString>

#include <cstdint>

namespace ZADovuzIdida {

// True when a packet of any stream of the file at path ends after time (in microseconds of the container's clock),
// as read from a little before it; false when none does or the file can not be read.
bool anyStreamGoesOn(const QString& path, int64_t time);

} // namespace ZADovuzIdida
