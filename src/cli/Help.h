// The help of tarvors-cli: one text, printed by --help and written as the manual page
// tarvors-cli.1, so the two never differ.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "cli/Commands.h"

namespace cli {

struct HelpSection {
    QString title;
    QStringList paragraphs;
    std::vector<std::pair<QString, QString>> items; // term, explanation
};

struct HelpPage {
    QStringList synopsis; // "tarvors-cli POLECENIE [ARGUMENTY]" lines
    QString lead; // what the program or the command does
    std::vector<HelpSection> sections;
};

// "tarvors-cli 1.16.5"
QString versionLine();

HelpPage overviewHelp();
HelpPage commandHelp(const CliCommand& command);

// What --help prints: the page as plain text, its lines at most `width` characters long where
// the words allow it.
QString plainText(const HelpPage& page, int width = 80);

// The width of the terminal on descriptor `fd`; 80 when it is no terminal or does not say.
int terminalColumns(int fd);

// The manual page (troff, man macros): the overview and every command's help.
QString manPage();

// Completion for bash: the commands, each command's options, the values of --format (from the
// option's description: "text, json albo csv") and file names where an option takes a file.
QString bashCompletion();

} // namespace cli
