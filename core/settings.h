#pragma once

#include <QString>

// The accessor of the settings file ~/Orvex.ini. Every value is text, kept in
// the INI file's general section. Each reader passes its own default. The
// process keeps the file's values as last read and parses the file again only
// when it changed (by this program or another); what one accessor writes,
// the next read sees. Accessors may be used on any thread.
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
};
