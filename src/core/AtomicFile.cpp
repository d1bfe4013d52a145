#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A name for the temporary file beside `path` that is not taken yet (checked by its creation).
QByteArray tempNameBeside(const QString& path)
{
    const QFileInfo info(path);
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
                             + QString::number(QRandomGenerator::global()->generate64(), 36));
}

// The prepared file's name: hidden, after the target's, with random letters and ".tmp".
QString preparedPrefix(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
}

bool isPreparedName(const QString& name, const QString& prefixName)
{
    return name.size() == prefixName.size() + 10 && name.startsWith(prefixName) && name.endsWith(QLatin1String(".tmp"));
}

// Files of a process that was killed between prepare() and commit() go before a new one is made.
void removeLeftovers(const QString& target)
{
    const QFileInfo info(target);
    const QString prefixName = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    const QDir dir = info.absoluteDir();
    for (const QString& name :
         dir.entryList({prefixName + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        if (isPreparedName(name, prefixName))
            QFile::remove(dir.filePath(name));
}

QString randomLetters(int n)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return out;
}

void syncFolderOf(const QString& path)
{
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

QString cannotWriteFileText(const QString& path, const QString& reason)
{
    if (AtomicFile::isStandardOutput(path))
        return QStringLiteral("Nie można zapisać na standardowe wyjście: %1").arg(reason);
    return QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString cannotCreateFolderText(const QString& folder)
{
    return QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(folder));
}

bool AtomicFile::isStandardOutput(const QString& path)
{
    return path == QLatin1String("-");
}

AtomicFile::AtomicFile(const QString& path)
{
    if (isStandardOutput(path)) {
        path_ = path;
        // A copy of the descriptor: closing it at the end leaves standard output to its owner.
        fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0)
            fail(systemError(errno));
        direct_ = true;
        file_ = std::make_unique<QFile>();
        if (!file_->open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            fail(file_->errorString());
        return;
    }

    path_ = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // Remember the topmost folder we make, so a failed write leaves no trace of it.
        QString top = folder;
        while (!QFileInfo(QFileInfo(top).absolutePath()).exists() && QFileInfo(top).absolutePath() != top)
            top = QFileInfo(top).absolutePath();
        if (!QDir().mkpath(folder))
            throw std::runtime_error(cannotCreateFolderText(folder).toStdString());
        createdFolder_ = top;
    }

    const QByteArray name = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            fail(systemError(errno));
        openBeside(-1);
    } else if (S_ISREG(st.st_mode)) {
        openBeside(int(st.st_mode & 07777 & ~(S_ISUID | S_ISGID)));
    } else if (S_ISLNK(st.st_mode)) {
        // Whoever may write the folder may plant a link: it is replaced, never written through,
        // unless it is the system's or the user's own link to a device or a pipe.
        struct stat target {};
        const bool trusted = st.st_uid == 0 || st.st_uid == ::geteuid();
        if (trusted && ::stat(name.constData(), &target) == 0 && (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)))
            openDirect(true);
        else
            openBeside(-1);
    } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        openDirect(false);
    } else {
        fail(S_ISDIR(st.st_mode) ? QStringLiteral("to jest folder")
                                 : QStringLiteral("to nie jest zwykły plik, urządzenie znakowe ani potok"));
    }
}

void AtomicFile::openDirect(bool followLink)
{
    const QByteArray name = QFile::encodeName(path_);
    // A pipe waits here for its reader, as any program writing into it does.
    fd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd_ < 0)
        fail(systemError(errno));
    // The name may have been swapped for a file since it was looked at: never write into one
    // without its own temporary copy.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
        fail(QStringLiteral("plik zmienił się w trakcie zapisu"));
    direct_ = true;
    file_ = std::make_unique<QFile>();
    if (!file_->open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fail(file_->errorString());
}

void AtomicFile::openBeside(int mode)
{
    // The folder of the name itself (a link's folder, not its target's): the rename replaces
    // exactly what stands under the name.
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files on this file system: a hidden name, removed again on failure.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            const QByteArray temp = tempNameBeside(path_);
            fd_ = ::open(temp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0)
                namedTemp_ = QFile::decodeName(temp);
            else if (errno != EEXIST)
                break;
        }
    }
    if (fd_ < 0)
        fail(systemError(errno));
    // The replaced file's permissions stay; a new file gets what the user's umask gives.
    if (mode >= 0 && ::fchmod(fd_, mode_t(mode)) != 0)
        fail(systemError(errno));
    file_ = std::make_unique<QFile>();
    if (!file_->open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fail(file_->errorString());
}

AtomicFile::~AtomicFile()
{
    cancel();
}

QIODevice& AtomicFile::device()
{
    return *file_;
}

void AtomicFile::fail(const QString& reason)
{
    const QString text = cannotWriteFileText(path_, reason);
    cancel();
    throw std::runtime_error(text.toStdString());
}

void AtomicFile::write(const QByteArray& bytes)
{
    if (!file_ || committed_)
        throw std::logic_error("AtomicFile: write after commit or cancel");
    if (file_->write(bytes) != bytes.size())
        fail(file_->errorString());
}

void AtomicFile::flush()
{
    if (!file_ || committed_)
        throw std::logic_error("AtomicFile: flush after commit or cancel");
    // A buffered write that failed is only seen here: ask for it.
    if (file_->error() != QFileDevice::NoError || !file_->flush() || file_->error() != QFileDevice::NoError)
        fail(file_->errorString());
    if (!direct_ && ::fsync(fd_) != 0)
        fail(systemError(errno));
}

void AtomicFile::closeFile()
{
    if (file_) {
        file_->close();
        file_.reset();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void AtomicFile::prepare()
{
    if (!file_ || committed_ || !prepared_.isEmpty())
        throw std::logic_error("AtomicFile: prepare after commit, cancel or prepare");
    flush(); // written and synced
    if (direct_)
        return;
    removeLeftovers(path_);
    const QString prefix = preparedPrefix(path_);
    if (namedTemp_.isEmpty()) {
        // The unnamed file gets its hidden name beside the target now.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        for (int attempt = 0; attempt < 100 && prepared_.isEmpty(); ++attempt) {
            const QByteArray temp = QFile::encodeName(prefix + randomLetters(6) + QStringLiteral(".tmp"));
            int linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) // no /proc: the privileged way
                linked = ::linkat(fd_, "", AT_FDCWD, temp.constData(), AT_EMPTY_PATH);
            if (linked == 0)
                prepared_ = QFile::decodeName(temp);
            else if (errno != EEXIST)
                fail(systemError(errno));
        }
        if (prepared_.isEmpty())
            fail(systemError(EEXIST));
    } else {
        prepared_ = namedTemp_;
        namedTemp_.clear();
    }
    file_->close();
    file_.reset();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(systemError(errno));
    syncFolderOf(path_);
}

void AtomicFile::commit()
{
    if (!prepared_.isEmpty()) {
        if (::rename(QFile::encodeName(prepared_).constData(), QFile::encodeName(path_).constData()) != 0)
            fail(systemError(errno));
        prepared_.clear();
        syncFolderOf(path_);
        committed_ = true;
        return;
    }
    flush();
    if (!direct_ && namedTemp_.isEmpty()) {
        // The unnamed file gets a hidden name beside the target, then takes the target's place.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        for (int attempt = 0; attempt < 100 && namedTemp_.isEmpty(); ++attempt) {
            const QByteArray temp = tempNameBeside(path_);
            int linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) // no /proc: the privileged way
                linked = ::linkat(fd_, "", AT_FDCWD, temp.constData(), AT_EMPTY_PATH);
            if (linked == 0)
                namedTemp_ = QFile::decodeName(temp);
            else if (errno != EEXIST)
                fail(systemError(errno));
        }
        if (namedTemp_.isEmpty())
            fail(systemError(EEXIST));
    }
    if (file_)
        file_->close();
    file_.reset();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(systemError(errno));
    if (!direct_) {
        if (::rename(QFile::encodeName(namedTemp_).constData(), QFile::encodeName(path_).constData()) != 0)
            fail(systemError(errno));
        namedTemp_.clear();
        // The new name on the disk too; the file is in place whatever this says.
        const int dir =
            ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    committed_ = true;
}

void AtomicFile::cancel()
{
    closeFile();
    if (!namedTemp_.isEmpty()) {
        ::unlink(QFile::encodeName(namedTemp_).constData());
        namedTemp_.clear();
    }
    if (!prepared_.isEmpty()) {
        ::unlink(QFile::encodeName(prepared_).constData());
        prepared_.clear();
    }
    if (!committed_ && !createdFolder_.isEmpty()) {
        // Only the empty folders made for this file go, deepest first.
        QString dir = QFileInfo(path_).absolutePath();
        while (QDir().rmdir(dir) && dir != createdFolder_)
            dir = QFileInfo(dir).absolutePath();
        createdFolder_.clear();
    }
}

void AtomicFile::writeWhole(const QString& path, const QByteArray& bytes)
{
    AtomicFile f(path);
    f.write(bytes);
    f.commit();
}

} // namespace core
