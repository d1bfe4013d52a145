#include "core/PeriodHistory.h"

#include "core/Formats.h"

namespace core {

QString PeriodHistory::label() const
{
    return periodText(first) + QStringLiteral(" – ") + periodText(last);
}

} // namespace core
