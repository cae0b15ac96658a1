// A progress bar stepped by long work looks exactly as one set straight to
// the same position, though it leaves Qt's bar alone while the filled width
// stays the same.
#include "platform/vcl/TForm.h"
#include "platform/vcl/TProgressBar.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage Look(TProgressBar *Bar) { return Bar->Widget()->grab().toImage(); }

TEST(ProgressBar, SteppedBarDrawsAsOneSetToItsPosition)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 440, 100);
    auto *Stepped = new TProgressBar(&Form);
    Stepped->SetParent(&Form);
    Stepped->SetBounds(8, 8, 416, 16);
    auto *Direct = new TProgressBar(&Form);
    Direct->SetParent(&Form);
    Direct->SetBounds(8, 40, 416, 16);
    Form.Show();

    // More units than pixels and fewer, ranges changed on the way and the
    // position kept between Min and Max.
    struct Case
    {
        int32_t Max;
        int32_t Steps;
    };
    const Case Cases[] = {{1000, 1000}, {37, 37}, {5000, 2617}, {10, 14}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Max);
        Stepped->SetPosition(0);
        Stepped->SetMax(C.Max);
        Direct->SetMax(C.Max);
        for (int32_t Step = 1; Step <= C.Steps; ++Step) {
            Stepped->StepBy(1);
            if (Step % 97 != 0 && Step != C.Steps)
                continue;
            Direct->SetPosition(Step);
            ASSERT_EQ(Stepped->Position(), std::min(Step, C.Max));
            ASSERT_EQ(Look(Stepped), Look(Direct)) << "after step " << Step;
        }
    }
}

} // namespace
