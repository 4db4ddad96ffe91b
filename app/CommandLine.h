#pragma once

#include <string>
#include <vector>

namespace app {

// The program's modes without a window, named by an option:
//   --conjugate VERB  the verb's 53 fields by rule, one line each
//   --explain VERB    the verb's model, then its 53 fields and the drill's
//                     48 other forms, each with the reason it is what it is
//   --check           the table against the rules
//   --find TEXT [--exact] [--accents]
//                     every field of the table that holds TEXT, as the find
//                     window finds it
//   --export-csv FILE, --export-anki FILE
//                     the table written out, as the File menu writes it
//   --help, --version
// The table is esp_verb.dat in the working folder, or the one --table PATH
// names (a folder, or a file named esp_verb.dat). Without a mode the windows
// start, on the table a PATH argument names, and Qt's own options go on to
// QApplication. "--option=value" is the same as "--option value". An
// unknown option, an argument too many or a PATH that is no table is an
// error (status 2), said in Japanese. Plain C++, no Qt: the program that
// runs these modes loads no Qt library, and decides here, before any is
// loaded, whether the windows start.
class CommandLine {
public:
    CommandLine(int argc, char* argv[]);

    // Whether the arguments name a mode of their own (an error is one too);
    // when not, the windows start, and every argument goes on to QApplication.
    bool namesMode() const { return mode_ != Mode::Windows; }

    // The table the mode reads or the windows show: esp_verb.dat in the
    // working folder, or where the command line said.
    const std::string& tableFile() const { return table_; }

    // The mode's exit status: 0 done (--check: no field differs; --find:
    // something found), 1 some field differs from the rules (--find:
    // nothing found), 2 an error.
    int run() const;

    enum class Mode {
        Windows, Conjugate, Explain, Check, Find, ExportCsv, ExportAnki, Help, Version,
        // The errors.
        Unknown, Incomplete, Extra, OptionAsFile, ValueGiven, TwoModes, FindOnly, NotATable, TwoTables,
    };

private:
    void parse(int argc, char* argv[]);
    // The parser refused the arguments: says which and why.
    void refuse(const std::vector<std::string>& args, const std::string& unknown);

    int conjugate() const;
    int explain() const;
    int check() const;
    int find() const;
    int exportTable() const;
    // Whether esp_verb.dat is there; if not, says so (status 2 follows).
    bool tableIsThere() const;

    Mode mode_ = Mode::Windows;
    // The mode's option; for an error, the option it is about.
    std::string option_;
    // --conjugate's and --explain's verb, --find's text, the export's file, or the argument
    // too many (as given, byte for byte).
    std::string argument_;
    std::string table_;
    // --find's --exact and --accents.
    bool exact_ = false;
    bool accents_ = false;
};

} // namespace app
