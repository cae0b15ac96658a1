#pragma once
// The settings of the grid's XML export: the declaration's version, encoding
// and standalone flag, and the data packet's version.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TPersistent.h"

class TosXMLExport : public TPersistent
{
public:
    AnsiString Encoding;
    AnsiString Version = "1.0";
    AnsiString DataPacketVersion = "2.0";
    bool StandAlone = true;

    void Assign(const TPersistent *Source) override;
};
