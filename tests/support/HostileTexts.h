// Texts a client's name or a fund's field may hold that a careless writer would break a file with
// or hand to a spreadsheet as a formula, each with what a reader must get back: from a CSV file
// (Python's csv) and from an XLSX text cell (openpyxl: "s:" and the text; a formula would read
// "f:"); a JSON string gives every one back whole. Also the helper that reads files back with
// Python.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <utility>
#include <vector>

namespace testsupport {

struct HostileText {
    const char* name;
    QString text;
    QString csv; // what Python's csv reads from the cell
    QString xlsx; // what openpyxl reads from the cell: its data type, ':', its value
};

inline QString withChar(const char* before, char16_t c, const char* after)
{
    return QString::fromUtf8(before) + QChar(c) + QString::fromUtf8(after);
}

inline const std::vector<HostileText>& hostileTexts()
{
    const auto same = [](const char* name, const QString& t) {
        return HostileText{name, t, t, QStringLiteral("s:") + t};
    };
    // A formula-like text: an apostrophe before it in CSV, a plain text cell in XLSX.
    const auto formula = [](const char* name, const QString& t) {
        return HostileText{name, t, QLatin1Char('\'') + t, QStringLiteral("s:") + t};
    };
    // A character XML cannot hold: kept in CSV, a space in XLSX.
    const auto forbidden = [](const char* name, char16_t c) {
        return HostileText{name, withChar("Firma", c, "Kowalski"), withChar("Firma", c, "Kowalski"),
                           QStringLiteral("s:Firma Kowalski")};
    };
    static const std::vector<HostileText> list = {
        forbidden("U_FFFE", 0xFFFE),
        forbidden("U_FFFF", 0xFFFF),
        forbidden("NUL", 0x0000),
        forbidden("BEL", 0x0007),
        forbidden("US", 0x001F),
        // A line break in an XLSX cell is the spreadsheet's own, LF.
        {"CrLfInside", QStringLiteral("dwie\r\nlinie"), QStringLiteral("dwie\r\nlinie"),
         QStringLiteral("s:dwie\nlinie")},
        {"CrFirst", QStringLiteral("\rpo CR"), QStringLiteral("'\rpo CR"), QStringLiteral("s:\npo CR")},
        same("LfInside", QStringLiteral("dwie\nlinie")),
        same("TabInside", QStringLiteral("a\tb")),
        formula("TabFirst", QStringLiteral("\tWcięta")),
        formula("Equals", QStringLiteral("=HYPERLINK(\"http://example.invalid/\";\"Kliknij\")")),
        formula("Plus", QStringLiteral("+48 22 123 45 67")),
        formula("Minus", QStringLiteral("-2+3")),
        formula("At", QStringLiteral("@SUMA(A1:A2)")),
        formula("NipFormula", QStringLiteral("=1+1")),
        same("Quotes", QStringLiteral("Piekarnia \"Ząbek\", s.c.")),
        same("Semicolons", QStringLiteral("a;b;=c")),
        same("Polish", QStringLiteral("Zażółć gęślą jaźń ŻÓŁW")),
        same("ApostropheFirst", QStringLiteral("'już z apostrofem")),
        same("Backslash", QStringLiteral("c:\\dane\\\"x\"")),
    };
    return list;
}

// Reads files back with Debian's python3 (which has python3-openpyxl): each (kind, path) with kind
// "csv" (the rows, as lists of cells), "xlsx" (the active sheet's rows, each cell as "type:value")
// or "json" (the document). The result maps each kind to what was read.
inline QJsonObject readBackWithPython(const std::vector<std::pair<QString, QString>>& files)
{
    static const char* const script = R"PY(
import csv, json, sys
out = {}
args = sys.argv[1:]
for kind, path in zip(args[0::2], args[1::2]):
    if kind == 'csv':
        with open(path, newline='', encoding='utf-8') as f:
            out[kind] = list(csv.reader(f))
    elif kind == 'json':
        with open(path, encoding='utf-8') as f:
            out[kind] = json.load(f)
    else:
        import openpyxl
        ws = openpyxl.load_workbook(path).active
        out[kind] = [['%s:%s' % (c.data_type, c.value) for c in row] for row in ws.iter_rows()]
print(json.dumps(out))
)PY";
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(script)};
    for (const auto& [kind, path] : files)
        args << kind << path;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), args);
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(py.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

} // namespace testsupport
