#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QLineEdit;
class QMenu;
class QToolButton;

// A date of birth that may be left open until the user answers: a text
// "yyyy-MM-dd" typed or picked from a calendar, or "Unknown" ticked. It
// starts empty, so nobody is stored with a birthday he was never asked for.
class BirthdayEdit : public QWidget
{
    Q_OBJECT
public:
    enum State
    {
        Empty,   // neither a date nor "Unknown"
        Unknown, // "Unknown" ticked
        Valid,   // a real date, not after today
        Invalid  // a text that is no date, or a date after today
    };

    explicit BirthdayEdit(QWidget *parent = nullptr);

    // Empty: no date, "Unknown" not ticked.
    void clear();
    // Shows a stored birthday: "yyyy-MM-dd", or "Unknown" ticked when empty.
    void setBirthday(const QString &birthday);
    // "yyyy-MM-dd" of a valid date; empty otherwise.
    QString birthday() const;
    QDate date() const;
    State state() const;
    // Puts the keyboard focus where the answer is missing.
    void focusInput();

    void retranslate();

signals:
    void changed();

private:
    void pick(const QDate &date);

    QLineEdit *lineEditBirthday;
    QToolButton *toolButtonCalendar;
    QMenu *menuCalendar;
    QCalendarWidget *calendar;
    QCheckBox *checkBoxUnknown;
};
