// What the window tests of every layer share: the pictures they leave for a
// person to look at, and the message boxes the dialog script has shown.
//
// Pictures go to "screenshots/<name>.png" under the test's working
// directory, which is the test's own folder of the build tree.
#pragma once

#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/SimulatedInput.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TControl;

// The path of the picture of that name, its folder made if missing.
inline std::string ScreenshotPath(const std::string &Name)
{
    std::filesystem::create_directories("screenshots");
    return "screenshots/" + Name + ".png";
}

// Saves the control as it is drawn; a picture that cannot be saved fails the
// test.
inline void Screenshot(TControl *Control, const std::string &Name)
{
    const std::string Path = ScreenshotPath(Name);
    EXPECT_TRUE(SimulatedInput::SaveScreenshot(Control, Path)) << Path;
}

// The message boxes shown so far, in order, each as "caption: text".
inline std::vector<std::string> ShownMessages()
{
    std::vector<std::string> Shown;
    for (const TShownMessage &M : DialogScript::Messages())
        Shown.push_back(M.Caption + ": " + M.Text);
    return Shown;
}

// The texts of the message boxes shown so far, in order.
inline std::vector<std::string> ShownMessageTexts()
{
    std::vector<std::string> Texts;
    for (const TShownMessage &M : DialogScript::Messages())
        Texts.push_back(M.Text);
    return Texts;
}
