#pragma once

#include "patients/patient.h"
#include "patients/record.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Every statement the program runs on patients and their records, in one
// place. All of them go through the database worker with every value bound.
// The functions that return a result wait for the worker's callback while
// other events run (the receiver's wait); the ones that take a callback
// return at once and call it later on the receiver's thread, unless the
// receiver is gone by then. Failures are logged with the driver's text.
class PatientStore
{
public:
    // A new patient identifier: a random UUID without braces.
    static QString newUuid();

    // Reads the patient with uuid into patient. False when the query fails or
    // does not find exactly one row; patient is then left as it was.
    static bool load(const QString &uuid, QObject *receiver, Patient *patient);
    // The same without waiting: done gets the patient later (ok false when
    // the query failed or did not find exactly one row).
    static void load(const QString &uuid, QObject *receiver,
                     std::function<void(bool ok, const Patient &patient)> done);

    // The statement search runs for filter, with the values to bind to it;
    // with uuidsOnly the one of searchUuids, with a positive limit the one
    // of searchFirst.
    static QString searchStatement(const PatientFilter &filter, QList<QVariant> *values,
                                   bool uuidsOnly = false, int limit = 0);

    // Lists the patients matching filter, each once, ordered by uuid, with the
    // time of his newest record (with a record day: his newest record of
    // that day).
    static void search(const PatientFilter &filter, QObject *receiver,
                       std::function<void(bool ok, const QList<PatientSummary> &patients)> done);

    // The first count patients of what search lists.
    static void
    searchFirst(const PatientFilter &filter, int count, QObject *receiver,
                std::function<void(bool ok, const QList<PatientSummary> &patients)> done);

    // The patients of what search lists whose uuid is one of uuids.
    static void
    searchAmong(const PatientFilter &filter, const QStringList &uuids, QObject *receiver,
                std::function<void(bool ok, const QList<PatientSummary> &patients)> done);

    // Only the uuids of what search lists, in the same order: what a long
    // list needs at once, the rest is read for the rows in view.
    static void searchUuids(const PatientFilter &filter, QObject *receiver,
                            std::function<void(bool ok, const QStringList &uuids)> done);

    // Stores a new patient (his uuid must be set). Country, area, street and
    // remark are written only when they are not empty. done gets the
    // driver's error text on failure.
    static void add(const Patient &patient, QObject *receiver,
                    std::function<void(bool ok, const QString &error)> done);

    // Writes every field of the patient with patient.uuid. On failure error
    // (when given) gets the driver's text.
    static bool save(const Patient &patient, QObject *receiver, QString *error = nullptr);

    // Deletes the patient's records and then, only when that worked, the
    // patient. The files are left alone (see recordFiles).
    static bool remove(const QString &uuid, QObject *receiver);

    // The files of every record of the patient, in table order.
    static bool recordFiles(const QString &uuid, QObject *receiver, QStringList *files);

    // The patient's photos and videos in time order; with a valid after date
    // only those of later days. Rows that are neither photo nor video are
    // skipped. A failed query leaves records empty and returns false.
    static bool records(const QString &uuid, const QDate &after, QObject *receiver,
                        QList<Record> *records);
    // The same without waiting: done gets the records later.
    static void records(const QString &uuid, const QDate &after, QObject *receiver,
                        std::function<void(bool ok, const QList<Record> &records)> done);

    // Stores one record; on failure error (when given) gets the driver's text.
    // While the database server is away the record is kept in the pending
    // file instead (and true returned): the capture goes on, and the row is
    // written when the server is back.
    static bool addRecord(const Record &record, QObject *receiver, QString *error = nullptr);

    // Whether a record of file exists for the patient: 1 yes, 0 no, -1 the
    // query failed.
    static int hasRecord(const QString &uuid, const QString &file, QObject *receiver);

    // The records made while the database server was away, kept on this
    // computer in the home folder (written at once, so a crash keeps them).
    static QString pendingFilePath();
    static QList<Record> pendingRecords();
    // Posts the pending records to the database; each leaves the pending
    // file once its row is stored. A row already there (written before a
    // crash that kept it in the file) is not written twice. Returns at once.
    static void writePendingRecords();

    // Deletes the patient's record of file: 1 deleted, 0 the patient has no
    // record of that file (nothing deleted), -1 the statement failed.
    static int deleteRecord(const QString &uuid, const QString &file, QObject *receiver);

    // add, waiting for its outcome (the receiver's wait).
    static bool addAndWait(const Patient &patient, QObject *receiver, QString *error = nullptr);

    // Every patient with the ID number idNumber, ordered by uuid, without
    // waiting: done gets them later (ok false and the driver's text when the
    // query failed).
    static void withIdNumber(
        const QString &idNumber, QObject *receiver,
        std::function<void(bool ok, const QList<Patient> &patients, const QString &error)> done);

    // When the patient's examination of day ("yyyy-MM-dd") began, as its
    // objects were first sent with it: the start kept for it (table
    // "exam_start", made with its first row), or else proposed (in
    // Record::timeFormat()), which is then kept. Empty when the database
    // failed.
    static QString examStart(const QString &uuid, const QString &day, const QString &proposed,
                             QObject *receiver);

    // The instance number of the report with content digest of the
    // patient's examination of day ("yyyy-MM-dd") in its report series: the
    // number it got when it was first sent, or else the next one of that
    // examination (kept in table "report_instance", made with its first
    // row). 0 when the database failed.
    static int reportInstance(const QString &uuid, const QString &day, const QString &digest,
                              QObject *receiver);

    // Keeps the order of the examination order.uuid / order.day, replacing
    // an earlier one of that examination: its identifiers in table
    // "exam_order", the rest of what the item said in "exam_order_detail"
    // (each table made with its first row). Fails when either row fails.
    static bool saveOrder(const ExamOrder &order, QObject *receiver);
    // The same without waiting: done gets the outcome later, with the
    // driver's text on failure.
    static void saveOrder(const ExamOrder &order, QObject *receiver,
                          std::function<void(bool ok, const QString &error)> done);

    // The issuers of patient IDs (a worklist's Issuer of Patient ID) each of
    // uuids was registered under, kept in table "patient_issuer" (made with
    // its first row): uuid to his issuers, for those who have one. done gets
    // them later (ok false when the query failed).
    static void
    issuers(const QStringList &uuids, QObject *receiver,
            std::function<void(bool ok, const QHash<QString, QStringList> &issuers)> done);
    // Notes that the patient uuid is registered under issuer (a second note
    // of the same issuer changes nothing). done gets the outcome later, with
    // the driver's text on failure.
    static void saveIssuer(const QString &uuid, const QString &issuer, QObject *receiver,
                           std::function<void(bool ok, const QString &error)> done);
    // The order of the patient's examination of day ("yyyy-MM-dd"): 1
    // found, 0 none, -1 the query failed. An order kept before its detail
    // was (no "exam_order_detail" row) comes with the detail empty.
    static int order(const QString &uuid, const QString &day, QObject *receiver, ExamOrder *order);
    // The same without waiting: done gets 1, 0 or -1 and the order later.
    static void order(const QString &uuid, const QString &day, QObject *receiver,
                      std::function<void(int found, const ExamOrder &order)> done);

private:
    // Keeps record in the pending file when the server is away; false when
    // the server is not away or the file cannot be written.
    static bool keepPending(const Record &record);
};
