// A test-only Qt plugin that lets a test which drives the real program from
// outside find the program's widgets on the screen. Qt loads it into any Qt
// program started with
//   QT_PLUGIN_PATH=<build>/tests/plugins
//   QT_QPA_GENERIC_PLUGINS=orvexwidgetmap:<file>
// (both are Qt's own start-up knobs; the program's code knows nothing of it).
// Ten times a second it looks at the shown widgets that have an object name
// and, when anything changed, replaces <file> with one line per widget:
//   <object path>\t<class>\t<x> <y> <width> <height>\t<enabled> <checked>\t<text>
// The object path joins the object names of the widget and its named
// ancestors with "/"; the rectangle is in screen coordinates; enabled and
// checked are 0 or 1; the text is what a label shows (its text as it stands,
// or the characters its markup renders to when it takes the text as
// markup), a button's text, a combo box's current text or a line edit's text, with tabs and
// line breaks as blanks. The plugin only reads; the test clicks and types
// through the X server as a user would.

#include "tests/support/shownlabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString objectPath(const QWidget *widget)
{
    QStringList names;
    for (const QObject *object = widget; object; object = object->parent()) {
        if (!object->objectName().isEmpty())
            names.prepend(object->objectName());
    }
    return names.join(QLatin1Char('/'));
}

QString widgetText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return ShownLabel::text(label);
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    return QString();
}

class WidgetMapWriter : public QObject
{
public:
    explicit WidgetMapWriter(const QString &file) : file_(file)
    {
        connect(&timer_, &QTimer::timeout, this, &WidgetMapWriter::write);
        timer_.start(100);
    }

private:
    void write()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        QStringList lines;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName().isEmpty() || !widget->isVisible())
                continue;
            const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
            const auto *button = qobject_cast<const QAbstractButton *>(widget);
            lines << QStringLiteral("%1\t%2\t%3 %4 %5 %6\t%7 %8\t%9")
                         .arg(oneLine(objectPath(widget)),
                              QString::fromLatin1(widget->metaObject()->className()))
                         .arg(topLeft.x())
                         .arg(topLeft.y())
                         .arg(widget->width())
                         .arg(widget->height())
                         .arg(widget->isEnabled() ? 1 : 0)
                         .arg(button && button->isChecked() ? 1 : 0)
                         .arg(oneLine(widgetText(widget)));
        }
        lines.sort();
        const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (text == written_)
            return;
        QSaveFile out(file_);
        if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit())
            written_ = text;
    }

    QString file_;
    QTimer timer_;
    QByteArray written_;
};

} // namespace

class WidgetMapPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "widgetmap.json")
public:
    QObject *create(const QString &key, const QString &mapFile) override
    {
        if (key.compare(QLatin1String("orvexwidgetmap"), Qt::CaseInsensitive) != 0 ||
            mapFile.isEmpty())
            return nullptr;
        return new WidgetMapWriter(mapFile);
    }
};

#include "widgetmap.moc"
