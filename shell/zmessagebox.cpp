/*
 * Fills the MessageBoxBase frame with one centred text and a row of three buttons, of which a
 * set-up shows either "OK" or the pair "Yes" and "No". The static calls build a box, set it up and
 * block in exec(), while a kept box can be set up again and again. The outcome travels as the
 * dialog result: "OK" and "Yes" accept, "No" and the title bar's close button reject.
 */
#include "shell/zmessagebox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ZMessageBox::ZMessageBox(QWidget *parent) : MessageBoxBase(parent)
{
    // Added to the flags the base class has set, so the box stays frameless.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(20);
    // This expanding spacer and the one below the label share the spare height, which keeps a
    // short text in the middle.
    layout->addItem(new QSpacerItem(20, 100, QSizePolicy::Minimum, QSizePolicy::Expanding));

    label = new QLabel(contents);
    label->setObjectName(QStringLiteral("MessageBoxTextLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Messages may hold patient names and file paths: they are shown as
    // they are, with their line breaks, and never read as markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    layout->addItem(new QSpacerItem(100, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addItem(new QSpacerItem(100, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOK = new QPushButton(contents);
    buttonOK->setObjectName(QStringLiteral("msgButtonOK"));
    buttonYes = new QPushButton(contents);
    buttonYes->setObjectName(QStringLiteral("msgButtonYes"));
    buttonNo = new QPushButton(contents);
    // All three buttons are in the row from the start. A hidden one takes no room, so the
    // expanding spacers on both sides centre whichever are shown.
    for (QPushButton *button : {buttonOK, buttonYes, buttonNo}) {
        button->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(button);
    }
    buttons->addItem(new QSpacerItem(100, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    retranslateButtons();
    connect(buttonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonNo, &QPushButton::clicked, this, &QDialog::reject);
}

void ZMessageBox::retranslateButtons()
{
    buttonOK->setText(tr("OK"));
    buttonYes->setText(tr("Yes"));
    buttonNo->setText(tr("No"));
}

void ZMessageBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateButtons();
    // The base class still gets the event, whatever its type, for its own handling.
    MessageBoxBase::changeEvent(event);
}

void ZMessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    ZMessageBox box(parent);
    box.setInformation(title, text);
    box.exec();
}

bool ZMessageBox::question(QWidget *parent, const QString &title, const QString &text)
{
    ZMessageBox box(parent);
    box.setQuestion(title, text);
    // Escape and the close button end in a rejected result as "No" does, so they give false.
    return box.exec() == QDialog::Accepted;
}

void ZMessageBox::setInformation(const QString &title, const QString &text)
{
    // Visibility and default are set for all the buttons concerned, since an earlier setQuestion()
    // on the same box may have left the other pair showing.
    buttonYes->hide();
    buttonNo->hide();
    buttonOK->show();
    buttonOK->setDefault(true);
    buttonYes->setDefault(false);
    setTitle(title);
    label->setText(text);
    // Comes last, because the height depends on the new text and on the visible buttons.
    fitContents();
}

void ZMessageBox::setQuestion(const QString &title, const QString &text)
{
    buttonOK->hide();
    buttonYes->show();
    buttonNo->show();
    buttonOK->setDefault(false);
    // Enter then answers "Yes" unless another button has the focus.
    buttonYes->setDefault(true);
    setTitle(title);
    label->setText(text);
    fitContents();
}

QString ZMessageBox::text() const
{
    return label->text();
}
