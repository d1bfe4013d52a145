#include "cli/PeriodArgs.h"

#include "cli/Commands.h"
#include "period/PeriodData.h"

namespace cli {

std::unique_ptr<data::Session> openPeriodOf(const QString& from, const QString& to)
{
    const Month a = parseMonth(from);
    const Month b = parseMonth(to);
    auto session = openSession(true);
    const auto two = [](int month) { return QString::number(month).rightJustified(2, QLatin1Char('0')); };
    if (period::openPeriod(*session, two(a.month), QString::number(a.year), two(b.month), QString::number(b.year))
        != period::OpenOutcome::Opened)
        return nullptr;
    return session;
}

QString takeOption(QStringList& args, const QString& name)
{
    const int i = int(args.indexOf(name));
    if (i < 0)
        return {};
    if (i + 1 >= args.size())
        throw UsageError{name + QStringLiteral(" needs a value")};
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

} // namespace cli
