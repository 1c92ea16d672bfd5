// The secret store's headers come first: GLib uses "signals" as a name, which
// Qt defines as a keyword.
#ifdef ORVEX_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "patients/databaseconfig.h"

#include "core/settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

const char *const DatabaseConfig::DriverKey = "db.driver";
const char *const DatabaseConfig::HostKey = "db.host";
const char *const DatabaseConfig::PortKey = "db.port";
const char *const DatabaseConfig::NameKey = "db.name";
const char *const DatabaseConfig::UserKey = "db.user";

DatabaseConfig DatabaseConfig::read()
{
    Settings settings;
    DatabaseConfig config;
    config.postgres = settings.value(QLatin1String(DriverKey))
                          .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
    config.host = settings.value(QLatin1String(HostKey)).trimmed();
    bool numeric = false;
    const int port = settings.value(QLatin1String(PortKey)).toInt(&numeric);
    config.port = numeric && port > 0 && port < 65536 ? port : DefaultPort;
    config.name = settings.value(QLatin1String(NameKey)).trimmed();
    config.user = settings.value(QLatin1String(UserKey)).trimmed();
    if (config.postgres)
        config.password = DatabasePassword::read();
    return config;
}

bool DatabaseConfig::write(QString *reason) const
{
    {
        Settings settings;
        settings.setValue(QLatin1String(DriverKey),
                          postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
        settings.setValue(QLatin1String(HostKey), host);
        settings.setValue(QLatin1String(PortKey), QString::number(port));
        settings.setValue(QLatin1String(NameKey), name);
        settings.setValue(QLatin1String(UserKey), user);
    }
    return DatabasePassword::write(password, reason);
}

QString DatabaseConfig::describe() const
{
    if (!postgres)
        return QStringLiteral("SQLite %1")
            .arg(QDir::toNativeSeparators(
                file.isEmpty() ? QDir::homePath() + QStringLiteral("/Orvex.db") : file));
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

namespace {

#ifdef ORVEX_HAVE_LIBSECRET
const SecretSchema *passwordSchema()
{
    static const SecretSchema schema = {
        "org.orvex.DatabasePassword",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// A secret service can only answer on a session bus; without one libsecret
// would try to start a bus of its own.
bool sessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// Frees a GError when the scope ends.
struct ErrorOwner
{
    GError *error = nullptr;
    ~ErrorOwner()
    {
        if (error)
            g_error_free(error);
    }
};

// Reads the password from the secret service: 1 found, 0 the service
// answered without one, -1 no service.
int secretRead(QString *password)
{
    if (!sessionBus())
        return -1;
    ErrorOwner owner;
    gchar *found = secret_password_lookup_sync(passwordSchema(), nullptr, &owner.error, "service",
                                               "orvex-database", nullptr);
    if (owner.error)
        return -1;
    if (!found)
        return 0;
    *password = QString::fromUtf8(found);
    secret_password_free(found);
    return 1;
}

// Stores (or with an empty password clears) the password in the secret
// service; false when no service answers.
bool secretWrite(const QString &password)
{
    if (!sessionBus())
        return false;
    ErrorOwner owner;
    if (password.isEmpty()) {
        secret_password_clear_sync(passwordSchema(), nullptr, &owner.error, "service",
                                   "orvex-database", nullptr);
        return !owner.error;
    }
    const QByteArray utf8 = password.toUtf8();
    const gboolean stored = secret_password_store_sync(
        passwordSchema(), SECRET_COLLECTION_DEFAULT, "Orvex database password", utf8.constData(),
        nullptr, &owner.error, "service", "orvex-database", nullptr);
    return stored && !owner.error;
}
#else
int secretRead(QString *)
{
    return -1;
}
bool secretWrite(const QString &)
{
    return false;
}
#endif

} // namespace

QString DatabasePassword::filePath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.Orvex.dbpass"));
}

namespace {

// Says where the password comes from when that changes: it is read again at
// every attempt to reach a server that is away, which must not fill the log.
void tellSource(const QString &source)
{
    static QString told;
    if (source == told)
        return;
    told = source;
    qDebug().noquote() << source;
}

} // namespace

QString DatabasePassword::read()
{
    QString password;
    const int secret = secretRead(&password);
    if (secret == 1) {
        tellSource(QStringLiteral("database password from the secret service"));
        return password;
    }
    QFile file(filePath());
    if (!file.exists())
        return QString();
    // A file others may read is not a secret any more: it is not used.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        qDebug() << "database password file ignored, others may read it:" << filePath();
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "database password file cannot be read:" << filePath();
        return QString();
    }
    tellSource(QStringLiteral("database password from the file ") + filePath());
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

bool DatabasePassword::write(const QString &password, QString *reason)
{
    if (secretWrite(password)) {
        qDebug() << "database password kept in the secret service";
        QFile::remove(filePath());
        return true;
    }
    if (password.isEmpty()) {
        QFile::remove(filePath());
        return true;
    }
    QSaveFile file(filePath());
    // Only the user may read it, from the first byte on.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(password.toUtf8()) < 0 || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        qDebug() << "database password file cannot be written:" << filePath() << file.errorString();
        return false;
    }
    qDebug() << "database password kept in the file (no secret service):" << filePath();
    return true;
}
