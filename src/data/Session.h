// What one run of the program works on: the connections, the current period, its working copy,
// the two report documents, the capital group table and the message and progress services.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/Document.h"
#include "core/PeriodSheet.h"
#include "core/CapitalValues.h"
#include "core/Period.h"
#include "core/Progress.h"
#include "core/Prompter.h"
#include "data/CapitalRows.h"
#include "data/DataModule.h"
#include "data/ProgramFolders.h"

namespace data {

using core::DictEntry;

struct Session {
    DataModule db;
    Settings settings;
    core::PeriodState period;
    core::PeriodSheet sheet;
    core::Document reportDoc;   // import report document and printed summary (Memakt, Grid_akt)
    core::Document errorDoc;    // import error report (Memr, Grid_rap)
    std::vector<DictEntry> groups;  // group table: top-level dictionary rows in database order
    QString pickedGroup;            // text of cb_grupa ("" when none picked)
    std::vector<DictEntry> components;                  // component table of the picked group
    std::vector<ComponentEdit> pendingComponentEdits;   // grid edits not yet applied by Save all
    bool sourcesListOpen = false;   // IBQ_DKAP opened on the current period
    ProgramFolders folders;         // TR.ini, downloaded files, Eksport (empty: ProgramFolders::locate())
    core::Prompter* prompter = nullptr;
    core::Progress* progress = nullptr;
    // Requested when the program is ending (the window closed, a termination signal): the update
    // check aborts its download, long work stops at its next pulse (core::Cancelled).
    std::stop_source stop;

    // Shows a document in the modal report preview and returns when it is closed: the import
    // error report (errorReport true, taller title block) or the import report document /
    // printed summary. The GUI installs the preview window; tests and the command line replace it.
    std::function<void(const core::Document& doc, bool errorReport)> showReport;

    core::Progress& progressOrNull();
};

} // namespace data
