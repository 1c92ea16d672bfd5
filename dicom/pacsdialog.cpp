/*
 * Wraps a PACSWidget in a framed dialog, fills it from the saved settings on construction and
 * closes when the widget emits closed().
 */
#include "dicom/pacsdialog.h"

#include "dicom/pacswidget.h"

#include <QVBoxLayout>

PACSDialog::PACSDialog(QWidget *parent) : MessageBoxBase(parent)
{
    setTitle(tr("PACS Setting"));
    auto *layout = new QVBoxLayout(contentsWidget());
    layout->setContentsMargins(20, 20, 20, 20);
    pacsWidget = new PACSWidget(contentsWidget());
    layout->addWidget(pacsWidget);
    connect(pacsWidget, &PACSWidget::closed, this, &QDialog::close);
    pacsWidget->load();
}
