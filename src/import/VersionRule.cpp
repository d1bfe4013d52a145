#include "import/VersionRule.h"

#include <stdexcept>

#include "data/Session.h"
#include "fb/Fb.h"

namespace import {

bool versionPasses(const QString& w) {
    QString digits;
    for (const QChar c : w) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        if (digits.size() == 2)
            break;
    }
    if (digits.isEmpty())   // the number of an empty digit run: the conversion error of a bad integer
        throw std::runtime_error("'' is not a valid integer value");
    const int n = digits.toInt();
    if (n > 16)
        return true;
    if (n < 16)
        return false;
    const int pos = w.size() - 2;                       // counted from 1; none for texts shorter than 3
    if (pos < 1)
        return false;
    static const QString late = QStringLiteral("PRSTUVWXYZ");
    return late.contains(w.at(pos - 1));
}

void applyVersionRule(data::Session& session) {
    fb::Query q(session.db.loanAccounting(), QStringLiteral("select wersja from firma;"));
    q.execute();
    const QString w = q.next() ? q.text(0) : QString();
    q.close();
    if (!versionPasses(w) && session.prompter)
        session.prompter->warning(kVersionWarningText, kVersionWarningCaption);
}

} // namespace import
