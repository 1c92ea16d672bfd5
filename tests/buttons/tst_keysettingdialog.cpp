/*
 * Clicks through the button settings dialog, compares what reaches Settings, and measures the
 * rendered tiles pixel by pixel. Tiles are found by object name, an operation followed by its row,
 * such as freeze2. The settings file is removed before each test function, so a test that needs
 * stored keys writes them before it builds the dialog. The drawing test compares pixel counts and
 * bounding boxes from one scan function, and it sets application-wide state that it resets at its
 * end.
 */
#include "buttons/keysettingdialog.h"
#include "core/settings.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>

namespace {
// The captions in English, in operation order.
const char *const buttonTexts[] = {"Snapshot", "Record", "Freeze", "Zoom In", "Zoom Out"};

QToolButton *button(KeySettingDialog &dialog, const QString &name)
{
    return dialog.findChild<QToolButton *>(name);
}

// The names are sorted because findChildren follows the object tree, so expected lists must be
// alphabetical: record2 stands before snapshot1.
QStringList checkedButtons(KeySettingDialog &dialog)
{
    QStringList names;
    for (QToolButton *b : dialog.findChildren<QToolButton *>())
        if (b->isCheckable() && b->isChecked())
            names << b->objectName();
    names.sort();
    return names;
}

// Where the pixels that pass a test lie in an image, and how many there are.
struct Pixels
{
    // Starts as a null rectangle; uniting that with the first hit gives just the hit, and with no
    // hit the width and height stay 0.
    QRect box;
    int count = 0;
};

// Grows the box by a 1x1 rectangle per hit. The loops include bottom() and right(), which are the
// last row and column inside a QRect, so the area must lie within the image.
template <typename Test> Pixels pixels(const QImage &image, const QRect &area, Test test)
{
    Pixels found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y))) {
                found.box |= QRect(x, y, 1, 1);
                ++found.count;
            }
    return found;
}

// The blue of the pictures of an unchecked tile (#009fe8), also where it is
// blended with the dark ground at its edges.
bool pictureBlue(QRgb c)
{
    // The pure colour, red 0 and blue 232, passes all three limits, while the caption's grey fails
    // on red 238. Over black the blue passes from about 52 percent coverage, close to the
    // half-opaque limit used for the source picture.
    return qBlue(c) > 120 && qRed(c) < 90 && qBlue(c) > qRed(c) + 80;
}

// The light grey of an unchecked tile's caption (#eeeeee).
bool captionLight(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) > 150;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QPushButton *pushButton(KeySettingDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

class TestKeySettingDialog : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(Settings::filePath()); }

    void defaults()
    {
        KeySettingDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Button settings"));
        QCOMPARE(checkedButtons(dialog), (QStringList{"record2", "snapshot1"}));
        for (const QString &operation : KeySettingDialog::operations())
            for (const QString &row : {QStringLiteral("1"), QStringLiteral("2")}) {
                QToolButton *b = button(dialog, operation + row);
                QVERIFY2(b, qPrintable(operation + row));
                QCOMPARE(b->size(), QSize(140, 100));
            }
        QCOMPARE(button(dialog, "zoomin1")->text(), QStringLiteral("Zoom In"));
        QVERIFY(dialog.findChild<QPushButton *>("msgButtonOK"));
    }

    void sameOperationOnBothButtons()
    {
        KeySettingDialog dialog;
        button(dialog, "freeze1")->click();
        button(dialog, "freeze2")->click();
        QCOMPARE(checkedButtons(dialog), (QStringList{"freeze1", "freeze2"}));
        // click() runs the button's slots before it returns, so the result and the stored keys can
        // be read without showing the dialog.
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Settings::read("camera_key_1", ""), QStringLiteral("freeze"));
        QCOMPARE(Settings::read("camera_key_2", ""), QStringLiteral("freeze"));
    }

    void cancelStoresNothing()
    {
        Settings::write("camera_key_2", "record");
        KeySettingDialog dialog;
        button(dialog, "zoomin2")->click();
        pushButton(dialog, "Cancel")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Settings::read("camera_key_2", ""), QStringLiteral("record"));
        // The fallback "absent" shows that the key was never written; an empty fallback would look
        // the same as a stored empty string.
        QCOMPARE(Settings::read("camera_key_1", "absent"), QStringLiteral("absent"));
    }

    // A stored operation that has no tile leaves its row with nothing checked. OK then keeps that
    // value while the other row changes from zoomout to snapshot.
    void unknownStoredValueIsKept()
    {
        Settings::write("camera_key_1", "whitebalance");
        Settings::write("camera_key_2", "zoomout");
        KeySettingDialog dialog;
        QCOMPARE(checkedButtons(dialog), QStringList{"zoomout2"});
        button(dialog, "snapshot2")->click();
        dialog.findChild<QPushButton *>("msgButtonOK")->click();
        QCOMPARE(Settings::read("camera_key_1", ""), QStringLiteral("whitebalance"));
        QCOMPARE(Settings::read("camera_key_2", ""), QStringLiteral("snapshot"));
    }

    // Every tile, in every language of the program, shows its picture once
    // and its whole caption below it, with the program's style sheet.
    void tilesShowOnePictureAndTheWholeCaption_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "";
        QTest::newRow("German") << "orvex_de";
        QTest::newRow("Simplified Chinese") << "orvex_zh_CN";
    }
    void tilesShowOnePictureAndTheWholeCaption()
    {
        QFETCH(QString, language);
        QTranslator translator;
        if (!language.isEmpty()) {
            QVERIFY(translator.load(TestHome::binDir() + "/lang/" + language));
            // Installed before the dialog is built, so the captions it sets are already looked up
            // in this language.
            qApp->installTranslator(&translator);
        }
        QFile sheet(":/style.qss");
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

        KeySettingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList operations = KeySettingDialog::operations();
        for (const QString &row : {QStringLiteral("1"), QStringLiteral("2")}) {
            for (int i = 0; i < operations.size(); ++i) {
                QToolButton *tile = button(dialog, operations.at(i) + row);
                QVERIFY(tile);
                const QString name = tile->objectName() + " \"" + tile->text() + "\"";
                if (!language.isEmpty())
                    QVERIFY2(tile->text() != QString(buttonTexts[i]), qPrintable(name));
                // Unchecked, so the picture is blue on the dark ground.
                button(dialog, operations.at((i + 1) % operations.size()) + row)->click();
                // The click on the neighbour in the same row has unchecked this tile; the modulo
                // takes the last tile, i = 4, back to 0.
                QVERIFY(!tile->isChecked());
                const QImage shot = tile->grab().toImage();
                QCOMPARE(shot.size(), QSize(140, 100));

                // One picture: the blue drawn is the picture's own drawing,
                // as large as it and no second, smaller copy anywhere.
                const QImage picture(QStringLiteral(":/img/08-KeySetting/%1.png")
                                         .arg(i + 1, 2, 10, QLatin1Char('0')));
                // The file number is i + 1 padded to two digits, 01 for the first operation.
                // Pixels more than half opaque give the picture's extent without its transparent
                // margin.
                const Pixels expected =
                    pixels(picture, picture.rect(), [](QRgb c) { return qAlpha(c) > 128; });
                // Inside the border, which turns blue too under the pointer.
                const int radius = 12;
                const QRect inside = shot.rect().adjusted(radius, 2, -radius, -2);
                const Pixels drawn = pixels(shot, inside, pictureBlue);
                QVERIFY2(qAbs(drawn.box.width() - expected.box.width()) <= 2 &&
                             qAbs(drawn.box.height() - expected.box.height()) <= 2,
                         qPrintable(name + ": blue in " + describe(drawn.box) + ", picture " +
                                    describe(expected.box)));
                // The count catches what the box cannot, such as a second copy drawn within the
                // same bounds. For 1000 expected pixels, 800 to 1200 pass.
                QVERIFY2(drawn.count >= expected.count * 8 / 10 &&
                             drawn.count <= expected.count * 12 / 10,
                         qPrintable(name + QStringLiteral(": %1 blue pixels, picture %2")
                                               .arg(drawn.count)
                                               .arg(expected.count)));

                // The caption: below the picture, inside the border, and as
                // tall and as wide as the text itself, so nothing of it is cut.
                const Pixels caption = pixels(shot, shot.rect(), captionLight);
                const QRect text = QFontMetrics(tile->font()).tightBoundingRect(tile->text());
                QVERIFY2(caption.count > 0, qPrintable(name + ": no caption"));
                QVERIFY2(caption.box.top() > drawn.box.bottom(),
                         qPrintable(name + ": caption " + describe(caption.box)));
                // On a 140x100 tile the caption must stay within x 2 to 137 and end at y 97 or
                // above. The scan covered the whole tile so that text running into the border
                // shows up here.
                QVERIFY2(caption.box.bottom() < shot.height() - 2 && caption.box.left() > 1 &&
                             caption.box.right() < shot.width() - 2,
                         qPrintable(name + ": caption " + describe(caption.box)));
                // Three pixels of slack allow for antialiased edges too faint for captionLight; a
                // text 60 pixels wide passes from 57.
                QVERIFY2(caption.box.height() >= text.height() - 3 &&
                             caption.box.width() >= text.width() - 3,
                         qPrintable(name + ": caption " + describe(caption.box) + ", text " +
                                    describe(text)));
            }
        }
        // Style sheet and translator belong to the application, so they would otherwise affect the
        // tests that follow. In the English row no translator was installed and the removal does
        // nothing.
        qApp->setStyleSheet(QString());
        qApp->removeTranslator(&translator);
    }

    // The second click in row 1 replaces the first, while row 2 keeps its default, record. key1()
    // follows the click at once, without OK.
    void rowsAreExclusive()
    {
        KeySettingDialog dialog;
        button(dialog, "record1")->click();
        button(dialog, "zoomout1")->click();
        QCOMPARE(checkedButtons(dialog), (QStringList{"record2", "zoomout1"}));
        QCOMPARE(dialog.key1(), QStringLiteral("zoomout"));
    }
};

ORVEX_TEST_MAIN(TestKeySettingDialog)
#include "tst_keysettingdialog.moc"
