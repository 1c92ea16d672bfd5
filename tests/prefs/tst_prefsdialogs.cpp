/*
 * Drives the storage path and watermark dialogs the way a user would and checks what they leave in
 * Settings. Child widgets are looked up by object name, filled in and clicked without an event
 * loop, then the dialog's result, error text and stored values are compared. Settings is the state
 * shared between dialogs: a test writes it before constructing a dialog, or constructs a second
 * dialog to see what the first one stored. The settings file is deleted before each test, so none
 * depends on values left by another.
 */
#include "core/settings.h"
#include "prefs/savepathdialog.h"
#include "prefs/watermarksettingdialog.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {
// The click is handled before this returns, so callers can read result() or errorText() right
// away. The button's object name must exist in the dialog, as the pointer is used unchecked.
void clickOK(QWidget &dialog)
{
    dialog.findChild<QPushButton *>("msgButtonOK")->click();
}

// Chooses the image as the watermark in the dialog and confirms it; true
// when the dialog accepted it.
bool chooseImage(const QString &image)
{
    WaterMarkSettingDialog dialog;
    // The type has to be the picture one for the path to matter: deletedImage() shows that type
    // "0" accepts a path whose file is gone.
    dialog.findChild<QRadioButton *>("radioButtonPhoto")->click();
    dialog.findChild<QLineEdit *>("lineEditPhoto")->setText(image);
    clickOK(dialog);
    return dialog.result() == QDialog::Accepted;
}

// Returns the path, or an empty string when saving failed, which callers check first. The format
// follows from the file's suffix.
QString writeImage(const QString &path)
{
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so they are set before saving.
    image.fill(Qt::red);
    return image.save(path) ? path : QString();
}
} // namespace

// Qt Test runs the private slots as tests and calls a _data slot first to supply rows to the slot
// of the same name. A failed check returns from its function, and the dialogs and temporary
// folders on the stack are cleaned up then too.
class TestPrefsDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row. A file that does not exist yet is no problem, as
    // the result of remove() is ignored.
    void init() { QFile::remove(Settings::filePath()); }

    // Storage path.

    void deletedStoredFolderIsReplacedOnOpening()
    {
        Settings::write("path", TestHome::path() + "/removed-folder");
        SavePathDialog dialog;
        const QString expected = TestHome::path() + "/RecFiles";
        // Constructing the dialog is enough to replace the stored path; OK has not been clicked
        // yet.
        QCOMPARE(Settings::read("path", ""), expected);
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEditPath")->text(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void pathChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Path does not exist";
        QTest::newRow("inside program folder")
            << "inside" << "Path cannot be the installation path or its subpath";
        QTest::newRow("sibling with the same prefix")
            << "sibling" << "Path cannot be the installation path or its subpath";
        QTest::newRow("the program folder") << "program" << "Path cannot be the installation path or its subpath";
        // An empty message marks the row where the dialog must accept the path.
        QTest::newRow("fine") << "fine" << "";
    }
    void pathChecks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString programDir = QCoreApplication::applicationDirPath();
        // QTemporaryDir replaces XXXXXX with random characters, creates the folder and removes it
        // at the end of the row. The program folder and its parent must therefore be writable.
        QTemporaryDir inside(programDir + "/inside-XXXXXX");
        QTemporaryDir sibling(programDir + "-sibling-XXXXXX");
        QTemporaryDir fine(TestHome::path() + "/records-XXXXXX");
        const QString path = kind == "missing"   ? TestHome::path() + "/not-there"
                             : kind == "inside"  ? inside.path()
                             : kind == "sibling" ? sibling.path()
                             : kind == "program" ? programDir
                                                 : fine.path();
        SavePathDialog dialog;
        // Read after construction, because opening the dialog can itself change the stored path,
        // as the first test shows.
        const QString before = Settings::read("path", "");
        auto *edit = dialog.findChild<QLineEdit *>("lineEditPath");
        edit->setText(QDir::toNativeSeparators(path));
        QCOMPARE(edit->toolTip(), QDir::toNativeSeparators(path));
        // A refused dialog is recognised below by still being visible, which it could only be if
        // shown first.
        dialog.show();
        clickOK(dialog);
        QCOMPARE(dialog.errorText(), message);
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(Settings::read("path", ""), QDir::toNativeSeparators(path));
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(Settings::read("path", ""), before);
            // Typing again clears the message.
            edit->insert("x");
            QCOMPARE(dialog.errorText(), QString());
        }
    }

    void cancelStoresNothing()
    {
        SavePathDialog dialog;
        const QString before = Settings::read("path", "");
        dialog.findChild<QLineEdit *>("lineEditPath")->setText(TestHome::path());
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == "Cancel")
                b->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Settings::read("path", ""), before);
    }

    // Watermark.

    void nothingStoredShowsNone()
    {
        WaterMarkSettingDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Watermark Setting"));
        QVERIFY(dialog.findChild<QRadioButton *>("radioButtonNone")->isChecked());
        QVERIFY(!dialog.findChild<QLineEdit *>("lineEditText")->isEnabled());
        QVERIFY(!dialog.findChild<QLineEdit *>("lineEditPhoto")->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton *>("msgButtonBrowse")->isEnabled());
        // type() uses the same strings as the stored "watertype": "0" for none, "1" for text and
        // "2" for a picture.
        QCOMPARE(dialog.type(), QStringLiteral("0"));
    }

    void typeChangeEnablesItsField()
    {
        WaterMarkSettingDialog dialog;
        dialog.findChild<QRadioButton *>("radioButtonText")->click();
        QCOMPARE(dialog.type(), QStringLiteral("1"));
        QVERIFY(dialog.findChild<QLineEdit *>("lineEditText")->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton *>("msgButtonBrowse")->isEnabled());
        // Going straight from text to picture also checks that the field of the former type is
        // disabled again.
        dialog.findChild<QRadioButton *>("radioButtonPhoto")->click();
        QCOMPARE(dialog.type(), QStringLiteral("2"));
        QVERIFY(!dialog.findChild<QLineEdit *>("lineEditText")->isEnabled());
        QVERIFY(dialog.findChild<QLineEdit *>("lineEditPhoto")->isEnabled());
        QVERIFY(dialog.findChild<QPushButton *>("msgButtonBrowse")->isEnabled());
    }

    void deletedImage()
    {
        QTemporaryDir dir;
        const QString image = writeImage(dir.filePath("logo.png"));
        QVERIFY(!image.isEmpty());
        // Written directly to Settings, so the dialog starts with a picture that was valid once
        // and is gone by the time it opens.
        Settings::write("watertype", "2");
        Settings::write("waterimg", image);
        QVERIFY(QFile::remove(image));

        WaterMarkSettingDialog refused;
        refused.show();
        clickOK(refused);
        QCOMPARE(refused.errorText(), QStringLiteral("The selected image can not be open"));
        QVERIFY(refused.isVisible());

        // Type "0" with the same path stores without complaint, fields included.
        WaterMarkSettingDialog none;
        none.findChild<QRadioButton *>("radioButtonNone")->click();
        // setText() works on a disabled field too, so the text can be set while the type is none.
        none.findChild<QLineEdit *>("lineEditText")->setText("kept text");
        clickOK(none);
        QCOMPARE(none.result(), int(QDialog::Accepted));
        QCOMPARE(Settings::read("watertype", ""), QStringLiteral("0"));
        QCOMPARE(Settings::read("watertext", ""), QStringLiteral("kept text"));
        // absoluteFilePath() leaves an absolute path as it is and puts the program folder before a
        // relative one, so this holds for either stored form.
        QCOMPARE(QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                     .absoluteFilePath(Settings::read("waterimg", ""))),
                 image);
    }

    void imageInsideProgramFolderIsStoredRelative()
    {
        QTemporaryDir inside(QCoreApplication::applicationDirPath() + "/water-XXXXXX");
        const QString image = writeImage(inside.filePath("mark.png"));
        QVERIFY(!image.isEmpty());
        QVERIFY(chooseImage(image));
        const QString stored = Settings::read("waterimg", "");
        // For a folder water-aB3xYz in the program folder the stored value is
        // "water-aB3xYz/mark.png".
        QCOMPARE(stored, QFileInfo(inside.path()).fileName() + "/mark.png");
        QCOMPARE(Settings::read("watertype", ""), QStringLiteral("2"));
        WaterMarkSettingDialog again;
        // The field shows the absolute path again although the relative one is stored.
        QCOMPARE(again.findChild<QLineEdit *>("lineEditPhoto")->text(), image);
        QVERIFY(again.findChild<QRadioButton *>("radioButtonPhoto")->isChecked());
    }

    // Only an image inside the program folder is stored relative to it; any
    // other image is stored absolute, so it is still found when the program
    // runs from another folder.
    void imageStoredRelativeOnlyInsideProgramFolder_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("relative");
        QTest::newRow("inside the program folder") << "inside" << true;
        QTest::newRow("in the home folder") << "home" << false;
        QTest::newRow("beside the program folder, same name prefix") << "sibling" << false;
        QTest::newRow("in the folder above the program folder") << "parent" << false;
    }
    void imageStoredRelativeOnlyInsideProgramFolder()
    {
        QFETCH(QString, where);
        QFETCH(bool, relative);
        const QString programDir = QCoreApplication::applicationDirPath();
        // Without a slash before it, the suffix extends the folder's own name: /opt/bin gives
        // /opt/bin-water-aB3xYz, which is beside the program folder, not in it.
        QTemporaryDir folder(where == "inside"    ? programDir + "/water-XXXXXX"
                             : where == "sibling" ? programDir + "-water-XXXXXX"
                             : where == "parent"  ? QFileInfo(programDir).path() + "/water-XXXXXX"
                                                  : TestHome::path() + "/water-XXXXXX");
        QVERIFY(folder.isValid());
        const QString image = writeImage(folder.filePath("mark.png"));
        QVERIFY(!image.isEmpty());
        QVERIFY(chooseImage(image));
        const QString stored = Settings::read("waterimg", "");
        QCOMPARE(QDir::isRelativePath(stored), relative);
        // isRelativePath() is also true for "../mark.png", so a path climbing out of the program
        // folder is ruled out separately.
        QVERIFY2(!stored.startsWith(".."), qPrintable(stored));
        // Read back the way the live view does: a relative path belongs to the
        // program folder.
        const QString resolved =
            relative ? QDir::cleanPath(programDir + QDir::separator() + stored) : stored;
        QCOMPARE(resolved, image);
        WaterMarkSettingDialog again;
        QCOMPARE(again.findChild<QLineEdit *>("lineEditPhoto")->text(), image);
    }

    void unknownTypeShowsNoneAndStoresZero()
    {
        // A value outside "0" to "2" is shown as none, and OK then overwrites it with "0".
        Settings::write("watertype", "5");
        WaterMarkSettingDialog dialog;
        QVERIFY(dialog.findChild<QRadioButton *>("radioButtonNone")->isChecked());
        clickOK(dialog);
        QCOMPARE(Settings::read("watertype", ""), QStringLiteral("0"));
    }

    void cancelStoresNothing_watermark()
    {
        WaterMarkSettingDialog dialog;
        dialog.findChild<QRadioButton *>("radioButtonText")->click();
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == "Cancel")
                b->click();
        // The default comes back only when the key is missing, which tells "nothing written" apart
        // from a stored "0".
        QCOMPARE(Settings::read("watertype", "absent"), QStringLiteral("absent"));
    }
};

ORVEX_TEST_MAIN(TestPrefsDialogs)
#include "tst_prefsdialogs.moc"
