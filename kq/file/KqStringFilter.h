// Lays an alpha field's value out by a picture string, and reads a shown
// text back. Picture characters take characters of the value:
//   #  a digit            ?  a letter             &  a letter, upper-cased
//   @  any character      !  any character, upper-cased
// Any other character is a literal, inserted when showing and required and
// dropped when reading back; ";" makes the next character a literal.
// "{...}" groups, "*n item" repeats an item n times and "*item" while input
// remains, and one "[...]" part is optional. '(###) ###-####' shows
// '1234567890' as '(123) 456-7890'. A missing text stands for an empty
// value.
#pragma once

#include "kq/core/KqString.h"
#include "kq/file/KqFilter.h"

class KqStringFilter : public KqFilter
{
public:
    KqStringFilter() = default;
    KqStringFilter(const KqStringFilter &other);
    KqStringFilter &operator=(const KqStringFilter &) = delete;
    ~KqStringFilter() override;

    std::unique_ptr<KqFilter> Clone() const override;
    const char *GetClassnameCString() const override;
    int8_t GetFilterType() const override;
    using KqFilter::Read;
    using KqFilter::Write;
    void Read(KqIniSection &section, KqProgressInterface &progress) override;
    void Read(KqInputStreamInterface &stream, KqProgressInterface &progress) override;
    void Write(KqIniSection &section, KqProgressInterface &progress) const override;
    void Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const override;

    // Replace the text by its shown form, or a shown text by the value it
    // stands for. On failure the text is left as it was.
    virtual void FilterValue(KqString &text) const;
    virtual void UnfilterValue(KqString &text) const;

    // A picture that fails SyntaxCheck leaves the filter's picture as it was.
    void SetPictureString(const char *picture);
    void SetMissingString(const char *missing);
    const char *GetPictureString() const { return m_picture.GetCString(); }
    const char *GetMissingString() const { return m_missing.GetCString(); }

    // Raises KqStringException (codes 1 to 6) for a picture it rejects.
    static void SyntaxCheck(const char *picture);

private:
    KqString m_missing;
    KqString m_picture;
};
