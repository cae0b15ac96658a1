/*
 * Treats a list of component keys as one key by handing each operation to the components in their
 * order. Comparison goes through FindFirstNotEqual, and the first differing component decides
 * alone. Buffers and comparable encodings hold the components side by side without separators, and
 * streams carry no count. A key must therefore have its components, in the right classes and
 * order, before Read, SetComparableKey or a SetValue other than the single-field one fills it.
 */
#include "kq/index/KqMultiRecordKey.h"

#include "kq/core/KqException.h"
#include "kq/core/KqString.h"

#include <memory>
#include <typeinfo>

namespace {
constexpr const char *kClassName = "KqMultiRecordKey";
} // namespace

KqMultiRecordKey::KqMultiRecordKey(const KqMultiRecordKey &other) : KqRecordKey(other)
{
    KqWithCallpath("Constructor()", kClassName, [&] {
        for (const KqRecordKey *component : other.m_components)
            AddComponent(component->Clone());
    });
}

KqMultiRecordKey::~KqMultiRecordKey() = default;

void KqMultiRecordKey::AddComponent(KqRecordKey *component)
{
    // The unique_ptr frees the component if push_back raises; ownership is given up only once the
    // vector holds the pointer.
    std::unique_ptr<KqRecordKey> owned(component);
    m_components.push_back(owned.get());
    owned.release();
}

// Walks both lists in step until a pair differs. For (5, "ab", 7) against (5, "ac", 1) the second
// pair differs and the answer is 1; a full walk answers the component count, which the callers
// take as equal.
int32_t KqMultiRecordKey::FindFirstNotEqual(const KqMultiRecordKey &other) const
{
    return KqWithCallpath("FindFirstNotEqual()", kClassName, [&] {
        int32_t count = GetNumComponents();
        if (other.GetNumComponents() != count)
            KqThrowException("This KqMultiRecordKey has %d components, but the other one has %d",
                             kClassName, count, other.GetNumComponents());
        for (int32_t i = 0; i < count; ++i) {
            try {
                if (!m_components[i]->IsEqualTo(*other.m_components[i]))
                    return i;
            } catch (const std::bad_cast &) {
                // Components of different classes at one position raise std::bad_cast when
                // compared; both values are dumped so that the error shows which pair did not
                // match.
                KqString mine;
                KqString theirs;
                m_components[i]->Dump(mine);
                other.m_components[i]->Dump(theirs);
                KqString message("Component ");
                message << static_cast<unsigned>(i) << "was \"" << mine
                        << "\" in this object, but was \"" << theirs << "\" in the parameter.";
                // The message goes in as an argument, not as the format, because a dumped value
                // may itself hold a percent sign.
                KqThrowException("%s", kClassName, message.GetCString());
            }
        }
        return count;
    });
}

bool KqMultiRecordKey::IsLessThan(const KqRecordKey &other) const
{
    const auto &right = dynamic_cast<const KqMultiRecordKey &>(other);
    int32_t i = FindFirstNotEqual(right);
    // The count test comes first: for equal keys i is the count, one past the last component. In
    // the example at FindFirstNotEqual only "ab" and "ac" are compared here, so 7 against 1 has no
    // say.
    return i < GetNumComponents() && m_components[i]->IsLessThan(*right.m_components[i]);
}

bool KqMultiRecordKey::IsEqualTo(const KqRecordKey &other) const
{
    const auto &right = dynamic_cast<const KqMultiRecordKey &>(other);
    return FindFirstNotEqual(right) == GetNumComponents();
}

KqRecordKey *KqMultiRecordKey::Clone() const
{
    return KqWithCallpath("Clone()", kClassName, [&] { return new KqMultiRecordKey(*this); });
}

void KqMultiRecordKey::GetComparableKey(unsigned char *out) const
{
    // Earlier components weigh more because their bytes come first. For memcmp on the whole to
    // follow IsLessThan, components at the same position must have encodings of the same length in
    // both keys.
    for (const KqRecordKey *component : m_components) {
        component->GetComparableKey(out);
        out += component->GetComparableKeyLength();
    }
}

uint16_t KqMultiRecordKey::GetComparableKeyLength() const
{
    uint32_t length = 0;
    for (const KqRecordKey *component : m_components)
        length += component->GetComparableKeyLength();
    return static_cast<uint16_t>(length);
}

void KqMultiRecordKey::GetValue(void *out) const
{
    auto *bytes = static_cast<unsigned char *>(out);
    for (const KqRecordKey *component : m_components) {
        component->GetValue(bytes);
        // Raw values step by GetLength, not by GetComparableKeyLength; SetValue takes the same
        // steps to read such a buffer back.
        bytes += component->GetLength();
    }
}

void KqMultiRecordKey::GetValue(KqRecord &record, uint16_t fieldNumber) const
{
    KqWithCallpath("GetValue()", kClassName, [&] {
        if (GetNumComponents() != 1)
            KqThrowException("Tried to retrieve a single field, but there are %d components",
                             kClassName, GetNumComponents());
        m_components[0]->GetValue(record, fieldNumber);
    });
}

void KqMultiRecordKey::GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const
{
    KqWithCallpath("GetValue()", kClassName, [&] {
        // Components and fields pair up by position, so the counts are checked before any field is
        // written.
        if (static_cast<size_t>(GetNumComponents()) != fields.size())
            KqThrowException("%d components in key, but passed in vector has %d components",
                             kClassName, GetNumComponents(), static_cast<int>(fields.size()));
        for (int32_t i = 0; i < GetNumComponents(); ++i)
            m_components[i]->GetValue(record, fields[i]);
    });
}

uint16_t KqMultiRecordKey::GetLength() const
{
    uint32_t length = 0;
    for (const KqRecordKey *component : m_components)
        length += component->GetLength();
    return static_cast<uint16_t>(length);
}

void KqMultiRecordKey::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] {
        for (KqRecordKey *component : m_components)
            component->Read(stream);
    });
}

void KqMultiRecordKey::SetComparableKey(const unsigned char *in)
{
    for (KqRecordKey *component : m_components) {
        component->SetComparableKey(in);
        in += component->GetComparableKeyLength();
    }
}

void KqMultiRecordKey::SetValue(const void *in)
{
    const auto *bytes = static_cast<const unsigned char *>(in);
    for (KqRecordKey *component : m_components) {
        component->SetValue(bytes);
        bytes += component->GetLength();
    }
}

void KqMultiRecordKey::SetValue(KqRecord &record, uint16_t fieldNumber)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        // The new key is extracted before the old components go, so a field that cannot be read
        // leaves this key as it was. The component's class now follows the field's type.
        std::unique_ptr<KqRecordKey> only(KqRecordKey::Extract(record, fieldNumber));
        m_components.Erase();
        AddComponent(only.release());
    });
}

void KqMultiRecordKey::SetValue(KqRecord &record, const KqVector<uint16_t> &fields)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        if (static_cast<size_t>(GetNumComponents()) != fields.size())
            KqThrowException("KqMultiRecordKey has %d components, but passed in vector has %d",
                             kClassName, GetNumComponents(), static_cast<int>(fields.size()));
        // Unlike the single-field form, this keeps the components and only refills them, so their
        // classes must already suit the fields.
        for (int32_t i = 0; i < GetNumComponents(); ++i)
            m_components[i]->SetValue(record, fields[i]);
    });
}

void KqMultiRecordKey::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        for (const KqRecordKey *component : m_components)
            component->Write(stream);
    });
}

// Positions are counted from the end of out because Dump appends and out may already hold text.
// Two components first give "( A:x, A:y, " and then "( A:x, A:y )" once the last two characters
// are replaced.
void KqMultiRecordKey::Dump(KqString &out) const
{
    out << "( ";
    for (const KqRecordKey *component : m_components) {
        component->Dump(out);
        out << ", ";
    }
    // The last ", " becomes " )"; with no component "( " becomes "()".
    int32_t length = out.GetLength();
    if (m_components.empty()) {
        out.SetCharAt(length - 1, ')');
        return;
    }
    out.SetCharAt(length - 2, ' ');
    out.SetCharAt(length - 1, ')');
}
