// Tells what the toolkit leaves of command lines once its application
// object is made, for the tests of the browser's own reading of them.
//
// Reads command lines from its input, one to a line: QT_QPA_PLATFORM ("-"
// for none) and then the arguments, the program's path first, each word in
// hex and the words parted by blanks. Answers each on a line of its own
// with the arguments the toolkit left, in the same form, or with "failed"
// when the toolkit could not start. Each application object is made in a
// process of its own, forked from here: the toolkit chooses its platform
// once per process, and a fork need not load the libraries again.
#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray lineOf(const QByteArrayList &words)
{
    QByteArrayList hex;
    for (const QByteArray &word : words)
        hex.append(word.toHex());
    return hex.join(' ') + '\n';
}

[[noreturn]] void answer(const QByteArrayList &words)
{
    if (words.first() == "-")
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", words.first());
    QByteArrayList arguments = words.mid(1);
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(arguments.size());
    QApplication app(argc, argv.data());
    QByteArrayList left;
    for (int i = 0; i < argc; ++i)
        left.append(QByteArray(argv[size_t(i)]));
    std::fputs(lineOf(left).constData(), stdout);
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        QByteArrayList words;
        for (const QByteArray &hex : QByteArray::fromStdString(line).split(' '))
            words.append(QByteArray::fromHex(hex));
        if (words.size() < 2) {
            std::fputs("failed\n", stdout);
            std::fflush(stdout);
            continue;
        }
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0)
            answer(words);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0)
            std::fputs("failed\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}
