/*
 * Builds a DICOM object from an XML template and either saves it as a file or leaves it in memory
 * for sending. Both routes run parseFileFormat, which reads the meta header and then the data set,
 * creating DCMTK elements with newElementFromNode and filling them with putNodeContent. The
 * caller's edit follows, so it can still change what the template gave, and then the transfer
 * syntax is checked. Values given by files are only attached, through the padded stream classes,
 * so those files must stay until the object is written or sent. Errors travel as OFCondition and
 * leave as an int through statusOf.
 */
#include "dicom/xml2dcm.h"

#include "dicom/dicomvalue.h"
#include "dicom/xml2dcmedit.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QString>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcswap.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen does not reach
// fclose.
struct FileCloser
{
    void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The form of a tag in log messages, four hex digits per part: group 0x7fe0 and element 0x10 give
// "(7fe0,0010)".
QString tagText(const DcmTagKey &key)
{
    return QString::asprintf("(%04x,%04x)", key.getGroup(), key.getElement());
}

// The VR a "vr" attribute names. Only the standard names (two upper-case
// letters) count; anything else - missing, empty, lower case, or one of the
// toolkit's internal names such as "xs" or "??" - is the unknown VR, so the
// dictionary's VR is used. Taken as given, such names would make the toolkit
// write the element as UN with a two-byte length.
DcmVR vrFromAttribute(const QString &text)
{
    const DcmVR vr(text.left(4).toLatin1().constData());
    if (!vr.isStandard() || vr.getEVR() == EVR_UNKNOWN2B)
        return DcmVR(EVR_UNKNOWN);
    return vr;
}

// Creates an element without a value from the node's "tag" and "vr" attributes. On success the
// caller owns newElem and must insert or delete it; on a bad result newElem is null and there is
// nothing to free.
OFCondition newElementFromNode(const QDomNode &node, DcmElement *&newElem)
{
    OFCondition result = EC_IllegalCall;
    newElem = nullptr;
    const QDomElement el = node.toElement();
    if (!node.hasAttributes() || !el.hasAttribute(QStringLiteral("tag"))) {
        qDebug().noquote() << "missing 'tag' attribute, ignoring node";
        return EC_InvalidTag;
    }
    const QString tagAttr = el.attribute(QStringLiteral("tag"));
    const QByteArray tagBytes = tagAttr.left(32).toLatin1();
    unsigned int group = 0xffff;
    unsigned int elem = 0xffff;
    // Both parts are hex, separated by a comma and without brackets: "0010,0020" gives group 0x10
    // and element 0x20, while "(0010,0020)" fails at the bracket and the node is rejected.
    if (sscanf(tagBytes.constData(), "%x,%x", &group, &elem) != 2) {
        qDebug().noquote() << "invalid 'tag' attribute (" << tagAttr << "), ignoring node";
        return EC_InvalidTag;
    }
    DcmTag dcmTag{DcmTagKey{Uint16(group), Uint16(elem)}};
    const DcmVR dictVR = dcmTag.getVR();
    const QString vrAttr = el.attribute(QStringLiteral("vr"));
    const DcmVR givenVR = vrFromAttribute(vrAttr);
    if (givenVR.getEVR() == EVR_UNKNOWN) {
        qDebug().noquote() << "invalid 'vr' attribute (" << vrAttr << ") for "
                           << dcmTag.getTagName() << ", using unknown VR";
    }
    // A VR that differs from the dictionary's is only logged; the given one still wins below. The
    // exceptions are tags where the dictionary leaves a choice, such as US or SS for xs and OB or
    // OW for pixel data, so naming one of these is not reported.
    if (givenVR.getEVR() != EVR_UNKNOWN && dictVR.getEVR() != EVR_UNKNOWN &&
        givenVR.getEVR() != dictVR.getEVR()) {
        const DcmEVR g = givenVR.getEVR();
        const DcmEVR d = dictVR.getEVR();
        // "px" is what newer dictionaries give PixelData instead of "ox".
        const bool excepted =
            (dcmTag == DCM_LUTData && (g == EVR_US || g == EVR_SS || g == EVR_OW)) ||
            (d == EVR_xs && (g == EVR_US || g == EVR_SS)) ||
            ((d == EVR_ox || d == EVR_px) && (g == EVR_OB || g == EVR_OW));
        if (!excepted) {
            qDebug().noquote() << "tag " << dcmTag.getTagName() << " has wrong VR ("
                               << givenVR.getVRName() << "), correct is " << dictVR.getVRName();
        }
    }
    // Without a usable "vr" attribute the tag keeps the VR that its constructor looked up in the
    // dictionary.
    if (givenVR.getEVR() != EVR_UNKNOWN)
        dcmTag.setVR(givenVR);
    result = DcmItem::newDicomElementWithVR(newElem, dcmTag);
    if (result.bad()) {
        delete newElem;
        newElem = nullptr;
    }
    return result;
}

// The value of a file node stays in its file: DCMTK reads it block by block
// when the object is written or sent, so a video of any size costs no more
// memory than one block. DICOM values have an even length; a file of odd size
// is read with one zero byte after its last byte.
class PaddedFileProducer : public DcmProducer
{
public:
    // The class does not look at the file's size itself: pad must be true exactly when the size is
    // odd, which putFileContent works out.
    PaddedFileProducer(const OFFilename &name, bool pad) : file_(name), padPending_(pad) {}

    OFBool good() const override { return file_.good(); }
    OFCondition status() const override { return file_.status(); }
    // The end is reached only once the padding byte has gone out too. Passing on the file's own
    // end would let a reader stop one byte short of the element's length.
    OFBool eos() override { return !padPending_ && file_.eos(); }
    offile_off_t avail() override { return file_.avail() + (padPending_ ? 1 : 0); }

    // The zero is added only when the file is used up and the buffer still has room. For a 5-byte
    // file, read(buf, 8) returns 6 with the zero last; read(buf, 5) returns 5 and leaves the zero
    // to the next call, which returns 1.
    offile_off_t read(void *buf, offile_off_t buflen) override
    {
        offile_off_t n = file_.read(buf, buflen);
        if (n < buflen && padPending_ && file_.eos()) {
            static_cast<char *>(buf)[n++] = 0;
            padPending_ = false;
            padDelivered_ = true;
        }
        return n;
    }

    // Counts the padding byte the same way as read, so that position, avail and eos stay in step.
    // On a fresh 5-byte file skip(6) returns 6.
    offile_off_t skip(offile_off_t skiplen) override
    {
        offile_off_t n = file_.skip(skiplen);
        if (n < skiplen && padPending_ && file_.eos()) {
            ++n;
            padPending_ = false;
            padDelivered_ = true;
        }
        return n;
    }

    // The padding byte is the last one delivered, so it is the first to be taken back. After all 6
    // bytes of a padded 5-byte file, putback(2) makes the zero pending again and returns only 1
    // byte to the file producer, which knows nothing of the zero.
    void putback(offile_off_t num) override
    {
        if (num > 0 && padDelivered_) {
            padDelivered_ = false;
            padPending_ = true;
            --num;
        }
        if (num > 0)
            file_.putback(num);
    }

private:
    DcmFileProducer file_;
    // At most one of the two flags is set: pending until the zero goes out, delivered afterwards,
    // and back again on putback. For a file of even size both stay false.
    bool padPending_;
    bool padDelivered_ = false;
};

// Keeps the producer inside the stream, so deleting the stream also ends the producer and its
// file.
class PaddedFileStream : public DcmInputStream
{
public:
    // The base class keeps the producer's address only; it is built next.
    PaddedFileStream(const OFFilename &name, bool pad)
        : DcmInputStream(&producer_), producer_(name, pad)
    {}
    // Only whole values are read from it; no value is deferred to a later read.
    DcmInputStreamFactory *newFactory() const override { return nullptr; }

private:
    PaddedFileProducer producer_;
};

// A file stream factory (the element asks it for a fresh stream whenever it
// needs the value) whose streams add the padding byte of an odd-sized file.
class PaddedFileStreamFactory : public DcmInputFileStreamFactory
{
public:
    // The value starts at the beginning of the file, hence offset 0. Only the name and the flag
    // are kept, because each stream starts with its own reading position and its own pending zero.
    PaddedFileStreamFactory(const OFFilename &name, bool pad)
        : DcmInputFileStreamFactory(name, 0), pad_(pad)
    {}
    DcmInputStream *create() const override { return new PaddedFileStream(getFilename(), pad_); }
    // The copy must carry pad_ along. A clone made by the base class would create streams without
    // the zero, one byte shorter than the length given to the element.
    DcmInputStreamFactory *clone() const override { return new PaddedFileStreamFactory(*this); }

private:
    bool pad_;
};

// Makes the file the element's value, padded to an even length with a zero
// byte. The value is not read here: it is read from the file when the object
// is written (or sent), so the file must stay until then.
OFCondition putFileContent(DcmElement *element, const QString &fileName)
{
    const DcmTagKey key = element->getTag();
    if (fileName.isEmpty()) {
        qDebug().noquote() << "filename for element " << tagText(key)
                           << " is missing, empty element inserted";
        return EC_IllegalCall;
    }
    const QByteArray localName = QFile::encodeName(fileName);
    // Opened only to find out whether the file can be read and how long it is. The handle closes
    // on return; later streams open the file again by its name.
    FilePtr file(fopen(localName.constData(), "rb"));
    if (!file) {
        qDebug().noquote() << "cannot open binary data file: " << fileName;
        return EC_InvalidTag;
    }
    long fileSize = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0)
        fileSize = ftell(file.get());
    // A DICOM value length is 32 bits and must be even; 0xFFFFFFFF means
    // "undefined length".
    if (fileSize < 0 || static_cast<unsigned long long>(fileSize) > 0xFFFFFFFEull) {
        qDebug().noquote() << "error reading binary data file: " << fileName << ": "
                           << QString::fromLocal8Bit(strerror(fileSize < 0 ? errno : EFBIG));
        return EC_CorruptedData;
    }
    // An empty file counts as success and leaves the element without a value.
    if (fileSize == 0)
        return EC_Normal;
    // Rounds up to an even length: 5 becomes 6, 6 stays 6. The limit above rules out an overflow,
    // since the largest odd size, 0xFFFFFFFD, becomes 0xFFFFFFFE. The pad flag below must agree
    // with this length.
    const Uint32 length = Uint32(fileSize) + (Uint32(fileSize) & 1u);
    // The element owns the factory from here on. OW words in the file are
    // little-endian; the toolkit swaps them when it reads them.
    const OFCondition cond = element->createValueFromTempFile(
        new PaddedFileStreamFactory(OFFilename(localName.constData()), (fileSize & 1) != 0), length,
        EBO_LittleEndian);
    if (cond.bad()) {
        qDebug().noquote() << "cannot store binary data file: " << fileName << ": "
                           << QString::fromLocal8Bit(cond.text());
    }
    return cond;
}

// Chooses the source of the value in a fixed order: hidden="true" comes first, then binary with
// "hidden", "base64" or "file", and otherwise the node's text. Both hidden cases return EC_Normal
// with the element untouched, so parseElement still inserts it, empty. A node without attributes
// is refused.
OFCondition putNodeContent(DcmElement *element, const QDomNode &node)
{
    if (!element || !node.hasAttributes())
        return EC_IllegalCall;
    qDebug().noquote() << node.nodeName() << int(node.nodeType()) << node.isText();
    const QDomNamedNodeMap attributes = node.attributes();
    bool hidden = false;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attr = attributes.item(i).toAttr();
        qDebug().noquote() << attr.name() << attr.value();
        if (attr.name() == QLatin1String("hidden") && attr.value() == QLatin1String("true"))
            hidden = true;
    }
    if (hidden) {
        qDebug().noquote() << "hide element";
        return EC_Normal;
    }
    const QDomElement el = node.toElement();
    const QString text = el.text();
    const QString binary = el.attribute(QStringLiteral("binary"));
    const DcmTagKey key = element->getTag();
    if (binary == QLatin1String("hidden")) {
        qDebug().noquote() << "content of node " << tagText(key)
                           << " is 'hidden', empty element inserted";
        return EC_Normal;
    }
    if (binary == QLatin1String("base64")) {
        QByteArray data = QByteArray::fromBase64(text.toUtf8());
        // Text that decodes to no bytes is an error, so parseElement drops the element instead of
        // inserting an empty one.
        if (data.isEmpty())
            return EC_IllegalCall;
        OFCondition cond = EC_Normal;
        if (element->getTag().getEVR() == EVR_OW) {
            // Words are stored as words: an OW element refuses bytes. An odd
            // byte count is padded with a zero byte, as for files.
            if (data.size() & 1)
                data.append('\0');
            // Decoded words are taken as big-endian, unlike those of a file node, and brought into
            // the machine's order. The bytes 12 34 56 are first padded with 00 and then become the
            // words 0x1234 and 0x5600 on either kind of machine. The padding has to come before
            // the swap, which works on whole words.
            swapIfNecessary(gLocalByteOrder, EBO_BigEndian, data.data(), Uint32(data.size()),
                            sizeof(Uint16));
            cond = element->putUint16Array(reinterpret_cast<const Uint16 *>(data.constData()),
                                           Uint32(data.size() / 2));
        } else {
            cond = element->putUint8Array(reinterpret_cast<const Uint8 *>(data.constData()),
                                          Uint32(data.size()));
        }
        if (cond.bad()) {
            qDebug().noquote() << "cannot store base64 value of element " << tagText(key) << ": "
                               << QString::fromLocal8Bit(cond.text());
        }
        return cond;
    }
    if (binary == QLatin1String("file"))
        return putFileContent(element, text);
    // The VR is read from the element, not from the attribute, so the text is prepared for the VR
    // in use even when that came from the dictionary. The string is stored as UTF-8 bytes.
    const QString vr = QString::fromLatin1(DcmVR(element->getTag().getEVR()).getVRName());
    return element->putString(DicomValue::toDicom(vr, text).toUtf8().constData());
}

// A successful insert hands the new element to item; if filling or inserting fails, it is deleted
// here. When a tag occurs twice, the later element replaces the earlier one.
OFCondition parseElement(DcmItem *item, const QDomNode &node)
{
    DcmElement *newElem = nullptr;
    OFCondition result = newElementFromNode(node, newElem);
    if (result.good()) {
        result = putNodeContent(newElem, node);
        if (result.good())
            result = item->insert(newElem, OFTrue /*replaceOld*/);
        if (result.bad())
            delete newElem;
    }
    return result;
}

// A node of another name and a header without child nodes both yield EC_IllegalCall, on which
// parseFileFormat gives up before it reads the data set.
OFCondition parseMetaHeader(DcmMetaInfo *metaInfo, const QDomNode &node)
{
    OFCondition result = EC_IllegalCall;
    if (node.nodeName() != QLatin1String("meta-header"))
        return result;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        result = EC_Normal;
        qDebug().noquote() << child.nodeName();
        if (child.nodeName() == QLatin1String("element"))
            result = parseElement(metaInfo, child);
    }
    return result;
}

// Walks node and the siblings after it. Nodes without attributes, such as comments, are passed
// over without a message.
OFCondition parsePixelSequence(DcmPixelSequence *sequence, QDomNode node)
{
    OFCondition result = EC_Normal;
    for (; !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() == QLatin1String("pixel-item")) {
            // The item is inserted before it is filled, so the sequence owns it whatever
            // putNodeContent returns. Items are appended and keep the order of the XML, which
            // matters: in encapsulated pixel data the first item is the offset table and the
            // fragments follow.
            auto *item = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
            sequence->insert(item);
            result = putNodeContent(item, node);
        } else if (node.hasAttributes()) {
            qDebug().noquote() << "unexpected node '" << node.nodeName()
                               << "', 'pixel-item' expected, skipping";
        }
    }
    return result;
}

// Walks node and the siblings after it, leaving out an element or sequence that cannot be built
// and going on with the next. xfer must be known beforehand, as pixel items are stored under that
// transfer syntax.
OFCondition parseDataSet(DcmItem *dataset, QDomNode node, E_TransferSyntax xfer)
{
    OFCondition result = EC_Normal;
    for (; !node.isNull(); node = node.nextSibling()) {
        const QString name = node.nodeName();
        if (name == QLatin1String("element")) {
            parseElement(dataset, node);
        } else if (name == QLatin1String("sequence")) {
            DcmElement *newElem = nullptr;
            if (newElementFromNode(node, newElem).bad())
                continue;
            // After a good insert the data set owns newElem; the pointer is used further only to
            // look at the element and fill it.
            result = dataset->insert(newElem, OFTrue /*replaceOld*/);
            if (result.bad()) {
                delete newElem;
                continue;
            }
            if (newElem->getTag() == DCM_PixelData) {
                // The unique_ptr frees the sequence when the element turns out not to be a pixel
                // data element. Otherwise release() gives it up to putOriginalRepresentation,
                // which takes ownership, and the raw pointer serves to add the items.
                auto sequence = std::make_unique<DcmPixelSequence>(DcmTag(DCM_PixelData, EVR_OB));
                if (newElem->ident() == EVR_PixelData) {
                    DcmPixelSequence *seq = sequence.release();
                    static_cast<DcmPixelData *>(newElem)->putOriginalRepresentation(xfer, nullptr,
                                                                                    seq);
                    parsePixelSequence(seq, node.firstChild());
                } else {
                    qDebug().noquote()
                        << "wrong VR for 'sequence' element with pixel data, ignoring child nodes";
                }
            } else if (newElem->ident() != EVR_SQ) {
                qDebug().noquote() << "wrong VR for 'sequence' element, ignoring child nodes";
            }
        } else if (node.hasAttributes()) {
            qDebug().noquote() << "unexpected node '" << name << "', skipping";
        }
    }
    return result;
}

// The meta header must be the first child of the root. xfer is reset at once, so it has a defined
// value on an early return; only a non-empty "xfer" attribute of the data set changes it.
OFCondition parseFileFormat(const QByteArray &xml, DcmFileFormat &fileFormat,
                            E_TransferSyntax &xfer)
{
    xfer = EXS_Unknown;
    QDomDocument document;
    if (!document.setContent(xml))
        return EC_IllegalCall;
    const QDomElement root = document.documentElement();
    if (root.nodeName() != QLatin1String("file-format"))
        return EC_IllegalCall;
    qDebug().noquote() << "parsing file-format ...";
    qDebug().noquote() << "parsing meta-header ...";
    QDomNode node = root.firstChild();
    const OFCondition metaResult = parseMetaHeader(fileFormat.getMetaInfo(), node);
    node = node.nextSibling();
    // Passes over nodes without attributes, such as comments. The data set is therefore found only
    // when it carries at least one attribute.
    while (!node.isNull() && !node.hasAttributes())
        node = node.nextSibling();
    if (metaResult.bad())
        return EC_IllegalCall;
    qDebug().noquote() << "parsing data-set ...";
    if (node.nodeName() != QLatin1String("data-set"))
        return metaResult;
    const QString xferUid = node.toElement().attribute(QStringLiteral("xfer"));
    if (!xferUid.isEmpty())
        xfer = DcmXfer(xferUid.toLatin1().constData()).getXfer();
    return parseDataSet(fileFormat.getDataset(), node.firstChild(), xfer);
}

// Runs as the edit after parsing, which is why these values replace the template's. The VR comes
// from the dictionary and not from the template. A value that cannot be put is logged and the
// remaining ones are still tried.
void putExtras(DcmDataset *dataset, const DicomAttributes &extra)
{
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        const DcmTag tag{DcmTagKey{it.key().group, it.key().element}};
        if (tag.getEVR() == EVR_SQ) {
            // Only empty sequences can be given this way.
            dataset->insertEmptyElement(tag, OFTrue);
            continue;
        }
        const QString vr = QString::fromLatin1(tag.getVR().getVRName());
        const OFCondition cond = dataset->putAndInsertString(
            tag, DicomValue::toDicom(vr, it.value()).toUtf8().constData(), OFTrue);
        if (cond.bad()) {
            qDebug().noquote() << "cannot put" << tagText(tag) << ":"
                               << QString::fromLocal8Bit(cond.text());
        }
    }
}

// good() judges a condition's status, not its code, so a bad condition can have code 0. It becomes
// -1, which keeps 0 for success.
int statusOf(const OFCondition &cond)
{
    if (cond.good())
        return 0;
    return cond.code() != 0 ? int(cond.code()) : -1;
}

} // namespace

int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile)
{
    // Naming the type DatasetEdit selects the overload that takes an edit; being an empty
    // function, it is skipped there.
    return convertXmlToDicom(xml, outputFile, DatasetEdit());
}

int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile,
                      const DicomAttributes &extra)
{
    // Capturing extra by reference is enough because the edit runs before this call returns.
    return convertXmlToDicom(xml, outputFile,
                             [&extra](DcmDataset &dataset) { putExtras(&dataset, extra); });
}

// Fills the caller's fileFormat directly, so after a non-zero result it may hold part of an object
// and must not be used as a finished one.
int buildDicomFromXml(const QByteArray &xml, DcmFileFormat &fileFormat, E_TransferSyntax &xfer,
                      const DatasetEdit &edit)
{
    // A missing dictionary does not stop the run; VRs then depend on the "vr" attributes of the
    // template.
    if (!dcmDataDict.isDictionaryLoaded()) {
        qDebug().noquote() << "no data dictionary loaded, check environment variable:"
                           << DCM_DICT_ENVIRONMENT_VARIABLE;
    }
    OFCondition result = parseFileFormat(xml, fileFormat, xfer);
    if (result.bad())
        return statusOf(result);
    // The edit comes before the check, so canWriteXfer judges the data set in its final state.
    if (edit)
        edit(*fileFormat.getDataset());
    if (!fileFormat.canWriteXfer(xfer, EXS_Unknown)) {
        qDebug().noquote() << "no conversion to transfer syntax " << DcmXfer(xfer).getXferName()
                           << " possible!";
        return statusOf(EC_CannotChangeRepresentation);
    }
    // The pixel data are held in that syntax; the data set takes it as its own.
    fileFormat.getDataset()->updateOriginalXfer();
    return 0;
}

int convertXmlToDicom(const QByteArray &xml, const QByteArray &outputFile, const DatasetEdit &edit)
{
    if (!dcmDataDict.isDictionaryLoaded()) {
        qDebug().noquote() << "no data dictionary loaded, check environment variable:"
                           << DCM_DICT_ENVIRONMENT_VARIABLE;
    }
    if (outputFile.isEmpty()) {
        qDebug().noquote() << "invalid output filename: <empty string>";
        return statusOf(EC_IllegalParameter);
    }
    DcmFileFormat fileFormat;
    E_TransferSyntax xfer = EXS_Unknown;
    OFCondition result = parseFileFormat(xml, fileFormat, xfer);
    if (result.bad())
        return statusOf(result);
    if (edit)
        edit(*fileFormat.getDataset());
    qDebug().noquote() << "writing DICOM output file: " << QFile::decodeName(outputFile);
    if (!fileFormat.canWriteXfer(xfer, EXS_Unknown)) {
        qDebug().noquote() << "no conversion to transfer syntax " << DcmXfer(xfer).getXferName()
                           << " possible!";
        return statusOf(EC_CannotChangeRepresentation);
    }
    // Values given by files are read during this call. Group lengths are recalculated, since the
    // template's numbers need not fit the data set after the edit, and sequences are written with
    // explicit lengths.
    result = fileFormat.saveFile(outputFile.constData(), xfer, EET_ExplicitLength, EGL_recalcGL,
                                 EPD_withoutPadding, 0, 0, EWM_fileformat);
    if (result.bad()) {
        qDebug().noquote() << result.text() << ": writing file: " << QFile::decodeName(outputFile);
    }
    return statusOf(result);
}
