#pragma once

// Real pointer input through the X server's XTest extension, the way a
// user's mouse reaches the program.
class XTestPointer
{
public:
    XTestPointer(); // connects to DISPLAY
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    // True when connected and the server has XTest.
    bool isReady() const { return ready_; }
    void moveTo(int x, int y);
    // Press and release of a button (1 left, 4 wheel up, 5 wheel down).
    void click(unsigned int button);

private:
    void *display_ = nullptr;
    bool ready_ = false;
};
