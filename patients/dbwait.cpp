#include "patients/dbwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

int DbWait::until(const int &state, QObject *receiver)
{
    const QPointer<QObject> alive(receiver);
    while (state == -1) {
        if (!alive)
            return 0;
        // Sleeps until an event comes: the callback is one.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return state;
}

int DbWait::exec(const QString &sql, const QList<QVariant> &values, QObject *receiver,
                 Reader reader)
{
    if (!receiver)
        return 0;
    // The state lives on this stack frame; the callback only runs while the
    // frame waits below (it is dropped when the receiver goes away first).
    int state = -1;
    Database::exec(
        sql, values, receiver,
        [&state, reader](bool ok, DbResponser *resp) {
            state = reader ? reader(ok, resp) : (ok ? 1 : 0);
            if (state == -1)
                state = 0;
        },
        false);
    return until(state, receiver);
}
