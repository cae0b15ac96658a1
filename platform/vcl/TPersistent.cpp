/*
 * Splits copying between two objects: Assign hands over to Source's AssignTo, whose base version
 * raises, so a class must override one of them.
 */
#include "platform/vcl/TPersistent.h"

#include "platform/vcl/Exception.h"

void TPersistent::Assign(const TPersistent *Source)
{
    if (Source != nullptr) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign nil to an object");
}

void TPersistent::AssignTo(TPersistent * /*Dest*/) const
{
    throw EConvertError("Cannot assign objects of different kinds");
}
