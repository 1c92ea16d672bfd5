/*
 * Loads a hex fixture from the source tree and turns its text into bytes.
 */
#include "tests/switchtool/fixtures.h"

#include "tests/support/testhome.h"

#include <QFile>

namespace Fixtures {

QByteArray descriptor(const QString &name)
{
    QFile file(TestHome::sourceDir() + QStringLiteral("/tests/switchtool/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("fixture %s cannot be read", qPrintable(file.fileName()));
        return QByteArray();
    }
    QByteArray hex;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        const int comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        // simplified() turns tabs and line ends into blanks or drops them, so pairs join across
        // lines: "05 01 # page" adds "0501".
        hex += line.simplified().replace(' ', "");
    }
    return QByteArray::fromHex(hex);
}

} // namespace Fixtures
