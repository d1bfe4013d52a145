// Long work reports here: the window's progress bar Postep, or a progress line in a terminal.
#pragma once

namespace core {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void setValue(int percent) = 0;             // 0..100
    // Called between source rows of long passes; the GUI processes pending paint events
    // (throttled, no sleeping), the terminal does nothing.
    virtual void pulse() {}
};

class NullProgress : public Progress {
public:
    void setValue(int) override {}
};

} // namespace core
