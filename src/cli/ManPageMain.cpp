// Writes the manual page tarvors-cli.1 and the bash completion of tarvors-cli from its help (run
// by the build).
#include <QFile>

#include <cstdio>

#include "cli/Help.h"

namespace {

bool writeFile(const char* name, const QString& text)
{
    QFile out(QString::fromLocal8Bit(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0 || !out.flush()) {
        std::fprintf(stderr, "tarvors-cli-manpage: %s: %s\n", name, qPrintable(out.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("tarvors-cli-manpage PLIK.1 [PLIK-PODPOWIEDZI]\n", stderr);
        return 2;
    }
    if (!writeFile(argv[1], cli::manPage()))
        return 1;
    if (argc == 3 && !writeFile(argv[2], cli::bashCompletion()))
        return 1;
    return 0;
}
