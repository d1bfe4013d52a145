#include "core/ProcessSafety.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The folder made by mkdtemp, to be removed at exit (a fixed buffer: read in an atexit handler).
char madeRuntimeFolder[4096];

void removeMadeRuntimeFolder()
{
    if (madeRuntimeFolder[0])
        ::rmdir(madeRuntimeFolder); // only when empty; a socket left in it keeps it
}

// Whether the folder `path` (never followed when it is a symbolic link) belongs to this user and
// is closed to everyone else; `madeNow` folders are closed here, through the folder itself.
bool privateFolder(const QByteArray& path, bool madeNow)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && madeNow)
        ok = ::fchmod(fd, 0700) == 0;
    else if (ok)
        ok = (st.st_mode & 0777) == 0700;
    ::close(fd);
    return ok;
}

} // namespace

bool keepSecretsOutOfDumps()
{
    const char* wanted = std::getenv(kDumpableVariable);
    if (!(wanted && std::strcmp(wanted, "1") == 0))
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

QString privateRuntimeFolder(const QString& base)
{
    QString own = base + QStringLiteral("/runtime-") + QString::number(::geteuid());
    const QByteArray path = QFile::encodeName(own);
    const bool madeNow = ::mkdir(path.constData(), 0700) == 0;
    if ((madeNow || errno == EEXIST) && privateFolder(path, madeNow))
        return own;
    // Someone else's, a link, or open to others: never adopted (nor chmodded through a link).
    QByteArray pattern = path + "-XXXXXX";
    if (!::mkdtemp(pattern.data()) || size_t(pattern.size()) >= sizeof madeRuntimeFolder)
        return {};
    if (!madeRuntimeFolder[0])
        std::atexit(removeMadeRuntimeFolder);
    std::memcpy(madeRuntimeFolder, pattern.constData(), size_t(pattern.size()) + 1);
    return QFile::decodeName(pattern);
}

void ensurePrivateRuntimeFolder()
{
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set)
        return;
    const QString folder = privateRuntimeFolder(QDir::tempPath());
    if (!folder.isEmpty())
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(folder).constData(), 1);
}

namespace {

// Runs first thing in main(), before Qt is set up: plain strings and the C library.
std::string lockFolderFor(const std::string& shared, const std::string& cache)
{
    const char* set = std::getenv("FIREBIRD_LOCK");
    if (set && *set)
        return {};
    struct stat st {};
    if (::stat(shared.c_str(), &st) != 0 || ::access(shared.c_str(), W_OK | X_OK) == 0)
        return {};
    if (cache.empty() || cache.front() != '/')
        return {};
    // The cache folder and tarvors in it, made as the XDG rules make them (0700).
    for (std::size_t at = cache.find('/', 1);; at = cache.find('/', at + 1)) {
        ::mkdir(cache.substr(0, at).c_str(), 0700);
        if (at == std::string::npos)
            break;
    }
    ::mkdir((cache + "/tarvors").c_str(), 0700);
    std::string own = cache + "/tarvors/firebird";
    const bool madeNow = ::mkdir(own.c_str(), 0700) == 0;
    if ((madeNow || errno == EEXIST) && privateFolder(QByteArray::fromStdString(own), madeNow))
        return own;
    return {};
}

} // namespace

QString engineLockFolder(const QString& sharedFolder, const QString& cacheFolder)
{
    return QFile::decodeName(
        lockFolderFor(QFile::encodeName(sharedFolder).toStdString(), QFile::encodeName(cacheFolder).toStdString())
            .c_str());
}

void restartWithOwnEngineLockFolder(char** argv)
{
    std::string cache;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        cache = std::string(home) + "/.cache";
    const std::string folder = lockFolderFor("/tmp/firebird", cache);
    // Set, the variable ends the choice in the new start: no second restart.
    if (folder.empty() || ::setenv("FIREBIRD_LOCK", folder.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    ::unsetenv("FIREBIRD_LOCK");
}

mode_t currentUmask()
{
    // Read where the system shows it; umask() itself can only be read by setting it.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool applyUmaskMode(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    ::close(fd);
    return ok;
}

} // namespace core
