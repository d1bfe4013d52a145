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

// What --help prints: the page as plain text, wrapped for a terminal of 100 columns.
QString plainText(const HelpPage& page);

// The manual page (troff, man macros): the overview and every command's help.
QString manPage();

} // namespace cli
