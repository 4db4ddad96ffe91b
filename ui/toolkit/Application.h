#pragma once

class QCoreApplication;

namespace toolkit {

// Loads Qt's own Japanese strings so standard buttons read はい / いいえ.
// Returns false when the translation file is missing.
bool installJapaneseTranslation(QCoreApplication& app);

// Ends the program at once: every window is hidden without close events, and
// close handlers that still run check hasEnded() and stand aside.
void End();
bool hasEnded();

// Clears the ended state so one test process can end the program more than once.
void resetEndedForTests();

} // namespace toolkit
