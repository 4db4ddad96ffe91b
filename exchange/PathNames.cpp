/*
 * Path resolving through realpath, and joining of a folder and a name.
 */
#include "PathNames.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace exchange {

std::string realPath(const std::string& folder)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string joined(const std::string& folder, const std::string& base)
{
    // The root is its own slash: "/" and "c" give "/c".
    return (folder == "/" ? std::string() : folder) + "/" + base;
}

} // namespace exchange
