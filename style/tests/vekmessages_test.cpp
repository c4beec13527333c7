// The `vek` object's colour and style messages, run end to end by the
// headless runner: each is answered, and a wrong call is reported.
#include "tests/support/tempfolder.h"
#include "tests/support/vekrun.h"

#include <gtest/gtest.h>

// Writes a patcher file whose loadbang triggers one message box holding nine messages to `vek`,
// runs it and searches the captured output. The expected lines repeat the object_error texts of
// the message handlers, so rewording one there means changing it here too.
TEST(VekColourMessages, EachMessageIsAnsweredAndAWrongCallReported)
{
    if (vektest::vekrun_path().empty())
        GTEST_SKIP() << "no runner in this build";
    vektest::TempFolder t;
    std::string patcher = t.file("m.vekpat", R"({"patcher": {"fileversion": 1, "rect": [0, 0, 300, 200], "boxes": [
 {"box": {"id": "obj-1", "vekclass": "newobj", "text": "loadbang", "patching_rect": [20, 20, 60, 22]}},
 {"box": {"id": "obj-2", "vekclass": "message", "patching_rect": [20, 60, 200, 22], "text":
   "; vek setcolor tt_none 1 0 0 1; vek setcolor; vek setdefaultstylecolor; vek savetheme 1; vek resetdefaultstyle; vek defaults; vek editcolors; vek setdefaultstylecolor accentcolor 1 0 0 1; vek loadtheme nosuch"}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})");
    vektest::RunResult r = vektest::run_vekrun({patcher});
    EXPECT_EQ(r.status, 0) << r.err;
    // The argument checks decide these: a bare setcolor has 0 atoms instead of 5, and the 1 after
    // savetheme is a number where a symbol is wanted.
    for (const char *line : {"setcolor: unknown color name 'tt_none'", "setcolor: needs a colour name and four numbers",
                             "setdefaultstylecolor: needs an attribute name and its value",
                             "savetheme: needs a file path", "defaults: no singleinspector window",
                             "editcolors: no coloreditor window"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Messages without an expected line above, such as resetdefaultstyle, are covered by this
    // check and the exit status.
    EXPECT_EQ(r.out.find("doesn't understand"), std::string::npos) << r.out;
}
