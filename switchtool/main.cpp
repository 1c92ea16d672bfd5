#include "switchtool/cpadwrightapp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Padwright"));
    CPadwrightApp padwright;
    padwright.InitInstance();
    return 0;
}
