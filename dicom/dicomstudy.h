#pragma once

#include "dicom/dicomtag.h"
#include "patients/patient.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// The patient as the DICOM objects describe him, taken from the patient
// editor's fields. The uuid is his key in the database: it is never sent, it
// only seeds the identifiers of his studies.
struct DicomPatient
{
    QString uuid;
    QString idNumber;
    QString lastName;
    QString firstName;
    QString sex;       // "M", "F", "O", or empty when unknown
    QString birthDate; // "yyyy-MM-dd", or empty when unknown
    QString age;       // whole years; "-1" when unknown
    QString address;
};

// One stored record: its file and when it was captured (an invalid time means
// "the file's creation time").
struct DicomRecord
{
    QString file;
    QDateTime time;
};

// What this station says about itself in every object it sends.
struct DicomEquipment
{
    QString manufacturer;
    QString modelName;
    QString softwareVersion;
    // StationName: the setting "pacs.station", or the host name.
    QString stationName;
    // InstitutionName: the hospital the settings name.
    QString institutionName;

    // This station as the program and its settings describe it.
    static DicomEquipment configured();
};

// One examination (one patient, one day) as every object of it describes
// it alike, whatever is sent and whenever.
struct DicomExamination
{
    DicomPatient patient;
    QDate day;
    // When the examination began: its first capture.
    QDateTime firstCapture;
    // The hospital's order when the day was taken from the worklist (empty
    // otherwise): its study, its scheduled start and its data go into every
    // object.
    ExamOrder order;
    // The doctor who reports it (the report names him as the physician
    // reading the study).
    QString doctor;
    DicomEquipment equipment;

    bool hasOrder() const { return !order.studyInstanceUid.isEmpty(); }
    // Study Date and Time: the ordered step's scheduled start, or else the
    // first capture.
    QDateTime start() const;
};

// A report as an object of its examination: the document it is, by its
// content (the same content keeps its instance, other content is a new one),
// and its place in the report series.
struct DicomReport
{
    QByteArray digest;
    int instanceNumber = 1;
    QDateTime created;
    QString title;
};

// Builds the attribute maps the DICOM sender puts into every object, so that
// a PACS files the records of one patient right: all records of one
// examination day form one study, its photos one series (number 1) and its
// videos another (number 2), numbered in capture order. The identifiers are
// derived from the patient's uuid, the day and the file name rather than
// invented, so a record sent twice keeps its identity and replaces itself
// instead of arriving as a copy; nothing has to be stored for that.
class DicomStudy
{
public:
    static constexpr int PhotoSeries = 1;
    static constexpr int VideoSeries = 2;

    // PatientName in DICOM form: "Last^First" ("Last" without a first name).
    // Characters with a meaning in a person name (^ = \) become blanks.
    static QString personName(const QString &lastName, const QString &firstName);

    // The stored patient as the objects describe him on the day today.
    // Unknown sex and birthday stay empty, never a guess.
    static DicomPatient patient(const Patient &stored, const QDate &today);

    // PatientID, PatientName, PatientSex, PatientBirthDate, PatientAge and
    // PatientAddress (an empty value is sent present and empty).
    static DicomAttributes patientAttributes(const DicomPatient &patient);

    // "2.25." followed by the decimal value of the name-based (version 5)
    // UUID of name: a valid UID of at most 44 characters.
    static QString uid(const QString &name);
    static QString studyUid(const QString &patientUuid, const QDate &day);
    static QString seriesUid(const QString &patientUuid, const QDate &day, bool video);
    static QString instanceUid(const QString &patientUuid, const QDate &day,
                               const QString &fileName);

    // True for an MP4 file (a video record); everything else is a photo.
    static bool isVideo(const QString &file);

    static constexpr int ReportSeries = 3;

    // What every object of the examination carries alike: the patient (with
    // his age on the study date, and the order's name when it still names
    // him), the study (identifier, date and time, ID, description), the
    // order's data and this station.
    static DicomAttributes studyAttributes(const DicomExamination &examination);

    // For each record, in the order given: its examination's attributes
    // (the entry of the record's day in examinations; for a day without one,
    // the examination begun by the first of the given records of that day),
    // the series and instance identifiers and numbers, and the record's own
    // date and time (series, content, acquisition). The instance number is
    // the record's place, counted from 1, among the given records of the same
    // day and kind in capture order; pass all of the patient's records to
    // keep the numbers and study times stable whatever is sent.
    static QList<DicomAttributes>
    recordAttributes(const DicomPatient &patient, const QList<DicomRecord> &records,
                     const QHash<QDate, DicomExamination> &examinations = {});

    // The examination of day among records (all of the patient's): its
    // first capture, and the order of that day.
    static DicomExamination examination(const DicomPatient &patient,
                                        const QList<DicomRecord> &records, const QDate &day,
                                        const ExamOrder &order, const DicomEquipment &equipment);

    // A report of the examination: its attributes, in the report series of
    // the examination's study, its instance named by its content.
    static DicomAttributes reportAttributes(const DicomExamination &examination,
                                            const DicomReport &report);
};
