// The anchor of the command line's start: a plain C++ program (libstdc++,
// no other library) that prints one line and ends, as `tavorin --version`
// does.
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    const std::string line = std::string(argc > 0 ? "plain" : "") + " 1.0\n";
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() ? 0 : 1;
}
