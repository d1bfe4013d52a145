// Sets the locale the program formats for (QLocale(), the user's unless set) for one scope, so a
// test states the locale it needs instead of taking the machine's.
#pragma once

#include <QLocale>

namespace testsupport {

class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    explicit DefaultLocale(const char* name) : DefaultLocale(QLocale(QString::fromLatin1(name))) {}
    ~DefaultLocale() { QLocale::setDefault(old_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale old_;
};

} // namespace testsupport
