#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

class AVRecorder;

// A camera operation, carried by value in UtilHelper::operateCamera.
enum CAM_OPERATION {
    CAM_SNAPSHOT = 0,
    CAM_RECORD = 1, // start, or stop when recording
    CAM_FREEZE = 2,
    CAM_UNFREEZE = 3,
    CAM_ZOOM_IN = 4,
    CAM_ZOOM_OUT = 5,
    CAM_WHITE_BALANCE = 6,
};
Q_DECLARE_METATYPE(CAM_OPERATION)

// The process-wide hub: the parts of Orvex that do not know each other talk
// through its signals. It also keeps the record root valid, the current
// patient and camera, the name order, and makes examination numbers.
class UtilHelper : public QObject
{
    Q_OBJECT
public:
    // The hub, created on the first call (thread-safe); its parent is the
    // application object.
    static UtilHelper *instance();

    // The one recorder of the process, a child of the hub.
    AVRecorder *recorder() const { return recorder_; }

    // Opens the camera (device identifier) through the recorder: 0 success,
    // -1 empty name, -2 a camera is already open, -3 converter failure, -4
    // the camera did not open. The same identifier as the current camera
    // reports success without touching the device. Emits cameraConnected.
    int openCamera(const QString &device);
    // Closes the camera and emits cameraConnected(false).
    void closeCamera();
    QString currentCamera() const { return currentCamera_; }

    // Stores the name with every space replaced by "-".
    void setPatientName(const QString &name);
    QString patientName() const { return patientName_; }
    void setPatientId(const QString &id) { patientId_ = id; }
    QString patientId() const { return patientId_; }

    bool nameLastFirst() const { return nameLastFirst_; }
    // Stores the flag in "NameLastFirst" and emits nameformat_changed.
    void setNameLastFirst(bool lastFirst);

    // 2 (industrial) when the program file is named "PELLO-5", else 1.
    static int productType();
    // ~/RecFiles in native separators, created when missing.
    static QString defaultRecordDir();
    // The next examination number: yyyyMMdd followed by a five-digit daily sequence.
    static QString newExamNumber();
    // Deletes a record file or an empty folder, with cascade also the folders
    // above it that become empty. The record root is never deleted.
    static bool removeRecordPath(const QString &path, bool cascade);

signals:
    void cameraKey_pressed(int key);
    void operateCamera(CAM_OPERATION type);
    // An on-screen control of a live view asks for an operation; the main
    // window lets it through as it lets the F10/F11 keys through (the free
    // space check) and sends it on as operateCamera.
    void cameraOperationRequested(CAM_OPERATION type);
    void setWaterMark();
    void previewerDoubleClicked();
    void cameraConnected(bool connected);
    void retranslate();
    void nameformat_changed();

private:
    explicit UtilHelper(QObject *parent);

    AVRecorder *recorder_ = nullptr;
    QString currentCamera_;
    QString patientName_;
    QString patientId_;
    bool nameLastFirst_ = false;
};
