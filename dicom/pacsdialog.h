#pragma once

#include "shell/messageboxbase.h"

class PACSWidget;

// The framed "PACS Setting" dialog around a PACSWidget.
class PACSDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit PACSDialog(QWidget *parent = nullptr);

    PACSWidget *widget() const { return pacsWidget; }

private:
    PACSWidget *pacsWidget;
};
