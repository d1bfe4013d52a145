// What a user's edit of a line edit put in, as its validators see it: the text before, the text
// after and the cursor after the change.
#pragma once

#include <QLineEdit>
#include <QString>
#include <algorithm>

namespace ui {

// A change the user made (typed, pasted, dropped, sent by an input method), as opposed to a text
// the program set: setText empties the undo history before the validators run, and an undo step
// leaves one to redo.
inline bool isUserEdit(const QLineEdit* edit)
{
    return edit->isUndoAvailable() && !edit->isRedoAvailable();
}

// The part [start, end) of `after` that the edit inserted, `cursor` being the cursor after it:
// what follows the cursor is what followed the change before, and what the two texts share at
// their start stayed. Empty for a deletion. A surrogate pair is never split at its start.
struct Inserted {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - start; }
};

inline Inserted insertedPart(const QString& before, const QString& after, qsizetype cursor)
{
    cursor = qBound(qsizetype(0), cursor, after.size());
    qsizetype start = 0;
    const qsizetype limit = std::min({cursor, before.size() - (after.size() - cursor), before.size()});
    while (start < limit && before[start] == after[start])
        ++start;
    if (start > 0 && start < after.size() && after[start - 1].isHighSurrogate() && after[start].isLowSurrogate())
        --start;
    return {start, cursor};
}

} // namespace ui
