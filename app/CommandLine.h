#pragma once

#include <string>

namespace app {

// The program's modes without a window, named by the first argument:
//   --conjugate VERB  the verb's 53 fields by rule, one line each
//   --check           esp_verb.dat in the working folder against the rules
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

    // The mode's exit status: 0 done (--check: no field differs), 1 some
    // field differs from the rules, 2 an error.
    int run() const;

private:
    enum class Mode { Windows, Conjugate, Check, ExportCsv, ExportAnki, Help, Version, Unknown, Incomplete, Extra };

    int conjugate() const;
    int check() const;
    int exportTable() const;

    Mode mode_ = Mode::Windows;
    std::string option_;
    // --conjugate's verb, the export's file, or the argument too many.
    std::string argument_;
};

} // namespace app
