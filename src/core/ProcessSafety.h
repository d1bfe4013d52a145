// What the process does for the user's safety before its real work: the passwords it reads stay
// out of core dumps, the runtime folder Qt wants is one only the user can reach, and files it
// creates get the mode the user's umask asks for.
#pragma once

#include <QString>

#include <sys/types.h>

namespace core {

// The environment variable with which support gets core dumps back ("1").
inline constexpr const char* kDumpableVariable = "TARVORS_DUMPABLE";

// Marks the process non-dumpable (no core file, no reading of its memory by other processes of
// the user), unless TARVORS_DUMPABLE=1. Called first thing in main, so it holds before any secret
// is read. Returns whether the process is dumpable afterwards.
bool keepSecretsOutOfDumps();

// When XDG_RUNTIME_DIR is unset, sets it to privateRuntimeFolder(QDir::tempPath()) so that Qt
// never falls back to a folder of its own choosing. Nothing when no private folder can be had.
void ensurePrivateRuntimeFolder();

// A folder under `base` that only this user can reach: base/runtime-<uid> when it is made now or
// is already a real folder of this user closed to everyone else; otherwise (a symbolic link,
// another user's folder, one that others can enter) a new one made by mkdtemp, removed again at
// exit when empty. Empty when neither can be had.
QString privateRuntimeFolder(const QString& base);

// The embedded database engine keeps its lock files in $FIREBIRD_LOCK, else in /tmp/firebird. The
// server package makes that folder 0770 firebird:firebird, where an ordinary user's engine cannot
// place them. The folder to use: empty when the engine's own choice works (the variable is set,
// or this user may create files in `sharedFolder`, or it does not exist yet); otherwise
// `cacheFolder`/tarvors/firebird, made 0700 for this user (the same folder for every process of
// the user, as the engine wants of processes that share a file). Empty too when that folder is
// not a real, closed folder of the user: then the engine's own message says what failed.
QString engineLockFolder(const QString& sharedFolder, const QString& cacheFolder);

// When engineLockFolder("/tmp/firebird", the user's cache folder) is not empty: sets
// FIREBIRD_LOCK to it and starts the program again in place (execv of /proc/self/exe with the same
// arguments), since the client library reads the variable while it is loaded, before main().
// Returns only when nothing had to change or the new start failed. First thing in main().
void restartWithOwnEngineLockFolder(char** argv);

// The process's file creation mask.
mode_t currentUmask();

// Gives a file the process has just created the mode 0666 minus the umask (a creator that
// fixes its own mode, as the database engine does, ignores the user's umask). Through the file
// itself, never through a symbolic link. Returns whether it was done.
bool applyUmaskMode(const QString& path);

} // namespace core
