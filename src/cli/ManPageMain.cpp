// Writes the manual page tarvors-cli.1 from the help of tarvors-cli (run by the build).
#include <QFile>

#include <cstdio>

#include "cli/Help.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("tarvors-cli-manpage PLIK\n", stderr);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(cli::manPage().toUtf8()) < 0
        || !out.flush()) {
        std::fprintf(stderr, "tarvors-cli-manpage: %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
