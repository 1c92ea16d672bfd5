#include "core/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

Settings::Settings() : settings_(new QSettings(filePath(), QSettings::IniFormat))
{
    // A file deleted while the program runs must read as empty: the toolkit
    // shares parsed files between settings objects, so make it look again.
    settings_->sync();
}

// Dropping the settings object writes what is still pending.
Settings::~Settings() = default;

QString Settings::value(const QString &key, const QString &defaultValue) const
{
    const QString text = settings_->value(key, defaultValue).toString();
    // No setting is anywhere near this long; such a value comes from a damaged
    // or foreign file, and passing it on would only make its reader choke.
    return text.size() > kMaxValueLength ? defaultValue : text;
}

void Settings::setValue(const QString &key, const QString &value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

QString Settings::read(const QString &key, const QString &defaultValue)
{
    return Settings().value(key, defaultValue);
}

void Settings::write(const QString &key, const QString &value)
{
    Settings().setValue(key, value);
}

QString Settings::filePath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QDir::separator() + QStringLiteral("Orvex.ini"));
}
