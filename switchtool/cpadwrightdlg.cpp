/*
 * Lays out the main dialog and acts as the SwitchPanel through which a SwitchDevice reads and sets
 * its controls. User actions and device notifications go to device_: the search at start-up,
 * writeConfiguration() for "Setting", and deviceChanged() for arrival and removal. In the other
 * direction the panel methods translate between widgets and plain numbers: a mode, a bit mask of
 * modifiers and a list row for a key. The controls must exist before the first search, so the
 * constructor builds them before it calls OnInitDialog().
 */
#include "switchtool/cpadwrightdlg.h"

#include "switchtool/caboutdlg.h"
#include "switchtool/keytable.h"
#include "switchtool/padwrighticon.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Control ids of the four key rows.
constexpr int kCtrlIds[CPadwrightDlg::kKeys] = {1006, 1010, 1011, 1012};
// In these tables the position is the key's row, so the second key's Shift box has the id 1013 and
// the object name "ctl1013".
constexpr int kShiftIds[CPadwrightDlg::kKeys] = {1007, 1013, 1014, 1015};
constexpr int kAltIds[CPadwrightDlg::kKeys] = {1008, 1016, 1017, 1018};
constexpr int kWinIds[CPadwrightDlg::kKeys] = {1009, 1019, 1020, 1021};
constexpr int kKeyListIds[CPadwrightDlg::kKeys] = {1002, 1003, 1004, 1005};
constexpr int kSettingId = 1001;
constexpr int kLogId = 1000;
constexpr int kSingleId = 1022;
constexpr int kContinuousId = 1023;

// The radio choice as the mode byte of the switch.
constexpr int kModeContinuous = 0;
// These values are also the ids of the radio buttons in mode_, so checkedId() gives the mode
// without a translation.
constexpr int kModeSingle = 1;

// The dialog's size in dialog units.
constexpr int kWidthDlu = 320;
constexpr int kHeightDlu = 200;

QString controlName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

QString caption()
{
    return QStringLiteral("ZIR Ezorad Ozuvodu Zoduvuvi ");
}

} // namespace

// device_ is given this dialog as its panel before any control exists. Panel calls are possible
// only once buildControls() has run, because until then the control pointers are null.
CPadwrightDlg::CPadwrightDlg(HidTransport &transport, QWidget *parent)
    : QDialog(parent), device_(std::make_unique<SwitchDevice>(transport, *this))
{
    setObjectName(QStringLiteral("CPadwrightDlg"));
    setWindowTitle(caption());
    QFont dialogFont = font();
    dialogFont.setPointSize(9);
    setFont(dialogFont);
    // The order matters: OnInitDialog() fills the lists, checks a radio button and starts the
    // search, all on controls made here.
    buildControls();
    OnInitDialog();
}

CPadwrightDlg::~CPadwrightDlg()
{
    // Runs while the members and the child widgets still exist; the base class deletes the widgets
    // only later.
    device_->close();
}

void CPadwrightDlg::buildControls()
{
    continuous_ = new QRadioButton(QStringLiteral("Continuous Output"), this);
    continuous_->setObjectName(controlName(kContinuousId));
    single_ = new QRadioButton(QStringLiteral("Single Output"), this);
    single_->setObjectName(controlName(kSingleId));
    mode_ = new QButtonGroup(this);
    mode_->addButton(continuous_, kModeContinuous);
    mode_->addButton(single_, kModeSingle);

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(continuous_);
    modeRow->addWidget(single_);
    modeRow->addStretch(1);

    auto *keys = new QGridLayout;
    const QString modifierTexts[4] = {QStringLiteral("Ctrl"), QStringLiteral("Shift"),
                                      QStringLiteral("Alt"), QStringLiteral("Win +")};
    // The order Ctrl, Shift, Alt, Win is also the bit order in keyModifiers() and
    // setKeyModifiers(), so a column cannot be moved here alone.
    const int *modifierIds[4] = {kCtrlIds, kShiftIds, kAltIds, kWinIds};
    for (int key = 0; key < kKeys; ++key) {
        auto *label = new QLabel(QStringLiteral("Key%1:").arg(key + 1), this);
        label->setObjectName(QStringLiteral("staticKey%1").arg(key + 1));
        keys->addWidget(label, key, 0);
        for (int m = 0; m < 4; ++m) {
            auto *box = new QCheckBox(modifierTexts[m], this);
            box->setObjectName(controlName(modifierIds[m][key]));
            modifiers_[key][m] = box;
            keys->addWidget(box, key, 1 + m);
        }
        auto *list = new QComboBox(this);
        list->setObjectName(controlName(kKeyListIds[key]));
        list->setEditable(true);
        // Typed text never becomes an item of the list.
        list->setInsertPolicy(QComboBox::NoInsert);
        // The width follows the minimum length below instead of the longest item in the list.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
        keyLists_[key] = list;
        keys->addWidget(list, key, 5);
    }
    keys->setColumnStretch(5, 1);

    setting_ = new QPushButton(QStringLiteral("Setting"), this);
    setting_->setObjectName(controlName(kSettingId));
    // Enter in a key list's field must not write the switch.
    setting_->setAutoDefault(false);
    connect(setting_, &QPushButton::clicked, this, &CPadwrightDlg::slot_setting);
    auto *settingRow = new QHBoxLayout;
    settingRow->addStretch(1);
    settingRow->addWidget(setting_);

    log_ = new QPlainTextEdit(this);
    log_->setObjectName(controlName(kLogId));
    log_->setReadOnly(true);
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(modeRow);
    layout->addLayout(keys);
    layout->addLayout(settingRow);
    layout->addWidget(log_, 1);

    // Linux window managers offer no application entries in the window menu:
    // the dialog's context menu carries the About entry instead.
    aboutAction_ = new QAction(QString::fromUtf8("联系方式(&A)..."), this);
    aboutAction_->setObjectName(QStringLiteral("actionAbout"));
    connect(aboutAction_, &QAction::triggered, this, &CPadwrightDlg::slot_about);

    // 320 by 200 dialog units: a horizontal unit is a quarter of the font's
    // average character width, a vertical one an eighth of its height.
    const QFontMetrics metrics(font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The alphabet has 52 letters, so dividing by 26 gives twice the average, and adding 1 before
    // halving rounds it. A width of 364 pixels gives 14, then 7, and 320 units become 320 * 7 / 4
    // = 560 pixels.
    const int averageWidth = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    // With a large font or a wide style the layout may need more than the computed size, so the
    // larger value wins in both directions.
    resize(qMax(kWidthDlu * averageWidth / 4, sizeHint().width()),
           qMax(kHeightDlu * metrics.height() / 8, sizeHint().height()));
}

void CPadwrightDlg::OnInitDialog()
{
    setWindowIcon(padwrightIcon());

    for (QComboBox *list : keyLists_) {
        // Items go in at their KeyTable index, which makes a list row and a table index the same
        // number. keyIndex() and setKeyIndex() rely on this.
        for (int i = 0; i < KeyTable::kCount; ++i)
            list->insertItem(i, KeyTable::itemText(i));
        // The field shows "Not Use" with no item selected yet.
        list->setCurrentIndex(-1);
        // Only the field's text is set, so keyIndex() gives -1 for this key until a row is
        // selected.
        list->setEditText(QStringLiteral("   Not Use"));
    }
    continuous_->setChecked(true);

    // Disabled before the search, so that a setSettingEnabled() call made during it is not
    // overwritten.
    setting_->setEnabled(false);
    device_->searchDevice();
}

void CPadwrightDlg::setSettingEnabled(bool enabled)
{
    setting_->setEnabled(enabled);
}

void CPadwrightDlg::appendLog(const QString &text)
{
    QTextCursor cursor = log_->textCursor();
    cursor.insertText(text);
    log_->setTextCursor(cursor);
}

int CPadwrightDlg::outputMode() const
{
    return mode_->checkedId();
}

// A value other than the two known modes leaves the choice as it is.
void CPadwrightDlg::setOutputMode(int mode)
{
    if (mode == kModeContinuous)
        continuous_->setChecked(true);
    else if (mode == kModeSingle)
        single_->setChecked(true);
}

quint8 CPadwrightDlg::keyModifiers(int key) const
{
    if (key < 0 || key >= kKeys)
        return 0;
    // Box m sets bit m: Ctrl is 1, Shift 2, Alt 4 and Win 8. Ctrl and Alt together give 5.
    quint8 modifiers = 0;
    for (int m = 0; m < 4; ++m) {
        if (modifiers_[key][m]->isChecked())
            modifiers |= quint8(1u << m);
    }
    return modifiers;
}

// The reverse of keyModifiers(): a bit that is not set clears its box, and bits above the fourth
// are ignored. The value 5 checks Ctrl and Alt and clears Shift and Win.
void CPadwrightDlg::setKeyModifiers(int key, quint8 modifiers)
{
    if (key < 0 || key >= kKeys)
        return;
    for (int m = 0; m < 4; ++m)
        modifiers_[key][m]->setChecked(modifiers & (1u << m));
}

int CPadwrightDlg::keyIndex(int key) const
{
    if (key < 0 || key >= kKeys)
        return -1;
    const QComboBox *list = keyLists_[key];
    // An editable list keeps its current index while the user types, so the index alone could name
    // a row that the field no longer shows. The texts must match exactly, leading blanks included.
    const int index = list->currentIndex();
    // Text typed into the field that is not the selected item selects nothing.
    if (index < 0 || list->currentText() != list->itemText(index))
        return -1;
    return index;
}

void CPadwrightDlg::setKeyIndex(int key, int index)
{
    if (key < 0 || key >= kKeys)
        return;
    // An index of -1 leaves the list without a selected row.
    keyLists_[key]->setCurrentIndex(index);
}

void CPadwrightDlg::slot_deviceArrived()
{
    device_->deviceChanged(SwitchDevice::Event::Arrival);
}

void CPadwrightDlg::slot_deviceRemoved()
{
    device_->deviceChanged(SwitchDevice::Event::RemoveComplete);
}

void CPadwrightDlg::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The menu only borrows the action, which belongs to the dialog and outlives this temporary
    // menu.
    menu.addAction(aboutAction_);
    menu.exec(event->globalPos());
}

void CPadwrightDlg::slot_setting()
{
    device_->writeConfiguration();
}

void CPadwrightDlg::slot_about()
{
    CAboutDlg about(this);
    about.exec();
}
