#pragma once
// The class library's exception family. Every failure the window layer and
// the grid report is one of these; the message is the text shown to the user.
#include <exception>

#include "platform/vcl/AnsiString.h"

class Exception : public std::exception
{
public:
    explicit Exception(AnsiString Msg) : m_Message(std::move(Msg)) {}

    const AnsiString &Message() const noexcept { return m_Message; }
    void SetMessage(AnsiString Msg) { m_Message = std::move(Msg); }
    const char *what() const noexcept override { return m_Message.c_str(); }

private:
    AnsiString m_Message;
};

// Declares an exception class that only names a kind of failure.
#define PERLIX_VCL_EXCEPTION(Name, Base)                                                           \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
    }

// A silent exception: it ends an operation without a message to the user.
class EAbort : public Exception
{
public:
    EAbort() : Exception("Operation aborted") {}
};

PERLIX_VCL_EXCEPTION(EInvalidOperation, Exception);
PERLIX_VCL_EXCEPTION(EListError, Exception);
PERLIX_VCL_EXCEPTION(EStringListError, Exception);
PERLIX_VCL_EXCEPTION(EBitsError, Exception);
PERLIX_VCL_EXCEPTION(EConvertError, Exception);
// An operation a class only declares, for a descendant to supply.
class EAbstractError : public Exception
{
public:
    EAbstractError() : Exception("Abstract Error") {}
};
PERLIX_VCL_EXCEPTION(EOutOfResources, Exception);
PERLIX_VCL_EXCEPTION(EInvalidGraphic, Exception);
PERLIX_VCL_EXCEPTION(EVariantError, Exception);
PERLIX_VCL_EXCEPTION(EVariantTypeCastError, EVariantError);
PERLIX_VCL_EXCEPTION(EVariantOverflowError, EVariantError);

// Raises EAbort.
[[noreturn]] inline void Abort() { throw EAbort(); }
