#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QTranslator;
class QWidget;

// The Language menu of the main window: one entry per translation in the
// "lang" folder beside the program (named by its "LANGUAGE" text, English
// always), the stored choice loaded at the start, and a choice installs its
// translation, tells every window through the hub's retranslate() and is
// stored. The window owns it; the entries belong to the menu.
class LanguageMenu : public QObject
{
    Q_OBJECT
public:
    // window parents the message boxes; menu is the window's Language menu.
    LanguageMenu(QWidget *window, QMenu *menu);
    ~LanguageMenu() override;

    // Lists the languages and loads the stored one.
    void build();
    void choose(QAction *action);

private:
    QWidget *window_;
    QMenu *menu_;
    QActionGroup *group_ = nullptr;
    QTranslator *translator_ = nullptr;
};
