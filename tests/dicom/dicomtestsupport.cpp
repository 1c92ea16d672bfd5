/*
 * Gives DICOM tests something real to work against: server programs and silent listeners on the
 * loopback address, generated videos, pictures, PDFs and worklist files, and a record of Qt's log
 * messages. Tools that run to completion go through run(), which returns their text and exit code,
 * and the dump helpers pick values out of that text. A long-running server is held by a Peer,
 * which starts it on a number from freePort() and polls until the port accepts connections;
 * startWorklistServer() joins these steps once its files are written. Failures come back as false,
 * 0 or an empty result, so a test has to check what it gets.
 */
#include "tests/dicom/dicomtestsupport.h"

#include "dicom/dicomvalue.h"
#include "recording/avmuxer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace DicomTest {

// Binding to port 0 lets the kernel choose an unused port, and getsockname() tells which. The
// socket is closed before returning, so the number is not reserved: start the server on it soon. 0
// means failure.
quint16 freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    quint16 port = 0;
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// The probe connects and hangs up without sending a byte, so the server under test sees one short,
// empty connection for each successful call.
static bool canConnect(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

// Tries every 50 ms. The time is checked before the first try, so a timeout of 0 returns false
// without probing.
bool waitForPort(quint16 port, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (canConnect(port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

Peer::~Peer()
{
    stop();
}

// Replaces a program that is still running. When the port does not open in time the process is
// kept, so output() can still tell why and stop() ends it.
bool Peer::start(const QString &program, const QStringList &args, quint16 port)
{
    stop();
    // Must follow stop(), which appends the old program's last output to the log.
    log_.clear();
    process_ = std::make_unique<QProcess>();
    // With both channels merged, readAll() returns error messages along with normal output.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(program, args);
    if (!process_->waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (process_->state() != QProcess::Running)
            return false;
        if (canConnect(port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Asks the program to end, waits up to 10 s, then kills it. Without a process it does nothing, so
// start() and the destructor can call it at any time.
void Peer::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    // The unread output belongs to the process object and would be lost with the reset below.
    log_ += QString::fromLocal8Bit(process_->readAll());
    process_.reset();
}

// readAll() hands out each byte once, so the text is gathered in log_ and every call returns the
// whole output since start().
QString Peer::output()
{
    if (process_)
        log_ += QString::fromLocal8Bit(process_->readAll());
    return log_;
}

// Listens but never answers. The kernel completes connections from its backlog of 8, so a client
// sees an open connection even before connections() accepts it.
SilentPeer::SilentPeer()
{
    // Non-blocking, so that accepting ends when nobody waits. Close-on-exec keeps the socket out
    // of programs started by the test, which would otherwise hold the port open after close().
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    listener_ = fd;
    port_ = ntohs(addr.sin_port);
}

SilentPeer::~SilentPeer()
{
    close();
}

// Clearing the list and setting the listener to -1 make a second call harmless, as when the
// destructor follows an explicit close().
void SilentPeer::close()
{
    for (int fd : qAsConst(open_))
        ::close(fd);
    open_.clear();
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

// Accepts whatever is waiting and returns the number of connections accepted and still tracked or
// seen closed. With three accepted and one of them hung up, that is 2 + 1 = 3.
int SilentPeer::connections()
{
    while (listener_ >= 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            break;
        open_.append(fd);
    }
    return open_.size() + closed_;
}

int SilentPeer::closedConnections()
{
    // Accepts first, so that a client which connected and left since the last call is counted too.
    connections();
    // Runs backwards because removeAt() shifts the entries behind the removed one.
    for (int i = open_.size() - 1; i >= 0; --i) {
        char buffer[4096];
        ssize_t got;
        // The end of the stream only shows once the data before it is read, so whatever the client
        // sent is read and dropped.
        while ((got = ::recv(open_.at(i), buffer, sizeof buffer, 0)) > 0) {
        }
        // 0 is an orderly close by the client. On -1, errno decides: "nothing to read yet" and an
        // interrupted call leave the connection open, while an error such as a reset counts as
        // closed.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ::close(open_.at(i));
            open_.removeAt(i);
            ++closed_;
        }
    }
    return closed_;
}

// Blocks until the program ends or the time is up. The exit code is -1 if it did not start, ran
// too long or crashed; in the first two cases the text is empty as well. Standard error follows
// standard output and is not interleaved with it.
QString run(const QString &program, const QStringList &args, int *exitCode, int timeoutMs)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()) +
           QString::fromUtf8(process.readAllStandardError());
}

// -Un prints UIDs as numbers and not as names, so a test can compare them directly.
QString dcmdump(const QString &file)
{
    return run(QStringLiteral("dcmdump"), {QStringLiteral("-q"), QStringLiteral("-Un"), file});
}

// Gives the first match for the tag. A line "(0010,0020) LO [ID7]   # 4, 1 PatientID" captures
// "[ID7]" and returns "ID7". An absent tag and a tag without a value both give a null string.
QString dumpValue(const QString &file, const QString &tag)
{
    const QString out = run(QStringLiteral("dcmdump"), {QStringLiteral("-q"), QStringLiteral("-Un"),
                                                        QStringLiteral("+P"), tag, file});
    // "(gggg,eeee) VR value  # length, vm Name": the value is bracketed text,
    // a number, or "(no value available)".
    const QRegularExpression line(QStringLiteral("^\\([0-9a-fA-F,]+\\) \\w\\w (.*?) +# "),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(out);
    if (!m.hasMatch())
        return QString();
    QString value = m.captured(1);
    if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']')))
        return value.mid(1, value.size() - 2);
    if (value.startsWith(QLatin1String("(no value")))
        return QString();
    return value;
}

// Sorts the validator's lines by their first word. Warnings are appended to the caller's list,
// which is not cleared first, and are dropped if the pointer is null. The exit code is not looked
// at.
QStringList dciodvfyErrors(const QString &file, QStringList *warnings)
{
    const QString out = run(QStringLiteral("dciodvfy"), {file});
    QStringList errors;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            errors << line;
        else if (warnings && line.startsWith(QLatin1String("Warning")))
            *warnings << line;
    }
    return errors;
}

// Rebuilds the items of a sequence from the printed lines and returns them in the text form of
// DicomValue::sequenceText(), so a test can compare with text made the same way. The tag comes
// without brackets, as in "0040,0008". Items should hold no sequences of their own, because the
// first sequence end that is met stops the reading.
QString dumpSequence(const QString &file, const QString &tag)
{
    const QString out = run(QStringLiteral("dcmdump"), {QStringLiteral("-q"), QStringLiteral("-Un"),
                                                        QStringLiteral("+P"), tag, file});
    static const QRegularExpression element(
        QStringLiteral("^\\(([0-9a-fA-F]{4}),([0-9a-fA-F]{4})\\) \\w\\w (.*?) +# "));
    QList<DicomAttributes> items;
    bool inside = false;
    for (const QString &raw : out.split(QLatin1Char('\n'))) {
        // Lines inside a sequence are indented, while the patterns expect the bracket first.
        const QString line = raw.trimmed();
        if (!inside) {
            inside = line.startsWith(QLatin1Char('(') + tag.toLower() + QLatin1String(") SQ"));
            continue;
        }
        if (line.startsWith(QLatin1String("(fffe,e0dd)")))
            break;
        if (line.startsWith(QLatin1String("(fffe,e000)"))) {
            items.append(DicomAttributes());
            continue;
        }
        const QRegularExpressionMatch m = element.match(line);
        // Item ends have the same layout as elements and would otherwise be stored as attributes.
        // The check for no items protects last() below.
        if (!m.hasMatch() || items.isEmpty() || line.startsWith(QLatin1String("(fffe,")))
            continue;
        QString value = m.captured(3);
        if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']')))
            value = value.mid(1, value.size() - 2);
        items.last().insert(DicomTag(quint16(m.captured(1).toUInt(nullptr, 16)),
                                     quint16(m.captured(2).toUInt(nullptr, 16))),
                            value);
    }
    return items.isEmpty() ? QString() : DicomValue::sequenceText(items);
}

// pydicom converts a value only when it is used, so the script turns each one into text, nested
// sequences included. An exception makes Python exit with a code other than 0.
bool readsWithPydicom(const QString &file)
{
    static const char *const script = "import sys, pydicom\n"
                                      "ds = pydicom.dcmread(sys.argv[1])\n"
                                      "for element in ds.iterall():\n"
                                      "    str(element.value)\n";
    int code = -1;
    const QString out = run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), QString::fromLatin1(script), file}, &code);
    if (code != 0)
        qWarning().noquote() << "pydicom:" << out;
    return code == 0;
}

// Encodes a test pattern with a 440 Hz tone. The caller's options stand after the defaults and
// before the output path, so for an option given twice ffmpeg takes the caller's.
bool makeVideo(const QString &path, double seconds, const QString &size, const QStringList &options)
{
    int code = -1;
    run(QStringLiteral("ffmpeg"),
        QStringList{"-nostdin",   "-loglevel",
                    "error",      "-y",
                    "-f",         "lavfi",
                    "-i",         QStringLiteral("testsrc2=size=%1:rate=30").arg(size),
                    "-f",         "lavfi",
                    "-i",         "sine=frequency=440:sample_rate=48000",
                    "-t",         QString::number(seconds),
                    "-c:v",       "libx264",
                    "-profile:v", "high",
                    "-preset",    "ultrafast",
                    "-pix_fmt",   "yuv420p",
                    "-c:a",       "aac",
                    "-b:a",       "64k",
                    "-shortest"} +
            options + QStringList{path},
        &code);
    return code == 0 && QFileInfo(path).size() > 0;
}

namespace {
// Makes a picture of horizontal grey steps that move by 8 rows with each index: row 250 of picture
// 2 gets (250 + 16) & 0xff = 10. Rows are filled one by one because linesize may be larger than
// the width. The colour planes have half the width and height and hold 120 and 140. Null on
// failure.
ffmpeg::FramePtr testPicture(int width, int height, int index)
{
    ffmpeg::FramePtr frame(av_frame_alloc());
    if (!frame)
        return frame;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], (y + index * 8) & 0xff, size_t(width));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 100 + plane * 20,
                        size_t(width / 2));
    return frame;
}
} // namespace

// Feeds AVMuxer in real time, so a recording of 5 s takes about 5 s. A micRate of 0 records
// without sound.
bool recordVideo(const QString &path, int width, int height, int fps, double seconds, int micRate,
                 int micChannels)
{
    ffmpeg::CodecContextPtr microphone;
    if (micRate > 0) {
        // This context is never opened; it only carries the sample format, rate and channels.
        microphone.reset(avcodec_alloc_context3(nullptr));
        if (!microphone)
            return false;
        microphone->sample_fmt = AV_SAMPLE_FMT_S16;
        microphone->sample_rate = micRate;
        av_channel_layout_default(&microphone->ch_layout, micChannels);
    }
    // The pictures are drawn beforehand and used in turn, so drawing does not delay the feed.
    std::vector<ffmpeg::FramePtr> pictures;
    for (int i = 0; i < 8; ++i) {
        pictures.push_back(testPicture(width, height, i));
        if (!pictures.back())
            return false;
    }
    AVMuxer muxer;
    muxer.setParams({{"width", width}, {"height", height}, {"fps", fps}});
    muxer.open(path, microphone.get());
    if (!muxer.isRunning())
        return false;

    // The microphone follows the pictures fed so far, 20 ms at a time.
    std::atomic<qint64> fedNs{0};
    std::atomic<bool> done{false};
    std::thread soundThread;
    if (microphone) {
        soundThread = std::thread([&] {
            // 20 ms of samples, for example 48000 / 50 = 960.
            const int chunk = micRate / 50;
            qint64 sent = 0;
            double phase = 0;
            for (bool last = false; !last;) {
                // Read before fedNs: once done is seen, fedNs has its final value, and this last
                // pass still sends the sound due up to it.
                last = done;
                const qint64 due = fedNs * micRate / 1000000000;
                // Sends whole chunks only, so the sound may end up to 20 ms before the pictures.
                while (sent + chunk <= due) {
                    ffmpeg::FramePtr frame(av_frame_alloc());
                    frame->format = AV_SAMPLE_FMT_S16;
                    frame->sample_rate = micRate;
                    frame->nb_samples = chunk;
                    av_channel_layout_default(&frame->ch_layout, micChannels);
                    if (av_frame_get_buffer(frame.get(), 0) < 0)
                        return;
                    auto *samples = reinterpret_cast<int16_t *>(frame->data[0]);
                    // The phase runs on from chunk to chunk, which keeps the tone free of jumps.
                    // Channels are interleaved: with two, frame 3 fills samples 6 and 7.
                    for (int i = 0; i < chunk; ++i, phase += 2 * M_PI * 440 / micRate)
                        for (int c = 0; c < micChannels; ++c)
                            samples[i * micChannels + c] = int16_t(8000 * std::sin(phase));
                    AVFrame *raw = frame.get();
                    muxer.onAFrame(&raw);
                    sent += chunk;
                }
                if (!last)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    QElapsedTimer clock;
    clock.start();
    // At least one picture, even where seconds * fps rounds down to 0.
    const int frames = std::max(1, int(seconds * fps));
    for (int i = 0; i < frames; ++i) {
        // Computed from the index and not added up, so rounding does not build up: at 30 fps
        // picture 10 is due at 333 ms.
        const qint64 due = qint64(i) * 1000 / fps;
        while (clock.elapsed() < due)
            QThread::msleep(1);
        AVFrame *raw = pictures[size_t(i) % pictures.size()].get();
        muxer.onVFrame(&raw);
        // Counts the picture's own duration as well, since sound is due until the next one.
        fedNs = clock.nsecsElapsed() + 1000000000LL / fps;
    }
    // The thread uses the muxer and local variables by reference, so it has to end before stop()
    // and before they go out of scope.
    done = true;
    if (soundThread.joinable())
        soundThread.join();
    return muxer.stop() == path && QFileInfo(path).size() > 0;
}

bool extractVideo(const QString &dicomFile, const QString &target)
{
    // dcmdump writes every pixel item into a file of its own; the video is
    // the last one (the first is the empty offset table).
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    int code = -1;
    run(QStringLiteral("dcmdump"),
        {QStringLiteral("-q"), QStringLiteral("+W"), folder.path(), dicomFile}, &code);
    if (code != 0)
        return false;
    QFileInfoList items = QDir(folder.path()).entryInfoList(QDir::Files, QDir::Name);
    if (items.isEmpty())
        return false;
    // Puts the largest file last, so the choice does not depend on how dcmdump names the files.
    std::sort(items.begin(), items.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.size() < b.size(); });
    // QFile::copy() does not overwrite, so an older target would make it fail.
    QFile::remove(target);
    return QFile::copy(items.last().absoluteFilePath(), target);
}

// Makes a one-page PDF with an even or odd number of bytes. DICOM values have even length, so an
// odd file needs a padding byte when it is stored.
bool makePdf(const QString &path, bool oddLength)
{
    QByteArray pdf = "%PDF-1.4\n"
                     "1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
                     "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
                     "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>> endobj\n"
                     "trailer <</Root 1 0 R>>\n";
    // The closing "%%EOF" line has 6 bytes and leaves the parity as it is here. An added '%' joins
    // that line, which remains a comment.
    if ((pdf.size() % 2 != 0) != oddLength)
        pdf += '%';
    pdf += "%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

QByteArray extractPdf(const QString &dicomFile)
{
    const QString target = dicomFile + QStringLiteral(".extracted.pdf");
    // A file left by an earlier call must not be taken for this result.
    QFile::remove(target);
    int code = -1;
    run(QStringLiteral("dcm2pdf"), {dicomFile, target}, &code);
    QFile file(target);
    if (code != 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Makes an MP4 larger by appending a "free" box, which players skip. bytes is the size of the
// whole box with its 8-byte header and has to lie between 8 and the largest 32-bit number.
bool padMp4(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const quint32 size = quint32(bytes);
    // Box sizes are stored with the high byte first: 1048576 is 0x00100000 and gives the bytes 00
    // 10 00 00, followed by 1048568 bytes of filling.
    const char header[8] = {
        char(size >> 24), char(size >> 16), char(size >> 8), char(size), 'f', 'r', 'e', 'e'};
    if (file.write(header, 8) != 8)
        return false;
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    qint64 left = bytes - 8;
    while (left > 0) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                                              chunk.size() / 4);
        const qint64 n = qMin<qint64>(left, chunk.size());
        if (file.write(chunk.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

// The file type follows from the path's suffix, as no format is given.
bool makeImage(const QString &path)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    painter.fillRect(40, 40, 120, 80, Qt::yellow);
    painter.fillRect(180, 120, 100, 90, Qt::red);
    // The painter has to let go of the image before it is saved.
    painter.end();
    return image.save(path, nullptr, 90);
}

// Returns the port the server listens on, or 0. The caller's Peer owns the process, so it must
// live as long as the queries. The text dumps go into folder itself, and only the finished
// worklist files into the AE title's folder.
quint16 startWorklistServer(Peer &server, const QString &folder, const QString &aet,
                            const QList<WorklistEntry> &entries)
{
    // wlmscpfs serves the files of the folder named after the called AE
    // title, guarded by a lock file.
    const QString aeFolder = folder + QStringLiteral("/db/") + aet;
    if (!QDir().mkpath(aeFolder))
        return 0;
    QFile lock(aeFolder + QStringLiteral("/lockfile"));
    if (!lock.open(QIODevice::WriteOnly))
        return 0;
    lock.close();
    if (!makeWorklistFiles(folder, aeFolder, entries))
        return 0;
    const quint16 port = freePort();
    if (port == 0 ||
        !server.start(QStringLiteral("wlmscpfs"),
                      {QStringLiteral("-csk"), QStringLiteral("-dfr"), QStringLiteral("-dfp"),
                       folder + QStringLiteral("/db"), QString::number(port)},
                      port)) {
        qWarning().noquote() << server.output();
        return 0;
    }
    return port;
}

namespace {

// A code sequence as dump2dcm reads it; nothing for no items.
QString codeSequence(const QString &tag, const QList<WorklistCode> &codes)
{
    if (codes.isEmpty())
        return QString();
    QString text = QStringLiteral("(%1) SQ (Sequence with undefined length)\n").arg(tag);
    for (const WorklistCode &code : codes) {
        text += QStringLiteral("(fffe,e000) - (Item with undefined length)\n");
        const QList<QPair<QString, QString>> values{
            {QStringLiteral("(0008,0100) SH"), code.value},
            {QStringLiteral("(0008,0102) SH"), code.scheme},
            {QStringLiteral("(0008,0103) SH"), code.version},
            {QStringLiteral("(0008,0104) LO"), code.meaning}};
        for (const auto &value : values) {
            // An empty field is left out and not written as an element without a value.
            if (!value.second.isEmpty())
                text += QStringLiteral("%1 [%2]\n").arg(value.first, value.second);
        }
        text += QStringLiteral("(fffe,e00d) - (ItemDelimitationItem)\n");
    }
    text += QStringLiteral("(fffe,e0dd) - (SequenceDelimitationItem)\n");
    return text;
}

} // namespace

// Writes each entry as a text dump and has dump2dcm turn it into item0.wl, item1.wl and so on in
// target. Stops at the first failure and leaves the files made so far.
bool makeWorklistFiles(const QString &folder, const QString &target,
                       const QList<WorklistEntry> &entries)
{
    int i = 0;
    for (const WorklistEntry &e : entries) {
        // The file's bytes are in the character set it declares.
        const char *codecName = e.charset == QLatin1String("ISO_IR 192") ? "UTF-8"
                                : e.charset == QLatin1String("GB18030")  ? "GB18030"
                                                                         : "ISO-8859-1";
        QTextCodec *codec = QTextCodec::codecForName(codecName);
        if (!codec)
            return false;
        // Drops the first three characters of the accession number: "ACC001" gives "001", which
        // then appears as SPS001 and RP001.
        const QString n = e.accession.mid(3);
        QString text;
        text += QStringLiteral("(0008,0005) CS [%1]\n").arg(e.charset);
        text += QStringLiteral("(0008,0050) SH [%1]\n").arg(e.accession);
        if (!e.referringPhysician.isEmpty())
            text += QStringLiteral("(0008,0090) PN [%1]\n").arg(e.referringPhysician);
        QByteArray bytes = codec->fromUnicode(text);
        // The name is added as bytes and not through text, so an entry can supply nameBytes that
        // the codec would not produce.
        bytes += "(0010,0010) PN [";
        bytes += e.nameBytes.isEmpty() ? codec->fromUnicode(e.name) : e.nameBytes;
        bytes += "]\n";
        // The elements so far are already in bytes and would be written twice.
        text.clear();
        text += QStringLiteral("(0010,0020) LO [%1]\n").arg(e.patientId);
        if (!e.issuer.isEmpty())
            text += QStringLiteral("(0010,0021) LO [%1]\n").arg(e.issuer);
        text += QStringLiteral("(0010,0030) DA [%1]\n").arg(e.birthDate);
        text += QStringLiteral("(0010,0040) CS [%1]\n").arg(e.sex);
        text += QStringLiteral("(0020,000d) UI [%1]\n").arg(e.studyUid);
        text += QStringLiteral("(0032,1060) LO [Gastroscopy %1]\n").arg(n);
        text += codeSequence(QStringLiteral("0032,1064"), e.requestedCodes);
        text += QStringLiteral("(0040,0100) SQ (Sequence with undefined length)\n");
        text += QStringLiteral("(fffe,e000) - (Item with undefined length)\n");
        text += QStringLiteral("(0008,0060) CS [%1]\n").arg(e.modality);
        text += QStringLiteral("(0040,0001) AE [%1]\n").arg(e.station);
        text += QStringLiteral("(0040,0002) DA [%1]\n").arg(e.date);
        text += QStringLiteral("(0040,0003) TM [%1]\n").arg(e.time);
        text += QStringLiteral("(0040,0007) LO [%1]\n").arg(e.stepDescription);
        text += codeSequence(QStringLiteral("0040,0008"), e.protocolCodes);
        text += QStringLiteral("(0040,0009) SH [SPS%1]\n").arg(n);
        text += QStringLiteral("(fffe,e00d) - (ItemDelimitationItem)\n");
        text += QStringLiteral("(fffe,e0dd) - (SequenceDelimitationItem)\n");
        text += QStringLiteral("(0040,1001) SH [RP%1]\n").arg(n);
        bytes += codec->fromUnicode(text);
        const QString dump = folder + QStringLiteral("/item%1.dump").arg(i);
        QFile file(dump);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        // Flushes the dump before dump2dcm opens it.
        file.close();
        int code = -1;
        const QString out = run(QStringLiteral("dump2dcm"),
                                {dump, target + QStringLiteral("/item%1.wl").arg(i)}, &code);
        if (code != 0) {
            qWarning().noquote() << out;
            return false;
        }
        ++i;
    }
    return true;
}

// Needs a living QCoreApplication.
QString testBinDir()
{
    return QCoreApplication::applicationDirPath();
}

namespace {
// Guards logLines, as Qt calls the handler in whichever thread logs.
QMutex logMutex;
QStringList *logLines = nullptr;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // The list may already be gone when another thread entered the handler just before it was
    // replaced, hence the null check.
    QMutexLocker lock(&logMutex);
    if (logLines)
        logLines->append(message);
}
} // namespace

// Use one capture at a time: the list is shared, and a second object would replace the first
// one's. The list exists before the handler is installed, so no early message is lost.
LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    logLines = new QStringList;
    previous_ = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture()
{
    // Put back first, so that new messages go to the earlier handler before the list is deleted.
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&logMutex);
    delete logLines;
    logLines = nullptr;
}

// Returns a copy made under the lock, so a test can go through it while other threads log.
QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return logLines ? *logLines : QStringList();
}

// Compares whole messages; a part of one does not match.
bool LogCapture::contains(const QString &line) const
{
    return lines().contains(line);
}

} // namespace DicomTest
