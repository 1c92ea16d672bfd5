#include "app/settings.h"
#include "buttons/keysettingdialog.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>

namespace {
QToolButton *button(KeySettingDialog &dialog, const QString &name)
{
    return dialog.findChild<QToolButton *>(name);
}

QStringList checkedButtons(KeySettingDialog &dialog)
{
    QStringList names;
    for (QToolButton *b : dialog.findChildren<QToolButton *>())
        if (b->isCheckable() && b->isChecked())
            names << b->objectName();
    names.sort();
    return names;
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
        QCOMPARE(Settings::read("camera_key_1", "absent"), QStringLiteral("absent"));
    }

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
