#pragma once
// Whether a file ends before the end its container's own structure declares, as a file cut short leaves it.

#include <QString>

namespace ZADovuzIdida {

// True when path is an Ogg file that ends inside a page: one that begins after its last whole page and runs past its
// end. What follows the last whole page that is no page (a tag, junk) is not.
bool oggEndsInsidePage(const QString& path);
// True when path is an MPEG-TS file that ends inside a transport packet: after its last whole one, one that begins
// with its sync byte and runs past the end. What follows the last whole packet that begins none (a tag, junk) is not.
bool mpegTsEndsInsidePacket(const QString& path);
// True when path is a Matroska file that ends inside a cluster of its segment, one that states its size, or inside a
// block of a cluster that does not, as one written live: blocks of sound are lost. A file that ends inside its index
// or tags, after its last cluster, has lost none.
bool matroskaEndsInsideCluster(const QString& path);
// True when path is an FLV file that ends inside a sound tag, whose header states its size. What follows the last
// whole tag that begins none (a tag, junk) is not, nor is a video tag.
bool flvEndsInsideSoundTag(const QString& path);

} // namespace ZADovuzIdida
