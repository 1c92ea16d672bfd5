// The dialogs a user meets, with the program's style sheet: their buttons
// show their whole text in every language (a German or Chinese text longer
// than the English one must widen its button, never be cut at its edges),
// and no field, table or heading in them is left in the light default look
// inside the dark dialog.
#include "core/startup.h"
#include "dicom/pacsdialog.h"
#include "dicom/worklistdialog.h"
#include "patients/databasedialog.h"
#include "reports/reportdocument.h"
#include "reports/reportpreviewerdialog.h"
#include "shell/zmessagebox.h"
#include "tests/support/testhome.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The buttons of window whose text does not fit inside the button's padding.
QStringList cutButtons(QWidget *window)
{
    QStringList cut;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (contents.width() < needed)
            cut << QStringLiteral("%1 \"%2\": %3 px for %4 px")
                       .arg(button->objectName(), button->text())
                       .arg(contents.width())
                       .arg(needed);
    }
    return cut;
}

// The share (0 ... 1) of the pixels of a widget that are light.
double lightShare(QWidget *widget)
{
    const QImage picture = widget->grab().toImage();
    qint64 light = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) > 200)
                ++light;
    return double(light) / std::max<qint64>(1, qint64(picture.width()) * picture.height());
}

std::unique_ptr<QWidget> makeScreen(const QString &screen, ReportDocument *document)
{
    if (screen == QLatin1String("print preview"))
        return std::make_unique<ReportPreviewerDialog>(document);
    if (screen == QLatin1String("database")) {
        auto dialog = std::make_unique<DatabaseDialog>();
        // The server's fields are enabled (and styled as such) for PostgreSQL.
        dialog->findChild<QComboBox *>(QStringLiteral("comboBoxDriver"))->setCurrentIndex(1);
        return dialog;
    }
    if (screen == QLatin1String("PACS settings"))
        return std::make_unique<PACSDialog>();
    if (screen == QLatin1String("worklist"))
        return std::make_unique<WorklistDialog>();
    auto box = std::make_unique<ZMessageBox>();
    box->setQuestion(QStringLiteral("Confirm"), QStringLiteral("Exit this software?"));
    return box;
}

} // namespace

class TestDialogLooks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qApp->setStyleSheet(Startup::styleSheet(QString(), 1));
        QVERIFY(!qApp->styleSheet().isEmpty());
    }

    void buttonsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        const QStringList languages{QString(), QStringLiteral("orvex_de.qm"),
                                    QStringLiteral("orvex_zh_CN.qm")};
        const QStringList screens{"print preview", "database", "PACS settings", "worklist",
                                  "question"};
        for (const QString &language : languages)
            for (const QString &screen : screens)
                QTest::addRow("%s, %s", language.isEmpty() ? "English" : qPrintable(language),
                              qPrintable(screen))
                    << language << screen;
    }

    void buttonsShowTheirWholeText()
    {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QTranslator translator;
        if (!language.isEmpty()) {
            QVERIFY(translator.load(TestHome::binDir() + QStringLiteral("/lang/") + language));
            QVERIFY(QApplication::installTranslator(&translator));
        }
        ReportDocument document(1, nullptr);
        std::unique_ptr<QWidget> window = makeScreen(screen, &document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QStringList cut = cutButtons(window.get());
        window.reset();
        QApplication::removeTranslator(&translator);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void framedDialogsAreDarkInside_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"database", "PACS settings", "worklist", "question"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    void framedDialogsAreDarkInside()
    {
        QFETCH(QString, screen);
        ReportDocument document(1, nullptr);
        std::unique_ptr<QWidget> window = makeScreen(screen, &document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Light text on the dark ground is a few percent; a light field,
        // table or heading is far more.
        // The contents lie below the light title bar.
        QWidget *contents = window->findChild<QWidget *>(QStringLiteral("widgetMsgBoxContents"));
        QVERIFY(contents);
        const double share = lightShare(contents);
        QVERIFY2(share < 0.05, qPrintable(QString::number(share)));
        // Each field on its own: a light spin box is small beside the whole.
        for (QWidget *field : contents->findChildren<QWidget *>()) {
            if (!field->isVisible() ||
                !(qobject_cast<QAbstractSpinBox *>(field) || qobject_cast<QLineEdit *>(field) ||
                  qobject_cast<QComboBox *>(field)))
                continue;
            const double fieldShare = lightShare(field);
            QVERIFY2(fieldShare < 0.3,
                     qPrintable(QStringLiteral("%1: %2").arg(field->objectName()).arg(fieldShare)));
        }
    }
};

QTEST_MAIN(TestDialogLooks)
#include "tst_dialoglooks.moc"
