// tavorin: the command line's modes run here, in a process that loads no Qt
// library; for the windows this process becomes the windows program, with
// the same arguments and environment.
#include "CommandLine.h"
#include "WindowsProgram.h"

int main(int argc, char* argv[])
{
    const app::CommandLine line(argc, argv);
    if (line.namesMode())
        return line.run();
    return app::startWindows(argv);
}
