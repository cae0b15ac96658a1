/*
 * Checks what the library's exceptions carry: a formatted message, a class name, a level and a
 * call trail. A raise function creates the exception, and KqWithCallpath adds a line for each
 * method the failure leaves. KqWithStdCallpath also turns standard exceptions into library ones.
 * Caught runs such a body and hands back a copy, so the tests inspect the exception after its
 * handler has ended and thereby rely on copies that own their data.
 */
#include "kq/core/KqCanceledException.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqFileOpenFailedException.h"
#include "kq/core/KqLRECLException.h"
#include "kq/core/KqMalformedDataException.h"
#include "kq/core/KqMemoryException.h"
#include "kq/core/KqNotImplementedError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Runs body, which must raise a KqException, and returns a copy of it.
template <class E = KqException, class Body> E Caught(Body body)
{
    try {
        body();
    } catch (E &error) {
        // Returning by value copies the exception as an E. With the default type a derived
        // exception loses its extra data, so tests that read a file name or record length must
        // name the derived class.
        return error;
    }
    ADD_FAILURE() << "no exception raised";
    // ADD_FAILURE does not leave the function, so a default-constructed E is returned and the test
    // goes on with it.
    return E();
}

TEST(KqException, GenerateFormatsMessageWithClassAndNoTrail)
{
    short hour = 25;
    // The format comes first, then the class name, then the values for the format. The %hd matches
    // the short.
    KqException error =
        Caught([&] { KqGenerateException("%hd is not a valid hour", "KqTime", hour); });
    EXPECT_STREQ(error.GetErrorMessage(), "25 is not a valid hour");
    EXPECT_STREQ(error.GetMessage(), "25 is not a valid hour");
    EXPECT_STREQ(error.GetClassName(), "KqTime");
    EXPECT_EQ(error.GetLevel(), 0);
    EXPECT_STREQ(error.GetCallpath(), "");
}

TEST(KqException, RaiseFunctionsSetTheirLevels)
{
    struct Case
    {
        const char *name;
        void (*raise)();
        int level;
    };
    // The file exception is caught as its base class here, which is enough for level, message and
    // class name.
    const Case cases[] = {
        {"throw", [] { KqThrowException("m", "C"); }, 0},
        {"generate", [] { KqGenerateException("m", "C"); }, 0},
        {"level 3", [] { KqThrowExceptionLevel3("m", "C"); }, 3},
        {"not implemented", [] { KqThrowNotImplementedError("m", "C"); }, 3},
        {"file", [] { KqThrowFileException("m", "C", "f.txd"); }, 0},
    };
    for (const Case &c : cases) {
        KqException error = Caught(c.raise);
        EXPECT_EQ(error.GetLevel(), c.level) << c.name;
        EXPECT_STREQ(error.GetMessage(), "m") << c.name;
        EXPECT_STREQ(error.GetClassName(), "C") << c.name;
    }
}

// Every method a failure passes adds its line; the error window shows the
// lines as they stand, so the exact text matters.
TEST(KqException, CallTrailLinesJoinedByCrLfWithoutTrailingOne)
{
    KqException error = Caught([] {
        KqWithCallpath("Set()", "KqFileName", [] {
            KqWithCallpath("Read()", "KqString", [] { KqThrowException("bad", "KqString"); });
        });
    });
    // The failure passes Read first and Set second, so the innermost method stands first. CR LF
    // separates the lines and does not follow the last one.
    EXPECT_STREQ(error.GetCallpath(), "Read() of KqString\r\nSet() of KqFileName");
}

TEST(KqException, CallTrailLineForms)
{
    struct Case
    {
        const char *method;
        const char *className;
        const char *detail;
        const char *line;
    };
    // The detail goes in parentheses at the end, and a missing class drops the " of " part. A null
    // method leaves its place empty but keeps the separator, hence the leading blank in the last
    // row.
    const Case cases[] = {
        {"Open()", "KqIO", nullptr, "Open() of KqIO"},
        {"Open()", "KqIO", "a.txd", "Open() of KqIO (a.txd)"},
        {"Open()", nullptr, nullptr, "Open()"},
        {"Open()", nullptr, "a.txd", "Open() (a.txd)"},
        {nullptr, "KqIO", nullptr, " of KqIO"},
    };
    for (const Case &c : cases) {
        // AddCallpath appends to the trail, so each row needs a fresh exception to compare a
        // single line.
        KqException error;
        error.AddCallpath(c.method, c.className, c.detail);
        EXPECT_STREQ(error.GetCallpath(), c.line);
    }
}

TEST(KqException, CopyIsIndependent)
{
    // The 3 is the level and the 7 fills the %d; the format's values come after the level.
    KqException original("message %d", "KqClass", 3, 7);
    original.AddCallpath("First()", "KqClass");
    KqException copy(original);
    EXPECT_STREQ(copy.GetMessage(), "message 7");
    EXPECT_STREQ(copy.GetClassName(), "KqClass");
    EXPECT_STREQ(copy.GetCallpath(), "First() of KqClass");
    EXPECT_EQ(copy.GetLevel(), 3);

    // Changing the copy shows that neither message nor trail shares storage with the original.
    copy.AddCallpath("Second()", "KqOther");
    copy.SetMessage("changed");
    EXPECT_STREQ(original.GetCallpath(), "First() of KqClass");
    EXPECT_STREQ(original.GetMessage(), "message 7");
}

TEST(KqException, SetMessageShorterAndLongerAndNull)
{
    KqException error("a fairly long first message", "C", 0);
    error.SetMessage("%s", "short");
    EXPECT_STREQ(error.GetMessage(), "short");
    error.SetMessage("%s and %s", "a longer message", "more");
    EXPECT_STREQ(error.GetMessage(), "a longer message and more");
    // The argument is the exception's own current message, so the new text has to be complete
    // before the old one is released or overwritten.
    error.SetMessage("(%s)", error.GetMessage());
    EXPECT_STREQ(error.GetMessage(), "(a longer message and more)");
    // A null format gives an empty message, not a null pointer.
    error.SetMessage(nullptr);
    EXPECT_STREQ(error.GetMessage(), "");
}

TEST(KqException, AddToMessageBeforeAndAfter)
{
    KqException error("middle", "C", 0);
    // True puts the text in front of the message and false puts it behind.
    error.AddToMessage("[", true);
    error.AddToMessage("]", false);
    EXPECT_STREQ(error.GetMessage(), "[middle]");
}

TEST(KqException, SystemErrorTextEndsWithCrLfAndGoesBeforeOrAfter)
{
    // The expected text comes from strerror itself, so the test does not depend on the platform's
    // wording.
    std::string text = std::string(std::strerror(ENOENT)) + "\r\n";

    // The raise function reads errno, so it is set directly before the call, and again for the
    // second case because calls in between may change it.
    errno = ENOENT;
    KqException after = Caught([] { KqThrowSystemException("Cannot open -- ", false, "KqIO"); });
    EXPECT_EQ(std::string(after.GetMessage()), "Cannot open -- " + text);

    errno = ENOENT;
    KqException before = Caught([] { KqThrowSystemException("tail", true, "KqIO"); });
    // With true the system text goes first, and its CR LF separates it from the caller's text.
    EXPECT_EQ(std::string(before.GetMessage()), text + "tail");
}

TEST(KqException, StandardFailureBecomesLibraryExceptionWithFirstTrailLine)
{
    KqException error = Caught([] {
        KqWithStdCallpath("Copy()", "KqPointerVector",
                          [] { throw std::length_error("vector too long"); });
    });
    EXPECT_STREQ(error.GetMessage(), "vector too long");
    // A standard exception knows no class name, so the wrapper supplies its own, and its method
    // becomes the first trail line.
    EXPECT_STREQ(error.GetClassName(), "KqPointerVector");
    EXPECT_STREQ(error.GetCallpath(), "Copy() of KqPointerVector");
}

// A memory failure is a std::bad_alloc too: a method that converts standard
// failures converts it, keeping the standard text rather than the allocator's.
TEST(KqException, MemoryFailureThroughStandardHandlerCarriesStandardText)
{
    KqException error = Caught([] {
        KqWithStdCallpath("Read()", "KqVector", [] { throw KqMemoryException("Out of memory"); });
    });
    // The wording of bad_alloc varies between standard libraries, so it is asked for rather than
    // written out.
    EXPECT_STREQ(error.GetMessage(), std::bad_alloc().what());
    EXPECT_STREQ(error.GetCallpath(), "Read() of KqVector");
}

TEST(KqException, FileAndRecordLengthExceptionsCarryTheirData)
{
    // The file name stands between the class name and the format's values, so "header" fills the
    // %s.
    KqFileException file = Caught<KqFileException>(
        [] { KqThrowFileException("cannot read %s", "KqIO", "data.txd", "header"); });
    EXPECT_STREQ(file.GetMessage(), "cannot read header");
    EXPECT_STREQ(file.GetFileName(), "data.txd");

    // The record-length message is taken as it stands, never as a format.
    KqLRECLException record = Caught<KqLRECLException>(
        [] { KqThrowLRECLException("100% wrong %s", "TXDFile", "data.txd", 81); });
    EXPECT_STREQ(record.GetMessage(), "100% wrong %s");
    EXPECT_STREQ(record.GetFileName(), "data.txd");
    EXPECT_EQ(record.GetRecordLength(), 81);
    EXPECT_STREQ(record.GetClassName(), "TXDFile");
}

// Handlers tell cancellations (level 3) from failures by the level alone.
TEST(KqException, SubclassDefaults)
{
    EXPECT_EQ(KqCanceledException().GetLevel(), 3);
    EXPECT_EQ(KqNotImplementedError().GetLevel(), 3);
    KqFileOpenFailedException openFailed;
    EXPECT_EQ(openFailed.GetLevel(), 0);
    // A failed open is an ordinary failure at level 0 and names KqIO as its class without being
    // told.
    EXPECT_STREQ(openFailed.GetClassName(), "KqIO");

    KqMalformedDataException malformed('W', "4294967296");
    // The copy must bring along the letter and the text, which belong to the derived class,
    // besides the base data.
    KqMalformedDataException copy(malformed);
    EXPECT_EQ(copy.GetTypeLetter(), 'W');
    EXPECT_STREQ(copy.GetText(), "4294967296");
    EXPECT_EQ(copy.GetLevel(), 0);
}

} // namespace
