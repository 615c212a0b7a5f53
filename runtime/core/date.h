// Dates are day numbers (Julian day numbers); 0 is the empty date.
#pragma once
#include <cstdint>

namespace xb {

// A calendar date split into year, month and day.
struct Ymd {
  // Year (four digits), month 1..12, day 1..31; all 0 for the empty date.
  int year = 0, month = 0, day = 0;
};

// True for a leap year of the Gregorian calendar.
bool isLeapYear(int year);
// Days in the month (28..31).
int daysInMonth(int year, int month);
// True when year, month and day make a date that exists.
bool isValidYmd(int year, int month, int day);
// 0 when the date does not exist.
int32_t dayNumber(int year, int month, int day);
// The empty date gives {0, 0, 0}.
Ymd ymdOf(int32_t dayNumber);
// Day of week, 1 = Sunday ... 7 = Saturday; 0 for the empty date.
int dayOfWeek(int32_t dayNumber);
int32_t today();

}  // namespace xb
