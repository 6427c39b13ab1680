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
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void toolbarPictures_data();
    void toolbarPictures();
    void noPictureOutsideTheSlots();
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
