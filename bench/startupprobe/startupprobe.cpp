// A benchmark-only Qt plugin that notes when the real program reaches the
// moments bench/startup measures. Qt loads it into any Qt program started with
//   QT_PLUGIN_PATH=<build>/bench/plugins
//   QT_QPA_GENERIC_PLUGINS=orvexstartupprobe:<file>
// (both are Qt's own start-up knobs; the program's code knows nothing of it).
// It appends one line per moment to <file>, "<name> <CLOCK_MONOTONIC ns>", so
// the benchmark can set them against the moment it started the program:
//   window   the main window's first paint;
//   usable   the first turn of the event loop after that paint (the window
//            answers input from then on);
//   picture  the first camera picture a live view presented.
// The plugin only watches: an event filter that passes every event on, and a
// connection to the viewer's own notification of a presented picture.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <time.h>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool isA(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

} // namespace

class StartupProbe : public QObject
{
    Q_OBJECT
public:
    explicit StartupProbe(const QString &file) : file_(file)
    {
        note("loaded");
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && isA(watched, "CameraViewerWidget") &&
            !viewers_.contains(watched)) {
            viewers_.insert(watched);
            connect(watched, SIGNAL(framePresented(qint64)), this, SLOT(onFramePresented()));
        }
        if (event->type() == QEvent::Paint && !windowSeen_ && isA(watched, "MainWindow")) {
            windowSeen_ = true;
            note("window");
            // Queued behind whatever the start put into the loop.
            QTimer::singleShot(0, this, [this] { note("usable"); });
        }
        return false;
    }

private slots:
    void onFramePresented()
    {
        if (pictureSeen_)
            return;
        pictureSeen_ = true;
        note("picture");
    }

private:
    void note(const char *name)
    {
        QFile out(file_);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        out.write(QByteArray(name) + ' ' + QByteArray::number(monotonicNs()) + '\n');
    }

    QString file_;
    QSet<QObject *> viewers_;
    bool windowSeen_ = false;
    bool pictureSeen_ = false;
};

class StartupProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startupprobe.json")
public:
    QObject *create(const QString &key, const QString &file) override
    {
        if (key.compare(QLatin1String("orvexstartupprobe"), Qt::CaseInsensitive) != 0 ||
            file.isEmpty())
            return nullptr;
        return new StartupProbe(file);
    }
};

#include "startupprobe.moc"
