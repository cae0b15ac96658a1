/*
 * Builds, copies and extends the heap texts an exception carries, and raises the library's
 * exceptions from printf-style arguments. A plain text is set through ReplaceText, a formatted
 * message through a measuring pass and a writing pass; code that lengthens a text builds the
 * longer one in a new block and frees the old one last. The KqThrow functions fill a local
 * exception and throw it, and the handlers it then passes add their lines through AddCallpath.
 * Code that reports a system error has to capture errno before other calls can change it.
 */
#include "kq/core/KqException.h"

#include "kq/core/KqFileException.h"
#include "kq/core/KqLRECLException.h"
#include "kq/core/KqNotImplementedError.h"
#include "platform/os/Os.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// The texts of an exception come from the plain heap, never from the
// library allocator, so that reporting a memory failure does not touch the
// emergency reserve. A null text stands for the empty text; a failed
// allocation keeps the old text and is not reported.
namespace {

const char kEmpty[] = "";

// A null result means either an empty source or a failed allocation, so a caller that must tell
// the two apart tests the source first, as ReplaceText does.
char *CopyText(const char *text)
{
    if (text == nullptr || *text == '\0')
        return nullptr;
    size_t length = std::strlen(text);
    char *copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void ReplaceText(char *&field, const char *text)
{
    if (text == nullptr || *text == '\0') {
        delete[] field;
        field = nullptr;
        return;
    }
    char *copy = CopyText(text);
    if (copy == nullptr)
        return;
    // The old text is freed after the copy is made, so text may point into field itself.
    delete[] field;
    field = copy;
}

const char *OrEmpty(const char *text) { return text != nullptr ? text : kEmpty; }

} // namespace

KqException::KqException()
    : m_pMessage(nullptr), m_pClassName(nullptr), m_pCallpath(nullptr), m_level(0)
{
}

// level is the last named parameter, so the format's arguments follow the level in the call, not
// the class name.
KqException::KqException(const char *format, const char *className, int level, ...) : KqException()
{
    va_list args;
    va_start(args, level);
    SetMessage(args, format);
    va_end(args);
    SetClassName(className);
    SetLevel(level);
}

KqException::KqException(va_list args, const char *format, const char *className, int level)
    : KqException()
{
    SetMessage(args, format);
    SetClassName(className);
    SetLevel(level);
}

KqException::KqException(const std::exception &error, const char *method, const char *className)
    : KqException()
{
    // what() is taken as finished text: a percent sign in it must not be read as a conversion.
    SetMessageText(error.what());
    SetClassName(className);
    AddCallpath(method, className);
}

// Each text is duplicated because each object's destructor frees its own. A copy that cannot be
// allocated leaves that text null, which reads as empty, and the constructor still completes.
KqException::KqException(const KqException &other)
    : m_pMessage(CopyText(other.m_pMessage)), m_pClassName(CopyText(other.m_pClassName)),
      m_pCallpath(CopyText(other.m_pCallpath)), m_level(other.m_level)
{
}

KqException &KqException::operator=(const KqException &other)
{
    if (this != &other) {
        ReplaceText(m_pMessage, other.m_pMessage);
        ReplaceText(m_pClassName, other.m_pClassName);
        ReplaceText(m_pCallpath, other.m_pCallpath);
        m_level = other.m_level;
    }
    return *this;
}

KqException::~KqException()
{
    delete[] m_pMessage;
    delete[] m_pClassName;
    delete[] m_pCallpath;
}

const char *KqException::GetErrorMessage() const { return OrEmpty(m_pMessage); }

void KqException::SetMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    SetMessage(args, format);
    va_end(args);
}

void KqException::SetMessage(va_list args, const char *format)
{
    if (format == nullptr) {
        SetMessageText(nullptr);
        return;
    }
    va_list measure;
    // vsnprintf uses up the list it is given and the arguments are needed twice, so the measuring
    // pass runs on a copy. For "%d bytes" with 42 it returns 8, and the buffer gets 9 characters
    // to hold the closing null.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A formatting error gives a negative count and an empty result gives 0; both clear the
    // message.
    if (needed <= 0) {
        SetMessageText(nullptr);
        return;
    }
    // Formatted into a new buffer first: the arguments may be the message.
    char *buffer = new (std::nothrow) char[static_cast<size_t>(needed) + 1];
    if (buffer == nullptr)
        return;
    std::vsnprintf(buffer, static_cast<size_t>(needed) + 1, format, args);
    delete[] m_pMessage;
    m_pMessage = buffer;
}

void KqException::SetMessageText(const char *text) { ReplaceText(m_pMessage, text); }

void KqException::SetClassName(const char *className) { ReplaceText(m_pClassName, className); }

void KqException::SetCallpath(const char *callpath) { ReplaceText(m_pCallpath, callpath); }

void KqException::AddCallpath(const char *method, const char *className, const char *detail)
{
    try {
        AppendCallpathLine(method, className, detail);
    } catch (const std::bad_alloc &) {
        // The trail stays as it was.
    }
}

// std::string can throw std::bad_alloc while the line is put together. AddCallpath catches that,
// and the trail is still whole because m_pCallpath changes in the last two statements.
void KqException::AppendCallpathLine(const char *method, const char *className, const char *detail)
{
    std::string line;
    if (method != nullptr)
        line += method;
    if (className != nullptr) {
        line += " of ";
        line += className;
    }
    if (detail != nullptr) {
        line += " (";
        line += detail;
        line += ")";
    }
    size_t oldLength = m_pCallpath != nullptr ? std::strlen(m_pCallpath) : 0;
    // The 2 is the CR LF between lines, left out before the first one. A trail "A() of X" (8
    // characters) and a new line "B() of Y" (8 more) give 8 + 2 + 8 = 18, so 19 are allocated.
    size_t total = oldLength + (oldLength != 0 ? 2 : 0) + line.size();
    char *trail = new (std::nothrow) char[total + 1];
    if (trail == nullptr)
        return;
    char *end = trail;
    if (oldLength != 0) {
        std::memcpy(end, m_pCallpath, oldLength);
        end += oldLength;
        *end++ = '\r';
        *end++ = '\n';
    }
    std::memcpy(end, line.data(), line.size());
    end[line.size()] = '\0';
    delete[] m_pCallpath;
    m_pCallpath = trail;
}

void KqException::AddToMessage(const char *text, bool before)
{
    if (text == nullptr || *text == '\0')
        return;
    const char *message = OrEmpty(m_pMessage);
    size_t textLength = std::strlen(text);
    size_t messageLength = std::strlen(message);
    char *combined = new (std::nothrow) char[textLength + messageLength + 1];
    if (combined == nullptr)
        return;
    // With the message "disk" and the text "full ", before set gives "full disk"; with it clear
    // the result is "diskfull ". No separator is put in, so the text has to bring its own.
    const char *first = before ? text : message;
    size_t firstLength = before ? textLength : messageLength;
    const char *second = before ? message : text;
    size_t secondLength = before ? messageLength : textLength;
    std::memcpy(combined, first, firstLength);
    std::memcpy(combined + firstLength, second, secondLength);
    combined[firstLength + secondLength] = '\0';
    delete[] m_pMessage;
    m_pMessage = combined;
}

// errno is read here as an argument, ahead of the string work in the other overload, which may
// change it.
void KqException::AddSystemErrorText(bool before) { AddSystemErrorText(errno, before); }

void KqException::AddSystemErrorText(int error, bool before)
{
    // System message texts end with a line end, as the error window expects.
    try {
        std::string text = os::SystemErrorText(error) + "\r\n";
        AddToMessage(text.c_str(), before);
    } catch (const std::bad_alloc &) {
        // The message stays as it was.
    }
}

void KqThrowException(const char *format, const char *className, ...)
{
    va_list args;
    va_start(args, className);
    KqException error(args, format, className, 0);
    va_end(args);
    // The thrown object is separate from the local one: unless the compiler merges the two, the
    // copy constructor duplicates the texts and the local's destructor frees the originals.
    throw error;
}

void KqGenerateException(const char *format, const char *className, ...)
{
    va_list args;
    va_start(args, className);
    KqException error(args, format, className, 0);
    va_end(args);
    throw error;
}

void KqThrowExceptionLevel3(const char *format, const char *className, ...)
{
    va_list args;
    va_start(args, className);
    KqException error(args, format, className, 3);
    va_end(args);
    throw error;
}

void KqThrowSystemException(const char *format, bool before, const char *className, ...)
{
    int systemError = errno; // before anything below can change it
    va_list args;
    va_start(args, className);
    KqException error(args, format, className, 0);
    va_end(args);
    error.AddSystemErrorText(systemError, before);
    throw error;
}

void KqThrowFileException(const char *format, const char *className, const char *fileName, ...)
{
    // The name is stored in the exception apart from the message. As fileName is also the last
    // named parameter, a format that wants to show the name needs it passed again among its
    // arguments.
    KqFileException error(fileName);
    va_list args;
    va_start(args, fileName);
    error.SetMessage(args, format);
    va_end(args);
    error.SetClassName(className);
    throw error;
}

void KqThrowLRECLException(const char *message, const char *className, const char *fileName,
                           int32_t recordLength)
{
    KqLRECLException error(fileName, recordLength);
    error.SetMessageText(message);
    error.SetClassName(className);
    throw error;
}

void KqThrowNotImplementedError(const char *format, const char *className, ...)
{
    KqNotImplementedError error;
    va_list args;
    va_start(args, className);
    error.SetMessage(args, format);
    va_end(args);
    error.SetClassName(className);
    throw error;
}
