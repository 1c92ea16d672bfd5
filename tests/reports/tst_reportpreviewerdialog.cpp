// The print preview: opening state, the zoom limits, the fit buttons and
// Ctrl + wheel, on a real report document.
#include "reports/reportdocument.h"
#include "reports/reportpreviewerdialog.h"
#include "tests/support/testhome.h"

#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// Looks the button up by object name, so the tests do not depend on its text or icon; null if
// there is none.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// A wheel step (one notch forward or back) over the page view.
void wheel(ReportPreviewerDialog &dialog, int delta, Qt::KeyboardModifiers modifiers)
{
    // A graphics view gets its mouse and wheel events through its viewport, so the event goes
    // there. If the preview has no such view, the preview widget itself is the target.
    QGraphicsView *view = dialog.previewWidget()->findChild<QGraphicsView *>();
    QWidget *target = view ? view->viewport() : dialog.previewWidget();
    const QPointF at = target->rect().center();
    // The angle delta is in eighths of a degree: 120 is one notch of 15 degrees, positive for
    // forward.
    QWheelEvent event(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Delivered before the call returns, so the zoom factor can be compared right afterwards.
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestReportPreviewerDialog : public QObject
{
    Q_OBJECT
private:
    // Made anew by init() for each test. The dialogs get a plain pointer to it, and being local to
    // a test they are gone before it is replaced.
    std::unique_ptr<ReportDocument> doc_;

private slots:
    void init()
    {
        doc_ = std::make_unique<ReportDocument>(1, nullptr);
        doc_->setName(QStringLiteral("John Smith"));
        doc_->setExamNumber(QStringLiteral("2025031500001"));
        doc_->setImages({});
    }

    void opensMaximizedFittingTheView()
    {
        ReportPreviewerDialog dialog(doc_.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.isMaximized());
        // Only the ending is compared; what stands before it is left open.
        QVERIFY(dialog.windowTitle().endsWith(QStringLiteral(" -- Print preview")));
        QVERIFY(button(&dialog, "pushButtonFitView")->isChecked());
        QVERIFY(!button(&dialog, "pushButtonFitWidth")->isChecked());
        QCOMPARE(dialog.previewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
        // The pages are not counted at once, so the test waits up to 30 seconds for the single
        // page.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.previewWidget()->pageCount(), 1, 30000);
    }

    void zoomStopsAtTheLimits()
    {
        ReportPreviewerDialog dialog(doc_.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPushButton *in = button(&dialog, "pushButtonZoomIn");
        QPushButton *out = button(&dialog, "pushButtonZoomOut");
        // In steps of 0.1 the whole range from 0.1 to 4.0 is 39 clicks, so 60 are enough; the
        // bound ends the loop if the button never gets disabled.
        for (int i = 0; i < 60 && in->isEnabled(); ++i)
            in->click();
        QVERIFY(!in->isEnabled());
        QCOMPARE(dialog.previewWidget()->zoomFactor(), 4.0);
        // A zoom set by hand is neither of the fit modes, so both buttons must be released.
        QVERIFY(!button(&dialog, "pushButtonFitView")->isChecked());
        QVERIFY(!button(&dialog, "pushButtonFitWidth")->isChecked());
        // One step back from the limit gives 3.9 and has to enable zooming in again.
        out->click();
        QVERIFY(in->isEnabled());
        QVERIFY(qAbs(dialog.previewWidget()->zoomFactor() - 3.9) < 1e-6);
        for (int i = 0; i < 60 && out->isEnabled(); ++i)
            out->click();
        QVERIFY(!out->isEnabled());
        // Repeated steps of 0.1 add up small rounding errors in binary, hence a tolerance instead
        // of an exact value.
        QVERIFY(qAbs(dialog.previewWidget()->zoomFactor() - 0.1) < 1e-6);
        in->click();
        QVERIFY(out->isEnabled());
    }

    void fitButtonsFollowTheMode()
    {
        ReportPreviewerDialog dialog(doc_.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        button(&dialog, "pushButtonFitWidth")->click();
        QVERIFY(button(&dialog, "pushButtonFitWidth")->isChecked());
        QVERIFY(!button(&dialog, "pushButtonFitView")->isChecked());
        // Leaves the fit mode without choosing the other one, so neither button stays checked.
        button(&dialog, "pushButtonZoomOut")->click();
        QVERIFY(!button(&dialog, "pushButtonFitWidth")->isChecked());
        QVERIFY(!button(&dialog, "pushButtonFitView")->isChecked());
        button(&dialog, "pushButtonFitView")->click();
        QVERIFY(button(&dialog, "pushButtonFitView")->isChecked());
        QVERIFY(!button(&dialog, "pushButtonFitWidth")->isChecked());
    }

    void ctrlWheelZooms()
    {
        ReportPreviewerDialog dialog(doc_.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Leaves the fit mode first, so the wheel steps are measured from a factor set by hand.
        button(&dialog, "pushButtonZoomIn")->click();
        const qreal start = dialog.previewWidget()->zoomFactor();
        // Without Ctrl the wheel does not zoom.
        wheel(dialog, 120, Qt::NoModifier);
        QCOMPARE(dialog.previewWidget()->zoomFactor(), start);
        // The dialog gets the key press as well as the modifier in the wheel event, as with a real
        // keyboard.
        QTest::keyPress(&dialog, Qt::Key_Control);
        wheel(dialog, 120, Qt::ControlModifier);
        QVERIFY(qAbs(dialog.previewWidget()->zoomFactor() - (start + 0.1)) < 1e-6);
        // Two steps back from start + 0.1 end at start - 0.1, so both directions use the same
        // step.
        wheel(dialog, -120, Qt::ControlModifier);
        wheel(dialog, -120, Qt::ControlModifier);
        QVERIFY(qAbs(dialog.previewWidget()->zoomFactor() - (start - 0.1)) < 1e-6);
        QTest::keyRelease(&dialog, Qt::Key_Control);
    }
};

ORVEX_TEST_MAIN(TestReportPreviewerDialog)
#include "tst_reportpreviewerdialog.moc"
