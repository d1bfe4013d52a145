#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

QString cannotWriteFileText(const QString& path, const QString& reason)
{
    return QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString cannotCreateFolderText(const QString& folder)
{
    return QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(folder));
}

AtomicFile::AtomicFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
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
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly))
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
    // QSaveFile::commit() does not notice that the last buffered write failed: ask for it here.
    if (file_->error() != QFileDevice::NoError || !file_->flush() || file_->error() != QFileDevice::NoError)
        fail(file_->errorString());
    const int fd = file_->handle();
    if (fd >= 0 && ::fsync(fd) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
}

void AtomicFile::commit()
{
    if (!prepared_.isEmpty()) {
        if (::rename(QFile::encodeName(prepared_).constData(), QFile::encodeName(path_).constData()) != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        prepared_.clear();
        committed_ = true;
        return;
    }
    flush();
    if (!file_->commit())
        fail(file_->errorString());
    committed_ = true;
    file_.reset();
}

void AtomicFile::cancel()
{
    if (file_) {
        file_->cancelWriting();
        file_.reset();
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

namespace {

// The prepared copy's name: hidden, after the target's, with random letters and ".tmp".
QString preparedPrefix(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
}

bool isPreparedName(const QString& name, const QString& prefixName)
{
    return name.size() == prefixName.size() + 10 && name.startsWith(prefixName) && name.endsWith(QLatin1String(".tmp"));
}

// Copies of a process that was killed between prepare() and commit() go before a new one is made.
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

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

void AtomicFile::prepare()
{
    if (!file_ || committed_ || !prepared_.isEmpty())
        throw std::logic_error("AtomicFile: prepare after commit, cancel or prepare");
    if (file_->error() != QFileDevice::NoError || !file_->flush() || file_->error() != QFileDevice::NoError)
        fail(file_->errorString());
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const int from = file_->handle();
    struct stat st = {};
    if (::fstat(from, &st) != 0)
        fail(systemReason());

    // A copy with a name of its own beside the target, written and synced; the unnamed file goes.
    removeLeftovers(path_);
    const QString prefix = preparedPrefix(path_);
    int to = -1;
    while (to < 0) {
        const QString name = prefix + randomLetters(6) + QStringLiteral(".tmp");
        to = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    st.st_mode & 07777);
        if (to >= 0)
            prepared_ = name;
        else if (errno != EEXIST)
            fail(systemReason());
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    errno = 0;
    bool ok = ::fchmod(to, st.st_mode & 07777) == 0;
    for (off_t at = 0; ok;) {
        const ssize_t n = ::pread(from, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(to, chunk.constData(), n);
        at += n;
    }
    ok = ok && ::fsync(to) == 0;
    int error = ok ? 0 : (errno != 0 ? errno : EIO);
    if (::close(to) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        errno = error;
        fail(systemReason());
    }
    file_->cancelWriting();
    file_.reset();
}

void AtomicFile::writeWhole(const QString& path, const QByteArray& bytes)
{
    AtomicFile f(path);
    f.write(bytes);
    f.commit();
}

} // namespace core
