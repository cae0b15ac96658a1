/*
 * Makes, converts and compares tagged values. The type tag decides whether m_Int, m_Double or
 * m_String holds the content, so each conversion branches on it before it reads a field. AsInt64
 * and AsDouble are the base: AsInteger and AsDateTime call them and restate their errors with the
 * type the caller asked for. VarCompareValue picks the common form for two values, and the
 * comparison operators only interpret its answer.
 */
#include "platform/vcl/Variant.h"

#include <cmath>
#include <limits>

#include "platform/vcl/Exception.h"

// Built through the floating-point constructor and then retagged, because a date is kept in
// m_Double like the floats.
Variant Variant::FromDateTime(TDateTime Value)
{
    Variant V(Value);
    V.m_Type = varDate;
    return V;
}

Variant Variant::FromCurrency(double Value)
{
    // Currency keeps four decimals.
    Variant V(std::nearbyint(Value * 10000.0) / 10000.0);
    V.m_Type = varCurrency;
    return V;
}

// The kinds listed are those whose content is in m_Int; the conversions rely on this before they
// read that field.
bool Variant::IsOrdinal() const
{
    switch (m_Type) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsFloat() const
{
    // Dates are left out although they also use m_Double, so IsNumeric is false for a date.
    return m_Type == varSingle || m_Type == varDouble || m_Type == varCurrency;
}

AnsiString VarTypeAsText(TVarType Type)
{
    switch (Type) {
    case varEmpty:
        return "Empty";
    case varNull:
        return "Null";
    case varSmallint:
        return "Smallint";
    case varInteger:
        return "Integer";
    case varSingle:
        return "Single";
    case varDouble:
        return "Double";
    case varCurrency:
        return "Currency";
    case varDate:
        return "Date";
    case varBoolean:
        return "Boolean";
    case varShortInt:
        return "ShortInt";
    case varByte:
        return "Byte";
    case varWord:
        return "Word";
    case varLongWord:
        return "LongWord";
    case varInt64:
        return "Int64";
    case varString:
        return "String";
    default:
        return Format("Unknown(%u)", static_cast<unsigned>(Type));
    }
}

// The noreturn mark matters to the callers: their switch cases end in this call without a break or
// return, and would otherwise run on into the next case.
[[noreturn]] static void CastError(TVarType From, TVarType To)
{
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(From) +
                                ") into type (" + VarTypeAsText(To) + ")");
}

[[noreturn]] static void OverflowError(TVarType From, TVarType To)
{
    throw EVariantOverflowError("Overflow while converting variant of type (" +
                                VarTypeAsText(From) + ") into type (" + VarTypeAsText(To) + ")");
}

// Floats become integers rounded half to even, as the class library's
// Variant conversions do.
static int64_t RoundToInt64(double Value, TVarType From, TVarType To)
{
    // The test comes before the cast, which is undefined out of range. The upper bound is excluded
    // because 2^63 itself does not fit, and the negated form also sends NaN to the error.
    if (!(Value >= -9223372036854775808.0 && Value < 9223372036854775808.0))
        OverflowError(From, To);
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyint(Value));
}

int64_t Variant::AsInt64() const
{
    switch (m_Type) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True is stored as 1 but reads as -1 in number conversions, so comparing it with an
        // integer 1 finds them different.
        return m_Int != 0 ? -1 : 0;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return RoundToInt64(m_Double, m_Type, varInt64);
    case varString: {
        // The integer reading comes first because a double cannot hold every integer beyond 2^53
        // exactly. Text such as "2.5" fails it, is read as a float and rounds to 2.
        int64_t I = 0;
        if (TryStrToInt64(m_String, I))
            return I;
        double D = 0;
        if (TryStrToFloat(m_String, D))
            return RoundToInt64(D, m_Type, varInt64);
        CastError(m_Type, varInt64);
    }
    // Null arrives here too, is no ordinal and raises.
    default:
        if (IsOrdinal())
            return m_Int;
        CastError(m_Type, varInt64);
    }
}

int32_t Variant::AsInteger() const
{
    // The errors are caught only to be raised again naming Integer as the target instead of Int64.
    const int64_t V = [&] {
        try {
            return AsInt64();
        } catch (const EVariantOverflowError &) {
            OverflowError(m_Type, varInteger);
        } catch (const EVariantTypeCastError &) {
            CastError(m_Type, varInteger);
        }
    }();
    // Values that fit 64 bits can still fail here, such as a LongWord of 3000000000.
    if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
        OverflowError(m_Type, varInteger);
    return static_cast<int32_t>(V);
}

double Variant::AsDouble() const
{
    switch (m_Type) {
    case varEmpty:
        return 0;
    case varBoolean:
        return m_Int != 0 ? -1 : 0;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return m_Double;
    case varString: {
        double D = 0;
        if (TryStrToFloat(m_String, D))
            return D;
        CastError(m_Type, varDouble);
    }
    default:
        // Integers beyond 2^53 may lose their last digits here.
        if (IsOrdinal())
            return static_cast<double>(m_Int);
        CastError(m_Type, varDouble);
    }
}

TDateTime Variant::AsDateTime() const
{
    TDateTime D = 0;
    // Text that does not read as a date still gets a second chance as a plain number through
    // AsDouble.
    if (m_Type == varString && TryStrToDateTime(m_String, D))
        return D;
    try {
        return AsDouble();
    } catch (const EVariantTypeCastError &) {
        CastError(m_Type, varDate);
    }
}

bool Variant::AsBoolean() const
{
    switch (m_Type) {
    case varEmpty:
        return false;
    case varNull:
        CastError(m_Type, varBoolean);
    case varString: {
        if (SameText(m_String, "True"))
            return true;
        if (SameText(m_String, "False"))
            return false;
        double D = 0;
        if (TryStrToFloat(m_String, D))
            return D != 0;
        CastError(m_Type, varBoolean);
    }
    // Floats are tested without rounding, so 0.4 is true here although AsInt64 turns it into 0.
    default:
        return IsOrdinal() ? m_Int != 0 : m_Double != 0;
    }
}

AnsiString Variant::AsString() const
{
    switch (m_Type) {
    case varEmpty:
        return AnsiString();
    case varNull:
        CastError(m_Type, varString);
    case varString:
        return m_String;
    case varBoolean:
        return m_Int != 0 ? "True" : "False";
    case varDate:
        return DateTimeToStr(m_Double);
    // A single is held widened to double, where 0.1 becomes 0.10000000149...; cutting it to seven
    // digits and reading it back gives "0.1".
    case varSingle:
        // Seven digits are all a single holds.
        return FloatToStr(std::stod(Format("%.7g", m_Double)));
    case varDouble:
    case varCurrency:
        return FloatToStr(m_Double);
    default:
        return IntToStr(m_Int);
    }
}

// Null is caught first because AsString raises for it.
AnsiString VarToStr(const Variant &V) { return V.IsNull() ? AnsiString() : V.AsString(); }

template <typename T> static TVariantRelationship Order(T A, T B)
{
    if (A < B)
        return TVariantRelationship::vrLessThan;
    if (B < A)
        return TVariantRelationship::vrGreaterThan;
    return TVariantRelationship::vrEqual;
}

TVariantRelationship VarCompareValue(const Variant &A, const Variant &B)
{
    const bool AVoid = A.IsEmpty() || A.IsNull();
    const bool BVoid = B.IsEmpty() || B.IsNull();
    // Only the tags are compared, so unassigned against null is vrNotEqual and no conversion is
    // tried that null would fail.
    if (AVoid || BVoid)
        return A.VarType() == B.VarType() ? TVariantRelationship::vrEqual
                                          : TVariantRelationship::vrNotEqual;
    // Two texts are never compared as numbers: "10" is less than "9", while "10" against the
    // integer 9 goes on to AsDouble and is greater.
    if (A.IsString() && B.IsString()) {
        const int C = CompareStr(A.AsString(), B.AsString());
        return Order(C, 0);
    }
    // Ordinals stay in 64-bit integers, so large values that would become the same double are
    // still told apart.
    if (A.IsOrdinal() && B.IsOrdinal())
        return Order(A.AsInt64(), B.AsInt64());
    return Order(A.AsDouble(), B.AsDouble());
}

bool operator==(const Variant &A, const Variant &B)
{
    return VarCompareValue(A, B) == TVariantRelationship::vrEqual;
}

bool operator!=(const Variant &A, const Variant &B) { return !(A == B); }

bool operator<(const Variant &A, const Variant &B)
{
    return VarCompareValue(A, B) == TVariantRelationship::vrLessThan;
}

bool operator>(const Variant &A, const Variant &B)
{
    return VarCompareValue(A, B) == TVariantRelationship::vrGreaterThan;
}

bool operator<=(const Variant &A, const Variant &B)
{
    // This is not written as the negation of >, because a vrNotEqual pair, such as null and 5,
    // would then pass as less or equal.
    const TVariantRelationship R = VarCompareValue(A, B);
    return R == TVariantRelationship::vrLessThan || R == TVariantRelationship::vrEqual;
}

bool operator>=(const Variant &A, const Variant &B)
{
    // Both accepted outcomes are named here as well, so a vrNotEqual pair gives false.
    const TVariantRelationship R = VarCompareValue(A, B);
    return R == TVariantRelationship::vrGreaterThan || R == TVariantRelationship::vrEqual;
}
