#include "Speech.h"

#include <QLocale>
#include <QMetaObject>
#include <QTextToSpeech>
#include <QThread>
#include <QVoice>

#include "vocabulary/Names.h"
#include "ui/common/Settings.h"
#include "SpeechWorker.h"

namespace ui {

namespace {

// What the items' tooltips say when there is no speech, by cause.
const char16_t NoPluginText[] =
    u"音声合成のプラグインがありません（qt6-speech-speechd-plugin を入れると読み上げられます）";
const char16_t NoDaemonText[] =
    u"speech-dispatcher に接続できません（speech-dispatcher を入れると読み上げられます）";
const char16_t NoVoiceText[] =
    u"スペイン語の音声がありません（speech-dispatcher-espeak-ng を入れると読み上げられます）";
const char16_t FailedText[] = u"読み上げに失敗しました";

QLocale varietyLocale(int variety)
{
    return variety == 1 ? QLocale(QLocale::Spanish, QLocale::LatinAmerica) : QLocale(QLocale::Spanish, QLocale::Spain);
}

bool hasLocale(const QList<QLocale>& locales, const QLocale& wanted)
{
    for (const QLocale& l : locales)
        if (l.language() == wanted.language() && l.territory() == wanted.territory())
            return true;
    return false;
}

} // namespace

void SpeechWorker::load(const QString& engine)
{
    // The plugin's absence is known without starting anything.
    if (!QTextToSpeech::availableEngines().contains(engine)) {
        emit loaded(false, QString::fromUtf16(NoPluginText));
        return;
    }
    tts_ = new QTextToSpeech(engine, this);
    // An engine in error may still have voices: it fails on the desktop's
    // own language where no voice speaks it, and the Spanish one is set
    // before each text anyway. None at all is no server.
    const QList<QLocale> locales = tts_->availableLocales();
    if (tts_->state() == QTextToSpeech::Error && locales.isEmpty()) {
        emit loaded(false, QString::fromUtf16(NoDaemonText));
        return;
    }
    if (!hasLocale(locales, varietyLocale(0)) && !hasLocale(locales, varietyLocale(1))) {
        emit loaded(false, QString::fromUtf16(NoVoiceText));
        return;
    }
    connect(tts_, &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State state) { emit stateChanged(static_cast<int>(state), tts_->errorString()); });
    emit loaded(true, QString());
}

void SpeechWorker::say(const QString& text, int variety, double rate)
{
    if (!tts_)
        return;
    if (variety != variety_) {
        // The variety chosen, or the other where the machine has only it.
        QLocale locale = varietyLocale(variety);
        if (!hasLocale(tts_->availableLocales(), locale))
            locale = varietyLocale(1 - variety);
        tts_->setLocale(locale);
        // The variety's own voice, not one of espeak-ng's variants of it
        // ("Spanish (Spain)+Adam").
        const QList<QVoice> voices = tts_->availableVoices();
        for (const QVoice& voice : voices)
            if (!voice.name().contains(u'+')) {
                tts_->setVoice(voice);
                break;
            }
        variety_ = variety;
    }
    tts_->setRate(rate);
    tts_->say(text);
}

void SpeechWorker::stop()
{
    if (tts_)
        tts_->stop();
}

Speech::Speech(QObject* parent, QString engine)
    : QObject(parent)
    , engine_(std::move(engine))
{
}

Speech::~Speech()
{
    if (!thread_)
        return;
    // The engine goes on its own thread, after whatever it is doing.
    SpeechWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker] {
        delete worker;
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    thread_->wait();
    delete thread_;
}

void Speech::load()
{
    if (availability_ != Availability::NotLoaded)
        return;
    availability_ = Availability::Loading;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("speech"));
    worker_ = new SpeechWorker;
    worker_->moveToThread(thread_);
    connect(worker_, &SpeechWorker::loaded, this, &Speech::loaded);
    connect(worker_, &SpeechWorker::stateChanged, this, [this](int state, const QString& error) {
        State now = State::Ready;
        if (state == QTextToSpeech::Speaking)
            now = State::Speaking;
        else if (state == QTextToSpeech::Error)
            now = State::Error;
        if (now == State::Error && !unavailable()) {
            availability_ = Availability::Unavailable;
            reason_ = QString::fromUtf16(FailedText) + (error.isEmpty() ? QString() : QStringLiteral("：") + error);
            emit availabilityChanged(availability_);
        }
        if (now == state_)
            return;
        state_ = now;
        emit stateChanged(state_);
    });
    thread_->start();
    const QString engine = engine_;
    SpeechWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker, engine] { worker->load(engine); }, Qt::QueuedConnection);
    emit availabilityChanged(availability_);
}

void Speech::loaded(bool ok, const QString& reason)
{
    availability_ = ok ? Availability::Available : Availability::Unavailable;
    reason_ = reason;
    emit availabilityChanged(availability_);
    if (ok && !pending_.isEmpty())
        send(pending_);
    pending_.clear();
}

bool Speech::isSpanish(QStringView text)
{
    bool letter = false;
    for (QChar c : text) {
        if (c.isLetter()) {
            // Latin letters alone: Basic Latin, Latin-1 and Extended-A
            // hold every Spanish one (á, ñ, ü...); kana, kanji and the
            // full-width letters lie far above.
            if (c.unicode() >= 0x0180)
                return false;
            letter = true;
        } else if (!(c.isSpace() || c.isDigit() || c.isPunct()) || c.unicode() >= 0x0180) {
            return false;
        }
    }
    return letter;
}

bool Speech::say(const QString& text)
{
    const QString spoken = text.trimmed();
    if (!isSpanish(spoken) || unavailable())
        return false;
    if (availability_ != Availability::Available) {
        pending_ = spoken;
        load();
        return true;
    }
    send(spoken);
    return true;
}

void Speech::send(const QString& text)
{
    const int variety = Settings::speechVariety() == Settings::SpeechVariety::LatinAmerica ? 1 : 0;
    const double rate = Settings::speechRate() / 10.0;
    SpeechWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker, text, variety, rate] { worker->say(text, variety, rate); },
                              Qt::QueuedConnection);
}

void Speech::stop()
{
    pending_.clear();
    if (availability_ != Availability::Available)
        return;
    SpeechWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

QString Speech::pronoun(int tense, int person)
{
    const std::u16string_view names = vocabulary::personName(tense, person);
    const std::u16string_view first = names.substr(0, names.find(u'/'));
    return QString::fromUtf16(first.data(), static_cast<qsizetype>(first.size()));
}

QString Speech::tenseText(int tense, const QStringList& forms)
{
    QStringList said;
    for (int p = 0; p < vocabulary::PersonCount && p < forms.size(); ++p) {
        const QString form = forms[p].trimmed();
        if (!vocabulary::hasForm(tense, p) || !isSpanish(form))
            continue;
        said << (tense == vocabulary::tense::Imperative ? form + u' ' + pronoun(tense, p)
                                                          : pronoun(tense, p) + u' ' + form);
    }
    return said.join(QStringLiteral(", "));
}

} // namespace ui
