#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

#include <memory>

// Peers and tools for the DICOM tests: loopback ports, peer processes that
// are stopped with the test, dcmdump/dciodvfy runs, test media.
namespace DicomTest {

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freePort();
// True once something accepts connections on 127.0.0.1:port.
bool waitForPort(quint16 port, int timeoutMs = 15000);

// A peer program started for one test and stopped (terminated, then killed)
// when the object goes away.
class Peer
{
public:
    Peer() = default;
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    // Starts program with args and waits until it listens on port.
    bool start(const QString &program, const QStringList &args, quint16 port);
    void stop();
    // What the peer printed so far (kept after it stopped).
    QString output();

private:
    std::unique_ptr<QProcess> process_;
    QString log_;
};

// A peer on a free loopback port that takes every connection and never
// answers, as a PACS that hangs: what arrives is read and dropped. It needs
// no event loop; the counts are taken when asked.
class SilentPeer
{
public:
    SilentPeer();
    // Closes the connections and the port.
    ~SilentPeer();
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    bool isValid() const { return listener_ >= 0; }
    quint16 port() const { return port_; }
    // The connections taken so far.
    int connections();
    // How many of them the other side has closed.
    int closedConnections();
    // Closes the connections and the port now.
    void close();

private:
    int listener_ = -1;
    quint16 port_ = 0;
    QList<int> open_;
    int closed_ = 0;
};

// Runs a program to its end and returns stdout followed by stderr.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr,
            int timeoutMs = 120000);

// dcmdump of file (full output), and the value of one attribute as dcmdump
// prints it between brackets ("" when absent or empty).
QString dcmdump(const QString &file);
QString dumpValue(const QString &file, const QString &tag);
// The error lines and warning lines of dciodvfy for file.
QStringList dciodvfyErrors(const QString &file, QStringList *warnings = nullptr);
// The items of the first sequence tag ("gggg,eeee") in file, at any depth,
// in the text form of DicomValue::sequenceText (empty when there is none):
// what was received, comparable with what was meant to be sent.
QString dumpSequence(const QString &file, const QString &tag);
// Whether pydicom, a second reader, reads file and the value of every
// element in it (nested ones included); its complaint goes to the log.
bool readsWithPydicom(const QString &file);

// An H.264 High profile (yuv420p) + AAC MP4 of the given length and size, at
// 30 frames a second. options go to ffmpeg after ours and override them
// ("-level", "4.1" or "-profile:v", "high10", "-pix_fmt", "yuv420p10le").
bool makeVideo(const QString &path, double seconds, const QString &size = "640x360",
               const QStringList &options = QStringList());
// A recording made by our own muxer, as the recorder writes it: moving
// pictures of that size fed at fps in real time for the given seconds, and,
// when micRate > 0, a tone from a microphone of that rate and channel count
// kept in step with them.
bool recordVideo(const QString &path, int width, int height, int fps, double seconds,
                 int micRate = 0, int micChannels = 1);
// The video an encapsulated DICOM object carries (its last pixel item),
// written to target; false when it has none.
bool extractVideo(const QString &dicomFile, const QString &target);
// Appends a top-level "free" box of size bytes to an MP4: demuxers skip it,
// so the file stays a valid video, only larger.
bool padMp4(const QString &path, qint64 bytes);
// A small test picture in the format given by the suffix of path.
bool makeImage(const QString &path);

// A small one-page PDF document of odd or even length.
bool makePdf(const QString &path, bool oddLength);
// The document dcm2pdf extracts from an Encapsulated PDF object ("" when it fails).
QByteArray extractPdf(const QString &dicomFile);

// One item of a code sequence in a worklist file; empty values are left out.
struct WorklistCode
{
    QString value;   // Code Value
    QString scheme;  // Coding Scheme Designator
    QString version; // Coding Scheme Version
    QString meaning; // Code Meaning
};

// One scheduled step in a worklist file for wlmscpfs. The numbered values
// derive from the accession number's digits n: requested procedure "RP<n>",
// described "Gastroscopy <n>", step "SPS<n>".
struct WorklistEntry
{
    // "ISO_IR 100", "ISO_IR 192" or "GB18030": the file is written in it
    // (any other: Latin-1, with nameBytes for the name).
    QString charset;
    QString name; // "Last^First"
    QString patientId;
    QString accession;
    QString studyUid;
    QString modality;
    QString station;
    QString date; // yyyyMMdd
    QString time; // HHMMSS or HHMM
    QString birthDate = QStringLiteral("19600304"); // empty: an empty value
    QString sex = QStringLiteral("M");              // empty: an empty value
    QString issuer = QString();                     // Issuer of Patient ID; empty: none
    QString referringPhysician = QString();         // empty: none
    QString stepDescription = QStringLiteral("Upper GI endoscopy");
    QList<WorklistCode> requestedCodes = {}; // Requested Procedure Code Sequence
    QList<WorklistCode> protocolCodes = {};  // the step's Scheduled Protocol Code Sequence
    // When not empty, the name's bytes as written, for a character set with
    // code extensions (escape sequences) the file's encoding cannot make.
    QByteArray nameBytes = QByteArray();
};
// Writes the entries as worklist files item<n>.wl into target (dump2dcm
// from dump files in folder); false when one could not be made.
bool makeWorklistFiles(const QString &folder, const QString &target,
                       const QList<WorklistEntry> &entries);
// Starts DCMTK's wlmscpfs on a free loopback port serving the entries (files
// made with dump2dcm below folder) under the called AE title aet; 0 when it
// did not start.
quint16 startWorklistServer(Peer &server, const QString &folder, const QString &aet,
                            const QList<WorklistEntry> &entries);

// The folder where the built test programs lie.
QString testBinDir();

// Collects debug messages while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &line) const;

private:
    QtMessageHandler previous_;
};

} // namespace DicomTest
