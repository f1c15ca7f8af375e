#include <QApplication>
#include <QMainWindow>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorv Audio Editor"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");

    // Stand-in until the document windows exist.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zorv Audio Editor"));
    window.resize(900, 560);
    window.show();
    return app.exec();
}
