#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ExchangeFileError.h"
#include "OwnFiles.h"
#include "WriteCalls.h"

namespace exchange {

// Puts `bytes` at `target` whole or not at all: they are written to a new
// temporary file in the target's folder, flushed to the disk, and renamed
// over the target only when complete. On a failure the temporary file is
// removed, any earlier file at `target` is left as it was, and an
// ExchangeFileError tells the step and the system's reason. The new file
// takes the mode of the file it replaces, or the usual mode for a new file.
//
// A target that is a symbolic link has the file it leads to written (the
// link stays); a pipe, a device or a socket is refused, as is any of `keep`
// however its name is spelled: RefusedTarget, before anything is written.
// Temporary files that an export cut short left in the folder are removed
// (see FileAccess.cpp for which).
//
// After the rename the folder is flushed too, at best: the new file is
// already whole in its place, and a failure there could at worst bring the
// earlier file back, whole, after a power cut.
void replaceFile(const std::string& target, std::string_view bytes, const OwnFiles& keep,
                 WriteCalls& calls = WriteCalls::real());
void replaceFile(const std::string& target, std::string_view bytes, WriteCalls& calls = WriteCalls::real());

// replaceFile in steps, for bytes that are made as they are written, so
// that they are never all in memory at once: the refusals and the
// temporary file come at construction, write() adds to the temporary file,
// commit() flushes it and renames it over the target. A failure at any
// step throws as replaceFile does, with the temporary file removed; so does
// an object destroyed before commit() (what made the bytes threw), and in
// either case the earlier file at the target is left as it was.
class FileReplacement {
public:
    FileReplacement(const std::string& target, const OwnFiles& keep, WriteCalls& calls = WriteCalls::real());
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    [[noreturn]] void fail(ExchangeFileError::Step step, int error);
    void discard();

    WriteCalls& calls_;
    std::string given_;
    std::string target_;
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
    // A second descriptor of the temporary file, which holds its lock
    // until it is renamed or removed.
    int locked_ = -1;
    bool open_ = false;
    // Bytes written, and of those the ones the disk was asked to start on.
    std::size_t written_ = 0;
    std::size_t queued_ = 0;
};

// The refusals of replaceFile alone, for a caller that would rather hear
// them before it makes the bytes: RefusedTarget, or nothing.
void checkTarget(const std::string& target, const OwnFiles& keep);

// The most an import reads: a full table as CsvWriter writes it stays well
// below (every field 20 half-width kana, three bytes each in UTF-8, comes
// to about 107 MB), and anything larger is no table's CSV.
inline constexpr std::size_t MaxImportBytes = std::size_t{128} << 20;

// The whole of the regular file at `path`, of at most `limit` bytes, in one
// read pass. It is opened without waiting, so a FIFO or a device is refused
// at once, not read (or waited on). ExchangeFileError on a failure: step
// NotAFile, TooLarge (also when the file grows past the limit while read),
// Open or Read, and Read with ENOMEM when memory runs short.
std::string readWholeFile(const std::string& path, WriteCalls& calls = WriteCalls::real(),
                          std::size_t limit = MaxImportBytes);

} // namespace exchange
