#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

// The capabilities of one top-level collection of a HID report descriptor, with
// the report lengths counted the way Windows' HID class driver counts them: the
// longest report of a kind in bytes plus the leading report id byte (which is 0
// on the wire when the descriptor declares no report ids); 0 when the collection
// has no report of that kind.
struct HidCollectionCaps
{
    quint16 usagePage = 0;
    quint16 usage = 0;
    int inputReportByteLength = 0;
    int outputReportByteLength = 0;
    int featureReportByteLength = 0;
};

// Parses a HID report descriptor (HID 1.11, section 6.2.2) into the
// capabilities of its top-level collections.
class ReportDescriptor
{
public:
    explicit ReportDescriptor(const QByteArray &descriptor);

    // False when the descriptor is malformed (truncated item, unbalanced
    // collections, report id 0 or above 255, global stack misuse, absurd sizes);
    // a malformed descriptor has no collections.
    bool isValid() const { return valid_; }

    // True when the descriptor declares report ids.
    bool usesReportIds() const { return usesReportIds_; }

    // The top-level collections in descriptor order.
    const QVector<HidCollectionCaps> &collections() const { return collections_; }

private:
    bool parse(const QByteArray &descriptor);

    bool valid_ = false;
    bool usesReportIds_ = false;
    QVector<HidCollectionCaps> collections_;
};
