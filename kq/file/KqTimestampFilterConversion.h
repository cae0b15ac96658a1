// One conversion of a timestamp filter's format: "%", an optional "0" (zero
// fill), an optional width and a letter naming the part shown.
//
//   y year          Y year mod 100   m month 1-12     M month, short name
//   L month name    d day            w weekday, short W weekday name
//   H hour 0-23     h hour 1-12      p am/pm          P AM/PM
//   n minute        s second         u millisecond    % a "%" sign
//
// "lh" and "zh" stand for "h". Numbers are right-aligned in the width (and
// never cut), names left-aligned; the display length of a conversion is
// the larger of its width and its letter's minimum length.
#pragma once

#include <cstdint>

class KqTimestamp;

class KqTimestampFilterConversion
{
public:
    KqTimestampFilterConversion();

    // Parses the conversion that starts at the "%" of text and returns the
    // number of characters it takes in the format. A letter outside the
    // table raises.
    int32_t SetConversion(const char *text);
    char GetLetter() const { return m_letter; }
    int16_t GetWidth() const { return m_width; }
    uint16_t GetDisplayLength() const;

    // Writes the part of the timestamp at out, which has room for the
    // display length and a NUL, and returns the characters written.
    int32_t Apply(const KqTimestamp &timestamp, char *out) const;
    // Reads the part from text into the timestamp and returns the
    // characters consumed, never more than the text holds.
    int32_t Unapply(const char *text, KqTimestamp &timestamp) const;
    // As Unapply, except that a year, month or day number is not set in the
    // timestamp but stored as read, unchecked, in date (year, month, day).
    int32_t UnapplyUnchecked(const char *text, KqTimestamp &timestamp, int32_t date[3]) const;

    // Writes value in decimal, right-aligned in the width.
    int32_t ShortToASCII(int32_t value, char *out) const;
    // Reads a number of at most maximum digits' worth (see Unapply).
    int16_t ASCIIToShort(const char *text, int16_t maximum, int32_t &consumed) const;

private:
    int32_t ApplyName(const char *name, char *out) const;
    int32_t UnapplyName(const char *text, const char *const *names, int32_t count,
                        const char *message, KqTimestamp *timestamp) const;
    void SetNumber(KqTimestamp &timestamp, int16_t value) const;

    char m_letter;   // "*" until set
    int16_t m_width; // 0 when none was given
    bool m_zeroFill; // the width was written with a leading "0"
};
