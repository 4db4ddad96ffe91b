#pragma once

#include <cstdint>
#include <string>

// A journal entry in the first layout, as the previous version wrote it:
// magic "TVRNJNL1", offset (8), old file length (8), old bytes' count (4),
// record length (4), FNV-1a of the new record (8), the old bytes, FNV-1a
// of everything before it (8); numbers little-endian.
namespace firstlayout {

inline std::uint64_t fnv(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

inline void le(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string entry(std::int64_t offset, std::int64_t oldLength, std::int64_t recordLength,
                         const std::string& oldBytes, const std::string& newBytes)
{
    std::string out = "TVRNJNL1";
    le(out, static_cast<std::uint64_t>(offset), 8);
    le(out, static_cast<std::uint64_t>(oldLength), 8);
    le(out, oldBytes.size(), 4);
    le(out, static_cast<std::uint64_t>(recordLength), 4);
    le(out, fnv(newBytes), 8);
    out += oldBytes;
    le(out, fnv(out), 8);
    return out;
}

} // namespace firstlayout
