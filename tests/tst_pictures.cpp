// The pictures that the program draws from memory are the ones its SVG files
// show: each of them drawn afresh here by Qt's own SVG reader, pixel for pixel.
#include "ui/deferredicons.h"
#include "ui/imagelist.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QMainWindow>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cmath>
#include <memory>
#include <QToolBar>
#include <QToolButton>

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void toolbarPictures_data();
    void toolbarPictures();
    void noPictureOutsideTheSlots();
    void toolbarPicturesStandOutFromTheToolbar_data();
    void toolbarPicturesStandOutFromTheToolbar();
    void programIcon_data();
    void programIcon();
    void overflowButtonShowsTheStylesPicture();
};

namespace {

QImage fromSvg(const QString &file, int size)
{
    QImageReader reader(QStringLiteral(TARNWICK_ICONS_DIR "/") + file);
    reader.setScaledSize(QSize(size, size));
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage fromIcon(const QIcon &icon, int size)
{
    // The pixmap the icon holds for exactly this size, not one scaled to it.
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void PicturesTest::toolbarPictures_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("file");

    // The slots of ImageList3 and what each shows.
    const char *files[] = {"back", "forward", "find", "bookmarks", "home", "help",
                           "print", "refresh", "open", "snipe", "stop"};
    for (int slot = 1; slot <= 11; ++slot)
        QTest::addRow("slot %d", slot) << slot << QStringLiteral("toolbar/%1.svg").arg(QLatin1String(files[slot - 1]));
}

void PicturesTest::toolbarPictures()
{
    QFETCH(int, slot);
    QFETCH(QString, file);

    const QIcon icon = imageListPicture(slot);
    // Small screens and screens at twice the scale.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    for (const int size : {16, 32}) {
        const QImage expected = fromSvg(file, size);
        QVERIFY(!expected.isNull());
        QCOMPARE(fromIcon(icon, size), expected);
    }
}

void PicturesTest::noPictureOutsideTheSlots()
{
    QVERIFY(imageListPicture(0).isNull());
    QVERIFY(imageListPicture(12).isNull());
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
static double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

static double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void PicturesTest::toolbarPicturesStandOutFromTheToolbar_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QColor>("toolbar");

    // Qt's own light palette (also Adwaita's through Qt's GTK 3 platform
    // theme); Adwaita-dark through that theme; and Adwaita-dark's window as
    // GTK draws its own, a shade lighter.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor light = fusion->standardPalette().color(QPalette::Button);
    QCOMPARE(light, QColor(0xef, 0xef, 0xef));
    const QColor dark(0x32, 0x32, 0x32);
    const QColor gtkDark(0x35, 0x35, 0x35);
    for (int slot = 1; slot <= 11; ++slot) {
        QTest::addRow("slot %d, light", slot) << slot << light;
        QTest::addRow("slot %d, dark", slot) << slot << dark;
        QTest::addRow("slot %d, GTK's dark", slot) << slot << gtkDark;
    }
}

// A picture's outline, where it meets the toolbar, stands at 3:1 or more
// against the toolbar's colour: the non-text contrast that WCAG asks for.
// The outline is each pixel at least half opaque beside one less than half
// opaque (or beside the picture's edge), taken at its own colour.
void PicturesTest::toolbarPicturesStandOutFromTheToolbar()
{
    QFETCH(int, slot);
    QFETCH(QColor, toolbar);

    for (const int size : {16, 32}) {
        const QImage image = fromIcon(imageListPicture(slot), size).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        auto opaque = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < size && y < size && qAlpha(image.pixel(x, y)) >= 128;
        };
        int outline = 0;
        QStringList faint;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (!opaque(x, y) || (opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1)))
                    continue;
                ++outline;
                const QRgb ink = image.pixel(x, y);
                const double ratio = contrast(ink, toolbar.rgb());
                if (ratio < 3.0) {
                    faint << QStringLiteral("(%1,%2) #%3 %4:1")
                                 .arg(x)
                                 .arg(y)
                                 .arg(ink & 0xffffff, 6, 16, QLatin1Char('0'))
                                 .arg(ratio, 0, 'f', 2);
                }
            }
        }
        QVERIFY(outline > 0);
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1 px: %2 of %3 outline pixels below 3:1: %4")
                                                 .arg(size)
                                                 .arg(faint.size())
                                                 .arg(outline)
                                                 .arg(faint.mid(0, 8).join(QStringLiteral(", ")))));
    }
}

void PicturesTest::programIcon_data()
{
    QTest::addColumn<int>("size");
    // The window manager's sizes, and the status bar's 20 pixels at both scales.
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128})
        QTest::addRow("%d", size) << size;
}

void PicturesTest::programIcon()
{
    QFETCH(int, size);
    const QIcon icon = ::programIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    QCOMPARE(fromIcon(icon, size), fromSvg(QStringLiteral("tarnwick.svg"), size));
}

void PicturesTest::overflowButtonShowsTheStylesPicture()
{
    const QImage expected =
        QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage();
    QVERIFY(!expected.isNull());
    // The program's style fetches this picture only when it is drawn.
    deferSeldomShownIcons();

    QMainWindow window;
    QToolBar *bar = window.addToolBar(QStringLiteral("bar"));
    for (int i = 0; i < 20; ++i)
        bar->addAction(QStringLiteral("Action %1").arg(i));
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(more);
    QTRY_VERIFY(more->isVisible());
    QCOMPARE(more->icon().pixmap(16).toImage(), expected);
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
