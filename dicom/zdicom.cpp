/*
 * Converts images, videos and PDF files to DICOM and sends them to a PACS, leaving the actual work
 * to DicomConversion and DicomSender. Images and PDF files pass through .dcm files in a temporary
 * folder that lasts only as long as the call, while a video is built as an object in memory and
 * sent from there. Overloads with a single attribute set repeat it for each file and call the list
 * form, in which files, attributes and dates belong together by position.
 */
#include "dicom/zdicom.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <functional>

namespace {

// Not every file system records a birth time; birthTime() is then invalid and the last
// modification stands in. The result is the date handed to the sender with images and videos.
QDateTime creationTime(const QString &file)
{
    const QFileInfo info(file);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// A name for base + suffix in folder that no earlier file of the same batch
// took (two sources may share a base name, e.g. a.jpg and a.png).
QString uniqueName(const QDir &folder, const QString &base, const QString &suffix,
                   QSet<QString> &taken)
{
    // For a.jpg, a.png and a.bmp in turn this gives a.dcm, a-1.dcm and a-2.dcm. Only taken is
    // checked, not the disk, so one set must serve the whole batch.
    QString name = folder.filePath(base + suffix);
    for (int i = 1; taken.contains(name); ++i)
        name = folder.filePath(base + QLatin1Char('-') + QString::number(i) + suffix);
    taken.insert(name);
    return name;
}

} // namespace

ZDicom::ZDicom(QObject *parent) : QObject(parent) {}

ZDicom::~ZDicom() = default;

ConvertResult ZDicom::convertImage(const QString &source, const QString &target)
{
    return DicomConversion::image(source, target);
}

ConvertResult ZDicom::convertVideo(const QString &source, const QString &target,
                                   const DicomAttributes &attributes)
{
    return DicomConversion::video(source, target, attributes);
}

ConvertResult ZDicom::convertPdf(const QString &source, const QString &target,
                                 const DicomAttributes &attributes)
{
    return DicomConversion::pdf(source, target, attributes);
}

namespace {

// Converts one file into a DICOM object named name.dcm in a temporary folder
// (convert writes it) and sends it; the reason of a failure either way.
StoreResult convertAndSend(const PacsEndpoint &endpoint, const QString &name,
                           const std::function<ConvertResult(const QString &target)> &convert,
                           const DicomAttributes &attributes, const QDateTime &date,
                           const std::atomic<bool> *cancel)
{
    StoreResult result;
    // The folder and its content are deleted when temp goes out of scope, whichever return is
    // taken, so the converted file exists only until this function ends.
    QTemporaryDir temp(DicomConversion::temporaryFolderTemplate());
    if (!temp.isValid()) {
        result.error = QStringLiteral("cannot create a temporary folder");
        qDebug().noquote() << "cannot create a temporary folder in" << QDir::tempPath();
        return result;
    }
    const QString target = QDir(temp.path()).filePath(name + QStringLiteral(".dcm"));
    const ConvertResult converted = convert(target);
    if (!converted.ok) {
        result.error = converted.error;
        qDebug().noquote() << "Send one click fail (1/2): convert to dcm failed";
        return result;
    }
    // Three lists of one entry each, matched by position: the file, its attributes and its date.
    result =
        DicomSender::storeFiles(endpoint, QStringList{target}, QList<DicomAttributes>{attributes},
                                QList<QDateTime>{date}, cancel);
    if (result.ok)
        qDebug().noquote() << "Send one click succ (2/2)";
    else
        qDebug().noquote() << "Send one click fail (2/2): store dcm failed";
    return result;
}

} // namespace

// The attributes are used twice, in the conversion and again by the sender. The date is the moment
// of sending, not that of the file. completeBaseName cuts only the last suffix, so "report.v2.pdf"
// becomes "report.v2.dcm".
StoreResult ZDicom::sendPdf(const PacsEndpoint &endpoint, const QString &file,
                            const DicomAttributes &attributes, const std::atomic<bool> *cancel)
{
    return convertAndSend(
        endpoint, QFileInfo(file).completeBaseName(),
        [&](const QString &target) { return DicomConversion::pdf(file, target, attributes); },
        attributes, QDateTime::currentDateTime(), cancel);
}

StoreResult ZDicom::storeFiles(const PacsEndpoint &endpoint, const QStringList &dicomFiles,
                               const DicomAttributes &attributes, const QList<QDateTime> &dates)
{
    // One copy of the attributes per file, so that the list is as long as dicomFiles.
    QList<DicomAttributes> each;
    for (int i = 0; i < dicomFiles.size(); ++i)
        each.append(attributes);
    return storeFiles(endpoint, dicomFiles, each, dates);
}

StoreResult ZDicom::storeFiles(const PacsEndpoint &endpoint, const QStringList &dicomFiles,
                               const QList<DicomAttributes> &attributesOfFiles,
                               const QList<QDateTime> &dates)
{
    return DicomSender::storeFiles(endpoint, dicomFiles, attributesOfFiles, dates);
}

// Here the attributes go to the sender alone, as the image conversion takes none. baseName cuts at
// the first dot, so "scan.v2.jpg" becomes "scan.dcm".
StoreResult ZDicom::sendImage(const PacsEndpoint &endpoint, const QString &file,
                              const DicomAttributes &attributes, const std::atomic<bool> *cancel)
{
    return convertAndSend(
        endpoint, QFileInfo(file).baseName(),
        [&](const QString &target) { return DicomConversion::image(file, target); }, attributes,
        creationTime(file), cancel);
}

StoreResult ZDicom::sendVideo(const PacsEndpoint &endpoint, const QString &file,
                              const DicomAttributes &attributes, const std::atomic<bool> *cancel)
{
    // The object is built in memory and sent as it is, its video read from
    // the MP4 file while it goes out: no copy of the video is written, and
    // none is held in memory.
    StoreResult result;
    // The object refers to the video file instead of holding its data, so both must stay in place
    // until storeObject returns.
    DcmFileFormat object;
    const ConvertResult built = DicomConversion::videoObject(file, attributes, object);
    if (!built.ok) {
        // A general text replaces an empty conversion error, so the failed result still gives a
        // reason.
        result.error =
            built.error.isEmpty() ? QStringLiteral("convert video to dcm failed") : built.error;
        qDebug().noquote() << "Send one click fail (1/2): convert image to dcm failed";
        return result;
    }
    result = DicomSender::storeObject(endpoint, object, attributes, creationTime(file), cancel);
    if (result.ok)
        qDebug().noquote() << "Send one click succ (2/2)";
    else
        qDebug().noquote() << "Send one click fail (2/2): store dcm failed";
    return result;
}

StoreResult ZDicom::storeImages(const PacsEndpoint &endpoint, const QStringList &files,
                                const DicomAttributes &attributes)
{
    QList<DicomAttributes> each;
    for (int i = 0; i < files.size(); ++i)
        each.append(attributes);
    return storeImages(endpoint, files, each);
}

StoreResult ZDicom::storeImages(const PacsEndpoint &endpoint, const QStringList &files,
                                const QList<DicomAttributes> &attributes)
{
    QTemporaryDir temp(DicomConversion::temporaryFolderTemplate());
    if (!temp.isValid()) {
        qDebug().noquote() << "cannot create a temporary folder in" << QDir::tempPath();
        StoreResult result;
        result.error = QStringLiteral("cannot create a temporary folder");
        return result;
    }
    const QDir tempDir(temp.path());
    // Shared by the whole loop, so a second source with the same base name does not overwrite the
    // first one's converted file.
    QSet<QString> taken;
    QStringList converted;
    QList<DicomAttributes> convertedAttributes;
    QList<QDateTime> dates;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        const QString target =
            uniqueName(tempDir, QFileInfo(file).baseName(), QStringLiteral(".dcm"), taken);
        if (!DicomConversion::image(file, target).ok) {
            qDebug().noquote() << "Send one click fail (1/2): convert image to dcm failed";
            continue;
        }
        // The three lists grow together and only after a successful conversion, which keeps their
        // positions matched. If the second of three files fails, they hold the entries of the
        // first and third, with attribute sets 0 and 2. value(i) gives an empty set when
        // attributes is shorter than files.
        converted << target;
        convertedAttributes << attributes.value(i);
        dates << creationTime(file);
    }
    const StoreResult result =
        DicomSender::storeFiles(endpoint, converted, convertedAttributes, dates);
    if (result.ok)
        qDebug().noquote() << "Send one click succ (2/2)";
    else
        qDebug().noquote() << "Send one click fail (2/2): store dcm failed";
    for (const QString &target : qAsConst(converted))
        QFile::remove(target);
    return result;
}

StoreResult ZDicom::storeVideos(const PacsEndpoint &endpoint, const QStringList &files,
                                const DicomAttributes &attributes)
{
    QList<DicomAttributes> each;
    for (int i = 0; i < files.size(); ++i)
        each.append(attributes);
    return storeVideos(endpoint, files, each);
}

// Sends the videos one after another, and a failure does not stop the rest. ok stays true only
// when no video failed, which includes an empty list. error keeps the last failure: if the first
// and second of three fail, it is the second's text.
StoreResult ZDicom::storeVideos(const PacsEndpoint &endpoint, const QStringList &files,
                                const QList<DicomAttributes> &attributes)
{
    StoreResult all;
    all.ok = true;
    for (int i = 0; i < files.size(); ++i) {
        const StoreResult one = sendVideo(endpoint, files.at(i), attributes.value(i));
        if (!one.ok) {
            all.ok = false;
            all.error = one.error;
        }
    }
    return all;
}

EchoResult ZDicom::sendEcho(const PacsEndpoint &endpoint, const std::atomic<bool> *cancel)
{
    return DicomSender::echo(endpoint, cancel);
}
