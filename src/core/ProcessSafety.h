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

// The process's file creation mask.
mode_t currentUmask();

// Gives a file the process has just created the mode 0666 minus the umask (a creator that
// fixes its own mode, as the database engine does, ignores the user's umask). Through the file
// itself, never through a symbolic link. Returns whether it was done.
bool applyUmaskMode(const QString& path);

} // namespace core
