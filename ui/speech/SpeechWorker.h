#pragma once

#include <QObject>
#include <QString>

class QTextToSpeech;

namespace ui {

// Speech's engine, on Speech's thread: everything that may take long
// (the engine's start-up, its voices) happens here.
class SpeechWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void load(const QString& engine);
    // `variety`: 0 Spain's voice, 1 Latin America's; `rate` -1..1.
    void say(const QString& text, int variety, double rate);
    void stop();

signals:
    void loaded(bool ok, const QString& reason);
    // QTextToSpeech::State as a number: Ready 0, Speaking 1, Paused 2, Error 3.
    void stateChanged(int state, const QString& error);

private:
    QTextToSpeech* tts_ = nullptr;
    int variety_ = -1;
};

} // namespace ui
