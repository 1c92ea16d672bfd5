// The Language menu, built from the "lang" folder beside the program. This
// test program lies in a folder of its own, so it can lay out that folder as
// each case needs it, with the translations the build made for Orvex.

#include "app/utilhelper.h"
#include "core/settings.h"
#include "shell/mainwindow.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace ShellTestKit;

namespace {
// applicationDirPath() needs the application object, so this may only be called while the tests
// run. layOut() and cleanup() delete the folder it names with all its contents, so nothing else
// may be kept there.
QString langDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lang");
}

// Source of the translations that layOut() copies. It has to be another folder than langDir(),
// which is wiped for every case.
QString builtQm(const QString &name)
{
    return TestHome::binDir() + QStringLiteral("/lang/") + name;
}

// Searches all descendants of the window and compares with the title as it stands now. A hit on
// "Datei" or "文件" therefore also shows that the window was retranslated; without a match the
// result is nullptr.
QMenu *menuTitled(QWidget *window, const QString &title)
{
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (menu->title() == title)
            return menu;
    }
    return nullptr;
}

// "name|file" of each language entry, with "*" after the checked one.
QStringList languages(QMenu *menu)
{
    // A missing menu gives one readable entry, so the comparison fails with a clear text instead
    // of a null pointer being followed.
    QStringList entries;
    if (!menu)
        return {QStringLiteral("<no menu>")};
    const QList<QAction *> actions = menu->actions();
    // The data of an entry is its file name, and English has none: checked, it reads "English|*";
    // unchecked, "English|". A German entry reads "Deutsch|orvex_de.qm".
    for (QAction *action : actions)
        entries << action->text() + QLatin1Char('|') + action->data().toString() +
                       (action->isChecked() ? QStringLiteral("*") : QString());
    return entries;
}

// The texts of a message box's buttons: OK, Yes, No.
QStringList buttonTexts(ZMessageBox *box)
{
    // Hidden buttons are listed too, because findChildren() does not look at visibility. The
    // expected lists depend on the order in which the box holds its buttons.
    QStringList texts;
    const QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        texts << button->text();
    return texts;
}
} // namespace

// Each test goes through the same order: lay out the folder, store the language, then create the
// window. The menu and its check mark are compared right after construction, so files or settings
// changed later would not count.
class TestMainWindowLang : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

    // Each copy is written "target=source": "a_de.qm=orvex_de.qm" puts the built German file into
    // the folder as a_de.qm, and "broken.qm=garbage" writes a few plain words under that name.
    // Both sides of the "=" must be given, since parts.at(1) is read unasked.
    void layOut(const QStringList &copies, bool withFolder = true)
    {
        // Files left from an earlier case would add entries of their own, and QFile::copy()
        // refuses to overwrite an existing target. For the case without a folder this removal is
        // the whole setup.
        QDir(langDir()).removeRecursively();
        if (!withFolder)
            return;
        QVERIFY(QDir().mkpath(langDir()));
        for (const QString &copy : copies) {
            const QStringList parts = copy.split(QLatin1Char('='));
            if (parts.at(1) == QLatin1String("garbage")) {
                QFile file(langDir() + QLatin1Char('/') + parts.at(0));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("not a translation");
                continue;
            }
            QVERIFY2(QFile::copy(builtQm(parts.at(1)), langDir() + QLatin1Char('/') + parts.at(0)),
                     qPrintable(builtQm(parts.at(1))));
        }
    }

    // The menu's own title is translated, so it is tried in all three languages. Tests call this
    // again after each switch and need not know which language is active.
    QMenu *languageMenu()
    {
        for (const QString &title :
             {QStringLiteral("Language"), QStringLiteral("语言"), QStringLiteral("Sprache")}) {
            if (QMenu *menu = menuTitled(window.get(), title))
                return menu;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Windows and boxes close between and during tests; the last one to close must not ask the
        // application to quit while other tests are waiting.
        qApp->setQuitOnLastWindowClosed(false);
        // A failure here skips all the tests, so missing translations show up as one clear message
        // rather than as many wrong menus.
        QVERIFY2(QFile::exists(builtQm("orvex_zh_CN.qm")), "the translations are not built");
        QVERIFY(QFile::exists(builtQm("orvex_de.qm")));
    }

    void cleanup()
    {
        // Runs after every test and every data row, also after a failed one, so no window or
        // folder reaches the next case.
        window.reset();
        QDir(langDir()).removeRecursively();
    }

    void menuFromFolder_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("no lang folder")
            << false << QStringList{} << "" << QStringList{"English|*"} << "";
        QTest::newRow("empty lang folder")
            << true << QStringList{} << "" << QStringList{"English|*"} << "";
        QTest::newRow("a file that is no translation")
            << true << QStringList{"broken.qm=garbage"} << "" << QStringList{"English|*"} << "";
        // Both files are German, and only a_de.qm gets an entry although b_de.qm was copied first:
        // the name decides, not the order of copying. The row also fixes the order of the entries,
        // with English between Deutsch and 简体中文.
        QTest::newRow("two files of one language: the first file")
            << true
            << QStringList{"b_de.qm=orvex_de.qm", "a_de.qm=orvex_de.qm",
                           "orvex_zh_CN.qm=orvex_zh_CN.qm"}
            << "" << QStringList{"Deutsch|a_de.qm", "English|*", "简体中文|orvex_zh_CN.qm"} << "";
        QTest::newRow("stored language")
            << true << QStringList{"orvex_de.qm=orvex_de.qm", "orvex_zh_CN.qm=orvex_zh_CN.qm"}
            << "orvex_de.qm"
            << QStringList{"Deutsch|orvex_de.qm*", "English|", "简体中文|orvex_zh_CN.qm"}
            << "orvex_de.qm";
        // The stored name matches no file, so English is checked and the setting is emptied; the
        // next start no longer looks for the lost file.
        QTest::newRow("stored language whose file is gone")
            << true << QStringList{"orvex_de.qm=orvex_de.qm"} << "orvex_zh_CN.qm"
            << QStringList{"Deutsch|orvex_de.qm", "English|*"} << "";
    }
    void menuFromFolder()
    {
        QFETCH(bool, folder);
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(QStringList, entries);
        QFETCH(QString, storedAfter);
        layOut(files, folder);
        Settings::write(QStringLiteral("language"), stored);
        window = std::make_unique<MainWindow>(nullptr, fakeHid(std::make_shared<HidBus>()));
        QCOMPARE(languages(languageMenu()), entries);
        // The fallback "unset" differs from every expected value, so an expected "" is met only by
        // a value that really is empty.
        QCOMPARE(Settings::read(QStringLiteral("language"), QStringLiteral("unset")), storedAfter);
    }

    // Choosing a language retranslates the window and every form; English
    // brings the built-in texts back. The camera name stays.
    void switchLanguage()
    {
        layOut({"orvex_zh_CN.qm=orvex_zh_CN.qm", "orvex_de.qm=orvex_de.qm"});
        Settings::write(QStringLiteral("language"), QString());
        window = std::make_unique<MainWindow>(nullptr, fakeHid(std::make_shared<HidBus>()));
        auto *camera = window->findChild<QLabel *>("label_Camera");
        auto *cameraDes = window->findChild<QLabel *>("label_CamDes");
        // This text is in no translation. If retranslating the window set the label anew, the name
        // would be lost and the comparison below would fail.
        camera->setText("Some Camera");
        QCOMPARE(cameraDes->text(), QStringLiteral("Camera:"));
        QVERIFY(menuTitled(window.get(), "File"));

        QSignalSpy retranslate(UtilHelper::instance(), &UtilHelper::retranslate);
        QMenu *menu = languageMenu();
        // Entries are taken by position, in the order that menuFromFolder() checks: 0 is Deutsch,
        // 1 English, 2 简体中文.
        QAction *chinese = menu->actions().at(2);
        chinese->trigger();
        QCOMPARE(retranslate.size(), 1);
        QCOMPARE(cameraDes->text(), QStringLiteral("摄像头："));
        QCOMPARE(camera->text(), QStringLiteral("Some Camera"));
        QVERIFY(menuTitled(window.get(), "文件"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Orvex"));
        QCOMPARE(Settings::read("language"), QStringLiteral("orvex_zh_CN.qm"));
        // Asks the application's translators directly, so the new language is proved beyond the
        // texts of this window.
        QCOMPARE(QCoreApplication::translate("ZMessageBox", "Yes"), QStringLiteral("是"));

        languageMenu()->actions().at(0)->trigger(); // Deutsch
        QCOMPARE(cameraDes->text(), QStringLiteral("Kamera:"));
        QVERIFY(menuTitled(window.get(), "Datei"));

        languageMenu()->actions().at(1)->trigger(); // English
        QCOMPARE(cameraDes->text(), QStringLiteral("Camera:"));
        QVERIFY(menuTitled(window.get(), "File"));
        QCOMPARE(Settings::read("language", "unset"), QString());
        // translate() gives back the source text when no installed translator knows it, so neither
        // the Chinese nor the German one may still answer here.
        QCOMPARE(QCoreApplication::translate("ZMessageBox", "Yes"), QStringLiteral("Yes"));
    }

    // The window's two long-lived message boxes, made before the language
    // changes, show their buttons in the new language.
    void longLivedBoxesFollowTheLanguage()
    {
        layOut({"orvex_zh_CN.qm=orvex_zh_CN.qm", "orvex_de.qm=orvex_de.qm"});
        Settings::write(QStringLiteral("language"), QString());
        window = std::make_unique<MainWindow>(nullptr, fakeHid(std::make_shared<HidBus>()));
        // One box is shown below and the other stays hidden, so both states are covered by the
        // same checks.
        const QList<ZMessageBox *> boxes{window->lowSpaceMessageBox(), window->deviceMessageBox()};
        for (ZMessageBox *box : boxes)
            QCOMPARE(buttonTexts(box), (QStringList{"OK", "Yes", "No"}));
        window->deviceMessageBox()->setInformation("Warning", "Looking for camera...");
        window->deviceMessageBox()->show(); // one of them on the screen

        languageMenu()->actions().at(2)->trigger(); // 简体中文
        // Polled for up to 30 seconds, because the buttons may take their new texts only once
        // pending events are handled.
        for (ZMessageBox *box : boxes)
            QTRY_COMPARE_WITH_TIMEOUT(buttonTexts(box), (QStringList{"确定", "是", "否"}), 30000);
        languageMenu()->actions().at(0)->trigger(); // Deutsch
        // German keeps "OK", so this also shows that the button has left the Chinese "确定" behind.
        for (ZMessageBox *box : boxes)
            QTRY_COMPARE_WITH_TIMEOUT(buttonTexts(box), (QStringList{"OK", "Ja", "Nein"}), 30000);
        languageMenu()->actions().at(1)->trigger(); // English
        for (ZMessageBox *box : boxes)
            QTRY_COMPARE_WITH_TIMEOUT(buttonTexts(box), (QStringList{"OK", "Yes", "No"}), 30000);
    }

    // A language file that disappears before it is chosen: the built-in
    // texts stay and nothing is stored.
    void fileGoneBeforeChoice()
    {
        layOut({"orvex_de.qm=orvex_de.qm"});
        Settings::write(QStringLiteral("language"), QString());
        window = std::make_unique<MainWindow>(nullptr, fakeHid(std::make_shared<HidBus>()));
        // Removed only after the window was built: the entry is still in the menu, but its file
        // can no longer be loaded.
        QVERIFY(QFile::remove(langDir() + "/orvex_de.qm"));
        // Must exist before the trigger, so that it is there to note the modal message while the
        // trigger is still being handled.
        ModalWatcher watcher;
        languageMenu()->actions().at(0)->trigger();
        QCOMPARE(watcher.titles, QStringList{"Remind"});
        QCOMPARE(watcher.texts, QStringList{"Fail to load translation file"});
        QVERIFY(menuTitled(window.get(), "File"));
        QCOMPARE(Settings::read("language", "unset"), QString());
    }
};

ORVEX_TEST_MAIN(TestMainWindowLang)
#include "tst_mainwindowlang.moc"
