#pragma once
// The tool's working file, its output's name followed by ".partial", and what the tool tells its caller about it.

namespace WorkingFile {

constexpr const char* kSuffix = ".partial";
// Exit status when a file is already under the working name: the tool has made nothing and touched nothing.
constexpr int kNameTakenExit = 4;
// On the tool's standard output once it has made the working file: from then on that file is the tool's.
constexpr char kMade = 'p';
// On the tool's standard output once an encode has ended well, where it is: under the working name or the output's,
// flushed to the disk (its data, and its folder's entry where the tool named it), or not. A flush that failed is
// final: a later one may report success although the data never reached the disk.
constexpr char kFlushedAsWorking = 'f';
constexpr char kNotFlushedAsWorking = 'u';
constexpr char kFlushedAsOutput = 'F';
constexpr char kNotFlushedAsOutput = 'U';
// Exit status when the encode has ended well but is not on the disk, or not under the output's name although the
// tool was to name it: the tool removes nothing, and the encode stays where it told.
constexpr int kKeptExit = 6;

} // namespace WorkingFile
