#include "Settings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace ui {

namespace {

const QString SpanishWithoutImKey = QStringLiteral("typing/spanishFieldsWithoutInputMethod");

// QVariant would read any other word as true; only what we write counts.
bool readBool(const QString& key, bool fallback)
{
    const QSettings settings;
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

} // namespace

bool Settings::spanishFieldsWithoutInputMethod() { return readBool(SpanishWithoutImKey, true); }

void Settings::setSpanishFieldsWithoutInputMethod(bool on)
{
    QSettings settings;
    settings.setValue(SpanishWithoutImKey, on);
    settings.sync();
}

} // namespace ui
