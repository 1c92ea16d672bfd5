/*
 * Splits the input at its first zero byte into an XML template and extra attributes, passes both
 * to the DICOM conversion and removes the output file. Without a zero byte everything is XML and
 * no attributes are added.
 */
#include "dicom/xml2dcm.h"
#include "fuzz/fuzztargets.h"

#include <QFile>
#include <QString>

namespace fuzz {

int xmlToDicom(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf('\0');
    const QByteArray xml = split < 0 ? input : input.left(split);
    DicomAttributes extra;
    if (split >= 0) {
        // "gggg,eeee=value" per line.
        const QList<QByteArray> lines = input.mid(split + 1).split('\n');
        for (const QByteArray &line : lines) {
            // Cut at the first '=', so "0010,0020=A=B" gives the tag 0010,0020 and the value
            // "A=B".
            const int equals = line.indexOf('=');
            const QList<QByteArray> tag = line.left(equals).split(',');
            if (equals < 0 || tag.size() != 2)
                continue;
            bool groupOk = false;
            bool elementOk = false;
            const uint group = tag[0].toUInt(&groupOk, 16);
            const uint element = tag[1].toUInt(&elementOk, 16);
            // Without the range check a group of 10010 would be cut to 0010 by quint16.
            if (groupOk && elementOk && group <= 0xffff && element <= 0xffff)
                extra.insert(DicomTag(quint16(group), quint16(element)),
                             QString::fromUtf8(line.mid(equals + 1)));
        }
    }
    const QByteArray output = QByteArray(scratchDir()) + "/fuzz.dcm";
    convertXmlToDicom(xml, output, extra);
    QFile::remove(QFile::decodeName(output));
    return 0;
}

} // namespace fuzz
