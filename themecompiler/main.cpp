#include <QCoreApplication>
#include <QTextStream>

// The theme compiler packs a theme folder into one theme package file and
// unpacks a package again. Until packing lands it only answers its help option.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.contains(QLatin1String("-h")) || args.contains(QLatin1String("--help"))) {
        out << "Usage: kelvra-compiler compile theme <folder> <name>\n"
               "       kelvra-compiler decompile <package> <folder> [message]\n";
        return 0;
    }
    QTextStream(stderr) << "kelvra-compiler: packing themes is not available in this build\n";
    return 1;
}
