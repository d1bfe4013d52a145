// Where the program keeps its files. Two layouts:
// - portable: one folder holds TR.ini, the downloaded Wersja.txt and Slownik.txt, and Eksport.
//   It is the folder named by TARVORS_HOME, or the executable's folder when TR.ini stands
//   beside the executable (a program copied to a folder and run from there);
// - installed: the user's standard folders: TR.ini in the configuration folder
//   (~/.config/TarvoRS), the downloaded files in the data folder (~/.local/share/TarvoRS) and
//   Eksport in the documents folder (~/Dokumenty/TarvoRS/Eksport). Nothing is written beside
//   the executable.
#pragma once

#include <QString>

namespace data {

struct ProgramFolders {
    QString configDir; // TR.ini
    QString dataDir; // Wersja.txt, Slownik.txt (the update check's copies)
    QString exportDir; // plik.xml, IMP_<start>_<end>.pdf
    bool portable = true;

    QString iniPath() const { return configDir + QStringLiteral("/TR.ini"); }

    // Every file in `dir` (no trailing separator needed), the export in dir/Eksport.
    static ProgramFolders portableIn(const QString& dir);
    // The user's standard folders (QStandardPaths, so XDG_CONFIG_HOME and the like count).
    static ProgramFolders standard();
    // The layout this run uses: TARVORS_HOME, else TR.ini beside `executableDir` (default: the
    // running program's folder), else the standard folders.
    static ProgramFolders locate(const QString& executableDir = {});

    bool operator==(const ProgramFolders&) const = default;
};

// The running program's folder, without a trailing separator.
QString executableDir();

} // namespace data
