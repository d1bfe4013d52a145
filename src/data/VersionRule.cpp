#include "data/VersionRule.h"

#include <stdexcept>

#include "core/Prompter.h"
#include "fb/Fb.h"

namespace data {

bool versionPasses(const QString& w)
{
    QString digits;
    for (const QChar c : w) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        if (digits.size() == 2)
            break;
    }
    if (digits.isEmpty())
        throw std::runtime_error("Wersja programu Tarvo \u201E" + w.toStdString() + "\u201D nie zawiera numeru.");
    const int n = digits.toInt();
    if (n > 16)
        return true;
    if (n < 16)
        return false;
    const int pos = w.size() - 2; // counted from 1; none for texts shorter than 3
    if (pos < 1)
        return false;
    static const QString late = QStringLiteral("PRSTUVWXYZ");
    return late.contains(w.at(pos - 1));
}

QString loanAccountingVersion(fb::Transaction& loanAccounting)
{
    fb::Query q(loanAccounting, QStringLiteral("select wersja from firma;"));
    q.execute();
    return q.next() ? q.text(0) : QString();
}

void applyVersionRule(fb::Transaction& loanAccounting, core::Prompter* prompter)
{
    if (!versionPasses(loanAccountingVersion(loanAccounting)) && prompter)
        prompter->warning(kVersionWarningText, kVersionWarningCaption);
}

} // namespace data
