#pragma once

// Helpers shared by the patient tests that need no widgets: statements run
// straight through the database worker, and rows written into it.

#include "patients/database.h"
#include "patients/dbwait.h"
#include "tests/support/testhome.h"

#include <QtTest>

namespace PatientsTestKit {

// Runs a statement through the database worker and waits for it; the rows
// of a SELECT are returned through rows.
inline bool sql(const QString &statement, const QList<QVariant> &values = {},
                QList<QList<QVariant>> *rows = nullptr)
{
    QObject receiver;
    return DbWait::exec(statement, values, &receiver, [rows](bool ok, DbResponser *resp) {
               if (ok && rows)
                   *rows = resp->rows;
               return ok ? 1 : 0;
           }) == 1;
}

// Every request posted so far has been answered once this returns: results
// come in posting order.
inline void drain()
{
    QVERIFY(sql(QStringLiteral("SELECT 1")));
}

inline QString insertUser(const QString &uuid, const QString &idno, const QString &fnam,
                          const QString &lnam, int gend, const QString &bday,
                          const QString &rmrk = QString())
{
    const bool ok = sql(QStringLiteral("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday,rmrk) "
                                       "VALUES (?,?,?,?,?,?,?)"),
                        {uuid, idno, fnam, lnam, gend, bday, rmrk});
    return ok ? uuid : QString();
}

inline bool insertRecord(const QString &uuid, const QString &dttm, const QString &file)
{
    return sql(QStringLiteral("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)"),
               {uuid, dttm, file});
}

// With keep, every delete of a record fails with "records are kept" (a
// trigger, in the words of the database the test runs on); without, deletes
// work again.
inline bool keepRecords(bool keep)
{
    if (!TestHome::onPostgres()) {
        return keep ? sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON recd "
                                         "BEGIN SELECT RAISE(ABORT, 'records are kept'); END"))
                    : sql(QStringLiteral("DROP TRIGGER keep"));
    }
    return keep ? sql(QStringLiteral("CREATE OR REPLACE FUNCTION keep() RETURNS trigger AS "
                                     "$$BEGIN RAISE EXCEPTION 'records are kept'; END$$ "
                                     "LANGUAGE plpgsql")) &&
                      sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON recd "
                                         "FOR EACH ROW EXECUTE FUNCTION keep()"))
                : sql(QStringLiteral("DROP TRIGGER keep ON recd"));
}

// With refuse, every new patient is refused with "patients are refused" (a
// trigger, in the words of the database the test runs on); without, patients
// are stored again.
inline bool refusePatients(bool refuse)
{
    if (!TestHome::onPostgres()) {
        return refuse
                   ? sql(QStringLiteral("CREATE TRIGGER refuse_patients BEFORE INSERT ON user "
                                        "BEGIN SELECT RAISE(ABORT, 'patients are refused'); END"))
                   : sql(QStringLiteral("DROP TRIGGER refuse_patients"));
    }
    return refuse ? sql(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_patients() RETURNS "
                                       "trigger AS $$BEGIN RAISE EXCEPTION 'patients are "
                                       "refused'; END$$ LANGUAGE plpgsql")) &&
                        sql(QStringLiteral("CREATE TRIGGER refuse_patients BEFORE INSERT ON user "
                                           "FOR EACH ROW EXECUTE FUNCTION refuse_patients()"))
                  : sql(QStringLiteral("DROP TRIGGER refuse_patients ON user"));
}

} // namespace PatientsTestKit
