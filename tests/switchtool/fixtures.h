#pragma once

#include <QByteArray>
#include <QString>

namespace Fixtures {

// The bytes of a hex fixture in tests/switchtool/fixtures ("switch.hex"):
// hex pairs, blanks and "#" comments. Fails the running test when unreadable.
QByteArray descriptor(const QString &name);

} // namespace Fixtures
