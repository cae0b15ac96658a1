/*
 * Has Qt make a random identifier, then upper-cases its hex digits.
 */
#include "platform/vcl/Guid.h"

#include <QUuid>

AnsiString CreateGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}
