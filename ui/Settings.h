#pragma once

namespace ui {

// The user's options, in the desktop's place for per-user settings
// (QSettings under the program's organisation and application name), never
// in the data file or its folder. A missing or unreadable settings file, or
// a value that is not one the program wrote, gives the default.
class Settings {
public:
    // "スペイン語の欄では入力メソッドを使わない": on unless the user turned it off.
    static bool spanishFieldsWithoutInputMethod();
    static void setSpanishFieldsWithoutInputMethod(bool on);
};

} // namespace ui
