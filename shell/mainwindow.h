#pragma once

#include "app/utilhelper.h"
#include "buttons/hidtransport.h"
#include "shell/diskwatch.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPoint>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceMenu;
class DiagnosticForm;
class LanguageMenu;
class MainForm;
class MenuBar;
class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UsbCameraHID;
class ZMessageBox;

// The one top-level window: a frameless window with its own title bar (logo,
// menus, minimise, maximise, close), a status bar (camera, button firmware,
// free space) and the home and examination forms in a stack. It turns camera
// buttons, function keys and menu entries into camera operations and refuses
// to close while recording; its Device menu (DeviceMenu) chooses the devices,
// and DiskWatch watches the drive of the record root.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr qint64 LowSpaceBytes = DiskWatch::LowSpaceBytes;
    static constexpr qint64 FullBytes = DiskWatch::FullBytes;

    // The button reader uses createCameraHeadTransport() unless a transport is
    // given (tests).
    explicit MainWindow(QWidget *parent = nullptr, std::unique_ptr<HidTransport> hidTransport = {});
    ~MainWindow() override;

    void setFullScreen(bool on);
    // At least 5 MiB are available on the drive of the record root.
    bool hasFreeSpace();

    // The disk watch's (DiskWatch).
    using StorageProbe = DiskWatch::StorageProbe;
    void setStorageProbe(StorageProbe probe);
    static qint64 storageAvailable(const QString &path);

    // The hit region of a window position: row digit (1 top border, 2 title
    // bar, 3 middle, 4 bottom border) then column digit (1 left border, 2
    // middle, 3 right border).
    static int hitRegion(const QPoint &pos, const QSize &windowSize, int titleBarHeight);
    // The cursor of a region and whether the region resizes the window.
    static Qt::CursorShape regionCursor(int region);
    static bool isResizeRegion(int region);
    // "V%X.%02X" of a release number, "" for 0.
    static QString versionText(unsigned short version);

    MainForm *mainForm() const { return homeForm; }
    DiagnosticForm *diagnosticForm() const { return examForm; }
    UsbCameraHID *cameraButtons() const { return hid_; }
    ZMessageBox *deviceMessageBox() const;
    ZMessageBox *lowSpaceMessageBox() const { return diskWatch_->messageBox(); }
    ZMessageBox *recordingStoppedMessageBox() const { return recordingStoppedBox; }
    QTimer *retryTimer();

private slots:
    void on_toolButtonMin_clicked();
    void on_toolButtonMax_clicked();
    void on_toolButtonClose_clicked();
    void on_stackedWidgetMain_currentChanged(int index);
    void slot_showMainForm();
    void slot_showDiagnosticForm(QString sPatientID);
    void slot_menuFileAction_triggered(QAction *action);
    void slot_menuViewAction_triggered(QAction *action);
    void slot_menuOptionAction_triggered(QAction *action);
    void slot_menuSetupAction_triggered(QAction *action);
    void slot_menuHelpAction_triggered(QAction *action);
    void slot_menuLangAction_triggered(QAction *action);
    void slot_refreshDevicesAction_triggered();
    void slot_videoDeviceAction_triggered(QAction *action);
    void slot_audioDeviceAction_triggered(QAction *action);
    void slot_cameraKey_pressed(int key);
    void slot_previewerDoubleClicked();
    void slot_diskTimer_timeout();
    void slot_menuTimer_timeout();
    void slot_recorderError(int type);
    void slot_retranslate();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    void buildMenus();
    void retranslateMenus();
    void showCameraPropertyPage();
    // Hands the camera operations to the form on the current page.
    void activateCurrentForm();
    void sendCamera(int operation);
    // The way of the F10/F11 keys and the on-screen controls: the checks,
    // then the operation to the form on the current page.
    void requestCamera(CAM_OPERATION operation);
    void setCameraActionsEnabled(bool enabled);
    // The status bar and the camera-head buttons follow the camera.
    void showCameraOpened(const QString &deviceName, const QString &text);
    // Sets the cursor of a position and returns its region.
    int updateCursor(const QPoint &pos);
    void showDiskFull();
    // Tells the user that the camera was lost at time during a recording,
    // which stopped then; the notice stays until the user answers it.
    void showRecordingStopped(const QTime &time);

    // Title bar and status bar.
    QWidget *centralWidget_;
    QVBoxLayout *verticalLayoutCentral;
    QFrame *frameTitleBar;
    QHBoxLayout *horizontalLayoutTitleBar;
    QLabel *labelLogo;
    QHBoxLayout *layoutMenu;
    QToolButton *toolButtonMin;
    QToolButton *toolButtonMax;
    QToolButton *toolButtonClose;
    QFrame *line;
    QStackedWidget *stackedWidgetMain;
    QFrame *frameStatusBar;
    QHBoxLayout *horizontalLayoutStatusBar;
    QLabel *label_CamDes;
    QLabel *label_Camera;
    QLabel *label_HidDes;
    QLabel *label_HID;
    QLabel *label_DiskDes;
    QLabel *label_Disk;

    // Menus and their entries.
    MenuBar *menuBar_ = nullptr;
    QMenu *menuFile, *menuDevice, *menuView, *menuShow, *menuOption, *menuSetup, *menuLang,
        *menuImageFormat, *menuNameFormat, *menuHelp;
    QAction *actionSavePath, *actionPacs, *actionExit, *actionRefresh, *actionTop, *actionFull,
        *actionNoFlip, *actionHorizontal, *actionVertical, *actionRotate0, *actionRotate90,
        *actionRotate180, *actionRotate270, *actionSnapshot, *actionRecord, *actionFreeze,
        *actionZoomIn, *actionZoomOut, *actionHospital, *actionReportName, *actionVideo, *actionKey,
        *actionWater, *actionDatabase, *actionPng, *actionBmp, *actionJpg, *actionNameFL,
        *actionNameLF, *actionAbout;
    std::unique_ptr<LanguageMenu> languageMenu_;

    bool dragging_ = false;
    bool resizing_ = false;
    bool justRestored_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
    int pressedRegion_ = 0;
    bool wasMaximized_ = false;
    QDateTime lastRecordPress_;

    MainForm *homeForm = nullptr;
    DiagnosticForm *examForm = nullptr;
    std::unique_ptr<DiskWatch> diskWatch_;
    QTimer menuTimer_;
    std::unique_ptr<DeviceMenu> deviceMenu_;
    UsbCameraHID *hid_ = nullptr;
    // The news that a recording stopped with its camera. Apart from the
    // camera box, which closes itself when the camera is back: this one
    // waits for "OK". One box for the window's life, so a further loss
    // replaces its text rather than stacking boxes.
    ZMessageBox *recordingStoppedBox = nullptr;
    QTime recordingStoppedAt_; // what the box tells, for a language change
    // The window has had its first paint (the first device refresh follows it).
    bool firstPaintSeen_ = false;
    // The user has already answered "Exit this software?" with Yes.
    bool closeConfirmed_ = false;
};
