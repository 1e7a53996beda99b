// The baseline of the start on a display: an empty Qt window of a given
// size, started as the program is, stamping its first paint the same way.
#include "app/paintstamps.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: empty_window WIDTH HEIGHT\n");
        return 2;
    }
    const auto stamps = PaintStamps::fromEnvironment();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    window.show();
    return app.exec();
}
