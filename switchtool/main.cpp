#include "switchtool/cpadwrightapp.h"

#include <QApplication>

#include <cstdio>
#include <strings.h>

int main(int argc, char *argv[])
{
    // "--version" prints the version and ends at once, without a display.
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "--version") == 0) {
            std::printf("padwright %s\n", ORVEX_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Padwright"));
    CPadwrightApp padwright;
    padwright.InitInstance();
    return 0;
}
