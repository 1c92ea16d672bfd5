#pragma once

#include <QString>

#include <memory>

class QSettings;

// The accessor of the settings file ~/Orvex.ini. Every value is text, kept in
// the INI file's general section. Each reader passes its own default. The
// accessor keeps no cache of its own: create one where a few keys are needed
// and drop it again; what one accessor writes, the next one reads.
class Settings
{
public:
    Settings();
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    // The longest stored text a reader is given, in characters.
    static constexpr int kMaxValueLength = 64 * 1024;

    // The stored text of key, or defaultValue when the key is absent or its
    // text is longer than kMaxValueLength.
    QString value(const QString &key, const QString &defaultValue = QString()) const;
    void setValue(const QString &key, const QString &value);

    // One-line forms for a single key.
    static QString read(const QString &key, const QString &defaultValue = QString());
    static void write(const QString &key, const QString &value);

    // Home folder + native separator + "Orvex.ini", in native separators.
    static QString filePath();

private:
    std::unique_ptr<QSettings> settings_;
};
