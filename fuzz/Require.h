#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property ends the run with a crash report, which libFuzzer keeps
// as a reproducer; the message says which property it was.
#define FUZZ_REQUIRE(condition)                                                           \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)
