// Long work reports here: the window's progress bar Postep, or a progress line in a terminal.
#pragma once

namespace core {

// Thrown out of long work when the program is ending (a termination signal, the window closed):
// by pulse() of the window's and the terminal's progress, and by the update check's downloads.
// Deliberately no std::exception: the handlers that turn errors into messages must not catch it.
// Let it pass and never show it; what the work had not committed is rolled back (an import's
// transaction as it unwinds, anything else when the databases are detached).
struct Cancelled {};

class Progress {
public:
    virtual ~Progress() = default;
    virtual void setValue(int percent) = 0; // 0..100
    // Called between source rows of long passes; the GUI processes pending paint events
    // (throttled, no sleeping). Throws Cancelled once the program is ending, so the work unwinds.
    virtual void pulse() {}
};

class NullProgress : public Progress {
public:
    void setValue(int) override {}
};

} // namespace core
