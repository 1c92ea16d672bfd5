/*
 * Joins a text field, a calendar popup and an "Unknown" tick box into one answer about a birthday.
 * The answer is kept nowhere but in the widgets: state() and date() work it out from the tick and
 * the text on each call, and the tick takes precedence. User edits and changes of the tick emit
 * changed(), and ticking empties the text and locks it together with the calendar button.
 */
#include "patients/birthdayedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

namespace {
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
} // namespace

BirthdayEdit::BirthdayEdit(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    lineEditBirthday = new QLineEdit(this);
    lineEditBirthday->setObjectName(QStringLiteral("lineEditBirthday"));
    lineEditBirthday->setPlaceholderText(dateFormat);
    lineEditBirthday->setMaxLength(dateFormat.size());
    // Lets through digits and hyphens only, so a half-typed date can stand; "2024-13-99" passes
    // here and is caught by state().
    lineEditBirthday->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9-]{0,10}")), lineEditBirthday));
    layout->addWidget(lineEditBirthday, 1);

    toolButtonCalendar = new QToolButton(this);
    toolButtonCalendar->setObjectName(QStringLiteral("toolButtonCalendar"));
    toolButtonCalendar->setText(QStringLiteral("..."));
    toolButtonCalendar->setPopupMode(QToolButton::InstantPopup);
    menuCalendar = new QMenu(toolButtonCalendar);
    calendar = new QCalendarWidget(menuCalendar);
    calendar->setObjectName(QStringLiteral("calendarBirthday"));
    auto *action = new QWidgetAction(menuCalendar);
    action->setDefaultWidget(calendar);
    menuCalendar->addAction(action);
    toolButtonCalendar->setMenu(menuCalendar);
    layout->addWidget(toolButtonCalendar);

    checkBoxUnknown = new QCheckBox(this);
    checkBoxUnknown->setObjectName(QStringLiteral("checkBoxBirthdayUnknown"));
    layout->addWidget(checkBoxUnknown);

    setFocusProxy(lineEditBirthday);

    // The calendar opens at the typed date, or at today.
    connect(menuCalendar, &QMenu::aboutToShow, this, [this] {
        // Set at each opening, as the widget may live past midnight.
        calendar->setMaximumDate(QDate::currentDate());
        const QDate typed = date();
        calendar->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    });
    connect(calendar, &QCalendarWidget::clicked, this, &BirthdayEdit::pick);
    connect(calendar, &QCalendarWidget::activated, this, &BirthdayEdit::pick);
    // textEdited comes only from the user's editing, not from setText() or clear(), so filling the
    // field in code does not run this.
    connect(lineEditBirthday, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A date typed answers the question: it is no longer unknown.
        if (!text.isEmpty())
            checkBoxUnknown->setChecked(false);
        emit changed();
    });
    connect(checkBoxUnknown, &QCheckBox::toggled, this, [this](bool unknown) {
        if (unknown)
            lineEditBirthday->clear();
        lineEditBirthday->setEnabled(!unknown);
        toolButtonCalendar->setEnabled(!unknown);
        emit changed();
    });
    retranslate();
}

void BirthdayEdit::retranslate()
{
    checkBoxUnknown->setText(tr("Unknown"));
    toolButtonCalendar->setToolTip(tr("Choose from a calendar"));
}

// Setting the text sends no textEdited, so changed() is emitted here.
void BirthdayEdit::pick(const QDate &picked)
{
    checkBoxUnknown->setChecked(false);
    lineEditBirthday->setText(picked.toString(dateFormat));
    menuCalendar->hide();
    emit changed();
}

// Emits changed() only if the tick was set; emptying the text alone is silent.
void BirthdayEdit::clear()
{
    checkBoxUnknown->setChecked(false);
    lineEditBirthday->clear();
}

void BirthdayEdit::setBirthday(const QString &birthday)
{
    // A text that is no date, such as "1980-02-30", is shown as Unknown just like an empty one.
    const QDate stored = QDate::fromString(birthday, dateFormat);
    checkBoxUnknown->setChecked(!stored.isValid());
    lineEditBirthday->setText(stored.isValid() ? birthday : QString());
}

// Can return a date after today; state() and, through it, birthday() rule that out.
QDate BirthdayEdit::date() const
{
    if (checkBoxUnknown->isChecked())
        return QDate();
    return QDate::fromString(lineEditBirthday->text().trimmed(), dateFormat);
}

QString BirthdayEdit::birthday() const
{
    const QDate valid = state() == Valid ? date() : QDate();
    return valid.isValid() ? valid.toString(dateFormat) : QString();
}

BirthdayEdit::State BirthdayEdit::state() const
{
    if (checkBoxUnknown->isChecked())
        return Unknown;
    if (lineEditBirthday->text().trimmed().isEmpty())
        return Empty;
    const QDate typed = date();
    // With today 2024-05-10, "2024-05-11" is a date but Invalid, and "2024-02-30" does not parse
    // and is Invalid too.
    return typed.isValid() && typed <= QDate::currentDate() ? Valid : Invalid;
}

void BirthdayEdit::focusInput()
{
    lineEditBirthday->setFocus();
    lineEditBirthday->selectAll();
}
