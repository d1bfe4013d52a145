#include "period/EntryRules.h"

#include <stdexcept>

namespace period {

NipCheck checkNip(const QString& nip)
{
    if (nip.isEmpty())
        return NipCheck::Empty;
    if (nip.size() != 10)
        return NipCheck::WrongLength;
    for (QChar c : nip)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return NipCheck::NotDigits;
    return NipCheck::Ok;
}

QString nipWarning(NipCheck result)
{
    switch (result) {
    case NipCheck::WrongLength: return kNipWrongLength;
    case NipCheck::NotDigits: return kNipNotDigits;
    case NipCheck::Ok:
    case NipCheck::Empty: break;
    }
    return {};
}

bool memberLeft(core::PeriodSheet& sheet, const QString& field)
{
    bool isCount = false;
    const core::Grouping* g = core::groupingOfMember(field, &isCount);
    if (!g)
        return false;
    if (isCount)
        core::recomputeCountSum(sheet, *g);
    else
        core::recomputeValueSum(sheet, *g);
    return true;
}

void recomputeRowOfSum(core::PeriodSheet& sheet, const QString& sumField)
{
    for (const core::Grouping& g : core::groupings()) {
        if (g.countSum == sumField) {
            core::recomputeCountSum(sheet, g);
            return;
        }
        if (g.valueSum == sumField) {
            core::recomputeValueSum(sheet, g);
            return;
        }
    }
    throw std::logic_error("recomputeRowOfSum: '" + sumField.toStdString() + "' is no sum field");
}

} // namespace period
