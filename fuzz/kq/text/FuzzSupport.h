// What the text-file fuzz targets share: the structure file of their data.
#pragma once

namespace fuzztext {

// Code (3) and Name (7): record length 10.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=3\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=7\r\nByteOffset=3\r\n";

} // namespace fuzztext
