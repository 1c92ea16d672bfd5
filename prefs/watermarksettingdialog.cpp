/*
 * Lets the user pick one of three watermark kinds, held in waterType_ as "0", "1" or "2", and
 * saves kind, text and image path together on OK. The checked radio button drives the dialog: its
 * toggled signal leads to changeType(), which sets the code and enables the fields that kind uses.
 * The constructor therefore connects the signals before it loads the settings. An image inside the
 * program folder is stored relative to it and turned back into an absolute path on loading.
 */
#include "prefs/watermarksettingdialog.h"

#include "core/settings.h"
#include "app/utilhelper.h"
#include "shell/dialogbuttonrow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

WaterMarkSettingDialog::WaterMarkSettingDialog(QWidget *parent) : MessageBoxBase(parent)
{
    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(20);
    layout->addStretch();

    auto *grid = new QGridLayout;
    grid->setSpacing(20);
    radioNone = new QRadioButton(contents);
    radioNone->setObjectName(QStringLiteral("radioButtonNone"));
    radioText = new QRadioButton(contents);
    radioText->setObjectName(QStringLiteral("radioButtonText"));
    radioPhoto = new QRadioButton(contents);
    radioPhoto->setObjectName(QStringLiteral("radioButtonPhoto"));
    lineEditText = new QLineEdit(contents);
    lineEditText->setObjectName(QStringLiteral("lineEditText"));
    lineEditPhoto = new QLineEdit(contents);
    lineEditPhoto->setObjectName(QStringLiteral("lineEditPhoto"));
    pushButtonBrowse = new QPushButton(contents);
    pushButtonBrowse->setObjectName(QStringLiteral("msgButtonBrowse"));
    grid->addWidget(radioNone, 0, 0);
    grid->addWidget(radioText, 1, 0);
    grid->addWidget(lineEditText, 1, 1, 1, 2);
    grid->addWidget(radioPhoto, 2, 0);
    grid->addWidget(lineEditPhoto, 2, 1);
    grid->addWidget(pushButtonBrowse, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    labelError = new QLabel(contents);
    labelError->setObjectName(QStringLiteral("labelError"));
    labelError->setAlignment(Qt::AlignCenter);
    layout->addWidget(labelError);
    layout->addStretch();

    DialogButtonRow buttons(contents);
    pushButtonCancel = buttons.cancel;
    pushButtonOk = buttons.ok;
    layout->addLayout(buttons.layout);
    resize(700, 400);

    for (QRadioButton *radio : {radioNone, radioText, radioPhoto})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            // Going from text to image sends toggled(false) from one button and toggled(true) from
            // the other; only the button that was switched on may set the type.
            if (checked)
                changeType(radio);
        });
    connect(lineEditText, &QLineEdit::textChanged, lineEditText, &QLineEdit::setToolTip);
    connect(lineEditPhoto, &QLineEdit::textChanged, lineEditPhoto, &QLineEdit::setToolTip);
    connect(pushButtonBrowse, &QPushButton::clicked, this, &WaterMarkSettingDialog::slot_pushButtonBrowse_clicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &WaterMarkSettingDialog::slot_pushButtonCancel_clicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &WaterMarkSettingDialog::slot_pushButtonOk_clicked);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &WaterMarkSettingDialog::slot_retranslate);
    slot_retranslate();

    // Loading.
    Settings settings;
    const QString stored = settings.value(QStringLiteral("watertype"), QStringLiteral("0"));
    // A value other than "1" or "2", such as "7", falls back to no watermark.
    QRadioButton *current = stored == QLatin1String("1")   ? radioText
                            : stored == QLatin1String("2") ? radioPhoto
                                                           : radioNone;
    // No button is checked before this, so toggled is sent even for radioNone; without it
    // waterType_ would stay empty and the fields would all be enabled.
    current->setChecked(true); // runs the type change
    labelError->clear();
    // Text and image are loaded whatever the kind, so switching to another kind shows what was
    // saved for it.
    lineEditText->setText(settings.value(QStringLiteral("watertext"), QString()));
    const QString image = settings.value(QStringLiteral("waterimg"), QString());
    // A relative value is resolved against the program folder, not the current one: with the
    // program in /opt/app, "img/logo.png" is shown as /opt/app/img/logo.png.
    if (image.isEmpty() || QDir::isAbsolutePath(image))
        showImagePath(image);
    else
        showImagePath(QFileInfo(QCoreApplication::applicationDirPath() + QDir::separator() + image)
                          .absoluteFilePath());
}

QString WaterMarkSettingDialog::errorText() const
{
    // Empty unless OK refused the image and neither the kind was switched nor Browse pressed
    // since.
    return labelError->text();
}

void WaterMarkSettingDialog::showImagePath(const QString &path)
{
    lineEditPhoto->setText(path);
    lineEditPhoto->setToolTip(path);
}

void WaterMarkSettingDialog::changeType(QRadioButton *checked)
{
    // Disabling a field keeps its text, so switching back and forth loses nothing and OK still
    // saves it.
    if (checked == radioNone) {
        waterType_ = QStringLiteral("0");
        lineEditText->setEnabled(false);
        lineEditPhoto->setEnabled(false);
        pushButtonBrowse->setEnabled(false);
    } else if (checked == radioText) {
        waterType_ = QStringLiteral("1");
        lineEditText->setEnabled(true);
        lineEditPhoto->setEnabled(false);
        pushButtonBrowse->setEnabled(false);
        lineEditText->setFocus();
    } else {
        waterType_ = QStringLiteral("2");
        lineEditText->setEnabled(false);
        lineEditPhoto->setEnabled(true);
        pushButtonBrowse->setEnabled(true);
        lineEditPhoto->setFocus();
    }
    labelError->clear();
}

void WaterMarkSettingDialog::slot_pushButtonBrowse_clicked(bool)
{
    labelError->clear();
    // The chooser opens in the folder of the current image, /data for /data/logo.png, or in the
    // program folder when the field is empty.
    const QString start = lineEditPhoto->text().isEmpty()
                              ? QCoreApplication::applicationDirPath()
                              : QFileInfo(lineEditPhoto->text()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(
        this, windowTitle(), start, tr("Images") + QStringLiteral(" (*.png *.bmp *.jpg *.tif *.GIF)"));
    // The file is decoded as a test. A cancelled chooser or a file QImage cannot read leaves the
    // earlier path in the field.
    if (!file.isEmpty() && !QImage(file).isNull())
        showImagePath(file);
}

void WaterMarkSettingDialog::slot_pushButtonCancel_clicked(bool)
{
    reject();
}

void WaterMarkSettingDialog::slot_pushButtonOk_clicked(bool)
{
    const QString image = lineEditPhoto->text();
    // Only the image kind depends on the file, so a path that no longer loads does not block
    // saving the other two. An empty path gives a null image and is refused here as well.
    if (waterType_ == QLatin1String("2") && QImage(image).isNull()) {
        labelError->setText(tr("The selected image can not be open"));
        return;
    }
    Settings settings;
    settings.setValue(QStringLiteral("watertype"), waterType_);
    settings.setValue(QStringLiteral("watertext"), lineEditText->text());
    // Text and image are written for every kind, which is what lets the constructor bring them
    // back later.
    settings.setValue(QStringLiteral("waterimg"), storedImagePath(image));
    accept();
}

QString WaterMarkSettingDialog::storedImagePath(const QString &image)
{
    // An empty path stays empty, and the constructor shows it as no image.
    if (image.isEmpty())
        return QString();
    // Relative only inside the program folder, so the image moves with an
    // installation; any other image keeps its absolute path, which still holds
    // when the program is started from another folder.
    const QString absolute = QDir::cleanPath(QFileInfo(image).absoluteFilePath());
    // Both sides are cleaned before they are compared: /opt/app/../pics/a.png becomes
    // /opt/pics/a.png and no longer looks as if it were inside /opt/app.
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString programPath = QDir::cleanPath(programDir.absolutePath());
    // The added slash keeps a neighbour such as /opt/app2/logo.png from matching /opt/app, while
    // /opt/app/img/logo.png matches and is stored as img/logo.png.
    if (absolute.startsWith(programPath + QLatin1Char('/')))
        return programDir.relativeFilePath(absolute);
    return absolute;
}

void WaterMarkSettingDialog::slot_retranslate()
{
    setTitle(tr("Watermark Setting"));
    radioNone->setText(tr("None"));
    radioText->setText(tr("Text:"));
    radioPhoto->setText(tr("Photo:"));
    pushButtonBrowse->setText(tr("Browse"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOk->setText(tr("OK"));
}
