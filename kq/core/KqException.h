// The one exception type of the data library and of the application's data
// code: a printf-formatted message, the name of the class that raised it, a
// level, and a call trail to which every method the exception passes adds a
// line naming itself, innermost first.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <exception>

#define KQ_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

class KqException
{
public:
    KqException();
    KqException(const char *format, const char *className, int level, ...) KQ_PRINTF_FORMAT(2, 5);
    KqException(va_list args, const char *format, const char *className, int level)
        KQ_PRINTF_FORMAT(3, 0);
    // Turns a standard-library failure into a library exception whose first
    // call-trail line is the method that caught it.
    KqException(const std::exception &error, const char *method, const char *className);
    KqException(const KqException &other);
    KqException &operator=(const KqException &other);

    virtual const char *GetErrorMessage() const;
    virtual ~KqException();

    // Never null: an unset text is the empty text.
    const char *GetMessage() const { return m_pMessage != nullptr ? m_pMessage : ""; }
    const char *GetClassName() const { return m_pClassName != nullptr ? m_pClassName : ""; }
    const char *GetCallpath() const { return m_pCallpath != nullptr ? m_pCallpath : ""; }
    int32_t GetLevel() const { return m_level; }

    void SetMessage(const char *format, ...) KQ_PRINTF_FORMAT(2, 3);
    void SetMessage(va_list args, const char *format) KQ_PRINTF_FORMAT(3, 0);
    void SetMessageText(const char *text);
    void SetClassName(const char *className);
    void SetCallpath(const char *callpath);
    void SetLevel(int level) { m_level = static_cast<signed char>(level); }

    // Appends the line "method of className (detail)"; any part may be null.
    void AddCallpath(const char *method, const char *className = nullptr,
                     const char *detail = nullptr);
    void AddToMessage(const char *text, bool before);
    // Adds the operating system's text for the last error (errno), ending in
    // CR LF, before or after the message.
    void AddSystemErrorText(bool before);
    // The same with an error number captured earlier.
    void AddSystemErrorText(int error, bool before);

private:
    void AppendCallpathLine(const char *method, const char *className, const char *detail);

    char *m_pMessage;
    char *m_pClassName;
    char *m_pCallpath;
    int32_t m_level;
};

// Declares an exception class that adds nothing to its base but its name,
// so that a handler can catch it apart. The statements given after the base
// run in its constructor (the level or class text it starts with). The base
// may be virtual ("virtual KqException"), as the classes that are caught
// both as themselves and as a sibling's base are.
#define KQ_EXCEPTION_CLASS(Name, Base, ...)                                                        \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        Name() { __VA_ARGS__ }                                                                     \
    }

// Runs body; a KqException passing out of it gets the line "trailLine of
// className" and goes on. This is the handler every library method wraps its
// body in. trailLine is what the error window shows, the operation as its
// users know it ("CreateTXD(char *, char *)"): often the C++ name with its
// parameter types, but not always, where a helper does part of an operation
// whose line is fixed; a helper called only from an operation that adds its
// own line adds none, so that no line shows twice.
template <class Body>
decltype(auto) KqWithCallpath(const char *trailLine, const char *className, Body &&body)
{
    try {
        return body();
    } catch (KqException &error) {
        error.AddCallpath(trailLine, className);
        throw;
    }
}

// The same for a body that calls the standard library: a standard exception
// (an allocation failure included) becomes a new KqException whose first
// call-trail line is trailLine.
template <class Body>
decltype(auto) KqWithStdCallpath(const char *trailLine, const char *className, Body &&body)
{
    try {
        return body();
    } catch (std::exception &error) {
        throw KqException(error, trailLine, className);
    } catch (KqException &error) {
        error.AddCallpath(trailLine, className);
        throw;
    }
}

[[noreturn]] void KqThrowException(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
[[noreturn]] void KqGenerateException(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
[[noreturn]] void KqThrowExceptionLevel3(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
// Adds the last system error's text after the message, or before it when
// before is set.
[[noreturn]] void KqThrowSystemException(const char *format, bool before, const char *className,
                                         ...) KQ_PRINTF_FORMAT(1, 4);
[[noreturn]] void KqThrowFileException(const char *format, const char *className,
                                       const char *fileName, ...) KQ_PRINTF_FORMAT(1, 4);
// The message is used as it stands, never as a format.
[[noreturn]] void KqThrowLRECLException(const char *message, const char *className,
                                        const char *fileName, int32_t recordLength);
[[noreturn]] void KqThrowNotImplementedError(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
