// What a running program shares: its two database connections, its settings and folders, and
// the request to stop when it is ending. The period it shows, its message boxes and its progress
// are passed to the work that needs them.
#pragma once

#include <stop_token>

#include "data/DataModule.h"
#include "data/ProgramFolders.h"
#include "data/Settings.h"

namespace data {

struct Session {
    DataModule db;
    Settings settings;
    ProgramFolders folders; // TR.ini, downloaded files, Eksport (empty: ProgramFolders::locate())
    // Requested when the program is ending (the window closed, a termination signal): the update
    // check aborts its download, long work stops at its next pulse (core::Cancelled).
    std::stop_source stop;
};

} // namespace data
