// The memory stream: reads stop at the end, the Buffer forms raise, and a
// write past the end fills the gap.
#include "platform/vcl/TStream.h"

#include <gtest/gtest.h>

TEST(TMemoryStream, ReadsWritesAndSeeks)
{
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    EXPECT_EQ(stream.Size(), 3);
    EXPECT_EQ(stream.Position(), 3);
    stream.SetPosition(5);
    stream.WriteBuffer("z", 1);
    ASSERT_EQ(stream.Size(), 6);
    EXPECT_EQ(stream.Memory()[3], 0);
    EXPECT_EQ(stream.Memory()[5], 'z');

    stream.SetPosition(1);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 5);
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    stream.SetPosition(4);
    EXPECT_THROW(stream.ReadBuffer(buffer, 3), EReadError);
    EXPECT_EQ(stream.Seek(-2, soEnd), 4);
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
}
