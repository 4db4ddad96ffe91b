// The command line as a user meets it: the built tavorin run as a child in a
// folder of its own, without any display (DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM taken out of its environment, so a window it tried to open
// would end it with the no-display line), its output, its status, and the
// folder afterwards.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"
#include "verbdata/Journal.h"

extern char** environ;

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// A tavorin started in `folder`, its output read through pipes.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// Starts tavorin (or `program`) with `args` in `folder`; `env` ("NAME=value")
// adds to or replaces what it inherits.
Child startTavorin(const std::vector<std::string>& args, const std::string& folder,
                   const std::vector<std::string>& extraEnv = {}, const std::string& program = TAVORIN_BINARY)
{
    std::vector<std::string> env;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = nameOf(entry);
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                          [&](const std::string& extra) { return nameOf(extra) == name; });
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" && !replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error(std::strerror(errno));
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || dup2(out[1], STDOUT_FILENO) < 0 || dup2(err[1], STDERR_FILENO) < 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    return {child, out[0], err[0]};
}

// Reads the child's output to its end and waits for it; one that has not
// ended within `boundMs` is killed and fails the test.
Outcome finish(Child child, int boundMs = 60'000)
{
    Outcome run;
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        // A bound, not a wait: a tavorin that hangs fails the test instead of ctest's timeout.
        const int ready = poll(fds, 2, boundMs);
        if (ready == 0) {
            kill(child.pid, SIGKILL);
            ADD_FAILURE() << "tavorin did not end within " << boundMs / 1000 << " s";
            break;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Runs tavorin with `args` in `folder`, to its end.
Outcome runTavorin(const std::vector<std::string>& args, const std::string& folder,
                   const std::vector<std::string>& extraEnv = {}, const std::string& program = TAVORIN_BINARY)
{
    return finish(startTavorin(args, folder, extraEnv, program));
}

// Every name in the folder, as it is.
std::map<std::string, support::FileSnapshot> folderSnapshot(const support::TempDir& dir)
{
    std::map<std::string, support::FileSnapshot> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        entries[entry.path().filename().string()] = support::FileSnapshot::of(entry.path().string());
    return entries;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Modes that need no table: the folder is empty before and after.

struct ModeCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    // Exactly, when `exactOut`; else lines that must be among stdout's.
    std::vector<std::string> out;
    bool exactOut;
    std::vector<std::string> errHas; // empty: nothing on stderr
    int lineCount = -1;              // of stdout, when given
};
void PrintTo(const ModeCase& c, std::ostream* os) { support::printName(c, os); }

const char* NoDisplay = "ディスプレイがないため起動できません";

const std::vector<ModeCase> modeCases = {
    {"ConjugateRegular", {"--conjugate", "hablar"}, 0,
     {"0\t不定法\thablar", "1\t過去分詞\thablado", "2\t現在分詞\thablando", "3\t追加項目 1\t", "4\t追加項目 2\t",
      "5\t直説法現在 1\thablo", "27\t接続法現在 5\thabléis", "35\t直説法過去未来 1\thablaría",
      "47\t命令法 1\t", "51\t命令法 5\thablad", "52\t命令法 6\thablen"},
     false, {}, 53},
    {"ConjugateIrregular", {"--conjugate", "tener"}, 0,
     {"5\t直説法現在 1\ttengo", "6\t直説法現在 2\ttienes", "17\t直説法未来 1\ttendré", "41\t直説法過去 1\ttuve",
      "48\t命令法 2\tten"},
     false, {}, 53},
    {"ConjugateReflexive", {"--conjugate", "acostarse"}, 0,
     {"0\t不定法\tacostarse", "1\t過去分詞\tacostado", "2\t現在分詞\tacostándose", "5\t直説法現在 1\tme acuesto",
      "8\t直説法現在 4\tnos acostamos", "48\t命令法 2\tacuéstate", "50\t命令法 4\tacostémonos",
      "51\t命令法 5\tacostaos"},
     false, {}, 53},
    {"ConjugateTakesBlanksAndCapitals", {"--conjugate", "  Vivir "}, 0,
     {"0\t不定法\tVivir", "5\t直説法現在 1\tvivo", "41\t直説法過去 1\tviví"}, false, {}, 53},
    // Not in the model table: regular forms on stdout, and stderr says they were taken so.
    {"ConjugateUnknownVerbAsRegular", {"--conjugate", "tuitear"}, 0,
     {"5\t直説法現在 1\ttuiteo", "41\t直説法過去 1\ttuiteé"}, false, {"表にない動詞", "規則動詞"}, 53},
    {"ConjugateNotAVerb", {"--conjugate", "xyz"}, 2, {}, true, {"「xyz」", "活用できません"}},
    {"ConjugateNotAVerbEnding", {"--conjugate", "hablo"}, 2, {}, true, {"「hablo」", "活用できません"}},
    {"ConjugateEmpty", {"--conjugate", ""}, 2, {}, true, {"不定法が入力されていません"}},
    {"ConjugateWithoutVerb", {"--conjugate"}, 2, {}, true, {"--conjugate", "tavorin --help"}},
    {"ConjugateTwoVerbs", {"--conjugate", "hablar", "comer"}, 2, {}, true, {"「comer」", "tavorin --help"}},
    {"ExplainNotAVerb", {"--explain", "xyz"}, 2, {}, true, {"「xyz」", "活用できません"}},
    {"ExplainEmpty", {"--explain", ""}, 2, {}, true, {"不定法が入力されていません"}},
    {"ExplainWithoutVerb", {"--explain"}, 2, {}, true, {"--explain", "tavorin --help"}},
    {"ExplainTwoVerbs", {"--explain", "tener", "haber"}, 2, {}, true, {"「haber」", "tavorin --help"}},
    {"CheckWithoutTable", {"--check"}, 2, {}, true, {"esp_verb.dat がありません"}},
    {"CheckWithArgument", {"--check", "esp_verb.dat"}, 2, {}, true, {"「esp_verb.dat」", "tavorin --help"}},
    // A search neither creates the table nor searches without a text.
    {"FindWithoutTable", {"--find", "tuve"}, 2, {}, true, {"esp_verb.dat がありません"}},
    {"FindWithoutText", {"--find", "--exact"}, 2, {}, true, {"--find", "探す文字列", "tavorin --help"}},
    {"FindEmptyText", {"--find", ""}, 2, {}, true, {"探す文字列が空", "tavorin --help"}},
    {"FindTwoTexts", {"--find", "tuve", "tener"}, 2, {}, true, {"「tener」", "tavorin --help"}},
    // An export neither creates the table nor writes its file without one.
    {"ExportCsvWithoutTable", {"--export-csv", "out.csv"}, 2, {}, true, {"esp_verb.dat がありません"}},
    {"ExportAnkiWithoutFile", {"--export-anki"}, 2, {}, true, {"--export-anki", "ファイルの名前", "tavorin --help"}},
    {"ExportCsvTwoFiles", {"--export-csv", "a.csv", "b.csv"}, 2, {}, true, {"「b.csv」", "tavorin --help"}},
    {"Version", {"--version"}, 0, {std::string("tavorin ") + TAVORIN_VERSION}, true, {}},
    {"UnknownOption", {"--frobnicate"}, 2, {}, true, {"「--frobnicate」", "tavorin --help"}},
    {"UnknownShortOption", {"-x"}, 2, {}, true, {"「-x」", "tavorin --help"}},
    // A mode's option is one wherever it stands, and an argument it does not
    // take is refused, not handed to the windows.
    {"ArgumentBeforeAMode", {"foo", "--check"}, 2, {}, true, {"「foo」", "tavorin --help"}},
    {"UnknownOptionAfterAMode", {"--check", "--frobnicate"}, 2, {}, true, {"「--frobnicate」", "tavorin --help"}},
    {"UnknownOptionWithAFolder", {".", "--frobnicate"}, 2, {}, true, {"「--frobnicate」", "tavorin --help"}},
    {"QtOptionInAMode", {"--check", "-style", "fusion"}, 2, {}, true, {"「-style」", "tavorin --help"}},
    {"TwoModes", {"--check", "--conjugate", "hablar"}, 2, {}, true, {"--check", "--conjugate", "一緒に使えません"}},
    {"ExactWithoutFind", {"--exact"}, 2, {}, true, {"--exact", "--find", "tavorin --help"}},
    // "--option=value" as "--option value"; a value for an option without one is refused.
    {"ConjugateWithEquals", {"--conjugate=hablar"}, 0, {"5\t直説法現在 1\thablo"}, false, {}, 53},
    {"ExplainWithEquals", {"-explain=tener"}, 0, {"型\t不規則動詞 tener"}, false, {}},
    {"ValueToAnOptionWithout", {"--check=yes"}, 2, {}, true, {"「--check=yes」", "値を付けられません", "tavorin --help"}},
    // The table's place: a folder or a file named esp_verb.dat, nothing else.
    {"PathNoTable", {"foo"}, 2, {}, true, {"「foo」", "esp_verb.dat でもありません", "tavorin --help"}},
    {"TwoPaths", {".", "."}, 2, {}, true, {"1 つだけ", "「.」", "tavorin --help"}},
    {"TableWithoutPath", {"--check", "--table"}, 2, {}, true, {"--table には", "tavorin --help"}},
    {"TableNowhere", {"--check", "--table", "nowhere"}, 2, {}, true, {"「nowhere」", "esp_verb.dat でもありません"}},
    {"TableTwice", {"--check", "--table", ".", "--table=."}, 2, {}, true, {"1 つだけ"}},
    {"TableFolderWithoutTable", {"--check", "--table", "."}, 2, {}, true, {"./esp_verb.dat がありません"}},
    {"TableFileNotThere", {"--find", "tuve", "--table=./esp_verb.dat"}, 2, {}, true, {"./esp_verb.dat がありません"}},
    // A folder, or a table's name there or not yet, goes to the windows.
    {"FolderForTheWindows", {"."}, 1, {}, true, {NoDisplay}},
    {"TableFileForTheWindows", {"./esp_verb.dat"}, 1, {}, true, {NoDisplay}},
    {"QtOptionAndFolder", {"-style", "fusion", "."}, 1, {}, true, {NoDisplay}},
    // Qt's own options, with one dash or two, go on to QApplication: the
    // windows' path, which without a display ends with its own line.
    {"QtStyleOption", {"-style", "fusion"}, 1, {}, true, {NoDisplay}},
    {"QtOptionTwoDashes", {"--platform", "xcb"}, 1, {}, true, {NoDisplay}},
    {"QtOptionWithValue", {"-stylesheet=none.qss"}, 1, {}, true, {NoDisplay}},
    {"NoArguments", {}, 1, {}, true, {NoDisplay}},
    // Read as Qt reads its own options: "--" ends the options, "-" is an
    // argument, a value is the next argument whatever it looks like.
    {"EndOfOptions", {"--", "--check"}, 2, {}, true, {"「--check」", "esp_verb.dat でもありません"}},
    {"DashIsAnArgument", {"-"}, 2, {}, true, {"「-」", "esp_verb.dat でもありません"}},
    {"QtOptionWithoutValue", {"-style"}, 2, {}, true, {"-style には値を付けてください", "tavorin --help"}},
    {"ValueLikeAnOption", {"--find", "--check"}, 2, {}, true, {"esp_verb.dat がありません"}},
    {"ValueToShortHelp", {"-h=x"}, 2, {}, true, {"「-h=x」", "値を付けられません"}},
    {"FirstUnknownSaid", {"--check", "-y", "--frobnicate"}, 2, {}, true, {"「-y」", "tavorin --help"}},
};

class Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Modes, PrintAndEndWithTheirStatusTouchingNothing)
{
    const ModeCase& c = GetParam();
    support::TempDir dir;
    const Outcome run = runTavorin(c.args, dir.path());

    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.exactOut) {
        std::string expected;
        for (const auto& line : c.out)
            expected += line + "\n";
        EXPECT_EQ(run.out, expected);
    } else {
        const std::vector<std::string> got = lines(run.out);
        for (const auto& line : c.out)
            EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << "missing line: " << line;
    }
    if (c.lineCount >= 0) {
        const std::vector<std::string> got = lines(run.out);
        ASSERT_EQ(static_cast<int>(got.size()), c.lineCount);
        // index, tab, caption, tab, form: the index counts from 0, and only two tabs.
        for (int i = 0; i < c.lineCount; ++i) {
            EXPECT_TRUE(got[std::size_t(i)].starts_with(std::to_string(i) + "\t")) << got[std::size_t(i)];
            EXPECT_EQ(std::count(got[std::size_t(i)].begin(), got[std::size_t(i)].end(), '\t'), 2) << got[std::size_t(i)];
        }
        EXPECT_TRUE(run.out.ends_with("\n"));
    }
    if (c.errHas.empty()) {
        EXPECT_THAT(run.err, IsEmpty());
    }
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    EXPECT_TRUE(folderSnapshot(dir).empty()) << "tavorin created a file";
}

INSTANTIATE_TEST_SUITE_P(Each, Modes, ::testing::ValuesIn(modeCases), support::caseName);

TEST(Help, ListsEveryOptionInJapanese)
{
    support::TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const Outcome run = runTavorin({option}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.out, HasSubstr("使い方"));
        // Ours, not the parser's English one.
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Usage:")));
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Options:")));
        for (const char* listed : {"--conjugate", "--explain", "--check", "--find", "--exact", "--accents", "--export-csv",
                                   "--export-anki", "--table", "--help", "--version"})
            EXPECT_THAT(run.out, HasSubstr(listed)) << option;
        EXPECT_THAT(run.err, IsEmpty());
    }
    EXPECT_TRUE(folderSnapshot(dir).empty());
}

// ---------------------------------------------------------------------------
// --explain: the model's line, then the card's 53 fields and the drill's 48
// other forms, each "index TAB caption TAB form TAB reason".

struct ExplainCase {
    std::string name;
    std::string verb;
    std::string model;
    std::vector<std::string> lines; // each among stdout's
    std::vector<std::string> errHas; // empty: nothing on stderr
};
void PrintTo(const ExplainCase& c, std::ostream* os) { support::printName(c, os); }

const std::vector<ExplainCase> explainCases = {
    {"Irregular", "tener", "不規則動詞 tener",
     {"0\t不定法\ttener\t", "1\t過去分詞\ttenido\t規則形", "3\t追加項目 1\t\t",
      "5\t直説法現在 1\ttengo\t1 人称単数の不規則形 tengo",
      "6\t直説法現在 2\ttienes\t語幹母音 e→ie（強勢のある音節）",
      "17\t直説法未来 1\ttendré\t不規則な未来語幹 tendr-",
      "41\t直説法過去 1\ttuve\t不規則な語幹 tuv-（点過去）、強変化の語尾 -e（強勢は語幹に、強勢符号なし）",
      "47\t命令法 1\t\t命令法に yo の形はない", "48\t命令法 2\tten\t命令法 tú の不規則形 ten",
      "53\t直説法現在完了 1\the tenido\thaber の直説法現在 he ＋ 過去分詞 tenido",
      "89\t接続法過去完了 1\thubiera tenido\thaber の接続法過去 ra 形 hubiera ＋ 過去分詞 tenido",
      "100\t接続法過去 se 形 6\ttuviesen\t不規則な語幹（点過去 tuvieron から）"},
     {}},
    // decir's forms but its own future and participle: the model says so.
    {"DerivedWithItsOwnForms", "bendecir", "decir 型 (未来・過去分詞は規則形)",
     {"1\t過去分詞\tbendecido\t規則形", "5\t直説法現在 1\tbendigo\t語根 -decir の形：1 人称単数の不規則形 bendigo",
      "17\t直説法未来 1\tbendeciré\t規則形",
      "41\t直説法過去 1\tbendije\t語根 -decir の形：不規則な語幹 bendij-（点過去）、強変化の語尾 -e（強勢は語幹に、強勢符号なし）",
      "60\t直説法過去完了 2\thabías bendecido\thaber の直説法不完了過去 habías ＋ 過去分詞 bendecido"},
     {}},
    {"ReflexiveWithAccents", "reírse", "e→i (reír)",
     {"0\t不定法\treírse\t",
      "5\t直説法現在 1\tme río\t語幹母音 e→i（強勢のある音節）、強勢符号 í：隣の母音と別の音節（分立）であることを示す、"
      "再帰代名詞 me を活用形の前に置く",
      "43\t直説法過去 3\tse rio\t語幹母音 e→i（語尾に強勢、二重母音か a が続く）、1 音節の語なので強勢符号なし（2010 年の正書法）。"
      "従来の rió も認められる、再帰代名詞 se を活用形の前に置く",
      "51\t命令法 5\treíos\t強勢符号 í：隣の母音と別の音節（分立）であることを示す、"
      "再帰代名詞 os を肯定命令の後ろに付けて一語に書く（-d が落ちる：reíd + os → reíos）",
      "60\t直説法過去完了 2\tte habías reído\t再帰代名詞 te を haber の前に置く、haber の直説法不完了過去 habías ＋ 過去分詞 reído、"
      "強勢符号 í：隣の母音と別の音節（分立）であることを示す"},
     {}},
    // A defective verb: the forms it lacks are empty and said to be missing.
    {"Defective", "soler", "o→ue (未来・過去未来・命令形なし)",
     {"5\t直説法現在 1\tsuelo\t語幹母音 o→ue（強勢のある音節）",
      "17\t直説法未来 1\t\t欠如動詞：soler にはこの時制の形がない",
      "40\t直説法過去未来 6\t\t欠如動詞：soler にはこの時制の形がない",
      "48\t命令法 2\t\t欠如動詞：soler にはこの時制の形がない",
      "52\t命令法 6\t\t欠如動詞：soler にはこの時制の形がない",
      "53\t直説法現在完了 1\the solido\thaber の直説法現在 he ＋ 過去分詞 solido",
      "95\t接続法過去 se 形 1\tsoliese\t規則形"},
     {}},
    // Not in the model table: explained as regular, and stderr says so.
    {"UnknownVerbAsRegular", "tuitear", "規則動詞 (-ar)",
     {"5\t直説法現在 1\ttuiteo\t規則形"}, {"表にない動詞", "規則動詞"}},
};

class Explain : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(Explain, PrintsTheModelThenEveryFormWithItsReason)
{
    const ExplainCase& c = GetParam();
    support::TempDir dir;
    const Outcome run = runTavorin({"--explain", c.verb}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> got = lines(run.out);
    ASSERT_EQ(got.size(), 1u + 53u + 48u);
    EXPECT_EQ(got[0], "型\t" + c.model);
    for (const auto& line : c.lines)
        EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << "missing line: " << line;
    // The card's fields as --conjugate gives them (index, caption and form),
    // and every form after them numbered on and captioned as the card's are.
    const std::vector<std::string> conjugated = lines(runTavorin({"--conjugate", c.verb}, dir.path()).out);
    ASSERT_EQ(conjugated.size(), 53u);
    for (std::size_t i = 1; i < got.size(); ++i) {
        const std::string& line = got[i];
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        const std::size_t reason = line.rfind('\t');
        if (i <= 53) {
            EXPECT_EQ(line.substr(0, reason), conjugated[i - 1]);
        } else {
            EXPECT_TRUE(line.starts_with(std::to_string(i - 1) + "\t")) << line;
        }
        // Every form (index 5 on), or its absence, has its reason.
        if (i > 5) {
            EXPECT_LT(reason + 1, line.size()) << "no reason: " << line;
        }
    }
    EXPECT_TRUE(got[54].starts_with("53\t直説法現在完了 1\t")) << got[54];
    EXPECT_TRUE(got[101].starts_with("100\t接続法過去 se 形 6\t")) << got[101];
    EXPECT_TRUE(run.out.ends_with("\n"));
    if (c.errHas.empty()) {
        EXPECT_THAT(run.err, IsEmpty());
    }
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    EXPECT_TRUE(folderSnapshot(dir).empty()) << "tavorin created a file";
}

INSTANTIATE_TEST_SUITE_P(Each, Explain, ::testing::ValuesIn(explainCases), support::caseName);

// ---------------------------------------------------------------------------
// tavorin loads no Qt library, as the dynamic loader lists what it loads
// (what ldd shows); for the windows it becomes the windows program, found
// beside it or in the installed place from its folder.

TEST(Program, LoadsNoQtLibraryNorSqlite)
{
    support::TempDir dir;
    const Outcome run = runTavorin({"--version"}, dir.path(), {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("libc.so")) << "not the loader's list";
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("libQt")));
    // The study records are the windows' alone.
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("libsqlite3")));
}

namespace {

struct WindowsPlaceCase {
    std::string name;
    std::string place; // the windows program's folder, from tavorin's; empty: nowhere
    std::vector<std::string> args;
    int status;
    std::vector<std::string> errHas;
};
void PrintTo(const WindowsPlaceCase& c, std::ostream* os) { support::printName(c, os); }

const std::vector<WindowsPlaceCase> windowsPlaceCases = {
    // Started, the windows program ends without a display, with its own line.
    {"Installed", TAVORIN_WINDOWS_PLACE, {}, 1, {NoDisplay}},
    {"Beside", ".", {"-style", "fusion", "."}, 1, {NoDisplay}},
    {"Nowhere", "", {"."}, 2, {"tavorin-windows", "ありません", "インストールし直して"}},
    // A mode needs no windows program.
    {"NowhereForAMode", "", {"--conjugate", "hablar"}, 0, {}},
};

class WindowsProgram : public ::testing::TestWithParam<WindowsPlaceCase> {};

} // namespace

TEST_P(WindowsProgram, IsFoundFromTavorinsFolder)
{
    const WindowsPlaceCase& c = GetParam();
    support::TempDir dir;
    std::filesystem::create_directories(dir.file("bin"));
    std::filesystem::create_directories(dir.file("work"));
    std::filesystem::copy_file(TAVORIN_BINARY, dir.file("bin/tavorin"));
    if (!c.place.empty()) {
        const std::filesystem::path folder = std::filesystem::path(dir.file("bin")) / c.place;
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(TAVORIN_WINDOWS_BINARY, folder / "tavorin-windows");
    }

    const Outcome run = runTavorin(c.args, dir.file("work"), {}, dir.file("bin/tavorin"));

    EXPECT_EQ(run.status, c.status) << run.err;
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    if (c.errHas.empty()) {
        EXPECT_THAT(run.err, IsEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("work")));
}

INSTANTIATE_TEST_SUITE_P(Each, WindowsProgram, ::testing::ValuesIn(windowsPlaceCases), support::caseName);

// ---------------------------------------------------------------------------
// --check on small tables written here byte for byte: 1,060-byte records of
// 53 blank-filled 20-byte slots. Texts are CP932; the accented letters are
// in their Shift_JIS-2004 form, as given by
//   python3 -c "print('hablé'.encode('shift_jis_2004').hex(' '))"
// (á is 85 76, é 85 7E, í 85 83, ó 85 89, ñ 85 87; 持つ in CP932 8E 9D 82 C2).

using Fields = std::vector<std::pair<int, std::string>>;

std::string record(const Fields& fields)
{
    std::string bytes(53 * 20, ' ');
    for (const auto& [index, text] : fields)
        bytes.replace(std::size_t(index) * 20, text.size(), text);
    return bytes;
}

// hablar, all it has right; tener with two wrong forms (tenes, tuvé); a
// record that is no verb; an empty one; reír with the former "rió" (a variant,
// not a difference); bañarse, reflexive, right.
std::string table(bool withWrongForms)
{
    return record({{0, "hablar"}, {1, "hablado"}, {5, "hablo"}, {41, "habl\x85\x7e"}, {51, "hablad"}})
        + record({{0, "tener"}, {5, "tengo"}, {6, withWrongForms ? "tenes" : "tienes"},
                  {41, withWrongForms ? "tuv\x85\x7e" : "tuve"}, {3, "\x8e\x9d\x82\xc2"}, {47, ""}})
        + record({{0, "xyz"}, {5, "abc"}})
        + record({})
        + record({{0, "re\x85\x83r"}, {43, "ri\x85\x89"}})
        + record({{0, "ba\x85\x87" "arse"}, {5, "me ba\x85\x87o"}, {48, "b\x85\x76\x85\x87" "ate"}});
}

// Many blocks of records, checked side by side: every 97th record has a
// wrong form, and the lines must still come in record order.
constexpr int ManyRecords = 1000;

std::string manyRecords()
{
    std::string bytes;
    for (int n = 1; n <= ManyRecords; ++n)
        bytes += record({{0, "comer"}, {5, n % 97 == 0 ? "comi" : "como"}, {41, "com\x85\x83"}});
    return bytes;
}

std::string manyRecordsDifferences()
{
    std::string lines;
    for (int n = 97; n <= ManyRecords; n += 97)
        lines += std::to_string(n) + "\t直説法現在 1\tcomi\tcomo\n";
    return lines;
}

struct CheckCase {
    std::string name;
    // Makes esp_verb.dat (or what stands at its name) in the folder.
    std::function<void(const support::TempDir&)> make;
    int status;
    std::string out;
    std::vector<std::string> errHas;
};
void PrintTo(const CheckCase& c, std::ostream* os) { support::printName(c, os); }

const std::vector<CheckCase> checkCases = {
    {"WrongFormsListedInRecordOrder",
     [](const support::TempDir& d) { support::writeBytes(d.file("esp_verb.dat"), table(true)); }, 1,
     "2\t直説法現在 2\ttenes\ttienes\n"
     "2\t直説法過去 1\ttuvé\ttuve\n",
     {"4 件を点検しました", "1 件に 2 個", "1 件は不定法が空、1 件は動詞でないため点検していません"}},
    {"AllRight",
     [](const support::TempDir& d) { support::writeBytes(d.file("esp_verb.dat"), table(false)); }, 0, "",
     {"4 件を点検しました", "規則と異なる項目はありません", "1 件は不定法が空、1 件は動詞でないため"}},
    {"ManyBlocksInRecordOrder",
     [](const support::TempDir& d) { support::writeBytes(d.file("esp_verb.dat"), manyRecords()); }, 1,
     manyRecordsDifferences(), {"1000 件を点検しました", "10 件に 10 個"}},
    // internacionalizáramos takes 22 bytes: the field holds its first 20, which no check calls wrong.
    {"FormTooLongForItsField",
     [](const support::TempDir& d) {
         support::writeBytes(d.file("esp_verb.dat"),
                             record({{0, "internacionalizar"}, {32, "internacionaliz\x85\x76ram"}}));
     },
     0, "1\t接続法過去 ra 形 4\tinternacionalizáram\t入りきらない形：internacionalizáramos\n",
     {"1 件を点検しました", "規則と異なる項目はありません", "20 バイトに入りきらない形が 1 個"}},
    {"EmptyTable", [](const support::TempDir& d) { support::writeBytes(d.file("esp_verb.dat"), ""); }, 0, "",
     {"0 件を点検しました"}},
    // The file's name leading nowhere: opening would create the link's target.
    {"LinkToNothing",
     [](const support::TempDir& d) { ASSERT_EQ(symlink("elsewhere.dat", d.file("esp_verb.dat").c_str()), 0); }, 2, "",
     {"esp_verb.dat がありません"}},
    {"Folder", [](const support::TempDir& d) { ASSERT_EQ(mkdir(d.file("esp_verb.dat").c_str(), 0777), 0); }, 2, "",
     {"esp_verb.dat を開けません", "同じ名前のフォルダがあります"}},
    {"Pipe", [](const support::TempDir& d) { ASSERT_EQ(mkfifo(d.file("esp_verb.dat").c_str(), 0666), 0); }, 2, "",
     {"esp_verb.dat は通常のファイルではないため、開けません", "名前付きパイプです"}},
    // One record more than record numbers reach (a sparse file: no bytes written).
    {"TooManyRecords",
     [](const support::TempDir& d) {
         support::writeBytes(d.file("esp_verb.dat"), "");
         ASSERT_EQ(truncate(d.file("esp_verb.dat").c_str(), 32768 * 1060), 0);
     },
     2, "", {"32767 件を超える活用表があり、開けません"}},
};

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, PrintsTheDifferencesAndLeavesTheFolderAsItWas)
{
    const CheckCase& c = GetParam();
    support::TempDir dir;
    c.make(dir);
    const auto before = folderSnapshot(dir);

    const Outcome run = runTavorin({"--check"}, dir.path());

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    EXPECT_EQ(folderSnapshot(dir), before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(Each, Check, ::testing::ValuesIn(checkCases), support::caseName);

// Another copy holds the table: --check and --find are refused with the
// windows' sentence, before any journal is made.
TEST(CheckLocked, RefusedWhileAnotherProcessHoldsTheLock)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--check"}, {"--find", "tuve"}}) {
        support::TempDir dir;
        support::writeBytes(dir.file("esp_verb.dat"), table(true));
        const int held = open(dir.file("esp_verb.dat").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        const auto before = folderSnapshot(dir);

        const Outcome run = runTavorin(args, dir.path());
        close(held);

        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_THAT(run.out, IsEmpty()) << args[0];
        EXPECT_THAT(run.err, HasSubstr("esp_verb.dat は別のプログラムが使用中です")) << args[0];
        EXPECT_EQ(folderSnapshot(dir), before) << args[0];
    }
}

// --find on the same small table: every field of every record, as the find
// window searches, printed in record and field order.
struct FindCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string out;
    // Makes esp_verb.dat; none: the table above.
    std::function<void(const support::TempDir&)> make = {};
    std::vector<std::string> errHas = {};
};
void PrintTo(const FindCase& c, std::ostream* os) { support::printName(c, os); }

// The wrong forms of manyRecords, as --find prints them.
std::string manyRecordsHits()
{
    std::string lines;
    for (int n = 97; n <= ManyRecords; n += 97)
        lines += std::to_string(n) + "\t直説法現在 1\tcomi\n";
    return lines;
}

const std::vector<FindCase> findCases = {
    {"AccentsIgnoredByDefault", {"--find", "tuve"}, 0, "2\t直説法過去 1\ttuvé\n"},
    {"AccentsToldApart", {"--find", "tuve", "--accents"}, 1, ""},
    {"AccentedTextWithAccents", {"--find", "--accents", "tuvé"}, 0, "2\t直説法過去 1\ttuvé\n"},
    // "ban" finds ñ as n and á as a: three fields of one record, in field order.
    {"TildeAsPlainLetter", {"--find", "ban"}, 0,
     "6\t不定法\tbañarse\n6\t直説法現在 1\tme baño\n6\t命令法 2\tbáñate\n"},
    {"CaseIgnoredInFieldOrder", {"--find", "HABL"}, 0,
     "1\t不定法\thablar\n1\t過去分詞\thablado\n1\t直説法現在 1\thablo\n1\t直説法過去 1\thablé\n"
     "1\t命令法 5\thablad\n"},
    {"InRecordOrder", {"--find", "te"}, 0,
     "2\t不定法\ttener\n2\t直説法現在 1\ttengo\n2\t直説法現在 2\ttenes\n6\t命令法 2\tbáñate\n"},
    {"ExactWholeField", {"--find", "hablo", "--exact"}, 0, "1\t直説法現在 1\thablo\n"},
    {"ExactNotAPart", {"--find", "habl", "--exact"}, 1, ""},
    {"ExactWithoutAccents", {"--find", "--exact", "RIO"}, 0, "5\t直説法過去 3\trió\n"},
    {"JapaneseMeaning", {"--find", "持つ"}, 0, "2\t追加項目 1\t持つ\n"},
    {"NoHit", {"--find", "zzz"}, 1, ""},
    {"EmptyTable", {"--find", "a"}, 1, "",
     [](const support::TempDir& d) { support::writeBytes(d.file("esp_verb.dat"), ""); }},
    // comí is not comi once accents count: only the wrong forms.
    {"ManyRecords", {"--find", "comi", "--exact", "--accents"}, 0, manyRecordsHits(),
     [](const support::TempDir& d) { support::writeBytes(d.file("esp_verb.dat"), manyRecords()); }},
    // "tuvé" in Latin-1, as a terminal in another encoding sends it.
    {"TextNotUtf8", {"--find", "tuv\xe9"}, 2, "", {}, {"UTF-8 の文字として読めません", "tavorin --help"}},
    {"Folder", {"--find", "tuve"}, 2, "",
     [](const support::TempDir& d) { ASSERT_EQ(mkdir(d.file("esp_verb.dat").c_str(), 0777), 0); },
     {"esp_verb.dat を開けません"}},
};

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, PrintsEveryHitAndLeavesTheFolderAsItWas)
{
    const FindCase& c = GetParam();
    support::TempDir dir;
    if (c.make)
        c.make(dir);
    else
        support::writeBytes(dir.file("esp_verb.dat"), table(true));
    const auto before = folderSnapshot(dir);

    const Outcome run = runTavorin(c.args, dir.path());

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (c.errHas.empty() && c.status != 2) {
        EXPECT_THAT(run.err, IsEmpty());
    }
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    EXPECT_EQ(folderSnapshot(dir), before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(Each, Find, ::testing::ValuesIn(findCases), support::caseName);

} // namespace

// ---------------------------------------------------------------------------
// --export-csv and --export-anki on the table in the folder: the file
// written whole, the table and its folder otherwise as they were.

namespace {

struct ExportCase {
    std::string name;
    std::string option;
    std::string target;   // relative to the folder
    int status;
    std::string begins;   // the written file's first bytes; empty: no file
    std::vector<std::string> has;
    std::vector<std::string> errHas;
};
void PrintTo(const ExportCase& c, std::ostream* os) { support::printName(c, os); }

const std::vector<ExportCase> exportCases = {
    {"Csv", "--export-csv", "out.csv", 0, "\xEF\xBB\xBF不定法,過去分詞,現在分詞,追加項目 1,追加項目 2,直説法現在 1",
     {"\r\nhablar,hablado,,,,hablo,", "tener,,,持つ,,tengo,tenes,", "tuvé", "ba\xC3\xB1" "arse"}, {"6 件の活用表を out.csv に書き出しました"}},
    {"Anki", "--export-anki", "out.txt", 0, "#separator:tab\n#html:false\n",
     {"#deck:", "#guid column:", "#tags column:", "#if matches:update current\n", "tener"}, {"6 件の活用表を out.txt に書き出しました"}},
    {"IntoAMissingFolder", "--export-csv", "missing/out.csv", 2, "", {}, {"out.csv"}},
    // An option where the file's name goes is no file's name; "./--check" is.
    {"OptionAsFile", "--export-csv", "--check", 2, "", {}, {"「--check」", "オプション", "./--check"}},
    {"ShortOptionAsFile", "--export-anki", "-x", 2, "", {}, {"「-x」", "オプション"}},
    {"EmptyName", "--export-csv", "", 2, "", {}, {"ファイルの名前を付けてください"}},
    {"FileNamedLikeAnOption", "--export-csv", "./--check", 0, "\xEF\xBB\xBF", {"hablar"}, {"./--check に書き出しました"}},
    // A name in another encoding (Latin-1 "café") is the file's, byte for byte.
    {"FileNameNotUtf8", "--export-csv", "caf\xe9.csv", 0, "\xEF\xBB\xBF", {"hablar"}, {"に書き出しました"}},
};

class Export : public ::testing::TestWithParam<ExportCase> {};

} // namespace

TEST_P(Export, WritesTheTableLeavingItAsItWas)
{
    const ExportCase& c = GetParam();
    support::TempDir dir;
    support::writeBytes(dir.file("esp_verb.dat"), table(true));
    const auto before = folderSnapshot(dir);

    const Outcome run = runTavorin({c.option, c.target}, dir.path());

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_THAT(run.out, IsEmpty());
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    auto after = folderSnapshot(dir);
    if (c.begins.empty()) {
        EXPECT_EQ(after, before);
        return;
    }
    const std::string written = support::readBytes(dir.file(c.target));
    EXPECT_EQ(written.substr(0, c.begins.size()), c.begins);
    for (const auto& text : c.has)
        EXPECT_THAT(written, HasSubstr(text));
    after.erase(std::filesystem::path(c.target).filename().string());
    EXPECT_EQ(after, before) << "the table or its folder changed";
}

INSTANTIATE_TEST_SUITE_P(Each, Export, ::testing::ValuesIn(exportCases), support::caseName);


// ---------------------------------------------------------------------------
// The readers (--check, --find, the exports) only read: side by side under
// the table's shared lock, with no journal made; a store a crash left torn
// is not read but said, until the windows' start has put it back.

namespace {

const std::vector<std::vector<std::string>> Readers = {
    {"--check"}, {"--find", "tuve"}, {"--export-csv", "out.csv"}, {"--export-anki", "out.txt"}};

// Status 0 or 1, as each reader ends on table(true).
int statusOf(const std::vector<std::string>& reader) { return reader[0] == "--check" ? 1 : 0; }

} // namespace

// Another reader holds the table's shared lock, and six --check run at
// once beside it: each reads the whole table, and the folder gains nothing
// but the exports' files.
TEST(Readers, ShareTheTable)
{
    support::TempDir dir;
    support::writeBytes(dir.file("esp_verb.dat"), table(true));
    const int held = open(dir.file("esp_verb.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_SH | LOCK_NB), 0);
    const auto before = folderSnapshot(dir);

    std::vector<std::vector<std::string>> runs = Readers;
    for (int i = 0; i < 5; ++i)
        runs.push_back({"--check"});
    std::vector<Outcome> outcomes(runs.size());
    {
        std::vector<std::jthread> side;
        for (std::size_t i = 0; i < runs.size(); ++i)
            side.emplace_back([&, i] { outcomes[i] = runTavorin(runs[i], dir.path()); });
    }
    close(held);

    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(outcomes[i].status, statusOf(runs[i])) << runs[i][0] << ": " << outcomes[i].err;
        EXPECT_THAT(outcomes[i].err, ::testing::Not(HasSubstr("使用中"))) << runs[i][0];
    }
    EXPECT_EQ(outcomes[0].out, "2\t直説法現在 2\ttenes\ttienes\n2\t直説法過去 1\ttuvé\ttuve\n");
    auto after = folderSnapshot(dir);
    after.erase("out.csv");
    after.erase("out.txt");
    EXPECT_EQ(after, before);
}

// A torn store of record 2, and the journal the store left, made here as
// the file layer writes it.
TEST(Readers, RefuseATornStoreAndTouchNothing)
{
    for (const std::vector<std::string>& reader : Readers) {
        support::TempDir dir;
        const std::string path = dir.file("esp_verb.dat");
        const std::string before = table(true);
        std::string torn = before;
        torn.replace(1060, 530, std::string(530, 'n'));
        support::writeBytes(path, torn);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        verbdata::JournalEntry entry;
        entry.file = verbdata::FileIdentity::of(st);
        entry.offset = 1060;
        entry.oldLength = static_cast<std::int64_t>(before.size());
        entry.recordLength = 1060;
        entry.oldBytes = before.substr(1060, 1060);
        entry.newBytes = std::string(1060, 'n');
        support::writeBytes(path + "-journal", verbdata::Journal::encode(entry));
        const auto snapshot = folderSnapshot(dir);

        const Outcome run = runTavorin(reader, dir.path());

        EXPECT_EQ(run.status, 2) << reader[0];
        EXPECT_THAT(run.out, IsEmpty()) << reader[0];
        EXPECT_THAT(run.err, HasSubstr("esp_verb.dat には前回の保存が途中で終わった記録が残っている")) << reader[0];
        EXPECT_THAT(run.err, HasSubstr("引数なしで起動")) << reader[0];
        EXPECT_EQ(folderSnapshot(dir), snapshot) << reader[0];
    }
}

// ---------------------------------------------------------------------------
// The program's own files are no export's target, however they are named:
// refused with status 2 before anything is written or even opened.

namespace {

struct OwnFileCase {
    std::string name;
    std::string file;
    std::string role; // what the refusal says the file is
};
const OwnFileCase ownFileCases[] = {
    {"Table", "esp_verb.dat", "活用表のファイル"},
    {"Journal", "esp_verb.dat-journal", "ジャーナル"},
    {"SetAsideJournal", "esp_verb.dat-journal.invalid-20261221-010203", "残された"},
    {"StudyDatabase", "esp_verb.study.sqlite", "学習記録"},
    {"StudyLog", "esp_verb.study.sqlite-wal", "学習記録"},
    {"StudyIndex", "esp_verb.study.sqlite-shm", "学習記録"},
};
void PrintTo(const OwnFileCase& c, std::ostream* os) { *os << c.name; }
const std::pair<const char*, const char*> ownFileSpellings[] = {
    {"Plain", ""}, {"Dot", "./"}, {"DotDot", "sub/../"}, {"SymbolicLink", "link"},
};

class OwnFileTarget
    : public ::testing::TestWithParam<std::tuple<OwnFileCase, std::pair<const char*, const char*>, const char*>> {};

} // namespace

TEST_P(OwnFileTarget, IsRefusedLeavingTheFolderAsItWas)
{
    const auto& [own, spelling, option] = GetParam();
    support::TempDir dir;
    support::writeBytes(dir.file("esp_verb.dat"), table(true));
    // A journal between stores is empty; the others hold something to lose.
    support::writeBytes(dir.file("esp_verb.dat-journal"), "");
    for (const char* name : {"esp_verb.dat-journal.invalid-20261221-010203", "esp_verb.study.sqlite",
                             "esp_verb.study.sqlite-wal", "esp_verb.study.sqlite-shm"})
        support::writeBytes(dir.file(name), std::string("kept ") + name);
    std::filesystem::create_directory(dir.file("sub"));
    std::string target = spelling.second + own.file;
    if (std::string_view(spelling.second) == "link") {
        std::filesystem::create_symlink("../" + own.file, dir.file("sub/export.txt"));
        target = "sub/export.txt";
    }
    const auto before = folderSnapshot(dir);
    const auto linkBefore = support::FileSnapshot::of(dir.file("sub/export.txt"));

    const Outcome run = runTavorin({option, target}, dir.path());

    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr(target + " には書き出せません"));
    EXPECT_THAT(run.err, HasSubstr(own.role));
    EXPECT_EQ(folderSnapshot(dir), before) << "the table or its files changed";
    EXPECT_EQ(support::FileSnapshot::of(dir.file("sub/export.txt")), linkBefore);
}

INSTANTIATE_TEST_SUITE_P(Each, OwnFileTarget,
                         ::testing::Combine(::testing::ValuesIn(ownFileCases), ::testing::ValuesIn(ownFileSpellings),
                                            ::testing::Values("--export-csv", "--export-anki")),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + std::get<1>(info.param).first +
                                    (std::string_view(std::get<2>(info.param)) == "--export-csv" ? "Csv" : "Anki");
                         });

// A named pipe is refused at once: not opened (which would wait for a
// reader), not replaced by a file.
TEST(ExportToPipe, IsRefusedWithoutWaiting)
{
    support::TempDir dir;
    support::writeBytes(dir.file("esp_verb.dat"), table(true));
    ASSERT_EQ(mkfifo(dir.file("out.csv").c_str(), 0600), 0);
    const Outcome run = runTavorin({"--export-csv", "out.csv"}, dir.path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("名前付きパイプ"));
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("out.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}


// ---------------------------------------------------------------------------
// --table: the readers read the table it names, and its own files are the
// ones an export may not overwrite; what they write goes where the working
// folder says, and the table's folder stays as it was.

namespace {

struct TableCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string written;              // a file the run writes in the working folder
    std::vector<std::string> errHas = {};
};
void PrintTo(const TableCase& c, std::ostream* os) { support::printName(c, os); }

const std::string CheckLines = "2\t直説法現在 2\ttenes\ttienes\n2\t直説法過去 1\ttuvé\ttuve\n";

const std::vector<TableCase> tableCases = {
    {"CheckFolder", {"--check", "--table", "elsewhere"}, 1, CheckLines, ""},
    {"CheckFolderWithSlash", {"--table", "elsewhere/", "--check"}, 1, CheckLines, ""},
    {"CheckFile", {"--check", "--table=elsewhere/esp_verb.dat"}, 1, CheckLines, ""},
    {"CheckThroughALink", {"--check", "--table", "link"}, 1, CheckLines, ""},
    {"Find", {"--find=tuve", "--table", "elsewhere"}, 0, "2\t直説法過去 1\ttuvé\n", ""},
    {"ExportCsv", {"--export-csv", "out.csv", "--table", "elsewhere"}, 0, "", "out.csv"},
    {"ExportAnki", {"--table", "elsewhere", "--export-anki=out.txt"}, 0, "", "out.txt"},
    // The study database beside the chosen table is its, not one to export over.
    {"StudyDatabaseBesideIt", {"--export-csv", "elsewhere/esp_verb.study.sqlite", "--table", "elsewhere"}, 2, "", "",
     {"には書き出せません", "学習記録"}},
    {"TableItself", {"--export-anki", "link/esp_verb.dat", "--table", "elsewhere"}, 2, "", "",
     {"には書き出せません", "活用表のファイル"}},
};

class TableElsewhere : public ::testing::TestWithParam<TableCase> {};

} // namespace

TEST_P(TableElsewhere, IsTheOneReadAndStaysAsItWas)
{
    const TableCase& c = GetParam();
    support::TempDir dir;
    std::filesystem::create_directory(dir.file("elsewhere"));
    support::writeBytes(dir.file("elsewhere/esp_verb.dat"), table(true));
    support::writeBytes(dir.file("elsewhere/esp_verb.study.sqlite"), "kept");
    std::filesystem::create_directory_symlink("elsewhere", dir.file("link"));
    const auto before = folderSnapshot(dir);
    std::map<std::string, support::FileSnapshot> tableBefore;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("elsewhere")))
        tableBefore[entry.path().filename().string()] = support::FileSnapshot::of(entry.path().string());

    const Outcome run = runTavorin(c.args, dir.path());

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    for (const auto& text : c.errHas)
        EXPECT_THAT(run.err, HasSubstr(text));
    auto after = folderSnapshot(dir);
    if (!c.written.empty()) {
        EXPECT_THAT(support::readBytes(dir.file(c.written)), HasSubstr("hablar"));
        after.erase(c.written);
    }
    EXPECT_EQ(after, before) << "the working folder changed";
    std::map<std::string, support::FileSnapshot> tableAfter;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("elsewhere")))
        tableAfter[entry.path().filename().string()] = support::FileSnapshot::of(entry.path().string());
    EXPECT_EQ(tableAfter, tableBefore) << "the table's folder changed";
}

INSTANTIATE_TEST_SUITE_P(Each, TableElsewhere, ::testing::ValuesIn(tableCases), support::caseName);

// ---------------------------------------------------------------------------
// A second start of the windows on a table a first copy shows: two real
// copies on Qt's offscreen platform, each with a private home and runtime
// folder (where the copies' socket is), every wait bounded.

namespace {

constexpr int WindowBoundMs = 30'000;

// One test's homes: the settings and the copies' sockets stay in here.
struct Homes {
    support::TempDir home;
    support::TempDir runtime;
    Homes() { chmod(runtime.path().c_str(), 0700); }
    std::vector<std::string> env() const
    {
        return {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file(".config"), "XDG_RUNTIME_DIR=" + runtime.path()};
    }
};

const std::vector<std::string> Offscreen = {"-platform", "offscreen"};

std::vector<std::string> windowArgs(const std::vector<std::string>& more)
{
    std::vector<std::string> args = Offscreen;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The copies listening in the runtime folder: the sockets there that take a connection.
int listeningCopies(const Homes& homes)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(homes.runtime.path())) {
        if (!entry.is_socket())
            continue;
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, entry.path().c_str(), sizeof address.sun_path - 1);
        if (connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            ++count;
        close(probe);
    }
    return count;
}

// Waits, within the bound, until `count` copies listen; the runtime
// folder's changes wake the wait, and a short tick covers a socket made
// but not yet listening.
bool waitForListening(const Homes& homes, int count)
{
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(watch, homes.runtime.path().c_str(), IN_CREATE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WindowBoundMs);
    bool reached = false;
    while (!(reached = listeningCopies(homes) >= count) && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{watch, POLLIN, 0};
        if (poll(&fd, 1, 50) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    close(watch);
    return reached;
}

bool stillRunning(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void stop(Child& child)
{
    kill(child.pid, SIGKILL);
    finish(child, WindowBoundMs);
}

// Whether the table is held by a copy (its lock taken).
bool held(const std::string& table)
{
    const int fd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

struct SecondStart {
    std::string name;
    std::string folder;   // relative to the test's folder
    std::vector<std::string> args;
};
void PrintTo(const SecondStart& c, std::ostream* os) { support::printName(c, os); }

const std::vector<SecondStart> secondStarts = {
    {"InTheSameFolder", "first", {}},
    {"NamingTheFolder", ".", {"first"}},
    {"NamingTheFile", ".", {"first/esp_verb.dat"}},
    {"ThroughALink", ".", {"link/"}},
    {"WithTableOption", ".", {"--table=first"}},
};

class SecondStartRaisesTheFirst : public ::testing::TestWithParam<SecondStart> {};

} // namespace

// The first copy opened where it was started holds the table and answers a
// later start on the same table, which then ends without a word; the
// first goes on.
TEST_P(SecondStartRaisesTheFirst, AndEnds)
{
    const SecondStart& c = GetParam();
    Homes homes;
    support::TempDir dir;
    std::filesystem::create_directory(dir.file("first"));
    support::writeBytes(dir.file("first/esp_verb.dat"), table(true));
    std::filesystem::create_directory_symlink("first", dir.file("link"));
    Child first = startTavorin(Offscreen, dir.file("first"), homes.env());
    ASSERT_TRUE(waitForListening(homes, 1)) << "the first copy never listened";
    ASSERT_TRUE(held(dir.file("first/esp_verb.dat")));
    const auto before = folderSnapshot(dir);

    const Outcome second = finish(startTavorin(windowArgs(c.args), dir.file(c.folder), homes.env()), WindowBoundMs);

    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.err, ::testing::Not(HasSubstr("使用中")));
    EXPECT_TRUE(stillRunning(first.pid));
    EXPECT_EQ(listeningCopies(homes), 1);
    EXPECT_EQ(folderSnapshot(dir), before) << "the second copy made a file";
    stop(first);
}

INSTANTIATE_TEST_SUITE_P(Each, SecondStartRaisesTheFirst, ::testing::ValuesIn(secondStarts), support::caseName);

// A start on another table is no second start: it opens that table, beside
// the first, and listens for its own; the path argument is the table it
// holds, and the working folder gains nothing.
TEST(SecondStart, OnAnotherTableOpensItsOwn)
{
    Homes homes;
    support::TempDir dir;
    for (const char* folder : {"a", "b"}) {
        std::filesystem::create_directory(dir.file(folder));
        support::writeBytes(dir.file(std::string(folder) + "/esp_verb.dat"), table(true));
    }
    Child first = startTavorin(windowArgs({"a"}), dir.path(), homes.env());
    ASSERT_TRUE(waitForListening(homes, 1));
    Child second = startTavorin(windowArgs({"b/esp_verb.dat"}), dir.path(), homes.env());
    EXPECT_TRUE(waitForListening(homes, 2)) << "the copy on the other table did not start";
    EXPECT_TRUE(held(dir.file("a/esp_verb.dat")));
    EXPECT_TRUE(held(dir.file("b/esp_verb.dat")));
    EXPECT_TRUE(stillRunning(first.pid));
    EXPECT_TRUE(stillRunning(second.pid));
    EXPECT_FALSE(std::filesystem::exists(dir.file("esp_verb.dat"))) << "a table was made in the working folder";
    stop(second);
    stop(first);
}
