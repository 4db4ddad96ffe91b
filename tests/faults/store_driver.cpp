// Runs stores first..last of the series on a data file through the real
// file layer, printing "ready" once the file is open (a journal left by the
// last kill dealt with) and "acked s" once store s has returned. The kill
// test runs it and kills it at random moments.
//   store_driver FILE FIRST LAST

#include <cstdio>
#include <cstdlib>

#include "StoreSeries.h"
#include "verbdata/VerbFile.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_driver FILE FIRST LAST\n");
        return 2;
    }
    const int first = std::atoi(argv[2]);
    const int last = std::atoi(argv[3]);
    try {
        verbdata::VerbFile file;
        file.open(argv[1], faults::SeriesRecordLength);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int s = first; s <= last; ++s) {
            file.write(faults::seriesRecordNumber(s), faults::seriesRecord(s));
            std::printf("acked %d\n", s);
            std::fflush(stdout);
        }
        file.close();
    } catch (const verbdata::FileError& e) {
        std::fprintf(stderr, "store_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
