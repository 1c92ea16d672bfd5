/*
 * Lets the user pick one of five operations for each of two buttons and keeps the choice in the
 * settings. A click on a tile writes the operation's name straight into key1Operation_ or
 * key2Operation_, which load() has filled beforehand; OK stores both members, while Cancel leaves
 * the settings untouched. An operation's position in operations() links the parts: it is also the
 * tile's id in its group and the index of its caption.
 */
#include "buttons/keysettingdialog.h"

#include "core/settings.h"
#include "app/utilhelper.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Must keep the order and length of operations(), since slot_retranslate() uses one index for
// both. The macro only marks the texts for translation; tr() looks them up each time the captions
// are set.
const char *const buttonTexts[] = {QT_TRANSLATE_NOOP("KeySettingDialog", "Snapshot"),
                                   QT_TRANSLATE_NOOP("KeySettingDialog", "Record"),
                                   QT_TRANSLATE_NOOP("KeySettingDialog", "Freeze"),
                                   QT_TRANSLATE_NOOP("KeySettingDialog", "Zoom In"),
                                   QT_TRANSLATE_NOOP("KeySettingDialog", "Zoom Out")};
} // namespace

const QStringList &KeySettingDialog::operations()
{
    // These names are what the settings hold, so renaming one makes load() miss a value saved
    // under the old name.
    static const QStringList names{"snapshot", "record", "freeze", "zoomin", "zoomout"};
    return names;
}

KeySettingDialog::KeySettingDialog(QWidget *parent) : MessageBoxBase(parent)
{
    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(20);

    auto *grid = new QGridLayout;
    grid->setSpacing(20);
    key1Label = new QLabel(contents);
    key1Label->setObjectName(QStringLiteral("key1"));
    key2Label = new QLabel(contents);
    key2Label->setObjectName(QStringLiteral("key2"));
    grid->addWidget(key1Label, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(key2Label, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The rows get the members' addresses, because their click handlers outlive this constructor
    // and write the choice there.
    group1 = buildRow(1, &key1Operation_);
    group2 = buildRow(2, &key2Operation_);
    for (int row = 0; row < 2; ++row) {
        const QList<QAbstractButton *> buttons = (row == 0 ? group1 : group2)->buttons();
        // Column 0 holds the row's label, so the five tiles take columns 1 to 5.
        for (int column = 0; column < buttons.size(); ++column)
            grid->addWidget(buttons.at(column), row, column + 1);
    }
    layout->addLayout(grid);

    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch();
    buttonCancel = new QPushButton(contents);
    buttonOK = new QPushButton(contents);
    buttonOK->setObjectName(QStringLiteral("msgButtonOK"));
    for (QPushButton *button : {buttonCancel, buttonOK}) {
        button->setFocusPolicy(Qt::WheelFocus);
        row->addWidget(button);
    }
    row->addStretch();
    layout->addLayout(row);
    resize(980, 420);

    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonOK, &QPushButton::clicked, this, &KeySettingDialog::slot_pushButtonOk_clicked);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &KeySettingDialog::slot_retranslate);
    // Labels and buttons have no text until this call. load() needs both groups complete, as it
    // looks tiles up by id.
    slot_retranslate();
    load();
}

QButtonGroup *KeySettingDialog::buildRow(int row, QString *member)
{
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < operations().size(); ++i) {
        auto *button = new QToolButton(contentsWidget());
        // The row number keeps the names distinct, for example snapshot1 and snapshot2.
        button->setObjectName(operations().at(i) + QString::number(row));
        button->setCheckable(true);
        // The picture is the tile's background from the style sheet (a whole
        // 140 x 100 tile with the symbol at the top, another one while
        // checked); the button itself draws only the caption, in the space
        // below the symbol that the sheet's top padding leaves.
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedSize(140, 100);
        group->addButton(button, i);
        const QString operation = operations().at(i);
        // Both captures are copies, as the parameter and the local are gone when a click arrives.
        // setChecked() does not emit clicked, so load() does not run this handler.
        connect(button, &QToolButton::clicked, this, [member, operation] { *member = operation; });
    }
    return group;
}

void KeySettingDialog::load()
{
    Settings settings;
    key1Operation_ = settings.value(QStringLiteral("camera_key_1"), QStringLiteral("snapshot"));
    key2Operation_ = settings.value(QStringLiteral("camera_key_2"), QStringLiteral("record"));
    for (auto [group, member] : {std::pair{group1, &key1Operation_}, std::pair{group2, &key2Operation_}}) {
        // "record" gives index 1 and checks the second tile. An unknown name gives -1: no tile is
        // checked, but the member keeps the name, and OK without a click in that row stores it
        // again.
        const int index = operations().indexOf(*member);
        if (index >= 0)
            group->button(index)->setChecked(true);
    }
}

void KeySettingDialog::slot_pushButtonOk_clicked(bool)
{
    Settings settings;
    settings.setValue(QStringLiteral("camera_key_1"), key1Operation_);
    settings.setValue(QStringLiteral("camera_key_2"), key2Operation_);
    // Comes after the writes, so whoever reacts to the dialog's acceptance finds the new values
    // already set.
    accept();
}

void KeySettingDialog::slot_retranslate()
{
    setTitle(tr("Button settings"));
    key1Label->setText(tr("Button 1:"));
    key2Label->setText(tr("Button 2:"));
    for (QButtonGroup *group : {group1, group2})
        for (int i = 0; i < operations().size(); ++i)
            group->button(i)->setText(tr(buttonTexts[i]));
    buttonCancel->setText(tr("Cancel"));
    buttonOK->setText(tr("OK"));
}
