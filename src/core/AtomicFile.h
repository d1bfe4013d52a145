// A file of the user's replaced all or nothing: written beside its target (an unnamed file where
// the system allows it, so a killed process leaves nothing behind), flushed, synced and checked,
// and only then put in place of the target. Until commit() the target stays byte for byte.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;

namespace core {

class AtomicFile {
public:
    // Opens the temporary file; a missing folder is created (and removed again when the file is
    // never committed). Throws std::runtime_error with a message for the user.
    explicit AtomicFile(const QString& path);
    ~AtomicFile(); // not committed: everything as before
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    QString path() const { return path_; }
    QIODevice& device(); // for writers that stream (QPdfWriter)
    void write(const QByteArray& bytes); // throws on a failed or short write
    // Everything written so far reaches the disk; throws when it does not (a full disk, a file
    // size limit). commit() does it too; call it alone to learn of a failure before other work.
    void flush();
    void commit(); // flush, then replace the target; throws
    void cancel(); // drop the temporary file now

    // For a file that goes with a database commit: everything that can fail before the target
    // is replaced happens here (the last write, the sync, a name of its own beside the target),
    // so that after the commit only commit()'s rename remains. Throws; on failure nothing is left.
    void prepare();

    // The whole file at once.
    static void writeWhole(const QString& path, const QByteArray& bytes);

private:
    [[noreturn]] void fail(const QString& reason);
    QString path_;
    QString createdFolder_; // made by us, removed if never committed
    std::unique_ptr<QSaveFile> file_;
    bool committed_ = false;
    QString prepared_; // the synced copy beside the target, once prepare() made it
};

// Messages of failed file writes, naming the file as the system writes it.
QString cannotWriteFileText(const QString& path, const QString& reason);
QString cannotCreateFolderText(const QString& folder);

} // namespace core
