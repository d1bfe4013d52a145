// Test helpers: a temporary folder holding a Firebird database file that is created for the
// test and dropped afterwards. Each test gets its own file, opened through the embedded engine
// (or through the server on localhost when a server connection is asked for).
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "fb/Fb.h"

namespace testsupport {

// Credentials of the test server started by scripts/test; nullopt when no server is set up.
inline std::optional<fb::ConnectParams> serverParams()
{
    const char* host = std::getenv("TARVORS_TEST_SERVER_HOST");
    const char* user = std::getenv("TARVORS_TEST_SERVER_USER");
    const char* password = std::getenv("TARVORS_TEST_SERVER_PASSWORD");
    if (!host || !*host || !user || !*user)
        return std::nullopt;
    fb::ConnectParams p;
    p.host = QString::fromLocal8Bit(host);
    p.user = QString::fromLocal8Bit(user);
    p.password = password ? QString::fromLocal8Bit(password) : QString();
    return p;
}

// A temporary folder that the server process can read and write too.
class TempDir {
public:
    TempDir()
    {
        dir_.setAutoRemove(true);
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                               | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                               | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A new, empty database file (dialect 3, UTF8) in its own temporary folder; dropped at the end.
// By default opened through the embedded engine as SYSDBA; pass server params (serverParams())
// to create it through the server instead.
class TempDb {
public:
    explicit TempDb(const QString& fileName = QStringLiteral("test.fdb"),
                    std::optional<fb::ConnectParams> server = std::nullopt,
                    const QString& charset = QStringLiteral("UTF8"))
    {
        if (server)
            params_ = *server;
        else
            params_.user = QStringLiteral("SYSDBA");
        params_.path = dir_.filePath(fileName);
        params_.forcedWrites = false; // a throw-away file: no sync of every page write
        params_.databaseCharset = charset;
        db_.create(params_);
    }
    // A copy of the database file `original` (detached), opened through the embedded engine.
    struct CopyOf {
        QString original;
    };
    TempDb(const QString& fileName, const CopyOf& copy)
    {
        params_.user = QStringLiteral("SYSDBA");
        params_.path = dir_.filePath(fileName);
        if (!QFile::copy(copy.original, params_.path))
            throw std::runtime_error("cannot copy " + copy.original.toStdString());
        QFile::setPermissions(params_.path,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        db_.attach(params_);
    }
    ~TempDb()
    {
        try {
            if (!db_.isAttached())
                db_.attach(params_);
            db_.drop();
        } catch (...) {
            // The folder goes anyway.
        }
    }
    TempDb(const TempDb&) = delete;
    TempDb& operator=(const TempDb&) = delete;

    fb::Database& db() { return db_; }
    const fb::ConnectParams& params() const { return params_; } // user/password/host/path to attach again
    QString path() const { return params_.path; }
    QString dirPath() const { return dir_.path(); }
    QString dirFilePath(const QString& name) const { return dir_.filePath(name); }

private:
    TempDir dir_; // declared first: outlives the database
    fb::ConnectParams params_;
    fb::Database db_;
};

} // namespace testsupport
