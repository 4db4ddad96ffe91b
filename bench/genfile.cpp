// bench/genfile N path: writes a table of N generated verbs.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "verbdata/RecordArithmetic.h"
#include "VerbGenerator.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s N path\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long long count = std::strtoll(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || count < 0 || count > verbdata::MaxRecords) {
        std::fprintf(stderr, "%s: N must be 0 to %lld\n", argv[0], static_cast<long long>(verbdata::MaxRecords));
        return 2;
    }
    try {
        bench::writeGeneratedFile(argv[2], count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
