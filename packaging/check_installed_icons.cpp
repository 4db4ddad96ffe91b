// Checks the icon files of an installed hicolor theme: each PNG has the
// pixel size its folder names and is not blank, and the scalable one is a
// well-formed, square SVG document.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

int failures = 0;

void fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    ++failures;
}

void checkPng(const QString& hicolor, int size)
{
    const QString file = QStringLiteral("%1/%2x%2/apps/tavorin.png").arg(hicolor).arg(size);
    QImageReader reader(file);
    if (reader.format() != "png") {
        fail(QStringLiteral("%1: not a PNG image (%2)").arg(file, reader.errorString()));
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        fail(QStringLiteral("%1: unreadable (%2)").arg(file, reader.errorString()));
        return;
    }
    if (image.width() != size || image.height() != size)
        fail(QStringLiteral("%1: %2 x %3 pixels, expected %4 x %4")
                 .arg(file)
                 .arg(image.width())
                 .arg(image.height())
                 .arg(size));
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) != 0;
    if (!drawn)
        fail(QStringLiteral("%1: every pixel is transparent").arg(file));
}

void checkSvg(const QString& hicolor)
{
    const QString file = hicolor + QStringLiteral("/scalable/apps/tavorin.svg");
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("%1: %2").arg(file, in.errorString()));
        return;
    }
    QXmlStreamReader xml(&in);
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !root)
            continue;
        root = false;
        if (xml.name() != QLatin1String("svg")
            || xml.namespaceUri() != QLatin1String("http://www.w3.org/2000/svg")) {
            fail(QStringLiteral("%1: the root element is not an SVG one").arg(file));
            continue;
        }
        const QStringList box = xml.attributes()
                                    .value(QLatin1String("viewBox"))
                                    .toString()
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (box.size() != 4 || box[2].toDouble() <= 0 || box[2] != box[3])
            fail(QStringLiteral("%1: the viewBox is not a square").arg(file));
    }
    if (xml.hasError())
        fail(QStringLiteral("%1:%2: %3").arg(file).arg(xml.lineNumber()).arg(xml.errorString()));
    else if (root)
        fail(QStringLiteral("%1: no elements").arg(file));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <hicolor dir> <size>...\n", argv[0]);
        return 2;
    }
    const QString hicolor = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i)
        checkPng(hicolor, QString::fromLatin1(argv[i]).toInt());
    checkSvg(hicolor);
    return failures == 0 ? 0 : 1;
}
