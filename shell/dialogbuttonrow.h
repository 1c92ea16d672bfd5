#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

// The "Cancel" / "OK" row of the small settings dialogs: both buttons centred
// between expanding spacers, spacing 20, wheel focus; OK is "msgButtonOK".
struct DialogButtonRow
{
    QHBoxLayout *layout;
    QPushButton *cancel;
    QPushButton *ok;

    explicit DialogButtonRow(QWidget *parent);
};
