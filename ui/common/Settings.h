#pragma once

#include "study/Fsrs.h"

class QSettings;
class QString;

namespace ui {

// The user's options, in the desktop's place for per-user settings
// (QSettings under the program's organisation and application name), never
// in the data file or its folder. A missing or unreadable settings file, or
// a value that is not one the program wrote, gives the default.
class Settings {
public:
    // False when the desktop names no folder for them: neither
    // XDG_CONFIG_HOME (a full path) nor HOME is set, where QSettings would
    // take the root folder's ".config". The program then keeps nothing: it
    // reads the defaults and writes no settings.
    static bool kept();

    // A yes-or-no setting: only "true" and "false", as written, count;
    // anything else is the fallback.
    static bool readBool(const QSettings& settings, const QString& key, bool fallback);
    static bool readBool(const QString& key, bool fallback);
    static void writeBool(const QString& key, bool value);

    // A whole number: only one written as such and within [lowest, highest]
    // counts; anything else is the fallback.
    static int readInt(const QString& key, int fallback, int lowest, int highest);
    static void writeInt(const QString& key, int value);
    // A text as written; the fallback when there is none.
    static QString readString(const QString& key, const QString& fallback);
    static void writeString(const QString& key, const QString& value);

    // The drill's settings page: how many new items a day at most
    // (default 20), and the retention the reviews aim at, in percent
    // (70..99, default 90).
    static int newItemsPerDay();
    static void setNewItemsPerDay(int items);
    static int desiredRetentionPercent();
    static void setDesiredRetentionPercent(int percent);

    // "スペイン語の欄では入力メソッドを使わない": on unless the user turned it off.
    static bool spanishFieldsWithoutInputMethod();
    static void setSpanishFieldsWithoutInputMethod(bool on);

    // The folder the File menu's dialogs last chose a file of this kind in
    // ("csv", "anki", "pdf"), as a full path; empty when none was kept.
    static QString lastFolder(const QString& kind);
    static void setLastFolder(const QString& kind, const QString& folder);

    // 学習の記録's 自分の記録に合わせる: the scheduler's weights, FSRS-6's
    // defaults until a fit to the learner's answers was kept. What is
    // stored counts only as FsrsParameters::WeightCount finite numbers.
    static study::FsrsParameters::Weights fsrsWeights();
    static void setFsrsWeights(const study::FsrsParameters::Weights& weights);

    // This machine's id, which names its study database among the
    // machines' beside the table: 32 random hexadecimal digits, made and
    // kept at the first call. Where no settings are kept, one made from
    // the system's machine id (or, lacking that, the host name) instead,
    // the same at every start.
    static QString machineId();

    // 音声の設定: the Spanish voice's variety (Spain's or Latin America's,
    // Spain's unless chosen), its rate from -10 (slowest) to 10 (0 unless
    // chosen), and whether the drill says the table's form once an answer
    // is judged (on unless turned off).
    enum class SpeechVariety { Spain, LatinAmerica };
    static SpeechVariety speechVariety();
    static void setSpeechVariety(SpeechVariety variety);
    static int speechRate();
    static void setSpeechRate(int rate);
    static bool drillSpeaks();
    static void setDrillSpeaks(bool on);
};

} // namespace ui
