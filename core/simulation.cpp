#include "core/simulation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>

bool Simulation::enabled()
{
    if (qgetenv("ORVEX_SIMULATE") == "1")
        return true;
    // The command line is known only once the application object exists.
    if (!QCoreApplication::instance())
        return false;
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("-simulate"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
