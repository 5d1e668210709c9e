// kelvra-bare-window: the least a QtWebEngine browser does to show a page,
// the floor that benchmarks/startup and benchmarks/restore measure the
// browser against.
//
//   kelvra-bare-window [--windows W] [--views V] URL
//
// One window with one web view that loads URL, with the same application
// attributes and environment as the browser's launcher sets. With more than
// one window or view, W windows of V views side by side each are opened at
// once, and view v of window w loads URL with "/w<w>v<v>" added to its path,
// so that each view's page is told apart on the server.

#include <QApplication>
#include <QHBoxLayout>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_XCB_FORCE_SOFTWARE_OPENGL", "1");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    int windows = 1;
    int views = 1;
    QString address;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if ((argument == QLatin1String("--windows") || argument == QLatin1String("--views"))
            && i + 1 < arguments.size()) {
            bool ok = false;
            const int count = arguments.at(++i).toInt(&ok);
            if (!ok || count < 1 || count > 16)
                return 2;
            (argument == QLatin1String("--windows") ? windows : views) = count;
        } else {
            address = argument;
        }
    }
    if (address.isEmpty())
        return 2;
    const QUrl url = QUrl::fromUserInput(address);

    if (windows == 1 && views == 1) {
        QWebEngineView view;
        view.resize(1024, 768);
        view.load(url);
        view.show();
        return app.exec();
    }

    // Every page is asked for before any window shows, as a browser
    // restoring a session of several windows would wish to.
    std::vector<std::unique_ptr<QWidget>> shown;
    for (int w = 0; w < windows; ++w) {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (int v = 0; v < views; ++v) {
            auto *view = new QWebEngineView(window.get());
            QUrl viewUrl = url;
            viewUrl.setPath(url.path() + QStringLiteral("/w%1v%2").arg(w).arg(v));
            view->load(viewUrl);
            layout->addWidget(view);
        }
        window->resize(1200, 720);
        window->move(40 * w, 30 * w);
        shown.push_back(std::move(window));
    }
    for (const auto &window : shown)
        window->show();
    return app.exec();
}
