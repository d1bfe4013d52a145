#include "data/FirstStart.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "core/AtomicFile.h"

namespace data {

namespace {

const char* const kDefaults[][2] = {
    {"Host", "localhost"},
    {"Path_ksu", "c:\\TarvoRS\\BazaDanych\\baza.fdb"},
    {"Path", "c:\\fundacja\\bazadanych\\fundacja.fdb"},
};

} // namespace

QByteArray defaultSettingsFile()
{
    // Windows line ends: the file may be carried to a Windows installation and edited there.
    QByteArray text = "[Settings]\r\n";
    for (const auto& [key, value] : kDefaults)
        text += QByteArray(key) + '=' + value + "\r\n";
    return text;
}

bool offerDefaultSettings(const ProgramFolders& folders, core::Prompter& prompter)
{
    const QString ini = folders.iniPath();
    if (folders.portable || QFileInfo::exists(ini))
        return false;
    QString text = QStringLiteral("Nie znaleziono pliku ustawień TR.ini.\rProgram szuka go w:\r")
                   + QDir::toNativeSeparators(ini) + QStringLiteral("\r\rCzy utworzyć go z ustawieniami domyślnymi?");
    for (const auto& [key, value] : kDefaults)
        text += QLatin1Char('\r') + QString::fromLatin1(key) + QLatin1Char('=') + QString::fromLatin1(value);
    if (!prompter.question(text, kNoSettingsCaption))
        return false;
    try {
        core::AtomicFile::writeWhole(ini, defaultSettingsFile());
    } catch (const std::exception& e) {
        prompter.error(QString::fromUtf8(e.what()), kNoSettingsCaption);
        return false;
    }
    return true;
}

} // namespace data
