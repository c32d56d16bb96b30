/*
 * Fixed English and German locales, so number wording compares exactly.
 */
#pragma once

#include <QLocale>

namespace viruro::test {

// US English, whose decimal separator is a point.
inline const QLocale english(QLocale::English, QLocale::UnitedStates);
inline const QLocale german(QLocale::German, QLocale::Germany);

} // namespace viruro::test
