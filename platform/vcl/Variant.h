#pragma once
// A tagged value of one of the kinds the grid carries cell values in:
// unassigned (no value), null, integers of several widths, floats, dates,
// 8-bit text and booleans. Conversions follow the class library's rules:
// unassigned reads as 0, "" or false; null has no text or number and raises
// EVariantTypeCastError; floats turn into integers by rounding half to even;
// text turns into a number when it reads as one.
#include <cstdint>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/ConstInit.h"
#include "platform/vcl/SysUtils.h"

// The kind numbers are the class library's, so that code testing VarType
// against them reads as it was written.
using TVarType = uint16_t;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant
{
public:
    constexpr Variant() noexcept : m_Int(0) {}
    Variant(int32_t Value) : m_Type(varInteger), m_Int(Value) {}
    Variant(int16_t Value) : m_Type(varSmallint), m_Int(Value) {}
    Variant(int8_t Value) : m_Type(varShortInt), m_Int(Value) {}
    Variant(uint8_t Value) : m_Type(varByte), m_Int(Value) {}
    Variant(uint16_t Value) : m_Type(varWord), m_Int(Value) {}
    Variant(uint32_t Value) : m_Type(varLongWord), m_Int(Value) {}
    Variant(long Value) : m_Type(varInt64), m_Int(Value) {}
    Variant(long long Value) : m_Type(varInt64), m_Int(Value) {}
    Variant(float Value) : m_Type(varSingle), m_Double(Value) {}
    Variant(double Value) : m_Type(varDouble), m_Double(Value) {}
    Variant(bool Value) : m_Type(varBoolean), m_Int(Value ? 1 : 0) {}
    Variant(const char *Value) : m_Type(varString), m_Int(0), m_String(Value ? Value : "") {}
    Variant(AnsiString Value) : m_Type(varString), m_Int(0), m_String(std::move(Value)) {}

    struct NullTag
    {};
    constexpr explicit Variant(NullTag) noexcept : m_Type(varNull), m_Int(0) {}
    static Variant MakeNull() { return Variant(NullTag{}); }
    static Variant FromDateTime(TDateTime Value);
    static Variant FromCurrency(double Value);

    TVarType VarType() const { return m_Type; }
    bool IsEmpty() const { return m_Type == varEmpty; }
    bool IsNull() const { return m_Type == varNull; }
    bool IsString() const { return m_Type == varString; }
    // Integer kinds of any width and booleans.
    bool IsOrdinal() const;
    // Single, double and currency.
    bool IsFloat() const;
    bool IsNumeric() const { return IsOrdinal() || IsFloat(); }

    // Conversions; each raises EVariantTypeCastError for a value that has no
    // such form and EVariantOverflowError for a number out of range.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    AnsiString AsString() const;

    void Clear() { *this = Variant(); }

private:
    TVarType m_Type = varEmpty;
    union
    {
        int64_t m_Int;   // ordinal kinds and booleans (0 or 1)
        double m_Double; // single, double, currency and date
    };
    AnsiString m_String; // text
};

// The two values without content, made before any other static object.
inline VCL_CONSTINIT const Variant Unassigned;
inline VCL_CONSTINIT const Variant Null{Variant::NullTag{}};

// Text of any value, "" for unassigned and null.
AnsiString VarToStr(const Variant &V);
// The kind's name as messages give it ("Integer", "String"...).
AnsiString VarTypeAsText(TVarType Type);

// Compares by value: two texts as bytes; a text with another kind as
// numbers (EVariantTypeCastError when the text is no number); numbers,
// dates and booleans (true is -1) by value. Unassigned equals unassigned
// and null equals null; either against any other value is vrNotEqual.
TVariantRelationship VarCompareValue(const Variant &A, const Variant &B);

// Equality and order by VarCompareValue: a vrNotEqual pair is unequal and
// neither less nor greater.
bool operator==(const Variant &A, const Variant &B);
bool operator!=(const Variant &A, const Variant &B);
bool operator<(const Variant &A, const Variant &B);
bool operator>(const Variant &A, const Variant &B);
bool operator<=(const Variant &A, const Variant &B);
bool operator>=(const Variant &A, const Variant &B);
