// Feeds untrusted bytes to the typed readers: counted texts, library
// headers, lines, terminated texts and integer vectors. The first byte of
// every step chooses the reader; a refused input ends the run.
#include "tests/support/MemoryStream.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqVector.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryStream stream(std::vector<unsigned char>(data, data + size));
    char *text = nullptr;
    KqString line;
    KqVector<int32_t> vector;
    try {
        for (int step = 0; step < 64; ++step) {
            unsigned char choice;
            if (stream.Read(&choice, 1, false) == 0)
                break;
            switch (choice % 7) {
            case 0:
                stream.ReadCString(text);
                break;
            case 1:
                stream.ReadKqHeader(static_cast<char>(choice >> 3));
                break;
            case 2:
                stream.ReadLine(line);
                break;
            case 3: {
                char buffer[17];
                stream.ReadLine(buffer, 1u + choice % 16);
                break;
            }
            case 4:
                stream.ReadString(line, ';');
                break;
            case 5:
                vector.Read(stream);
                break;
            case 6:
                line.Read(stream);
                break;
            }
        }
    } catch (KqException &) {
        // Refused input is the expected outcome for most bytes.
    }
    KqFree(text);
    return 0;
}
