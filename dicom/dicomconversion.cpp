#include "dicom/dicomconversion.h"

#include "dicom/dcmtktext.h"
#include "dicom/dicomvalue.h"
#include "dicom/videoheader.h"
#include "dicom/xml2dcm.h"
#include "dicom/xml2dcmedit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/libi2d/i2d.h>
#include <dcmtk/dcmdata/libi2d/i2dbmps.h>
#include <dcmtk/dcmdata/libi2d/i2djpgs.h>
#include <dcmtk/dcmdata/libi2d/i2dplvlp.h>
#include <dcmtk/dcmjpeg/djdecode.h>

#include <memory>

using DcmtkText::firstLine;
using DcmtkText::local8;

static void initTemplateResource()
{
    Q_INIT_RESOURCE(dicomtemplate);
}

namespace {

const char *const kMpeg4Level41 = "1.2.840.10008.1.2.4.102";

// The JPEG decoders, registered by the first decompression, are unregistered
// when the process ends.
struct DecoderRegistration
{
    ~DecoderRegistration() { DJDecoderRegistration::cleanup(); }
} theDecoderRegistration;

// The identifiers of the hospital's order travel in the Request Attributes
// Sequence, not at the top of the data set.
bool isRequestTag(const DicomTag &tag)
{
    return tag == DicomTag(0x0040, 0x1001)     // RequestedProcedureID
           || tag == DicomTag(0x0032, 0x1060)  // RequestedProcedureDescription
           || tag == DicomTag(0x0032, 0x1064)  // RequestedProcedureCodeSequence
           || tag == DicomTag(0x0040, 0x0009)  // ScheduledProcedureStepID
           || tag == DicomTag(0x0040, 0x0007)  // ScheduledProcedureStepDescription
           || tag == DicomTag(0x0040, 0x0008); // ScheduledProtocolCodeSequence
}

// Puts one attribute into item, its value turned into DICOM form; a
// sequence's value is the text of DicomValue::sequenceText.
OFCondition putAttribute(DcmItem &item, const DicomTag &key, const QString &value)
{
    const DcmTag tag{DcmTagKey{key.group, key.element}};
    const QString vr = QString::fromLatin1(tag.getVR().getVRName());
    if (vr != QLatin1String("SQ"))
        return item.putAndInsertString(tag, DicomValue::toDicom(vr, value).toUtf8().constData(),
                                       OFTrue);
    item.findAndDeleteElement(tag);
    OFCondition cond = item.insertEmptyElement(tag);
    const QList<DicomAttributes> items = DicomValue::sequenceItems(value);
    for (int i = 0; i < items.size() && cond.good(); ++i) {
        DcmItem *child = nullptr;
        cond = item.findOrCreateSequenceItem(tag, child, -2);
        if (cond.good() && !child)
            cond = EC_IllegalCall;
        const DicomAttributes &elements = items.at(i);
        for (auto it = elements.constBegin(); it != elements.constEnd() && cond.good(); ++it)
            cond = putAttribute(*child, it.key(), it.value());
    }
    return cond;
}

// Puts the attributes into dataset, values turned into DICOM form. When a
// request identifier is among them, one Request Attributes Sequence item
// carries the given request identifiers with the study's Accession Number
// and Study Instance UID.
OFCondition putAttributes(DcmItem &dataset, const DicomAttributes &attributes)
{
    const auto put = putAttribute;
    OFCondition cond = EC_Normal;
    DcmItem *request = nullptr;
    for (auto it = attributes.constBegin(); it != attributes.constEnd() && cond.good(); ++it) {
        if (!isRequestTag(it.key())) {
            cond = put(dataset, it.key(), it.value());
            continue;
        }
        if (it.value().trimmed().isEmpty())
            continue;
        if (!request) {
            cond = dataset.findOrCreateSequenceItem(DCM_RequestAttributesSequence, request, 0);
            if (cond.bad() || !request)
                return cond.bad() ? cond : EC_IllegalCall;
        }
        cond = put(*request, it.key(), it.value());
    }
    if (request && cond.good()) {
        for (const DicomTag &key : {DicomTag(0x0008, 0x0050), DicomTag(0x0020, 0x000D)}) {
            const QString value = attributes.value(key);
            if (!value.isEmpty() && cond.good())
                cond = put(*request, key, value);
        }
    }
    return cond;
}

// The video template's placeholders are filled with XML text: markup
// characters and every non-ASCII character become character references, so
// the values survive whatever encoding the template declares.
QByteArray xmlText(const QString &value)
{
    QByteArray out;
    out.reserve(value.size());
    const QVector<uint> codePoints = value.toUcs4();
    for (uint c : codePoints) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break; // not allowed in XML 1.0
            if (c < 0x80)
                out += char(c);
            else
                out += "&#x" + QByteArray::number(c, 16) + ';';
        }
    }
    return out;
}

bool decompress(const QString &input, const QString &output)
{
    QFile::remove(output);
    DJDecoderRegistration::registerCodecs();
    if (!dcmDataDict.isDictionaryLoaded()) {
        qDebug().noquote() << "no data dictionary loaded, check environment variable:"
                           << DCM_DICT_ENVIRONMENT_VARIABLE;
        return false;
    }
    DcmFileFormat fileFormat;
    OFCondition cond =
        fileFormat.loadFile(QFile::encodeName(input).constData(), EXS_Unknown, EGL_noChange, 4096);
    if (cond.bad()) {
        qDebug().noquote() << firstLine(cond);
        return false;
    }
    DcmDataset *dataset = fileFormat.getDataset();
    cond = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    if (cond.bad() || !dataset->canWriteXfer(EXS_LittleEndianExplicit)) {
        qDebug().noquote() << "cannot decompress:" << firstLine(cond);
        return false;
    }
    cond = fileFormat.loadAllDataIntoMemory();
    if (cond.good()) {
        cond = fileFormat.saveFile(QFile::encodeName(output).constData(), EXS_LittleEndianExplicit,
                                   EET_ExplicitLength, EGL_recalcGL, EPD_noChange);
    }
    if (cond.bad())
        qDebug().noquote() << firstLine(cond);
    return cond.good();
}

// A photo (JPEG, BMP, PNG) as a VL Photographic image in target; error is
// set to the outcome's text either way.
bool imageToDicom(const QString &source, const QString &target, QString &error)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists()) {
        error = QStringLiteral("dcm file does not exist");
        return false;
    }
    enum class Kind
    {
        Jpeg,
        Bmp,
        Png
    };
    Kind kind;
    const QString suffix = sourceInfo.suffix().toUpper();
    if (suffix == QLatin1String("JPG") || suffix == QLatin1String("JPEG")) {
        kind = Kind::Jpeg;
    } else if (suffix == QLatin1String("BMP")) {
        kind = Kind::Bmp;
    } else if (suffix == QLatin1String("PNG")) {
        kind = Kind::Png;
    } else {
        error = QStringLiteral("onle support image of jpg/bmp/png format");
        return false;
    }

    // Intermediates live in a private folder that is removed on return.
    QTemporaryDir temp(DicomConversion::temporaryFolderTemplate());
    if (!temp.isValid()) {
        error = QStringLiteral("cannot create a temporary folder");
        qDebug().noquote() << error << QDir::tempPath();
        return false;
    }
    const QDir tempDir(temp.path());
    const QString baseName = sourceInfo.baseName();
    QString input = source;
    QString output = target;
    QString intermediateBmp;
    if (kind == Kind::Jpeg) {
        output = tempDir.filePath(baseName + QStringLiteral("_tmp.dcm"));
    } else if (kind == Kind::Png) {
        intermediateBmp = tempDir.filePath(baseName + QStringLiteral(".bmp"));
        QImage image;
        if (!image.load(source) || !image.save(intermediateBmp, "bmp", 100)) {
            QFile::remove(intermediateBmp);
            error = QStringLiteral("Image invalid");
            return false;
        }
        input = intermediateBmp;
    }
    QFile::remove(target);

    std::unique_ptr<I2DImgSource> inputPlug;
    if (kind == Kind::Jpeg)
        inputPlug = std::make_unique<I2DJpegSource>();
    else
        inputPlug = std::make_unique<I2DBmpSource>();
    inputPlug->setImageFile(local8(input));
    I2DOutputPlugVLP outputPlug;
    outputPlug.setValidityChecking(OFTrue, OFTrue, OFTrue);
    Image2Dcm converter;
    converter.setValidityChecking(OFTrue, OFTrue, OFTrue);

    DcmDataset *raw = nullptr;
    E_TransferSyntax xfer = EXS_Unknown;
    OFCondition cond = converter.convertFirstFrame(inputPlug.get(), &outputPlug, 1, raw, xfer);
    std::unique_ptr<DcmDataset> dataset(raw);
    if (cond.good())
        cond = converter.updateOffsetTable();
    if (cond.good())
        cond = converter.updateLossyCompressionInfo(inputPlug.get(), 1, dataset.get());
    if (cond.good()) {
        // The converter leaves out General Series' Laterality, which a
        // validator requires (empty) when no Image Laterality is given.
        if (!dataset->tagExists(DCM_Laterality) && !dataset->tagExists(DCM_ImageLaterality))
            dataset->insertEmptyElement(DCM_Laterality);
        DcmFileFormat fileFormat(dataset.release(), OFFalse);
        cond = fileFormat.saveFile(QFile::encodeName(output).constData(), xfer, EET_ExplicitLength,
                                   EGL_recalcGL, EPD_noChange);
    }

    if (kind == Kind::Jpeg) {
        bool ok = cond.good();
        if (!ok) {
            error = firstLine(cond);
            qDebug().noquote() << error;
        } else {
            ok = decompress(output, target);
            error = ok ? QString() : QStringLiteral("JPEG decompression failed");
        }
        QFile::remove(output);
        return ok;
    }
    if (!intermediateBmp.isEmpty())
        QFile::remove(intermediateBmp);
    error = firstLine(cond);
    qDebug().noquote() << error;
    return cond.good();
}

// The video template filled for source and the last edit of its data set:
// what the video's object is made of. On failure *error holds the text for
// the last error, or stays empty when there is none.
bool videoTemplate(const QString &source, const DicomAttributes &attributes, QByteArray &xml,
                   DatasetEdit &edit, QString *error)
{
    // A video that is missing or unreadable would give an object without
    // its video or its geometry: refuse it rather than send that.
    if (!QFileInfo::exists(source)) {
        *error = QStringLiteral("dcm file does not exist");
        qDebug().noquote() << *error << source;
        return false;
    }
    VideoHeader header;
    if (!header.read(source)) {
        *error = QStringLiteral("Video invalid");
        qDebug().noquote() << *error << source;
        return false;
    }
    initTemplateResource();
    QFile templateFile(QStringLiteral(":xml2dcm-conf-template.xml"));
    if (!templateFile.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << templateFile.errorString();
        return false;
    }
    xml = templateFile.readAll();
    const struct
    {
        const char *placeholder;
        DicomTag tag;
    } fields[] = {
        {"__PATIENT_NAME__", DicomTag(0x0010, 0x0010)},
        {"__PATIENT_ID__", DicomTag(0x0010, 0x0020)},
        {"__PATIENT_SEX__", DicomTag(0x0010, 0x0040)},
        {"__PATIENT_BIRTH_DATE__", DicomTag(0x0010, 0x0030)},
        {"__PATIENT_AGE__", DicomTag(0x0010, 0x1010)},
        {"__PATIENT_ADDR__", DicomTag(0x0010, 0x1040)},
    };
    QVector<DicomTag> filled;
    for (const auto &field : fields) {
        xml.replace(field.placeholder, xmlText(attributes.value(field.tag)));
        filled.append(field.tag);
    }
    xml.replace("__VIDEO_FILE_PATH__", xmlText(source));
    // The template names Level 4.1; a stream at Level 4.2 (1080p at more
    // than 30 pictures a second) is labelled with that level's syntax. A
    // stream no H.264 syntax allows (a 4K picture, High 10) is not sent:
    // under either label it would break what the archive was promised.
    // The refusals are translated in the context of ZDicom, the entry the
    // rest of the program calls.
    const VideoHeader::Syntax syntax = header.transferSyntax();
    if (syntax.uid.isEmpty()) {
        const QString stream =
            header.level > 0
                ? QCoreApplication::translate("ZDicom", "H.264 level %1").arg(header.levelName())
                : QStringLiteral("H.264");
        if (syntax.refusal == VideoHeader::Refusal::Codec)
            *error = QCoreApplication::translate(
                         "ZDicom", "The video is coded in %1. Only H.264 videos are sent to DICOM; "
                                   "it was not sent.")
                         .arg(header.codec);
        else if (syntax.refusal == VideoHeader::Refusal::Profile)
            *error = QCoreApplication::translate(
                         "ZDicom", "The video is H.264 in the %1 profile. A DICOM video must be "
                                   "H.264 High, Main or Constrained Baseline profile; it was not "
                                   "sent.")
                         .arg(header.profileName());
        else if (syntax.refusal == VideoHeader::Refusal::Size)
            *error =
                QCoreApplication::translate(
                    "ZDicom", "The video is %1×%2 (%3). A DICOM video may be at most 1920×1080 "
                              "in H.264; it was not sent.")
                    .arg(header.columns)
                    .arg(header.rows)
                    .arg(stream);
        else
            *error = QCoreApplication::translate(
                         "ZDicom", "The video is %1×%2 at %3 frames a second (%4). A DICOM video "
                                   "may be at most H.264 level 4.2 and 60 frames a second; it was "
                                   "not sent.")
                         .arg(header.columns)
                         .arg(header.rows)
                         .arg(header.cineRate(), stream);
        qDebug().noquote() << "no DICOM transfer syntax for the video:" << header.codec
                           << header.profileName() << header.levelName() << header.columns
                           << header.rows << header.frameRate << source;
        return false;
    }
    if (syntax.uid != QLatin1String(kMpeg4Level41))
        xml.replace(kMpeg4Level41, syntax.uid.toLatin1());

    // What the template leaves open: the identity of the object and the
    // picture geometry and timing, taken from the MP4 header. The caller's
    // identifiers (DicomStudy) come first; without them new ones are made.
    DicomAttributes extra;
    char uid[100];
    const struct
    {
        DicomTag tag;
        const char *root;
    } identity[] = {
        {DicomTag(0x0020, 0x000D), SITE_STUDY_UID_ROOT},
        {DicomTag(0x0020, 0x000E), SITE_SERIES_UID_ROOT},
        {DicomTag(0x0008, 0x0018), SITE_INSTANCE_UID_ROOT},
    };
    for (const auto &id : identity) {
        if (attributes.value(id.tag).isEmpty()) {
            extra.insert(id.tag, QString::fromLatin1(dcmGenerateUniqueIdentifier(uid, id.root)));
        }
    }
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        if (!filled.contains(it.key()))
            extra.insert(it.key(), it.value());
    }
    // H.264 is lossy.
    extra.insert(DicomTag(0x0028, 0x2110), QStringLiteral("01"));
    extra.insert(DicomTag(0x0028, 0x2114), QStringLiteral("ISO_14496_10"));
    // Video Endoscopic objects are of modality ES; the template's XC is
    // the photographic one. The type 2 attributes the template lacks are sent
    // empty.
    extra.insert(DicomTag(0x0008, 0x0060), QStringLiteral("ES"));
    if (!extra.contains(DicomTag(0x0008, 0x0050)))
        extra.insert(DicomTag(0x0008, 0x0050), QString()); // AccessionNumber
    extra.insert(DicomTag(0x0020, 0x0020), QString());     // PatientOrientation
    extra.insert(DicomTag(0x0020, 0x0060), QString());     // Laterality
    extra.insert(DicomTag(0x0028, 0x0010), QString::number(header.rows));
    extra.insert(DicomTag(0x0028, 0x0011), QString::number(header.columns));
    extra.insert(DicomTag(0x0028, 0x0008), QString::number(header.frames));
    extra.insert(DicomTag(0x0018, 0x0040), header.cineRate());
    extra.insert(DicomTag(0x0018, 0x1063), header.frameTime());
    edit = [extra](DcmDataset &dataset) {
        putAttributes(dataset, extra);
        dataset.insertEmptyElement(DCM_AcquisitionContextSequence, OFTrue);
        // Video Endoscopic objects must name the anatomic region. The
        // application does not know which region was examined, so it names
        // the generic "Body structure".
        DcmItem *region = nullptr;
        if (dataset.findOrCreateSequenceItem(DCM_AnatomicRegionSequence, region, 0).good() &&
            region) {
            region->putAndInsertString(DCM_CodeValue, "123037004");
            region->putAndInsertString(DCM_CodingSchemeDesignator, "SCT");
            region->putAndInsertString(DCM_CodeMeaning, "Body structure");
        }
    };
    return true;
}

// A PDF document as an Encapsulated PDF object in target; error is set to
// the outcome's text either way.
bool pdfToDicom(const QString &source, const QString &target, const DicomAttributes &attributes,
                QString &error)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("dcm file does not exist");
        qDebug().noquote() << error << source;
        return false;
    }
    QByteArray document = file.readAll();
    if (!document.startsWith("%PDF-")) {
        error = QStringLiteral("not a PDF document");
        qDebug().noquote() << error << source;
        return false;
    }
    const Uint32 length = Uint32(document.size());
    // OB values have an even length; the length attribute tells a reader
    // where the document ends.
    if (document.size() % 2 != 0)
        document.append('\0');

    DcmFileFormat fileFormat;
    DcmDataset *dataset = fileFormat.getDataset();
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray date = now.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray time = now.toString(QStringLiteral("hhmmss")).toLatin1();
    char uid[100];
    OFCondition cond = EC_Normal;
    auto put = [&cond, dataset](const DcmTagKey &key, const char *value) {
        if (cond.good())
            cond = dataset->putAndInsertString(key, value, OFTrue);
    };
    put(DCM_SpecificCharacterSet, "ISO_IR 192");
    put(DCM_SOPClassUID, UID_EncapsulatedPDFStorage);
    put(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    put(DCM_StudyInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_STUDY_UID_ROOT));
    put(DCM_SeriesInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_SERIES_UID_ROOT));
    put(DCM_StudyDate, date.constData());
    put(DCM_StudyTime, time.constData());
    put(DCM_ContentDate, date.constData());
    put(DCM_ContentTime, time.constData());
    put(DCM_AcquisitionDateTime, (date + time).constData());
    put(DCM_Modality, "DOC");
    put(DCM_ConversionType, "WSD");
    put(DCM_SeriesNumber, "1");
    put(DCM_InstanceNumber, "1");
    put(DCM_BurnedInAnnotation, "YES");
    put(DCM_MIMETypeOfEncapsulatedDocument, "application/pdf");
    for (const DcmTagKey &empty :
         {DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex,
          DCM_ReferringPhysicianName, DCM_StudyID, DCM_AccessionNumber, DCM_Manufacturer,
          DCM_DocumentTitle, DCM_ConceptNameCodeSequence}) {
        if (cond.good() && !dataset->tagExists(empty))
            cond = dataset->insertEmptyElement(empty);
    }
    if (cond.good())
        cond = putAttributes(*dataset, attributes);
    if (cond.good())
        cond = dataset->putAndInsertUint32(DCM_EncapsulatedDocumentLength, length);
    if (cond.good()) {
        cond = dataset->putAndInsertUint8Array(
            DCM_EncapsulatedDocument, reinterpret_cast<const Uint8 *>(document.constData()),
            unsigned(document.size()));
    }
    if (cond.good()) {
        QFile::remove(target);
        cond = fileFormat.saveFile(QFile::encodeName(target).constData(), EXS_LittleEndianExplicit,
                                   EET_ExplicitLength, EGL_recalcGL, EPD_noChange);
    }
    error = firstLine(cond);
    if (cond.bad())
        qDebug().noquote() << error;
    return cond.good();
}

// The outcome of a conversion that gave the reason in error: no reason
// when it worked.
ConvertResult outcome(bool ok, const QString &error)
{
    ConvertResult result;
    result.ok = ok;
    if (!ok)
        result.error = error;
    return result;
}

} // namespace

ConvertResult DicomConversion::image(const QString &source, const QString &target)
{
    QString error;
    const bool ok = imageToDicom(source, target, error);
    return outcome(ok, error);
}

ConvertResult DicomConversion::video(const QString &source, const QString &target,
                                     const DicomAttributes &attributes)
{
    QByteArray xml;
    DatasetEdit edit;
    QString error;
    if (!videoTemplate(source, attributes, xml, edit, &error))
        return outcome(false, error);
    return outcome(convertXmlToDicom(xml, QFile::encodeName(target), edit) == 0, QString());
}

ConvertResult DicomConversion::videoObject(const QString &source, const DicomAttributes &attributes,
                                           DcmFileFormat &object)
{
    QByteArray xml;
    DatasetEdit edit;
    QString error;
    E_TransferSyntax xfer = EXS_Unknown;
    bool ok = videoTemplate(source, attributes, xml, edit, &error);
    if (ok)
        ok = buildDicomFromXml(xml, object, xfer, edit) == 0;
    return outcome(ok, error);
}

ConvertResult DicomConversion::pdf(const QString &source, const QString &target,
                                   const DicomAttributes &attributes)
{
    QString error;
    const bool ok = pdfToDicom(source, target, attributes, error);
    return outcome(ok, error);
}

bool DicomConversion::putAttributes(DcmItem &dataset, const DicomAttributes &attributes)
{
    return ::putAttributes(dataset, attributes).good();
}

QString DicomConversion::temporaryFolderTemplate()
{
    return QDir::tempPath() + QStringLiteral("/orvex-dicom-XXXXXX");
}
