#pragma once

#include "patients/database.h"

#include <functional>

// The one way a caller waits for the outcome of a database request before it
// goes on: a state starts at -1, the callback stores 1 (success) or 0
// (failure) into it, and events are processed until it did, the thread
// sleeping while none comes. Other events, requests and user actions run
// during the wait.
class DbWait
{
public:
    // What a waiting caller reads inside the callback; it returns the state to
    // store: 1 for success, 0 for failure.
    using Reader = std::function<int(bool ok, DbResponser *resp)>;

    // Processes events until state is no longer -1. When receiver is destroyed
    // during the wait its callback can no longer come; the wait then ends and
    // 0 is returned. Otherwise returns the state.
    static int until(const int &state, QObject *receiver);

    // Posts sql with values through Database::exec with receiver as the
    // receiver and waits for the callback. Without a reader the state is 1 for
    // ok and 0 otherwise. Returns the state (1 or 0).
    static int exec(const QString &sql, const QList<QVariant> &values, QObject *receiver,
                    Reader reader = Reader());
};
