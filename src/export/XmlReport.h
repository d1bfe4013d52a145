// The XML report file submitted to KSU ("Zapisz do pliku"): the period's figures as the sheet
// holds them at the moment of writing, the capital sources list and the period's capital
// components as the caller read them.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/ReportValues.h"

namespace xmlexport {

inline const QString kSavedPrefix = QStringLiteral("Plik zapisany pomyślnie w ");

// exportDir/plik.xml
QString reportFilePath(const QString& exportDir);

// The whole file: UTF-8 without a byte-order mark, every line ending in CR LF.
QByteArray buildXml(const core::ReportValues& values);

// Writes buildXml() to `path` with saveReportFile() and returns the information to show:
// "Plik zapisany pomyślnie w " + the path as the system writes it. Throws std::runtime_error with
// a message for the user on a file error; nothing to tell of success then.
QString writeXml(const core::ReportValues& values, const QString& path);

// The file's content, parsed back first, written beside `path`, checked on the disk and renamed
// over it: a malformed content, a full disk or a folder that cannot be written leave an earlier
// file byte for byte (std::runtime_error with the reason). A missing folder is created.
void saveReportFile(const QByteArray& content, const QString& path);

// Empty when the content is well-formed XML; otherwise the reason, for the user.
QString malformedReason(const QByteArray& content);

// Element text and attribute value escaping of the file; characters that XML cannot hold become
// spaces.
QString escapeText(const QString& s);
QString escapeAttribute(const QString& s);

} // namespace xmlexport
