#include "export/Spreadsheet.h"

#include "core/Formats.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <stdexcept>

#include <xlsxwriter.h>

#include "core/AtomicFile.h"
#include "core/XmlText.h"

namespace spreadsheet {

namespace {

// "1234.50": two decimals, '.', whatever the locale (programs read it).
QString amountText(core::Money m)
{
    const qint64 cents = m.roundedTo(2).raw() / 100;
    const qint64 a = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString sheetName(const QString& title)
{
    QString n;
    for (QChar c : core::xmlSafe(title))
        if (!QStringLiteral("[]:*?/\\").contains(c))
            n += c;
    n = n.trimmed().left(31);
    return n.isEmpty() ? QStringLiteral("Arkusz1") : n;
}

// A text cell's bytes: the workbook is XML, so a character XML cannot hold (a NUL, which would
// also end the C string, other controls, U+FFFE, U+FFFF) becomes a space, as in the report file;
// a line break is the spreadsheet's own, LF (a CR would be kept only as the escape "_x000D_").
QByteArray cellText(const QString& text)
{
    QString t = core::xmlSafe(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.toUtf8();
}

[[noreturn]] void xlsxFailed(const QString& path, lxw_error e)
{
    throw std::runtime_error(core::cannotWriteFileText(path, QString::fromUtf8(lxw_strerror(e))).toStdString());
}

// Column width in characters: the longest text of the column, within bounds.
std::vector<double> columnWidths(const Table& t)
{
    std::vector<double> w(size_t(t.header.size()), 8.0);
    auto widen = [&](size_t c, qsizetype chars) {
        if (c < w.size())
            w[c] = std::min(60.0, std::max(w[c], double(chars) + 2.0));
    };
    for (qsizetype c = 0; c < t.header.size(); ++c)
        widen(size_t(c), t.header[c].size());
    for (const Row& r : t.rows)
        for (size_t c = 0; c < r.size(); ++c)
            widen(c, r[c].kind == Cell::Kind::Text ? r[c].text.size() : 12);
    return w;
}

// The library prints numbers with the C library in the thread's locale: under pl_PL "1234,5"
// would be no number in the file. The thread takes the C numeric locale while it writes.
class CNumbers {
public:
    CNumbers()
    {
        base_ = duplocale(uselocale(locale_t(0)));
        c_ = base_ ? newlocale(LC_NUMERIC_MASK, "C", base_) : locale_t(0);
        if (c_)
            old_ = uselocale(c_);
        else if (base_)
            freelocale(base_);
    }
    ~CNumbers()
    {
        if (c_) {
            uselocale(old_);
            freelocale(c_); // base_ belongs to c_ now
        }
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t base_ = locale_t(0);
    locale_t c_ = locale_t(0);
    locale_t old_ = locale_t(0);
};

} // namespace

QByteArray csvBytes(const Table& table)
{
    QString out;
    QStringList head;
    for (const QString& h : table.header)
        head << core::csvCell(h);
    out += head.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const Row& r : table.rows) {
        QStringList cells;
        for (const Cell& c : r) {
            switch (c.kind) {
            case Cell::Kind::Empty: cells << QString(); break;
            case Cell::Kind::Text: cells << core::csvCell(c.text); break;
            case Cell::Kind::Integer: cells << QString::number(c.integer); break;
            case Cell::Kind::Amount: cells << amountText(c.amount); break;
            }
        }
        out += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray xlsxBytes(const Table& table)
{
    // The library writes to a named file: one in a private folder, read back whole.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error(core::cannotWriteFileText(dir.path(), dir.errorString()).toStdString());
    const QString path = dir.filePath(QStringLiteral("arkusz.xlsx"));
    const QByteArray local = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(dir.path());
    const CNumbers cNumbers;
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(local.constData(), &options);
    if (!wb)
        throw std::runtime_error(
            core::cannotWriteFileText(path, QStringLiteral("nie można utworzyć arkusza")).toStdString());
    const QByteArray name = sheetName(table.title).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
    if (!ws) // a name the library refuses (an apostrophe at either end): its own default
        ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");

    const std::vector<double> widths = columnWidths(table);
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    for (qsizetype c = 0; c < table.header.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), cellText(table.header[c]).constData(), bold);
    worksheet_freeze_panes(ws, 1, 0);
    lxw_row_t row = 1;
    for (const Row& r : table.rows) {
        for (size_t c = 0; c < r.size(); ++c) {
            const Cell& cell = r[c];
            switch (cell.kind) {
            case Cell::Kind::Empty: break;
            case Cell::Kind::Text:
                if (!cell.text.isEmpty())
                    worksheet_write_string(ws, row, lxw_col_t(c), cellText(cell.text).constData(), nullptr);
                break;
            case Cell::Kind::Integer:
                worksheet_write_number(ws, row, lxw_col_t(c), double(cell.integer), nullptr);
                break;
            case Cell::Kind::Amount:
                worksheet_write_number(ws, row, lxw_col_t(c), cell.amount.roundedTo(2).toDouble(), money);
                break;
            }
        }
        ++row;
    }
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        xlsxFailed(path, e);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(core::cannotWriteFileText(path, f.errorString()).toStdString());
    return f.readAll();
}

Format formatOfPath(const QString& path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? Format::Xlsx : Format::Csv;
}

void write(const QString& path, const Table& table, Format format)
{
    core::AtomicFile::writeWhole(path, format == Format::Xlsx ? xlsxBytes(table) : csvBytes(table));
}

} // namespace spreadsheet
