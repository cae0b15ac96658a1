// A display filter for dates, times and timestamps: the value is laid out
// by a format of literal text and conversions ("%M %d, %y" shows
// "Jul 4, 2001", "%h:%02n:%02s %p" shows "1:05:09 pm"), and text laid out
// that way is read back into a timestamp. See KqTimestampFilterConversion
// for the conversions.
//
// Ini form: the key "Date Format String" holds the format. Sections of the
// older form hold instead "Zero Fill", "Four Digit Year", "Date Format"
// (YMD, DMY, MDY, MY, YM or Y), "First Separator", "Second Separator" and
// "Month Format" (1-Digit, 2-Digit, 3-Letter or Whole Name), from which the
// format is built.
//
// Stream form: a library header of the filter tag, then by version
//   520  the format as a counted string (int32 length with the NUL, bytes)
//   400  (read only) zero fill (1 byte), four-digit year (1 byte), date
//        format code (int32), two separators (3 bytes each, NUL-ended),
//        month format code (int32)
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqTimestampFilterConversion.h"

#include <cstdint>
#include <string>

class KqDate;
class KqTime;
class KqTimestamp;

class KqTimestampFilter : public KqFilter
{
public:
    static constexpr int16_t kStreamVersion = 520;
    static constexpr int16_t kOldStreamVersion = 400;

    // An empty filter of the type (date, time or timestamp); a non-null
    // format is set.
    explicit KqTimestampFilter(const char *format = nullptr, int8_t type = kTimestampFilter);
    KqTimestampFilter(const KqTimestampFilter &other);
    KqTimestampFilter &operator=(const KqTimestampFilter &other);
    ~KqTimestampFilter() override;
    std::unique_ptr<KqFilter> Clone() const override;
    const char *GetClassnameCString() const override;
    int8_t GetFilterType() const override { return m_type; }

    void Read(KqIniSection &section, KqProgressInterface &progress) override;
    void Read(KqInputStreamInterface &stream, KqProgressInterface &progress) override;
    void Write(KqIniSection &section, KqProgressInterface &progress) const override;
    void Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const override;
    using KqFilter::Read;
    using KqFilter::Write;

    // Replaces the format; a null or empty one leaves the filter empty. A
    // format that ends in "%" or holds an unknown conversion raises.
    void SetFormat(const char *format);
    const char *GetFormat() const { return m_format.GetCString(); }
    // The most characters that filtering can produce, without the NUL.
    uint16_t GetDisplayLength() const { return m_displayLength; }
    int32_t GetNumConversions() const { return static_cast<int32_t>(m_conversions.size()); }

    // Writes the text of the timestamp into buffer, which holds length
    // characters and a NUL; a length below the display length raises.
    void FilterTimestamp(char *buffer, uint16_t length, const KqTimestamp &timestamp) const;
    // Reads text made by this filter into the timestamp; the parts the
    // format does not name are those of 1 January of year 1 at midnight. An
    // empty text leaves the timestamp alone, and text that does not fit
    // leaves it unchanged and raises.
    void UnfilterTimestamp(KqTimestamp &timestamp, const char *text) const;
    // The date the text gives as eight digits YYYYMMDD, the year, month and
    // day as written even where they make no date (month 13, 30 February),
    // so that the caller can name the date it refuses. Text that does not
    // fit the format raises as for UnfilterTimestamp.
    std::string UnfilterDateDigits(const char *text) const;

    // The text forms of dates and times used when no filter is given.
    static const KqTimestampFilter &GetDefaultDateFilter();
    static const KqTimestampFilter &GetDefaultTimeFilter();

protected:
    void ReadV400(KqInputStreamInterface &stream);
    // Builds the format from the settings of the older form.
    void V400SetFormat(bool zeroFill, bool fourDigitYear, int32_t dateFormat,
                       const char *firstSeparator, const char *secondSeparator,
                       int32_t monthFormat);

private:
    void Copy(const KqTimestampFilter &other);
    void Clear();

    int8_t m_type;
    KqString m_format;
    uint16_t m_displayLength;
    KqVector<KqTimestampFilterConversion> m_conversions;
    // The literal text before each conversion, then the text after the
    // last: one more piece than there are conversions (each may be empty).
    KqVector<KqString> m_literals;
};

// Appends the date, or the time, in the default text form.
KqString &operator<<(KqString &text, const KqDate &date);
KqString &operator<<(KqString &text, const KqTime &time);
