#pragma once

#include <QDialog>

class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class ReportDocument;

// The print preview of a report: A4 pages drawn by the document's doPrint()
// on the dialog's own screen-resolution printer, with zoom buttons (10 % to
// 400 % in steps of 10 %), "Fit to Width", "Fit in View" and Ctrl + wheel
// zooming. The document belongs to the caller and must outlive the dialog.
class ReportPreviewerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr qreal ZoomStep = 0.1;
    static constexpr qreal MinZoom = 0.1;
    static constexpr qreal MaxZoom = 4.0;

    explicit ReportPreviewerDialog(ReportDocument *document, QWidget *parent = nullptr);
    ~ReportPreviewerDialog() override;

    QPrintPreviewWidget *previewWidget() const { return preview_; }

private slots:
    void on_zoomIn();
    void on_zoomOut();
    void on_fit_width();
    void on_fit_view();
    void on_preview_changed();
    void slot_retranslate();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReportDocument *document_ = nullptr;
    QPrinter *printer_ = nullptr;
    QPrintPreviewWidget *preview_ = nullptr;
    QPushButton *zoomIn_ = nullptr;
    QPushButton *zoomOut_ = nullptr;
    QPushButton *fitWidth_ = nullptr;
    QPushButton *fitView_ = nullptr;
    bool ctrlHeld_ = false;
};
