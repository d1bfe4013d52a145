#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

#include <cerrno>
#include <cstring>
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
