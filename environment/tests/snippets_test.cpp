// Patchers of a chosen folder become snippets in a new folder on the
// desktop, the first free "Converted Snippets" name; a link back up the
// tree is named and not followed.
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "kernel/appinterfaces.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <string>

namespace {

using vektest::S;

// Chooses one folder for every folder question.
class FolderDialog : public interface_dialog {
public:
    // The folder the dialog answers with; 0 makes getfolder report the question as cancelled.
    short place = 0;
    short open_dialog(char *, short *, unsigned int *, unsigned int *, short) override { return 1; }
    void saveas_promptset(const char *) override {}
    void saveas_autoextension(bool) override {}
    void saveas_setselectedtype(unsigned int) override {}
    short saveasdialog_extended(char *, short *, unsigned int *, unsigned int *, short) override { return 1; }
    short saveasdialog_extended_filetypelist(char *, short *, _filetype *, const _filetypelist *) override
    {
        return 1;
    }
    short getfolder(short *path) override
    {
        *path = place;
        // Follows the dialogs' convention that 0 means chosen and 1 means cancelled. The file
        // dialogs above return 1 throughout, so only folder questions can succeed.
        return place ? 0 : 1;
    }
    void dialog_setkey(unsigned int) override {}
};

TEST(Snippets, PatchersBecomeSnippetsInTheFirstFreeFolderOnTheDesktop)
{
    vektest::TempFolder tmp("vek-snip");
    const std::string patcher = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    // With the plain name and the one ending in 1 both taken, the first free name ends in 2.
    tmp.folder("desk/Converted Snippets");
    tmp.folder("desk/Converted Snippets 1");
    tmp.file("from/a.vekpat", patcher);
    tmp.file("from/notes.txt", "not a patcher");
    tmp.file("from/sub/b.vekpat", patcher);
    // The link leads from inside the tree back to its top; following it would convert the same
    // folders over and over.
    tmp.link("from/sub/loop", tmp.path("from"));
    // Points the desktop at the temporary folder, so the test writes nothing to the user's own.
    setenv("XDG_DESKTOP_DIR", tmp.path("desk").c_str(), 1);
    FolderDialog dialog;
    set_dialog_interface(&dialog);
    // place is still 0, so this run is cancelled; it has to come before place is set below.
    typedmess(vek_getinstance(), S("vekpat_to_veksnip"), 0, nullptr); // cancelled: nothing made
    EXPECT_FALSE(tmp.exists("desk/Converted Snippets 2"));
    dialog.place = path_new_from_folder(tmp.path("from").c_str());
    PostCapture c;
    typedmess(vek_getinstance(), S("vekpat_to_veksnip"), 0, nullptr);
    // The interface is held as a pointer to a local object, so it is taken back before dialog goes
    // out of scope.
    set_dialog_interface(nullptr);
    unsetenv("XDG_DESKTOP_DIR");
    const std::string out = "desk/Converted Snippets 2/";
    // The sub folder is repeated in the output, and each snippet takes its patcher's name with the
    // new ending: sub/b.vekpat becomes sub/b.veksnip.
    for (const char *snippet : {"a.veksnip", "sub/b.veksnip"}) {
        ASSERT_TRUE(tmp.exists(out + snippet)) << snippet;
        EXPECT_NE(tmp.read(out + snippet).find("\"patcher\""), std::string::npos) << snippet; // saved again
    }
    EXPECT_FALSE(tmp.exists(out + "notes.txt"));
    EXPECT_FALSE(tmp.exists(out + "sub/loop"));
    EXPECT_TRUE(c.contains("vekpat_to_veksnip: " + tmp.path("from/sub/loop") +
                               ": a link back to a folder already converted",
                           POST_KIND_ERROR));
}

} // namespace
