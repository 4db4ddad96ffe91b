// Records answers first, first + 1, ... of the kill test's series through
// the real study database, printing "ready" once it is open and "acked s"
// once answer s has returned.
//   study_driver DATABASE FIRST

#include <cstdio>
#include <cstdlib>

#include "AnswerSeries.h"
#include "study/StudyDatabase.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: study_driver DATABASE FIRST\n");
        return 2;
    }
    const int first = std::atoi(argv[2]);
    try {
        study::StudyDatabase db(argv[1]);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int s = first; s < first + 1000000; ++s) {
            const std::u16string typed = answerseries::typed(s);
            const study::Outcome outcome = answerseries::outcome(s);
            db.recordAnswer({answerseries::item(s), u"forma", typed, outcome, study::gradeOf(outcome, true), {},
                answerseries::at(s)});
            std::printf("acked %d\n", s);
            std::fflush(stdout);
        }
    } catch (const study::StudyError& e) {
        std::fprintf(stderr, "study_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
