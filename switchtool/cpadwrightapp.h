#pragma once

// The application object of Padwright: runs the main dialog modally with the
// system's HID layer and device notifications, and ends with it.
class CPadwrightApp
{
public:
    // Runs the dialog until it closes. Returns false: nothing runs after it.
    bool InitInstance();
};
