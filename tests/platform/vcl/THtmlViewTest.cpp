// The page reader: links between page files stay in the view and are
// remembered for Back and Forward; links to the web, to mail and to pages
// that are missing go to the one handler of links it cannot show.
#include <gtest/gtest.h>

#include "platform/vcl/TForm.h"
#include "platform/vcl/THtmlView.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The page's title is the file's stem, so "first.htm" is titled "first". The stream is a
// temporary, so the file is flushed and closed when the statement ends, before a test opens it.
void WritePage(const fs::path &Path, const std::string &Body)
{
    std::ofstream(Path) << "<html><head><title>" << Path.stem().string() << "</title></head><body>"
                        << Body << "</body></html>";
}

class HtmlViewTest : public ::testing::Test
{
protected:
    // Writes two pages that link to each other. The first also holds one link of each kind the
    // view hands on: web, mail and "gone.htm", which is not written here so that the link leads
    // nowhere.
    void SetUp() override
    {
        WritePage(Dir.Path() / "first.htm", "<p>See <a href=\"second.htm\">the second page</a>, "
                                            "<a href=\"https://example.org/faq/\">the web</a>, "
                                            "<a href=\"mailto:help@example.org\">mail</a> and "
                                            "<a href=\"gone.htm\">a page that is gone</a>.</p>");
        WritePage(Dir.Path() / "second.htm", "<p>Back to <a href=\"first.htm\">the first</a>.</p>");
        View.SetParent(&Form);
        View.OnPageChange = [this](TObject *) { ++Changes; };
        View.OnExternalLink = [this](const AnsiString &Url) { External.push_back(Url); };
    }

    // Cuts the scratch directory off the page's path, so the tests can compare bare file names.
    std::string Shown() const { return fs::path(View.Page()).filename().string(); }

    ScratchDir Dir{"perlix-htmlview"};
    // Members are destroyed in reverse order, so the view goes before the form that is its owner
    // and parent.
    TForm Form{nullptr};
    THtmlView View{&Form};
    int Changes = 0;
    std::vector<AnsiString> External;
};

TEST_F(HtmlViewTest, LinksBetweenPagesAreFollowedAndRemembered)
{
    // A page that cannot be shown is reported by the return value alone: the page name stays empty
    // and the change count below does not include it.
    EXPECT_FALSE(View.ShowPage((Dir.Path() / "missing.htm").string()));
    EXPECT_EQ(View.Page(), "");
    ASSERT_TRUE(View.ShowPage((Dir.Path() / "first.htm").string()));
    EXPECT_EQ(Shown(), "first.htm");
    EXPECT_NE(View.Text().find("See the second page"), std::string::npos);
    // Links are listed in the order of the page and as their href spells them, not resolved to
    // full paths.
    EXPECT_EQ(View.Links(), (std::vector<AnsiString>{"second.htm", "https://example.org/faq/",
                                                     "mailto:help@example.org", "gone.htm"}));
    // The first page shown has nothing before it, and the failed attempt above left no entry
    // either.
    EXPECT_FALSE(View.CanGoBack());

    View.FollowLink("second.htm");
    EXPECT_EQ(Shown(), "second.htm");
    EXPECT_TRUE(View.CanGoBack());
    EXPECT_FALSE(View.CanGoForward());
    View.Back();
    EXPECT_EQ(Shown(), "first.htm");
    EXPECT_TRUE(View.CanGoForward());
    View.Forward();
    EXPECT_EQ(Shown(), "second.htm");
    // The four are the first ShowPage, the followed link, Back and Forward; moving through the
    // history counts as a page change too.
    EXPECT_EQ(Changes, 4);
    EXPECT_TRUE(External.empty());
}

TEST_F(HtmlViewTest, LinksItCannotShowGoToTheHandler)
{
    ASSERT_TRUE(View.ShowPage((Dir.Path() / "first.htm").string()));
    for (const char *Href : {"https://example.org/faq/", "mailto:help@example.org", "gone.htm"})
        View.FollowLink(Href);
    ASSERT_EQ(External.size(), 3u);
    EXPECT_EQ(External[0], "https://example.org/faq/");
    EXPECT_EQ(External[1], "mailto:help@example.org");
    // A missing page is named in full, for the handler to say which.
    EXPECT_EQ(External[2], "file://" + (Dir.Path() / "gone.htm").string());
    // The page stays.
    EXPECT_EQ(Shown(), "first.htm");
    // Links handed to the handler leave no entry in the history.
    EXPECT_FALSE(View.CanGoBack());
}

} // namespace
