#pragma once

// Helpers of the main window and home form tests: a scripted camera-head HID
// layer, a watcher that answers modal dialogs, and menu entry look-ups.

#include "buttons/hidtransport.h"
#include "buttons/usbcamerahid.h"
#include "shell/zmessagebox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace ShellTestKit {

// Camera heads on a scripted HID bus: each device returns its queued bytes,
// one per read.
struct HidBus
{
    QList<HidDeviceInfo> entries;
    std::map<QString, std::deque<unsigned char>> pending;

    void addCamera(const QString &path, const QString &product, unsigned short release)
    {
        HidDeviceInfo info;
        info.path = path;
        info.vendorId = UsbCameraHID::VendorId;
        info.productId = UsbCameraHID::ProductId;
        info.product = product;
        info.releaseNumber = release;
        entries << info;
    }
};

class FakeHidDevice : public HidDevice
{
public:
    FakeHidDevice(std::shared_ptr<HidBus> bus, QString path)
        : bus(std::move(bus)), path(std::move(path))
    {}
    bool setNonblocking(bool nonblocking) override { return nonblocking; }
    int read(unsigned char *data, std::size_t length) override
    {
        auto &queue = bus->pending[path];
        if (queue.empty() || length == 0)
            return 0;
        data[0] = queue.front();
        queue.pop_front();
        return 1;
    }

private:
    std::shared_ptr<HidBus> bus;
    QString path;
};

class FakeHidTransport : public HidTransport
{
public:
    explicit FakeHidTransport(std::shared_ptr<HidBus> bus) : bus(std::move(bus)) {}
    bool init() override { return true; }
    void exit() override {}
    QList<HidDeviceInfo> enumerate(unsigned short, unsigned short) override { return bus->entries; }
    std::unique_ptr<HidDevice> open(const QString &path) override
    {
        return std::make_unique<FakeHidDevice>(bus, path);
    }

private:
    std::shared_ptr<HidBus> bus;
};

inline std::unique_ptr<HidTransport> fakeHid(std::shared_ptr<HidBus> bus)
{
    return std::make_unique<FakeHidTransport>(std::move(bus));
}

// Answers every modal dialog that opens while it lives, once it has been
// the active one for a poll. Message boxes get the next queued answer (true:
// "Yes"/"OK", false: "No"; "OK" is always pressed when it is the only
// button); other dialogs are handed to onDialog, or rejected. Boxes listed
// in ignored are left alone.
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(QList<bool> answers = {}) : answers(std::move(answers))
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    QStringList titles;
    QStringList texts;
    QStringList dialogClasses;
    QList<QPointer<QWidget>> ignored;
    std::function<void(QDialog *)> onDialog;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog counts once it is still the active one at the next poll:
        // right after a nested dialog closed, the one below it is active for
        // a moment while it closes too, and must not be answered again.
        if (modal != seen) {
            seen = modal;
            return;
        }
        if (!modal || !modal->isVisible() || modal == last)
            return;
        for (const QPointer<QWidget> &skip : ignored) {
            if (skip == modal)
                return;
        }
        last = modal;
        if (auto *box = qobject_cast<ZMessageBox *>(modal)) {
            titles << box->windowTitle();
            texts << box->text();
            const bool yes = answers.isEmpty() ? false : answers.takeFirst();
            auto *ok = box->findChild<QPushButton *>(QStringLiteral("msgButtonOK"));
            auto *accept = box->findChild<QPushButton *>(QStringLiteral("msgButtonYes"));
            if (ok && ok->isVisible())
                QTimer::singleShot(0, ok, &QPushButton::click);
            else if (yes && accept)
                QTimer::singleShot(0, accept, &QPushButton::click);
            else
                QTimer::singleShot(0, box, &QDialog::reject);
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialogClasses << QString::fromLatin1(dialog->metaObject()->className());
            if (onDialog)
                onDialog(dialog);
            else
                QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    }

    QList<bool> answers;
    QTimer timer;
    QPointer<QWidget> seen;
    QPointer<QWidget> last;
};

// The entry of a menu tree with this data text (the first one).
inline QAction *actionByData(QWidget *window, const QString &data)
{
    const QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->data().toString() == data && !action->menu())
            return action;
    }
    return nullptr;
}

// The main window's Device menu; null when there is none.
inline QMenu *deviceMenu(QWidget *window)
{
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (menu->title() == QLatin1String("Device"))
            return menu;
    }
    return nullptr;
}

// The entries of the device menu: text, data, checked, enabled.
inline QStringList deviceEntries(QWidget *window)
{
    QStringList entries;
    QMenu *menu = deviceMenu(window);
    if (!menu)
        return entries;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator() || action->data().toString() == QLatin1String("refresh"))
            continue;
        entries << QStringLiteral("%1|%2|%3%4")
                       .arg(action->text(), action->data().toString(),
                            action->isChecked() ? "checked" : "-",
                            action->isEnabled() ? "" : "|disabled");
    }
    return entries;
}

} // namespace ShellTestKit
