// Draws the program's icon at the sizes desktops look for, into a hicolor
// icon theme folder: OUTPUT/16x16/apps/NAME.png and so on. Menus and docks
// that cannot draw SVG, and those that draw a small size better from its own
// pixels, use these.
//
//   tarnwick-render-icon PICTURE.svg OUTPUT NAME SIZE...
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: tarnwick-render-icon PICTURE.svg OUTPUT NAME SIZE...\n");
        return 2;
    }
    const QString &picture = arguments.at(0);
    for (const QString &argument : arguments.mid(3)) {
        bool ok = false;
        const int size = argument.toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "tarnwick-render-icon: not a size: %s\n", qPrintable(argument));
            return 2;
        }
        QImageReader reader(picture);
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (image.isNull() || image.size() != QSize(size, size)) {
            std::fprintf(stderr, "tarnwick-render-icon: cannot draw %s at %d pixels: %s\n", qPrintable(picture),
                         size, qPrintable(reader.errorString()));
            return 1;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(1)).arg(size);
        QSaveFile file(QStringLiteral("%1/%2.png").arg(folder, arguments.at(2)));
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") ||
            !file.commit()) {
            std::fprintf(stderr, "tarnwick-render-icon: cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
