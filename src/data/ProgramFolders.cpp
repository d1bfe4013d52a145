#include "data/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace data {

namespace {

QString cleanDir(QString dir)
{
    dir = QDir::fromNativeSeparators(dir);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

const QString kFolderName = QStringLiteral("TarvoRS");

} // namespace

QString executableDir()
{
    if (QCoreApplication::instance())
        return cleanDir(QCoreApplication::applicationDirPath());
    return cleanDir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
}

ProgramFolders ProgramFolders::portableIn(const QString& dir)
{
    const QString d = cleanDir(dir);
    return {d, d, d + QStringLiteral("/Eksport"), true};
}

ProgramFolders ProgramFolders::standard()
{
    // Named by the folder, not by the application name, which carries the version.
    const auto under = [](QStandardPaths::StandardLocation where) {
        return cleanDir(QStandardPaths::writableLocation(where)) + QLatin1Char('/') + kFolderName;
    };
    return {under(QStandardPaths::GenericConfigLocation), under(QStandardPaths::GenericDataLocation),
            under(QStandardPaths::DocumentsLocation) + QStringLiteral("/Eksport"), false};
}

ProgramFolders ProgramFolders::locate(const QString& exeDir)
{
    const QString home = qEnvironmentVariable("TARVORS_HOME");
    if (!home.isEmpty())
        return portableIn(home);
    const QString beside = exeDir.isEmpty() ? executableDir() : cleanDir(exeDir);
    if (QFileInfo::exists(beside + QStringLiteral("/TR.ini")))
        return portableIn(beside);
    return standard();
}

} // namespace data
