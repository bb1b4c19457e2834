#pragma once

#include <QLocale>

namespace korvane::test {

// Sets the operator's locale for one test and puts the previous one back.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(previous_); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale previous_;
};

// A point locale and a comma locale, for tests that run in both.
inline QLocale pointLocale() { return QLocale::c(); }
inline QLocale commaLocale() { return QLocale(QLocale::German, QLocale::Germany); }

} // namespace korvane::test
