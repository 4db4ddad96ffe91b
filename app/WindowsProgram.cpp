#include "WindowsProgram.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#if !defined(TAVORIN_WINDOWS_PROGRAM) || !defined(TAVORIN_WINDOWS_PLACE) || !defined(TAVORIN_WINDOWS_INSTALLED)
#error "the windows program's name and places must be defined"
#endif

namespace app {

namespace {

void say(const std::string& line)
{
    const std::string text = "tavorin: " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Where the windows program may be, in the order tried: beside this
// program, then in the folder it is installed in, found from this
// program's own folder (so a tree installed elsewhere finds its own); the
// installed place as built when this program cannot see itself.
std::vector<std::filesystem::path> places()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty())
        return {TAVORIN_WINDOWS_INSTALLED};
    const std::filesystem::path folder = self.parent_path();
    return {folder / TAVORIN_WINDOWS_PROGRAM,
            (folder / TAVORIN_WINDOWS_PLACE / TAVORIN_WINDOWS_PROGRAM).lexically_normal()};
}

} // namespace

int startWindows(char* argv[])
{
    const std::vector<std::filesystem::path> tried = places();
    for (const std::filesystem::path& program : tried) {
        execv(program.c_str(), argv);
        // Only a program that is not there sends the search on.
        if (errno != ENOENT && errno != ENOTDIR) {
            say("ウィンドウを開くプログラム " + program.string() + " を起動できません。"
                "Tavorin をインストールし直してください。");
            return 2;
        }
    }
    say("ウィンドウを開くプログラム " + tried.back().string() + " がありません。"
        "Tavorin をインストールし直してください。");
    return 2;
}

} // namespace app
