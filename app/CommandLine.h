#pragma once

#include <string>

namespace app {

// The program's modes without a window, named by the first argument:
//   --conjugate VERB  the verb's 53 fields by rule, one line each
//   --explain VERB    the verb's model, then its 53 fields and the drill's
//                     48 other forms, each with the reason it is what it is
//   --check           esp_verb.dat in the working folder against the rules
//   --find TEXT [--exact] [--accents]
//                     every field of esp_verb.dat in the working folder that
//                     holds TEXT, as the find window finds it
//   --export-csv FILE, --export-anki FILE
//                     esp_verb.dat in the working folder written out, as the
//                     File menu writes it
//   --help, --version
// Anything else starting with "-" that is not one of Qt's own options is an
// error. Plain C++: no Qt, so none of this needs a display.
class CommandLine {
public:
    CommandLine(int argc, char* argv[]);

    // Whether the arguments name a mode of their own; when not, the windows
    // start, and every argument goes on to QApplication.
    bool namesMode() const { return mode_ != Mode::Windows; }

    // The mode's exit status: 0 done (--check: no field differs; --find:
    // something found), 1 some field differs from the rules (--find:
    // nothing found), 2 an error.
    int run() const;

private:
    enum class Mode { Windows, Conjugate, Explain, Check, Find, ExportCsv, ExportAnki, Help, Version, Unknown, Incomplete, Extra, OptionAsFile };

    int conjugate() const;
    int explain() const;
    int check() const;
    int find() const;
    int exportTable() const;
    // Whether esp_verb.dat is there; if not, says so (status 2 follows).
    bool tableIsThere() const;

    Mode mode_ = Mode::Windows;
    std::string option_;
    // --conjugate's and --explain's verb, --find's text, the export's file, or the argument
    // too many.
    std::string argument_;
    // --find's --exact and --accents.
    bool exact_ = false;
    bool accents_ = false;
};

} // namespace app
