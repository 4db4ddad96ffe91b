#include "Settings.h"

#include <cmath>

#include <QCryptographicHash>
#include <QDir>
#include <QSysInfo>
#include <QUuid>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "study/StudyDatabase.h"

namespace ui {

namespace {

const QString SpanishWithoutImKey = QStringLiteral("typing/spanishFieldsWithoutInputMethod");
const QString FsrsWeightsKey = QStringLiteral("study/fsrsWeights");
const QString NewPerDayKey = QStringLiteral("drill/newPerDay");
const QString RetentionKey = QStringLiteral("drill/desiredRetention");
const QString MachineIdKey = QStringLiteral("study/machineId");

} // namespace

bool Settings::kept()
{
    // As QStandardPaths finds the folder: XDG_CONFIG_HOME when it is a
    // full path, else HOME's .config, else (HOME unset) the root's.
    if (QDir::isAbsolutePath(qEnvironmentVariable("XDG_CONFIG_HOME")))
        return true;
    return !qEnvironmentVariableIsEmpty("HOME");
}

// QVariant would read any other word as true; only what we write counts.
bool Settings::readBool(const QSettings& settings, const QString& key, bool fallback)
{
    if (settings.status() != QSettings::NoError)
        return fallback;
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

bool Settings::readBool(const QString& key, bool fallback)
{
    if (!kept())
        return fallback;
    const QSettings settings;
    return readBool(settings, key, fallback);
}

void Settings::writeBool(const QString& key, bool value)
{
    if (!kept())
        return;
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

int Settings::readInt(const QString& key, int fallback, int lowest, int highest)
{
    if (!kept())
        return fallback;
    const QSettings settings;
    if (settings.status() != QSettings::NoError)
        return fallback;
    // Read back from the file every value is a text: "12" counts, "12x" and
    // "1.5" do not.
    bool ok = false;
    const int value = settings.value(key).toString().toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : fallback;
}

void Settings::writeInt(const QString& key, int value)
{
    if (!kept())
        return;
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

QString Settings::readString(const QString& key, const QString& fallback)
{
    if (!kept())
        return fallback;
    const QSettings settings;
    if (settings.status() != QSettings::NoError)
        return fallback;
    const QVariant value = settings.value(key);
    return value.isValid() ? value.toString() : fallback;
}

void Settings::writeString(const QString& key, const QString& value)
{
    if (!kept())
        return;
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

int Settings::newItemsPerDay() { return readInt(NewPerDayKey, 20, 0, 999); }

void Settings::setNewItemsPerDay(int items) { writeInt(NewPerDayKey, items); }

int Settings::desiredRetentionPercent() { return readInt(RetentionKey, 90, 70, 99); }

void Settings::setDesiredRetentionPercent(int percent) { writeInt(RetentionKey, percent); }

bool Settings::spanishFieldsWithoutInputMethod() { return readBool(SpanishWithoutImKey, true); }

void Settings::setSpanishFieldsWithoutInputMethod(bool on) { writeBool(SpanishWithoutImKey, on); }

namespace {

QString folderKey(const QString& kind) { return QStringLiteral("folders/") + kind; }

} // namespace

QString Settings::lastFolder(const QString& kind)
{
    const QString folder = readString(folderKey(kind), QString());
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

void Settings::setLastFolder(const QString& kind, const QString& folder) { writeString(folderKey(kind), folder); }

// The weights as one line of numbers, each with all its digits.
study::FsrsParameters::Weights Settings::fsrsWeights()
{
    study::FsrsParameters::Weights weights = study::FsrsParameters::DefaultWeights;
    if (!kept())
        return weights;
    const QSettings settings;
    if (settings.status() != QSettings::NoError)
        return weights;
    const QStringList words = settings.value(FsrsWeightsKey).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != study::FsrsParameters::WeightCount)
        return weights;
    study::FsrsParameters::Weights read{};
    for (int i = 0; i < study::FsrsParameters::WeightCount; ++i) {
        bool ok = false;
        read[static_cast<std::size_t>(i)] = words[i].toDouble(&ok);
        if (!ok || !std::isfinite(read[static_cast<std::size_t>(i)]))
            return weights;
    }
    return read;
}

void Settings::setFsrsWeights(const study::FsrsParameters::Weights& weights)
{
    if (!kept())
        return;
    QStringList words;
    for (const double w : weights)
        words << QString::number(w, 'g', 17);
    QSettings settings;
    settings.setValue(FsrsWeightsKey, words.join(QLatin1Char(' ')));
    settings.sync();
}

QString Settings::machineId()
{
    auto valid = [](const QString& id) {
        return study::StudyDatabase::validMachine(id.toStdString()) && id.size() == 32;
    };
    if (!kept()) {
        QByteArray system = QSysInfo::machineUniqueId();
        if (system.isEmpty())
            system = QSysInfo::machineHostName().toUtf8();
        return QString::fromLatin1(QCryptographicHash::hash(system, QCryptographicHash::Md5).toHex());
    }
    {
        const QSettings settings;
        const QString id = settings.value(MachineIdKey).toString();
        if (settings.status() == QSettings::NoError && valid(id))
            return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    QSettings settings;
    settings.setValue(MachineIdKey, id);
    settings.sync();
    return id;
}

} // namespace ui

namespace ui {

namespace {

const QString SpeechVarietyKey = QStringLiteral("speech/variety");
const QString SpeechRateKey = QStringLiteral("speech/rate");
const QString DrillSpeaksKey = QStringLiteral("speech/drillSpeaks");
// The varieties as kept: the voices' own language tags.
const QString SpainTag = QStringLiteral("es");
const QString LatinAmericaTag = QStringLiteral("es-419");

} // namespace

Settings::SpeechVariety Settings::speechVariety()
{
    return readString(SpeechVarietyKey, SpainTag) == LatinAmericaTag ? SpeechVariety::LatinAmerica
                                                                      : SpeechVariety::Spain;
}

void Settings::setSpeechVariety(SpeechVariety variety)
{
    writeString(SpeechVarietyKey, variety == SpeechVariety::LatinAmerica ? LatinAmericaTag : SpainTag);
}

int Settings::speechRate() { return readInt(SpeechRateKey, 0, -10, 10); }
void Settings::setSpeechRate(int rate) { writeInt(SpeechRateKey, rate); }
bool Settings::drillSpeaks() { return readBool(DrillSpeaksKey, true); }
void Settings::setDrillSpeaks(bool on) { writeBool(DrillSpeaksKey, on); }

} // namespace ui
