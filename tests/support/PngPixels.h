// The pixels of a PNG file as a window test saved it: a test reads back a
// picture of a window with the windows inside it, as a person looking at
// it would see them. Reads the kinds such pictures are: 8 bits a channel,
// colour with or without alpha, not interlaced.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

namespace testsupport {

class PngPixels
{
public:
    // Reads the file; an unreadable one or one of another kind gives an
    // empty picture and Error() says why.
    explicit PngPixels(const std::string &Path) { Read(Path); }

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const std::string &Error() const { return FError; }
    // The colour at (X, Y) as red, green and blue from the low byte up (the
    // layout of the window layer's colours); kOutside outside the picture.
    static constexpr uint32_t kOutside = 0xFFFFFFFFu;
    uint32_t Pixel(int32_t X, int32_t Y) const
    {
        if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
            return kOutside;
        const size_t At =
            (static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)) *
            static_cast<size_t>(FChannels);
        return static_cast<uint32_t>(FPixels[At]) | static_cast<uint32_t>(FPixels[At + 1]) << 8 |
               static_cast<uint32_t>(FPixels[At + 2]) << 16;
    }

private:
    static uint32_t Big32(const std::string &S, size_t At)
    {
        return static_cast<uint32_t>(static_cast<uint8_t>(S[At])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(S[At + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(S[At + 2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(S[At + 3]));
    }

    void Read(const std::string &Path)
    {
        std::ifstream In(Path, std::ios::binary);
        const std::string File((std::istreambuf_iterator<char>(In)),
                               std::istreambuf_iterator<char>());
        if (File.size() < 8 || File.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
            FError = "not a PNG file: " + Path;
            return;
        }
        std::string Packed;
        int32_t Depth = 0, Kind = 0, Interlace = 0;
        for (size_t At = 8; At + 12 <= File.size();) {
            const size_t Length = Big32(File, At);
            const std::string Type = File.substr(At + 4, 4);
            if (At + 12 + Length > File.size())
                break;
            if (Type == "IHDR" && Length >= 13) {
                FWidth = static_cast<int32_t>(Big32(File, At + 8));
                FHeight = static_cast<int32_t>(Big32(File, At + 12));
                Depth = static_cast<uint8_t>(File[At + 16]);
                Kind = static_cast<uint8_t>(File[At + 17]);
                Interlace = static_cast<uint8_t>(File[At + 20]);
            } else if (Type == "IDAT") {
                Packed += File.substr(At + 8, Length);
            }
            At += 12 + Length;
        }
        FChannels = Kind == 2 ? 3 : Kind == 6 ? 4 : 0;
        if (Depth != 8 || FChannels == 0 || Interlace != 0 || FWidth <= 0 || FHeight <= 0) {
            FError = "a PNG kind the tests do not read: " + Path;
            FWidth = FHeight = 0;
            return;
        }
        const size_t Stride = static_cast<size_t>(FWidth) * static_cast<size_t>(FChannels);
        std::vector<uint8_t> Raw((Stride + 1) * static_cast<size_t>(FHeight));
        uLongf RawSize = static_cast<uLongf>(Raw.size());
        if (uncompress(Raw.data(), &RawSize, reinterpret_cast<const Bytef *>(Packed.data()),
                       static_cast<uLong>(Packed.size())) != Z_OK ||
            RawSize != Raw.size()) {
            FError = "damaged PNG data: " + Path;
            FWidth = FHeight = 0;
            return;
        }
        // Each line comes with its filter; undo it against the line above.
        FPixels.assign(Stride * static_cast<size_t>(FHeight), 0);
        const size_t Bpp = static_cast<size_t>(FChannels);
        for (size_t Y = 0; Y < static_cast<size_t>(FHeight); ++Y) {
            const uint8_t Filter = Raw[Y * (Stride + 1)];
            const uint8_t *Line = &Raw[Y * (Stride + 1) + 1];
            uint8_t *Out = &FPixels[Y * Stride];
            const uint8_t *Up = Y > 0 ? &FPixels[(Y - 1) * Stride] : nullptr;
            for (size_t X = 0; X < Stride; ++X) {
                const int A = X >= Bpp ? Out[X - Bpp] : 0;
                const int B = Up ? Up[X] : 0;
                const int C = Up && X >= Bpp ? Up[X - Bpp] : 0;
                int Predicted = 0;
                switch (Filter) {
                case 1:
                    Predicted = A;
                    break;
                case 2:
                    Predicted = B;
                    break;
                case 3:
                    Predicted = (A + B) / 2;
                    break;
                case 4: {
                    const int P = A + B - C;
                    const int PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
                    Predicted = PA <= PB && PA <= PC ? A : PB <= PC ? B : C;
                    break;
                }
                default:
                    break;
                }
                Out[X] = static_cast<uint8_t>(Line[X] + Predicted);
            }
        }
    }

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FChannels = 0;
    std::vector<uint8_t> FPixels;
    std::string FError;
};

} // namespace testsupport
