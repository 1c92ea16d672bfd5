#include "switchtool/cpadwrightapp.h"

#include "switchtool/cpadwrightdlg.h"
#include "switchtool/hidapitransport.h"
#include "switchtool/udevmonitor.h"

bool CPadwrightApp::InitInstance()
{
    HidapiTransport transport;
    // The monitor listens before the dialog's first detection, so a switch
    // plugged in meanwhile is still reported once the dialog runs.
    UdevMonitor monitor;
    CPadwrightDlg dialog(transport);
    QObject::connect(&monitor, &UdevMonitor::deviceArrived, &dialog,
                     &CPadwrightDlg::slot_deviceArrived);
    QObject::connect(&monitor, &UdevMonitor::deviceRemoved, &dialog,
                     &CPadwrightDlg::slot_deviceRemoved);
    dialog.exec();
    return false;
}
