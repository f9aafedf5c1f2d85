#pragma once

#include <string>
#include <string_view>

namespace engine {

// Turns a locale's date or time format (UTF-8) into a pattern for formatDateTime. Qt's
// QLocale formats and Windows' locale pictures share the letters that matter: d, M, y, h/H, m
// and s fields, other letters for pieces such as AM/PM markers, time zones and eras, and '…'
// for literal text ('' for a quote).
//
// The formatter knows only numbers on a 24-hour clock and has no quoting, so:
// - every hour becomes a 24-hour one and AM/PM markers go (a 12-hour hour without its marker
//   would be ambiguous);
// - day names go; month names become the month's number;
// - time zones, eras, fractions of a second and any other letter go;
// - literal text the formatter would read as fields (d, h, m, s, y in any case) goes.
// A piece that goes takes with it the blanks, commas and brackets joining it to the rest, and
// leaves one space where it stood between two fields. "/" and ":" stay, standing for the
// locale's separators. An empty result means the format held no date or time field.
std::string patternFromLocaleFormat(std::string_view format);

// The text a piece of a locale's format stands for, such as a separator taken from a time
// format ("HH 'h' mm" gives " 'h' "): quotes removed, '' for a quote.
std::string textFromLocaleFormat(std::string_view piece);

} // namespace engine
