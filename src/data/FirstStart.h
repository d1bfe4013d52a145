// The first start of an installed program: no TR.ini in its configuration folder yet.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/Prompter.h"
#include "data/ProgramFolders.h"

namespace data {

// TR.ini with the settings a missing file stands for: Host, Path_ksu and Path at their defaults.
// The user name and password are not written: they come from the installation's defaults.
QByteArray defaultSettingsFile();

inline const QString kNoSettingsCaption = QStringLiteral("Brak pliku ustawień");

// In the installed layout, when TR.ini is missing: says where the program expects it and offers
// to create it with the defaults. Yes writes the file (a failure is shown as an error box). True
// when the file was written. The portable layout keeps its behaviour: a missing file means the
// defaults, without a word.
bool offerDefaultSettings(const ProgramFolders& folders, core::Prompter& prompter);

} // namespace data
