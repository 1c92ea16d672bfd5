/*
 * Edits the stored "path" setting through a single line edit. Typing and browsing both change that
 * field, and its textChanged signal clears an error left from an earlier attempt. OK reads the
 * field, runs its checks in order and shows the first failure in the label with the dialog still
 * open; only a folder that passes them is written and closes the dialog.
 */
#include "prefs/savepathdialog.h"

#include "core/settings.h"
#include "app/utilhelper.h"
#include "shell/dialogbuttonrow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

SavePathDialog::SavePathDialog(QWidget *parent) : MessageBoxBase(parent)
{
    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(20);
    layout->addStretch();

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(20);
    lineEdit = new QLineEdit(contents);
    lineEdit->setObjectName(QStringLiteral("lineEditPath"));
    pushButtonBrowse = new QPushButton(contents);
    pushButtonBrowse->setObjectName(QStringLiteral("msgButtonBrowse"));
    pathRow->addWidget(lineEdit, 1);
    pathRow->addWidget(pushButtonBrowse);
    layout->addLayout(pathRow);

    labelError = new QLabel(contents);
    labelError->setObjectName(QStringLiteral("labelError"));
    labelError->setAlignment(Qt::AlignCenter);
    layout->addWidget(labelError);
    layout->addStretch();

    DialogButtonRow buttons(contents);
    pushButtonCancel = buttons.cancel;
    pushButtonOk = buttons.ok;
    layout->addLayout(buttons.layout);
    resize(700, 318);

    // A stored folder that is gone is replaced by the default at once.
    QString path = Settings::read(QStringLiteral("path"), QString());
    // isDir() is also false for a path that names a file, so that is replaced too. The default is
    // written before the user decides anything, so Cancel leaves it stored.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        path = UtilHelper::defaultRecordDir();
        Settings::write(QStringLiteral("path"), path);
    }
    showPath(path);

    connect(pushButtonBrowse, &QPushButton::clicked, this, &SavePathDialog::slot_pushButtonBrowse_clicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &SavePathDialog::slot_pushButtonCancel_clicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &SavePathDialog::slot_pushButtonOk_clicked);
    // The showPath() call above ran before this connection, so the first tooltip comes from
    // showPath() itself.
    connect(lineEdit, &QLineEdit::textChanged, this, &SavePathDialog::slot_lineEdit_textChanged);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this, &SavePathDialog::slot_retranslate);
    // The labels get their first texts here; the signal runs the same slot again when the language
    // changes.
    slot_retranslate();
}

QString SavePathDialog::errorText() const
{
    // Empty unless OK refused the path and the field has not changed since.
    return labelError->text();
}

void SavePathDialog::showPath(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    lineEdit->setText(native);
    lineEdit->setToolTip(native);
}

void SavePathDialog::slot_pushButtonBrowse_clicked(bool)
{
    // Picking the folder already shown sends no textChanged, and neither does a cancelled chooser,
    // so the error is cleared here as well.
    labelError->clear();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, windowTitle(), lineEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        showPath(chosen);
}

void SavePathDialog::slot_pushButtonCancel_clicked(bool)
{
    reject();
}

void SavePathDialog::slot_pushButtonOk_clicked(bool)
{
    const QString text = lineEdit->text();
    const QFileInfo folder(text);
    // Existence is tested first, so the volume lookup below works on a folder that is there.
    if (text.isEmpty() || !folder.isDir()) {
        labelError->setText(tr("Path does not exist"));
        return;
    }
    // The message names read-only volumes, and recordings cannot land on one.
    const QStorageInfo volume(folder.absoluteFilePath());
    if (!volume.isValid() || !volume.isReady() || volume.isReadOnly()) {
        labelError->setText(tr("Path is not valid or read only"));
        return;
    }
    if (folder.absoluteFilePath().startsWith(QCoreApplication::applicationDirPath(), Qt::CaseSensitive)) {
        labelError->setText(tr("Path cannot be the installation path or its subpath"));
        return;
    }
    // Stored as the field shows it: with native separators after showPath(), otherwise just as
    // typed.
    Settings::write(QStringLiteral("path"), text);
    accept();
}

void SavePathDialog::slot_lineEdit_textChanged(QString text)
{
    lineEdit->setToolTip(text);
    labelError->clear();
}

void SavePathDialog::slot_retranslate()
{
    setTitle(tr("Path Setting"));
    pushButtonBrowse->setText(tr("Browse"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOk->setText(tr("OK"));
}
