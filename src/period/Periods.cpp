#include "period/Periods.h"

#include <QDate>

namespace period {

QStringList monthItems()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return items;
}

QStringList yearItems(int currentYear)
{
    QStringList items;
    for (int y = core::Period::kFirstYear; y <= currentYear + 1; ++y)
        items << QString::number(y);
    return items;
}

QStringList yearItems()
{
    return yearItems(QDate::currentDate().year());
}

QString captionFrom(const core::Period& period)
{
    return QStringLiteral("od ") + period.firstText();
}

QString captionTo(const core::Period& period)
{
    return QStringLiteral("do ") + period.lastText();
}

} // namespace period
