#pragma once

class QThread;

// Waits for a capture thread whose loop has been told to stop. A thread still
// stuck inside FFmpeg after timeoutMs is terminated ("terminated grabber").
void finishCaptureThread(QThread *thread, int timeoutMs, int pollMs);
