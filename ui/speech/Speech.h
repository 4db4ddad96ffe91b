#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

class QThread;

namespace ui {

class SpeechWorker;

// The Spanish voice: Qt's text to speech through speech-dispatcher, with
// espeak-ng's voices for Spain and Latin America. Nothing of it is loaded
// until the first load() or say(): the engine's start-up (connecting, and
// listing every voice of every language, a few seconds) runs on a thread
// of its own, and nothing here ever waits for it. A text said before the
// engine is there is said once it is (the last one only).
//
// Only Spanish reaches the voice: a text with anything but Latin letters,
// digits, blanks and punctuation (a Japanese gloss, a heading) is refused.
class Speech : public QObject {
    Q_OBJECT
public:
    enum class Availability {
        NotLoaded, // nothing tried yet
        Loading,   // the engine is starting
        Available, // a Spanish voice is there
        Unavailable, // see reason()
    };
    Q_ENUM(Availability)
    enum class State { Ready, Speaking, Error };
    Q_ENUM(State)

    // `engine`: Qt's name of the speech engine.
    explicit Speech(QObject* parent = nullptr, QString engine = QStringLiteral("speechd"));
    ~Speech() override;

    // Starts the engine, if not yet, and returns at once.
    void load();
    Availability availability() const { return availability_; }
    bool unavailable() const { return availability_ == Availability::Unavailable; }
    // Why there is no speech, for the items' tooltips; empty otherwise.
    QString reason() const { return reason_; }
    State state() const { return state_; }

    // Whether `text` is Spanish as the voice may be given it.
    static bool isSpanish(QStringView text);
    // Says `text` in the chosen variety and rate (from the settings),
    // cutting short what is being said. False when it is not Spanish or
    // there is no speech.
    bool say(const QString& text);
    void stop();

    // The person's pronoun as said with a form of the tense: the first of
    // the vocabulary's ("él/ella/usted" gives "él"; the imperative's usted).
    static QString pronoun(int tense, int person);
    // A tense's forms, one per person (empty: none), said with their
    // persons: "yo hablo, tú hablas, …", the imperative's after the form as
    // Spanish says it ("habla tú, hable usted, …"); forms that are not
    // Spanish and the imperative's missing yo are left out.
    static QString tenseText(int tense, const QStringList& forms);

signals:
    void availabilityChanged(ui::Speech::Availability availability);
    void stateChanged(ui::Speech::State state);

private:
    void loaded(bool ok, const QString& reason);
    void send(const QString& text);

    QString engine_;
    QThread* thread_ = nullptr;
    SpeechWorker* worker_ = nullptr;
    Availability availability_ = Availability::NotLoaded;
    State state_ = State::Ready;
    QString reason_;
    QString pending_;
};

} // namespace ui
