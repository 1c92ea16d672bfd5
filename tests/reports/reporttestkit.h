#pragma once

// Helpers of the report tests: the poppler tools that read a written PDF
// (text, page count, images, a rendered page) and pictures made on disk.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace ReportTestKit {

// The standard output of program; empty (with a warning) when it failed.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the PDF in its layout (of one page when page > 0), with every
// run of blanks made one space so that a column gap reads as one blank.
inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    arguments << pdf << QStringLiteral("-");
    QString text = run(QStringLiteral("pdftotext"), arguments);
    text.replace(QRegularExpression(QStringLiteral("[ \\t\\x{00a0}]+")), QStringLiteral(" "));
    return text;
}

// The lines of the PDF's text, each trimmed, empty ones left out.
inline QStringList pdfLines(const QString &pdf, int page = 0)
{
    QStringList lines;
    for (const QString &line : pdfText(pdf, page).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

// A field of pdfinfo ("Pages", "Page size", ...).
inline QString pdfInfo(const QString &pdf, const QString &field)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(
        QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = re.match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// How many images the PDF draws (the rows of pdfimages -list).
inline int pdfImageCount(const QString &pdf)
{
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two header lines, then one line per image.
    return qMax(0, lines.size() - 2);
}

// One page rendered at dpi.
inline QImage renderPage(const QString &pdf, int page, int dpi)
{
    const QString base = QFileInfo(pdf).absolutePath() + QStringLiteral("/render-") +
                         QFileInfo(pdf).completeBaseName();
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
         QStringLiteral("-png"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

// The bounding box of the pixels near colour (an empty rectangle when none).
inline QRect colourBox(const QImage &image, QColor colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                qAbs(c.blue() - colour.blue()) < 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The rightmost column with a pixel that is not white (-1 for a white page).
inline int rightmostInk(const QImage &image)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 245 || c.green() < 245 || c.blue() < 245)
                return x;
        }
    }
    return -1;
}

// A picture of one colour, written in the format its suffix names.
inline bool makePicture(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

} // namespace ReportTestKit
