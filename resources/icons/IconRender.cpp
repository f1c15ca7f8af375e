// Build tool: renders the application's SVG icon into the PNG sizes desktops
// ask for.   icon-render ICON.svg OUTPUT-PREFIX SIZE...  → OUTPUT-PREFIX<SIZE>.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin on construction;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon-render ICON.svg OUTPUT-PREFIX SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "icon-render: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        // Text that is not a number becomes 0, which the size check before saving turns into an
        // error.
        const int size = QByteArray(argv[i]).toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, and whatever the drawing leaves uncovered must
        // be transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        const QString path = QString::fromLocal8Bit(argv[2]) + QString::number(size) + QStringLiteral(".png");
        // The first failure ends the run, leaving the sizes already written in place.
        if (size <= 0 || !image.save(path)) {
            std::fprintf(stderr, "icon-render: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
