// kelvra-bare-window: the least a QtWebEngine browser does to show a page,
// the floor that benchmarks/startup measures the browser's start against.
//
//   kelvra-bare-window URL
//
// One window with one web view that loads URL, with the same application
// attributes and environment as the browser's launcher sets.

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    qputenv("QT_XCB_FORCE_SOFTWARE_OPENGL", "1");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebEngineView view;
    view.resize(1024, 768);
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
