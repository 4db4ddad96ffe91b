#include "CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"
#include "conjugation/Explanation.h"
#include "editing/FailureText.h"
#include "editing/ModRecord.h"
#include "editing/RecordSearch.h"
#include "exchange/ExchangeFileError.h"
#include "exchange/FileAccess.h"
#include "exchange/Utf8.h"
#include "services/OpenTable.h"
#include "services/TableCheck.h"
#include "services/TableExport.h"
#include "services/TableFind.h"
#include "verbdata/FileError.h"
#include "verbdata/VerbRecord.h"
#include "vocabulary/Names.h"

#ifndef TAVORIN_VERSION
#error "TAVORIN_VERSION (the project's version) must be defined"
#endif

namespace app {

namespace {

using verbdata::VerbRecord;
using vocabulary::DataFileName;

constexpr std::string_view HelpText =
    "使い方: tavorin [Qt のオプション] [フォルダー | フォルダー/esp_verb.dat]\n"
    "        tavorin オプション [--table 場所]\n"
    "\n"
    "オプションを付けずに起動すると、今いるフォルダーの esp_verb.dat を開いて\n"
    "ウィンドウを表示します。フォルダーか、その中の esp_verb.dat を付けると、\n"
    "そこの活用表を開きます (ジャーナルと学習記録も同じフォルダーのものを使います)。\n"
    "同じ活用表をもう表示している Tavorin があれば、そのウィンドウを前に出して\n"
    "終わります。\n"
    "\n"
    "  --conjugate 動詞  動詞を規則で活用し、53 項目を 1 行に 1 つずつ\n"
    "                    「番号 TAB 項目名 TAB 活用形」で表示します。\n"
    "                    ファイルもウィンドウも開きません。\n"
    "  --explain 動詞    動詞の活用の型を「型 TAB 型の説明」の 1 行で示し、続いて\n"
    "                    53 項目と、練習だけで出題する 8 つの時制の 48 の形\n"
    "                    (番号 53〜100、項目名は「時制名 人称の番号」) を 1 行に\n"
    "                    1 つずつ「番号 TAB 項目名 TAB 活用形 TAB その形になる理由」で\n"
    "                    表示します。ファイルもウィンドウも開きません。\n"
    "  --check           今いるフォルダーの esp_verb.dat を読み、規則と異なる項目を\n"
    "                    「レコード番号 TAB 項目名 TAB 保存されている形 TAB 規則の形」で\n"
    "                    表示します。ファイルには何も書き込みません。\n"
    "  --find 文字列 [--exact] [--accents]\n"
    "                    今いるフォルダーの esp_verb.dat の全レコードの全項目から\n"
    "                    文字列を探し、見つかった項目を「レコード番号 TAB 項目名 TAB\n"
    "                    項目の内容」でレコード順に表示します。大文字と小文字は\n"
    "                    区別せず、アクセントも区別しません (esta で está も見つかります)。\n"
    "                    --exact は項目全体が一致するものだけ、--accents は\n"
    "                    アクセントを区別します。ファイルには何も書き込みません。\n"
    "  --export-csv ファイル\n"
    "                    今いるフォルダーの esp_verb.dat を CSV (UTF-8、BOM 付き、\n"
    "                    見出し行あり) でファイルに書き出します。\n"
    "  --export-anki ファイル\n"
    "                    同じく Anki に読み込めるテキストファイルに書き出します。\n"
    "                    どちらもウィンドウを開かず、書き終えてから元のファイルと\n"
    "                    置き換えます。\n"
    "  --table 場所      --check、--find、--export-csv、--export-anki が、今いる\n"
    "                    フォルダーの esp_verb.dat の代わりに、場所 (フォルダーか、\n"
    "                    その中の esp_verb.dat) の活用表を読みます。\n"
    "  -h, --help        この説明を表示します。\n"
    "  --version         バージョンを表示します。\n"
    "\n"
    "終了ステータス: 0 正常 (--check では異なる項目なし、--find では見つかった)、\n"
    "1 --check で規則と異なる項目あり (--find では見つからなかった)、2 エラー。\n"
    "値は --find=tuve のように = でつないでも書けます。\n"
    "ウィンドウを開くときは Qt のオプション (-platform、-style など) も使えます。\n";

constexpr std::string_view HelpHint = "使い方は tavorin --help で表示されます。";

using Mode = CommandLine::Mode;

// An option's name, whether it takes a value, and the mode it names (the
// windows' for the rest).
struct OptionName {
    const char* name;
    bool value;
    Mode mode = Mode::Windows;
};

constexpr OptionName ModeOptions[] = {
    {"conjugate", true, Mode::Conjugate},   {"explain", true, Mode::Explain},
    {"check", false, Mode::Check},          {"find", true, Mode::Find},
    {"export-csv", true, Mode::ExportCsv},  {"export-anki", true, Mode::ExportAnki},
    {"help", false, Mode::Help},            {"version", false, Mode::Version},
};
constexpr OptionName OtherOptions[] = {{"exact", false}, {"accents", false}, {"table", true}, {"h", false}};

// QGuiApplication's, QApplication's and the xcb platform's own options, which
// Qt takes with one dash or two, and some also as "-name=value": accepted
// for the windows, which pass them on.
constexpr OptionName QtOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},      {"qwindowicon", true},   {"icon", true},
    {"qwindowtitle", true}, {"title", true},            {"reverse", false},      {"session", true},
    {"testability", false}, {"style", true},            {"stylesheet", true},    {"widgetcount", false},
    {"qmljsdebugger", true}, {"display", true},         {"name", true},          {"visual", true},
    {"nograb", false},     {"dograb", false},
};

bool isModeOption(const OptionName& option)
{
    return &option >= std::begin(ModeOptions) && &option < std::end(ModeOptions);
}

bool isQtOption(const OptionName& option)
{
    return &option >= std::begin(QtOptions) && &option < std::end(QtOptions);
}

// By its name alone, "h" the short name of nothing else.
const OptionName* anyOption(std::string_view name)
{
    for (const auto options : {std::span<const OptionName>(ModeOptions), std::span<const OptionName>(OtherOptions),
                                std::span<const OptionName>(QtOptions)})
        for (const OptionName& option : options)
            if (name == option.name)
                return &option;
    return nullptr;
}

const OptionName& helpOption()
{
    return *std::find_if(std::begin(ModeOptions), std::end(ModeOptions),
                         [](const OptionName& option) { return option.mode == Mode::Help; });
}

// The option a word names: -h and --help are one.
const OptionName* findOption(std::string_view name) { return name == "h" ? &helpOption() : anyOption(name); }

// The arguments read into options, their values and the rest, by hand: a
// process that loads Qt Core only for its parser takes 6 ms to start and
// end where a plain one takes 1.3, more than a whole --find of a common
// word. Read as Qt's parser reads them in its "-platform" mode, since Qt's
// own options reach QApplication so: options anywhere, one dash or two,
// "--name=value" or the value as the next argument (whatever it looks
// like), "--" ending the options, "-" an argument. The words stay bytes: a
// file name or a text not in UTF-8 reaches the mode unchanged.
struct Parsed {
    explicit Parsed(const std::vector<std::string>& args)
    {
        bool onlyArguments = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (onlyArguments || arg.size() < 2 || arg[0] != '-') {
                positional.push_back(arg);
                continue;
            }
            if (arg == "--") {
                onlyArguments = true;
                continue;
            }
            const std::string_view word = std::string_view(arg).substr(arg[1] == '-' ? 2 : 1);
            const std::size_t equals = word.find('=');
            const std::string_view name = word.substr(0, equals);
            const OptionName* option = findOption(name);
            if (!option) {
                // Read on: the first unknown one is said, whatever follows it.
                unknown.emplace_back(name);
                failed = true;
                continue;
            }
            found.push_back(option);
            if (option->value) {
                if (equals != std::string_view::npos) {
                    given[option].emplace_back(word.substr(equals + 1));
                } else if (i + 1 < args.size()) {
                    given[option].push_back(args[++i]);
                } else {
                    failed = true;
                    break;
                }
            } else if (equals != std::string_view::npos) {
                failed = true;
            }
        }
    }

    bool isSet(const OptionName& option) const { return std::find(found.begin(), found.end(), &option) != found.end(); }

    const std::vector<std::string>& values(const OptionName& option) const
    {
        static const std::vector<std::string> none;
        const auto values = given.find(&option);
        return values == given.end() ? none : values->second;
    }

    // The options in the order given, once for each time.
    std::vector<const OptionName*> found;
    std::map<const OptionName*, std::vector<std::string>> given;
    std::vector<std::string> positional;
    // The unknown options' names, without their dashes.
    std::vector<std::string> unknown;
    // Something unknown, a value missing or one given where none is taken.
    bool failed = false;
};

// The arguments as given, bytes in whatever encoding.
class Arguments {
public:
    Arguments(int argc, char* argv[])
    {
        for (int i = 1; i < argc; ++i)
            args_.emplace_back(argv[i]);
    }

    const std::vector<std::string>& args() const { return args_; }

    // The option as the user wrote it ("-style", "--frobnicate"), for the messages.
    std::string spelling(std::string_view name) const
    {
        for (const std::string& arg : args_) {
            if (arg == "--")
                break;
            std::string_view word = arg;
            const std::size_t dashes = word.starts_with("--") ? 2 : word.starts_with('-') ? 1 : 0;
            if (!dashes)
                continue;
            word.remove_prefix(dashes);
            if (word.substr(0, word.find('=')) == name)
                return arg.substr(0, arg.find('='));
        }
        return std::string("--") + std::string(name);
    }

private:
    std::vector<std::string> args_;
};

// The table a PATH names: a file named esp_verb.dat (there or not: opening
// says what is wrong with it), or esp_verb.dat in the folder PATH is.
bool tableAt(const std::string& path, std::string& table)
{
    if (path.empty())
        return false;
    if (std::filesystem::path(path).filename() == DataFileName) {
        table = path;
        return true;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return false;
    table = path.back() == '/' ? path + DataFileName : path + "/" + DataFileName;
    return true;
}

// Standard output is written in large pieces; false when a write failed.
constexpr std::size_t OutputPiece = 64 * 1024;

bool writeOut(std::string& text)
{
    const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    text.clear();
    return written;
}

bool finishOut(std::string& text)
{
    const bool written = writeOut(text);
    return std::fflush(stdout) == 0 && written;
}

void say(std::string_view line)
{
    std::string text = "tavorin: ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void sayFailure(const verbdata::FileError& error) { say(editing::failureText(error)); }

int outputFailed()
{
    say("出力を書き込めません");
    return 2;
}

// A stored text as one cell of a line: without its filling, and with what
// the check reads as a blank (tab, line end, U+0000) written as one.
void appendStored(std::string& out, std::u16string_view stored)
{
    std::u16string_view text = verbdata::withoutFilling(stored);
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c < u' '; })) {
        exchange::appendUtf8(out, text);
        return;
    }
    std::u16string cleaned(text);
    std::replace_if(cleaned.begin(), cleaned.end(), [](char16_t c) { return c < u' '; }, u' ');
    exchange::appendUtf8(out, cleaned);
}


std::string checkSummary(const services::CheckCounts& counts)
{
    std::string summary = std::to_string(counts.checked) + " 件を点検しました。";
    if (counts.differingFields)
        summary += "規則と異なる項目が " + std::to_string(counts.differingRecords) + " 件に " +
                   std::to_string(counts.differingFields) + " 個あります。";
    else
        summary += "規則と異なる項目はありません。";
    if (counts.tooLong)
        summary += "20 バイトに入りきらない形が " + std::to_string(counts.tooLong) +
                   " 個あり、入る所までは規則どおりです。";
    if (counts.regularByDefault)
        summary += "表にない " + std::to_string(counts.regularByDefault) + " 件は規則動詞として点検しました。";
    if (counts.empty || counts.notAVerb) {
        if (counts.empty)
            summary += std::to_string(counts.empty) + " 件は不定法が空" + (counts.notAVerb ? "、" : "のため");
        if (counts.notAVerb)
            summary += std::to_string(counts.notAVerb) + " 件は動詞でないため";
        summary += "点検していません。";
    }
    return summary;
}

} // namespace

CommandLine::CommandLine(int argc, char* argv[])
    : table_(DataFileName)
{
    parse(argc, argv);
}

void CommandLine::parse(int argc, char* argv[])
{
    const Arguments raw(argc, argv);
    const Parsed parser(raw.args());
    if (parser.failed) {
        refuse(raw.args(), parser.unknown.empty() ? std::string() : raw.spelling(parser.unknown.front()));
        return;
    }

    if (parser.isSet(helpOption())) {
        mode_ = Mode::Help;
        return;
    }
    if (parser.isSet(*findOption("version"))) {
        mode_ = Mode::Version;
        return;
    }
    // The mode, named once.
    const OptionName* named = nullptr;
    for (const OptionName* option : parser.found) {
        if (!isModeOption(*option))
            continue;
        if (named && named != option) {
            mode_ = Mode::TwoModes;
            option_ = std::string("--") + named->name;
            argument_ = std::string("--") + option->name;
            return;
        }
        named = option;
    }
    std::vector<std::string> positional = parser.positional;
    if (named) {
        mode_ = named->mode;
        option_ = std::string("--") + named->name;
        if (named->value) {
            const std::vector<std::string>& values = parser.values(*named);
            argument_ = values.front();
            if (values.size() > 1) {
                mode_ = Mode::Extra;
                argument_ = values[1];
                return;
            }
        }
        // "--find --exact tuve": the parser took --exact for the text.
        if (mode_ == Mode::Find)
            for (const char* flag : {"exact", "accents"})
                if (argument_ == std::string("--") + flag || argument_ == std::string("-") + flag) {
                    (std::string_view(flag) == "exact" ? exact_ : accents_) = true;
                    if (positional.empty()) {
                        mode_ = Mode::Incomplete;
                        return;
                    }
                    argument_ = positional.front();
                    positional.erase(positional.begin());
                    break;
                }
        exact_ = exact_ || parser.isSet(*findOption("exact"));
        accents_ = accents_ || parser.isSet(*findOption("accents"));
        // Qt's options are for the windows.
        for (const OptionName& option : QtOptions)
            if (parser.isSet(option)) {
                mode_ = Mode::Extra;
                argument_ = raw.spelling(option.name);
                return;
            }
        if (!positional.empty()) {
            mode_ = Mode::Extra;
            argument_ = positional.front();
            return;
        }
    }
    if (mode_ != Mode::Find)
        for (const char* flag : {"exact", "accents"})
            if (parser.isSet(*findOption(flag))) {
                mode_ = Mode::FindOnly;
                option_ = raw.spelling(flag);
                return;
            }

    // The table: --table's, or the windows' argument.
    std::vector<std::string> tables = parser.values(*findOption("table"));
    if (!named)
        tables.insert(tables.end(), positional.begin(), positional.end());
    if (tables.size() > 1) {
        mode_ = Mode::TwoTables;
        argument_ = tables[1];
        return;
    }
    if (!tables.empty() && !tableAt(tables.front(), table_)) {
        mode_ = Mode::NotATable;
        argument_ = tables.front();
        return;
    }

    // "--export-csv --check" meant no file named "--check"; "./--check"
    // still names one.
    if ((mode_ == Mode::ExportCsv || mode_ == Mode::ExportAnki) && (argument_.empty() || argument_[0] == '-'))
        mode_ = argument_.empty() ? Mode::Incomplete : Mode::OptionAsFile;
}

void CommandLine::refuse(const std::vector<std::string>& args, const std::string& unknown)
{
    if (!unknown.empty()) {
        mode_ = Mode::Unknown;
        option_ = unknown;
        return;
    }
    // What the parser found wrong, found again as it reads: a value missing
    // at the end, or one given to an option that takes none.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--")
            break;
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        const std::string word = arg.substr(arg[1] == '-' ? 2 : 1);
        const std::size_t equals = word.find('=');
        const OptionName* option = anyOption(word.substr(0, equals));
        if (!option)
            continue;
        const std::string spelled = arg.substr(0, arg.find('='));
        if (!option->value && equals != std::string::npos) {
            mode_ = Mode::ValueGiven;
            option_ = spelled;
            argument_ = arg;
            return;
        }
        if (option->value && equals == std::string::npos) {
            if (i + 1 == args.size()) {
                mode_ = Mode::Incomplete;
                option_ = isQtOption(*option) ? spelled : std::string("--") + option->name;
                return;
            }
            ++i;
        }
    }
    mode_ = Mode::Unknown;
    option_ = args.empty() ? std::string() : args.front();
}

int CommandLine::run() const
{
    switch (mode_) {
    case Mode::Windows:
        return 0;
    case Mode::Conjugate:
        return conjugate();
    case Mode::Explain:
        return explain();
    case Mode::Check:
        return check();
    case Mode::Find:
        return find();
    case Mode::ExportCsv:
    case Mode::ExportAnki:
        return exportTable();
    case Mode::Help: {
        std::string text(HelpText);
        return finishOut(text) ? 0 : outputFailed();
    }
    case Mode::Version: {
        std::string text = "tavorin " TAVORIN_VERSION "\n";
        return finishOut(text) ? 0 : outputFailed();
    }
    case Mode::Unknown:
        say("「" + option_ + "」というオプションはありません。" + std::string(HelpHint));
        return 2;
    case Mode::Incomplete:
        if (option_ == "--find")
            say("--find には探す文字列を付けてください (例: tavorin --find tuve)。" + std::string(HelpHint));
        else if (option_ == "--conjugate" || option_ == "--explain")
            say(option_ + " には活用する動詞を 1 つ付けてください (例: tavorin " + option_ + " hablar)。"
                + std::string(HelpHint));
        else if (option_ == "--export-csv" || option_ == "--export-anki")
            say(option_ + " には書き出すファイルの名前を付けてください (例: tavorin " + option_ + " esp_verb.csv)。"
                + std::string(HelpHint));
        else if (option_ == "--table")
            say("--table には活用表のあるフォルダーか、その中の esp_verb.dat を付けてください"
                " (例: tavorin --check --table ~/西語)。" + std::string(HelpHint));
        else
            say(option_ + " には値を付けてください。" + std::string(HelpHint));
        return 2;
    case Mode::Extra:
        say(option_ + " のあとの「" + argument_ + "」は使えません。" + std::string(HelpHint));
        return 2;
    case Mode::ValueGiven:
        say("「" + argument_ + "」: " + option_ + " には値を付けられません。" + std::string(HelpHint));
        return 2;
    case Mode::TwoModes:
        say(option_ + " と " + argument_ + " は一緒に使えません。どちらか 1 つにしてください。" + std::string(HelpHint));
        return 2;
    case Mode::FindOnly:
        say(option_ + " は --find と一緒に使うオプションです (例: tavorin --find tuve " + option_ + ")。"
            + std::string(HelpHint));
        return 2;
    case Mode::NotATable:
        say("「" + argument_ + "」は活用表のあるフォルダーでも " + std::string(DataFileName) +
            " でもありません。フォルダーか、その中の " + std::string(DataFileName) + " を指定してください。" +
            std::string(HelpHint));
        return 2;
    case Mode::TwoTables:
        say("開く活用表は 1 つだけ指定してください (「" + argument_ + "」は使えません)。" + std::string(HelpHint));
        return 2;
    case Mode::OptionAsFile:
        say(option_ + " のあとの「" + argument_ + "」はオプションのように見えるため、書き出すファイルの名前にしません。"
            "その名前のファイルに書き出すときは ./" + argument_ + " のように書いてください。" + std::string(HelpHint));
        return 2;
    }
    return 2;
}

int CommandLine::conjugate() const
{
    const conjugation::Conjugation result = conjugation::Conjugator().conjugate(exchange::fromUtf8(argument_));
    if (!result.conjugated()) {
        say(exchange::toUtf8(result.summary()));
        return 2;
    }
    // The summary is worth a line only when the verb was not in the table:
    // its forms are then the regular ones, which may be wrong for it.
    if (result.regularByDefault)
        say(exchange::toUtf8(result.summary()));
    std::string text;
    for (int i = 0; i < conjugation::layout::FieldCount; ++i) {
        text += std::to_string(i);
        text += '\t';
        exchange::appendUtf8(text, vocabulary::fieldName(i));
        text += '\t';
        exchange::appendUtf8(text, result.field(i));
        text += '\n';
    }
    return finishOut(text) ? 0 : outputFailed();
}

// One form of --explain: index, caption, form and why. The infinitive and
// the free fields have no steps, so no reason; a form the verb lacks has
// its own sentence from the engine, or, without one, is said to be missing.
void appendExplained(std::string& out, int index, std::u16string_view caption,
                     const conjugation::FormExplanation& form)
{
    out += std::to_string(index);
    out += '\t';
    exchange::appendUtf8(out, caption);
    out += '\t';
    exchange::appendUtf8(out, form.form);
    out += '\t';
    if (!form.steps.empty())
        exchange::appendUtf8(out, conjugation::reasonOf(form));
    else if (form.form.empty() && index >= conjugation::layout::FirstForm)
        out += "この動詞にはない形";
    out += '\n';
}

int CommandLine::explain() const
{
    const conjugation::Conjugator conjugator;
    const std::u16string verb = exchange::fromUtf8(argument_);
    // Refused, and the stderr line, as for --conjugate.
    const conjugation::Conjugation result = conjugator.conjugate(verb);
    if (!result.conjugated()) {
        say(exchange::toUtf8(result.summary()));
        return 2;
    }
    if (result.regularByDefault)
        say(exchange::toUtf8(result.summary()));
    const conjugation::Explanation explanation = conjugator.explain(verb);
    std::string text = "型\t";
    exchange::appendUtf8(text, explanation.model);
    text += '\n';
    for (int i = 0; i < conjugation::layout::FieldCount; ++i)
        appendExplained(text, i, vocabulary::fieldName(i), explanation.fields[std::size_t(i)]);
    // The drill's other tenses go on from the card's last index, six
    // persons a tense, captioned as the card's forms are: "直説法現在完了 1".
    for (int i = 0; i < conjugation::Explanation::DrillOnlyFormCount; ++i) {
        const int tense = vocabulary::TenseCount + i / vocabulary::PersonCount;
        std::u16string caption(vocabulary::tenseName(tense));
        caption += u' ';
        caption += static_cast<char16_t>(u'1' + i % vocabulary::PersonCount);
        appendExplained(text, conjugation::layout::FieldCount + i, caption, explanation.drillOnly[std::size_t(i)]);
    }
    return finishOut(text) ? 0 : outputFailed();
}

bool CommandLine::tableIsThere() const
{
    try {
        if (services::tableIsThere(table_))
            return true;
        say(table_ + " がありません");
    } catch (const verbdata::FileError& error) {
        sayFailure(error);
    }
    return false;
}

int CommandLine::check() const
{
    // Said in a sentence of its own, before anything is opened.
    if (!tableIsThere())
        return 2;

    services::CheckCounts counts;
    std::string text;
    bool written = true;
    try {
        // Read only, beside other readers: the windows' refusals, and a
        // store a crash left torn is refused, not read. No journal is made.
        services::ReadOnlyTable table(table_);
        // The lines are written as the blocks come, in record order.
        counts = services::checkTable(table.record(), [&](const services::CheckedBlock& block) {
            for (const services::CheckDifference& d : block.differences) {
                text += std::to_string(d.record);
                text += '\t';
                exchange::appendUtf8(text, vocabulary::fieldName(d.field));
                text += '\t';
                appendStored(text, d.stored);
                text += '\t';
                if (d.tooLong)
                    text += "入りきらない形：";
                exchange::appendUtf8(text, d.rule);
                text += '\n';
            }
            if (text.size() >= OutputPiece)
                written = writeOut(text) && written;
        });
        table.close();
    } catch (const verbdata::FileError& error) {
        sayFailure(error);
        return 2;
    }
    if (!(finishOut(text) && written))
        return outputFailed();
    say(checkSummary(counts));
    return counts.differingFields ? 1 : 0;
}

int CommandLine::find() const
{
    // A text in another encoding would be searched as replacement
    // characters and find nothing, without a word why.
    if (!exchange::isValidUtf8(argument_)) {
        say("--find の探す文字列が UTF-8 の文字として読めません。端末の文字コードを UTF-8 にして入力してください。"
            + std::string(HelpHint));
        return 2;
    }
    editing::RecordSearchOptions options;
    options.ignoreAccents = !accents_;
    options.exact = exact_;
    const editing::RecordSearch search(exchange::fromUtf8(argument_), options);
    if (search.findsNothing()) {
        // An empty text would find nothing anywhere: said, not searched.
        say("--find の探す文字列が空です (例: tavorin --find tuve)。" + std::string(HelpHint));
        return 2;
    }
    // Said in a sentence of its own, as for --check.
    if (!tableIsThere())
        return 2;
    bool written = true;
    std::int64_t found = 0;
    try {
        // Read only, as --check; the lines are written as the blocks come.
        services::ReadOnlyTable table(table_);
        found = services::findInTable(table.record(), search, [&](std::string_view lines) {
            written = std::fwrite(lines.data(), 1, lines.size(), stdout) == lines.size() && written;
        });
        table.close();
    } catch (const verbdata::FileError& error) {
        sayFailure(error);
        return 2;
    }
    if (!(std::fflush(stdout) == 0 && written))
        return outputFailed();
    return found ? 0 : 1;
}

int CommandLine::exportTable() const
{
    // Said in a sentence of its own, as for --check.
    if (!tableIsThere())
        return 2;
    std::int64_t written = 0;
    try {
        // The table, its journals and the study database are refused
        // before the table is even opened.
        const exchange::OwnFiles keep = exchange::OwnFiles::beside(table_);
        exchange::checkTarget(argument_, keep);
        // Read only, as --check, and in blocks as the export is written.
        services::ReadOnlyTable table(table_);
        written = services::exportStored(mode_ == Mode::ExportCsv ? services::ExportFormat::Csv
                                                                  : services::ExportFormat::Anki,
                                         table.record(), argument_, keep);
        table.close();
    } catch (const exchange::RefusedTarget& refused) {
        say(refused.text());
        return 2;
    } catch (const verbdata::FileError& error) {
        sayFailure(error);
        return 2;
    }
    say(std::to_string(written) + " 件の活用表を " + argument_ + " に書き出しました。");
    return 0;
}

} // namespace app
