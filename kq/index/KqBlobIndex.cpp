/*
 * Turns blob text into overlapping keys and answers searches by intersecting the record sets of
 * those keys. SetRecord loads the blob by its number and files the record under each window;
 * Search cuts its text the same way. Both fold through Upper, so that letter case does not matter.
 * A match is only a candidate, since a blob may hold the windows without their adjoining.
 */
#include "kq/index/KqBlobIndex.h"

#include "kq/core/KqException.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/index/KqIndexKey.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqRecordKeyAlpha.h"

#include <cstring>
#include <memory>
#include <string>

namespace {
constexpr const char *kClassName = "KqBlobIndex";

// The text folded to upper case, as the windows are keyed.
std::string Upper(const char *text, size_t length)
{
    std::string folded(text, length);
    for (char &c : folded)
        c = static_cast<char>(KqRecordKeyAlpha::Fold(static_cast<unsigned char>(c)));
    return folded;
}
} // namespace

KqBlobIndex::KqBlobIndex(KqBlobFile *blobFile, int32_t numRecords)
    : KqIndex('A', kWindow, numRecords), m_blobFile(blobFile)
{
}

KqBlobIndex::~KqBlobIndex() { delete m_blobFile; }

int32_t KqBlobIndex::SetRecord(int32_t recordNumber, const void *value)
{
    return KqWithCallpath("InsertRecord()", kClassName, [&] {
        int32_t blobNumber;
        std::memcpy(&blobNumber, value, sizeof blobNumber);
        // A number below 1 gives the record no keys at all.
        if (blobNumber < 1 || m_blobFile == nullptr)
            return -1;
        KqBlob blob;
        m_blobFile->GetBlob(blobNumber, blob);
        const char *bytes = reinterpret_cast<const char *>(blob.GetBytes());
        // The text ends at the first NUL or at the blob's length, whichever comes first.
        std::string text = Upper(bytes, strnlen(bytes, blob.GetLength()));
        // "abcd" gives "ABC" and "BCD"; "ab" gives none. Adding to i, not subtracting from the
        // size, keeps short text from wrapping around.
        for (size_t i = 0; i + kWindow <= text.size(); ++i) {
            std::string window = text.substr(i, kWindow);
            KqIndex::SetRecord(recordNumber, window.c_str());
        }
        SetIsDirty(true);
        return -1;
    });
}

void KqBlobIndex::Search(const void *value, const void *upper, KqSet &result, bool)
{
    KqWithCallpath("Search", kClassName, [&] {
        if (upper != nullptr)
            KqThrowException("Blob fields may only be searched for equivalence", kClassName);
        std::unique_ptr<KqRecordKey> probe(GetTemplateKey().GetValue().Clone());
        KqSet scratch(result.GetNumRecords(), false);
        result.AllRecords();
        const char *text = static_cast<const char *>(value);
        std::string folded = Upper(text, text != nullptr ? std::strlen(text) : 0);
        // Text shorter than a window skips the loop, so the result stays at all records.
        for (size_t i = 0; i + kWindow <= folded.size(); ++i) {
            std::string window = folded.substr(i, kWindow);
            probe->SetValue(window.c_str());
            int32_t k = LowerBound(*probe, false);
            // The position may be past the last key or hold a different key; either way no record
            // has this window, so none can match.
            if (k >= GetNumKeys() || !GetKeys()[k]->GetValue().IsEqualTo(*probe)) {
                result.ClearAllRecords();
                return;
            }
            scratch.ClearAllRecords();
            GetKeys()[k]->GetSet(scratch);
            result.AndSet(scratch);
        }
    });
}
