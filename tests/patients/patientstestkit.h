#pragma once

// Helpers shared by the patient form tests: answering the modal message
// boxes, waiting for the database, and rows written straight into it.

#include "patients/database.h"
#include "patients/dbwait.h"
#include "shell/zmessagebox.h"

#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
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

// Answers the message boxes that open from now on, one answer each (true:
// "Yes"/"OK", false: "No"), and records their titles and texts.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QList<bool> answers) : answers_(std::move(answers))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this]() { poll(); });
        timer_.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void poll()
    {
        auto *box = qobject_cast<ZMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last_ || !box->isVisible())
            return;
        last_ = box;
        titles << box->windowTitle();
        texts << box->text();
        const bool yes = answers_.isEmpty() ? false : answers_.takeFirst();
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("msgButtonOK"));
        auto *accept = box->findChild<QPushButton *>(QStringLiteral("msgButtonYes"));
        if (ok && ok->isVisible())
            QTimer::singleShot(0, ok, &QPushButton::click);
        else if (yes && accept)
            QTimer::singleShot(0, accept, &QPushButton::click);
        else
            QTimer::singleShot(0, box, &QDialog::reject);
    }

    QList<bool> answers_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

} // namespace PatientsTestKit
