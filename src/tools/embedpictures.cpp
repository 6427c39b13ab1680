// Renders the program's pictures into pixels at build time and writes them as
// a C++ source. At start the program then makes its icons straight from
// memory: reading a picture file would first load Qt's image plugins, which
// costs the start more than drawing the whole toolbar.
//
//   tarnwick-embed-pictures OUTPUT.cpp NAME=PICTURE.svg:SIZE[,SIZE...] ...
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

struct Request
{
    QString name;
    QString file;
    QList<int> sizes;
};

bool parse(const QString &argument, Request &request)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const qsizetype colon = argument.lastIndexOf(QLatin1Char(':'));
    if (equals <= 0 || colon <= equals + 1)
        return false;
    request.name = argument.left(equals);
    request.file = argument.mid(equals + 1, colon - equals - 1);
    for (const QString &size : argument.mid(colon + 1).split(QLatin1Char(','))) {
        bool ok = false;
        const int value = size.toInt(&ok);
        if (!ok || value <= 0 || value > 256)
            return false;
        request.sizes.append(value);
    }
    return !request.sizes.isEmpty();
}

QString identifier(const QString &name, int size)
{
    QString id = QStringLiteral("k_");
    for (const QChar c : name)
        id += c.isLetterOrNumber() ? c : QLatin1Char('_');
    return id + QLatin1Char('_') + QString::number(size);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: tarnwick-embed-pictures OUTPUT.cpp NAME=PICTURE.svg:SIZE[,SIZE...] ...\n");
        return 2;
    }

    QString text;
    QTextStream out(&text);
    out << "// Made by tarnwick-embed-pictures from the program's SVG pictures; do not edit.\n"
           "#include \"ui/embeddedpictures.h\"\n\n"
           "namespace {\n\n";
    QStringList entries;
    for (const QString &argument : arguments.mid(1)) {
        Request request;
        if (!parse(argument, request)) {
            std::fprintf(stderr, "tarnwick-embed-pictures: not NAME=PICTURE.svg:SIZE[,SIZE...]: %s\n",
                         qPrintable(argument));
            return 2;
        }
        QStringList sizes;
        for (const int size : request.sizes) {
            QImageReader reader(request.file);
            reader.setScaledSize(QSize(size, size));
            const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (image.isNull() || image.size() != QSize(size, size)) {
                std::fprintf(stderr, "tarnwick-embed-pictures: cannot draw %s at %d pixels: %s\n",
                             qPrintable(request.file), size, qPrintable(reader.errorString()));
                return 1;
            }
            const QString id = identifier(request.name, size);
            out << "constexpr quint32 " << id << "[] = {";
            for (int y = 0; y < size; ++y) {
                const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                for (int x = 0; x < size; ++x) {
                    out << (x % 8 ? " " : "\n    ") << "0x"
                        << QString::number(row[x], 16).rightJustified(8, QLatin1Char('0')) << ',';
                }
            }
            out << "\n};\n";
            sizes.append(QStringLiteral("{%1, %2}").arg(size).arg(id));
        }
        const QString list = identifier(request.name, 0) + QStringLiteral("sizes");
        out << "constexpr EmbeddedPixels " << list << "[] = {" << sizes.join(QStringLiteral(", ")) << "};\n\n";
        entries.append(QStringLiteral("    {\"%1\", %2, %3},\n").arg(request.name, list).arg(sizes.size()));
    }
    out << "} // namespace\n\n"
           "const EmbeddedPicture kEmbeddedPictures[] = {\n" << entries.join(QString()) << "};\n"
           "const int kEmbeddedPictureCount = " << entries.size() << ";\n";
    out.flush();

    QSaveFile file(arguments.first());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "tarnwick-embed-pictures: cannot write %s: %s\n", qPrintable(arguments.first()),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
