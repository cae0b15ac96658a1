// A picture keeps a copy of the bitmap it is given, loads and saves the
// bitmap's file form, refuses files that hold no bitmap without losing what
// it had, and draws stretched into a rectangle.
#include "platform/vcl/Exception.h"
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TPicture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Paints the left half red and the right half blue: with W = 8, columns 0 to 3 are red and 4 to 7
// blue. The two colours let a test see whether pixels kept their places.
std::unique_ptr<TBitmap> Striped(int32_t W, int32_t H)
{
    auto B = std::make_unique<TBitmap>(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            B->Canvas()->SetPixel(X, Y, X < W / 2 ? clRed : clBlue);
    return B;
}

// Only builds the path and creates nothing, so each test removes the files it wrote.
std::string TempName(const char *Name)
{
    return (std::filesystem::temp_directory_path() / Name).string();
}

} // namespace

TEST(TPicture, KeepsACopyLoadsSavesAndDraws)
{
    TPicture Picture;
    EXPECT_TRUE(Picture.Empty());
    EXPECT_EQ(Picture.Graphic(), nullptr);
    int Changes = 0;
    Picture.OnChange = [&](TObject *) { ++Changes; };
    auto Source = Striped(8, 4);
    Picture.Assign(Source.get());
    // Painting the source after Assign shows that the picture holds its own pixels: its corner
    // must still be red.
    Source->Canvas()->SetPixel(0, 0, clLime);
    EXPECT_EQ(Picture.Width(), 8);
    EXPECT_EQ(Picture.Height(), 4);
    EXPECT_EQ(Picture.Bitmap()->Canvas()->Pixel(0, 0), clRed);
    // Assign raises one change; reading the size and the bitmap, or painting the source, raises
    // none.
    EXPECT_EQ(Changes, 1);

    const std::string File = TempName("perlix_picture_test.bmp");
    Picture.SaveToFile(File);
    TPicture Loaded;
    Loaded.LoadFromFile(File);
    EXPECT_EQ(Loaded.Width(), 8);
    EXPECT_EQ(Loaded.Bitmap()->Canvas()->Pixel(1, 1), clRed);
    EXPECT_EQ(Loaded.Bitmap()->Canvas()->Pixel(6, 3), clBlue);

    // Stretched to twice its size.
    TBitmap Target(20, 10);
    Target.Canvas()->Brush()->SetColor(clWhite);
    Target.Canvas()->FillRect(TRect{0, 0, 20, 10});
    // The rectangle is 16 by 8, twice the 8 by 4 picture. Target pixel (3, 2) comes from source
    // (0, 0), which is red, and (16, 8) from ((16 - 2) / 2, (8 - 1) / 2) = (7, 3), which is blue.
    Loaded.Draw(Target.Canvas(), TRect{2, 1, 18, 9});
    EXPECT_EQ(Target.Canvas()->Pixel(3, 2), clRed);
    EXPECT_EQ(Target.Canvas()->Pixel(16, 8), clBlue);
    EXPECT_EQ(Target.Canvas()->Pixel(1, 1), clWhite);
    // The right edge is exclusive: column 17 is the last one drawn, so 18 keeps the white
    // background.
    EXPECT_EQ(Target.Canvas()->Pixel(18, 5), clWhite);

    TPicture Copy;
    Copy.Assign(&Loaded);
    EXPECT_EQ(Copy.Width(), 8);
    // The cast gives the null pointer the type of a persistent object; assigning it empties the
    // picture.
    Copy.Assign(static_cast<const TPersistent *>(nullptr));
    EXPECT_TRUE(Copy.Empty());
    std::remove(File.c_str());
}

TEST(TPicture, RefusesFilesWithoutABitmapAndEmptySaves)
{
    TPicture Picture;
    // The striped bitmap is destroyed at the end of this statement, so the later checks of the
    // width rely on the picture's copy.
    Picture.Assign(Striped(4, 4).get());
    const std::string Text = TempName("perlix_picture_not_a_bitmap.bmp");
    {
        std::ofstream Out(Text, std::ios::binary);
        // The text starts with "BM", the signature of bitmap files, so looking at the first two
        // bytes is not enough to refuse it. The enclosing block closes the stream before the file
        // is loaded.
        Out << "BM but not really a bitmap";
    }
    EXPECT_THROW(Picture.LoadFromFile(Text), EInvalidGraphic);
    EXPECT_EQ(Picture.Width(), 4);
    // A file that cannot be opened raises a different exception from one with bad contents, and
    // the picture survives both.
    EXPECT_THROW(Picture.LoadFromFile(TempName("perlix_picture_missing.bmp")), EFOpenError);
    EXPECT_EQ(Picture.Width(), 4);
    TPicture Empty;
    const std::string Kept = TempName("perlix_picture_kept.bmp");
    Picture.SaveToFile(Kept);
    const std::string Before = ReadFileContents(Kept);
    // The target already holds a good bitmap, so the comparison of its bytes shows that a refused
    // save does not truncate or replace it.
    EXPECT_THROW(Empty.SaveToFile(Kept), EInvalidGraphic);
    EXPECT_EQ(ReadFileContents(Kept), Before);
    std::remove(Text.c_str());
    std::remove(Kept.c_str());
}
