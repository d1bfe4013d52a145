// Every message box goes through a Prompter: the GUI shows QMessageBox, tests script answers,
// the command line prints to stderr and answers from its flags.
#pragma once

#include <QString>

namespace core {

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void warning(const QString& text, const QString& caption) = 0;
    virtual void error(const QString& text, const QString& caption) = 0;
    // Information box; an empty caption means the application title.
    virtual void information(const QString& text, const QString& caption = {}) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(const QString& text, const QString& caption) = 0;
};

} // namespace core
