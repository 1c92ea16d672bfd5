/*
 * Offers the languages found in the "lang" folder beside the program and switches the application
 * to the chosen one. build() reads each file's own language name, adds the checkable entries and
 * hands the stored language to choose(). That method swaps the translator, tells the listeners
 * through the hub's retranslate signal and stores the file name. An empty file name stands for the
 * built-in English texts, both in an entry's data and in the settings.
 */
#include "shell/languagemenu.h"

#include "app/utilhelper.h"
#include "core/settings.h"
#include "shell/zmessagebox.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMap>
#include <QMenu>
#include <QTranslator>

// The texts keep the translation context of the main window, where they
// were written first: the existing translations apply as they are.

LanguageMenu::LanguageMenu(QWidget *window, QMenu *menu) : window_(window), menu_(menu) {}

LanguageMenu::~LanguageMenu() = default;

void LanguageMenu::build()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/lang");
    QDir dir(folder);
    QMap<QString, QString> languages; // name -> file, sorted by name
    if (!dir.exists()) {
        qDebug() << "lang directory is not exist:" << dir.absolutePath();
    } else {
        const QStringList files = dir.entryList({QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            // Loaded only to read the language name and never installed; a file that does not load
            // or has no name gets no entry.
            QTranslator probe;
            if (!probe.load(dir.filePath(file)))
                continue;
            const QString name = probe.translate("LanguageName", "LANGUAGE");
            if (name.isEmpty())
                continue;
            // The files come sorted by file name, so the first one with a given name is kept.
            if (languages.contains(name)) {
                qDebug() << "a same language file is exist." << languages.value(name) << file;
                continue;
            }
            languages.insert(name, file);
        }
    }
    // English stays available even with no folder or no usable file.
    if (!languages.contains(QStringLiteral("English")))
        languages.insert(QStringLiteral("English"), QString());

    const QString stored = Settings::read(QStringLiteral("language"), QString());
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    QAction *choice = nullptr;
    for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
        qDebug() << "load qm:" << dir.path() << it.value() << ", Lang:" << it.key();
        auto *action = new QAction(it.key(), menu_);
        action->setCheckable(true);
        action->setData(it.value());
        menu_->addAction(action);
        group_->addAction(action);
        // English is the fallback, and the stored file wins on either side of it: a match sorted
        // before English is kept by the !choice test, one sorted after it overwrites the choice.
        if (it.key() == QLatin1String("English") && !choice)
            choice = action;
        if (it.value() == stored)
            choice = action;
    }
    choose(choice);
}

void LanguageMenu::choose(QAction *action)
{
    if (!action)
        return;
    action->setChecked(true);
    const QString file = action->data().toString();
    // The old translator goes first, so its texts cannot fill gaps in the new language.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
        translator_ = nullptr;
        qDebug() << "Use build in english translation";
    }
    if (!file.isEmpty()) {
        auto *loaded = new QTranslator(this);
        if (!loaded->load(QCoreApplication::applicationDirPath() + QStringLiteral("/lang/") +
                          file)) {
            delete loaded;
            ZMessageBox::information(
                window_, QCoreApplication::translate("MainWindow", "Remind"),
                QCoreApplication::translate("MainWindow", "Fail to load translation file"));
            return;
        }
        if (!QCoreApplication::installTranslator(loaded)) {
            delete loaded;
            ZMessageBox::information(
                window_, QCoreApplication::translate("MainWindow", "Remind"),
                QCoreApplication::translate("MainWindow", "Fail to install translation"));
            return;
        }
        qDebug() << "Use qm translation:" << file;
        translator_ = loaded;
    }
    // Sent after the translator is installed, because the listeners fetch their texts during this
    // call.
    emit UtilHelper::instance()->retranslate();
    action->setChecked(true);
    // Reached only when the switch succeeded; after a failed load or installation the settings
    // keep the earlier language.
    Settings::write(QStringLiteral("language"), file);
}
