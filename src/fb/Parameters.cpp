// The :name -> ? rewrite of statement texts.
#include "fb/Fb.h"

#include <QRegularExpression>

namespace fb {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index of the first character after leading blanks and comments.
qsizetype skipBlanksAndComments(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql[i] == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// DDL and PSQL bodies use :variables of their own and take no parameters of ours.
bool isDdlOrPsql(const QString& sql)
{
    static const QRegularExpression head(
        QStringLiteral("(CREATE|ALTER|RECREATE|DROP|DECLARE|EXECUTE\\s+BLOCK|COMMENT|GRANT|REVOKE|SET\\s+TERM)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype start = skipBlanksAndComments(sql);
    return head.match(sql, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

} // namespace

QString rewriteParameters(const QString& sql, std::vector<int>* order)
{
    if (order)
        order->clear();
    if (isDdlOrPsql(sql))
        return sql;

    // First pass finds the names; dN names fix their numbers, others follow the highest dN.
    struct Found {
        qsizetype begin;
        qsizetype end; // one past the name
        QString name;
    };
    std::vector<Found> found;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside the literal continues it.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            found.push_back({i, j, sql.mid(i + 1, j - i - 1)});
            i = j;
        } else {
            ++i;
        }
    }
    if (found.empty())
        return sql;

    auto dNumber = [](const QString& name) -> int {
        if (name.size() < 2 || (name[0] != QLatin1Char('d') && name[0] != QLatin1Char('D')))
            return -1;
        bool ok = false;
        const int v = name.mid(1).toInt(&ok);
        for (qsizetype k = 1; k < name.size(); ++k)
            if (!name[k].isDigit())
                return -1;
        return ok ? v : -1;
    };
    int highest = -1;
    for (const Found& f : found)
        highest = std::max(highest, dNumber(f.name));
    std::vector<std::pair<QString, int>> others; // upper-cased name -> number
    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const Found& f : found) {
        int number = dNumber(f.name);
        if (number < 0) {
            const QString key = f.name.toUpper();
            auto it = std::find_if(others.begin(), others.end(), [&](const auto& p) { return p.first == key; });
            if (it == others.end()) {
                others.emplace_back(key, highest + 1 + int(others.size()));
                number = others.back().second;
            } else {
                number = it->second;
            }
        }
        if (order)
            order->push_back(number);
        out += QStringView(sql).mid(pos, f.begin - pos);
        out += QLatin1Char('?');
        pos = f.end;
    }
    out += QStringView(sql).mid(pos);
    return out;
}

} // namespace fb
