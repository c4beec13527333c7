// The colour popup tests' fixture: the view tests' kernel with this
// library's classes, a patcher holding a colour well, the popup's menus
// answered in advance, and the texts of the last menu shown.
#pragma once

#include "ui/colorpopup/colorpopup.h"
#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"

#include <string>
#include <vector>

namespace cptest {

void classes_register();
vektest::TempFolder &files();
short files_path();
_jrgba rgba_of(object *o, const char *attr);
void expect_rgba(const _jrgba &got, double r, double g, double b, double a, const char *what);

// A menu item as the answerer saw it.
struct item {
    int id;
    std::string text;
    bool ticked, enabled, header;
};

class PopupTest : public viewtest::ViewTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the popup of the well with the flags under (100, 100, 40, 20).
    object *open(long flags);
    object *open_at(long flags, const _rect &owner);
    object *part(const char *role) const { return colorpopup_getbox(popup, role); }
    _jrgba well_color(const char *attr = "color") const { return rgba_of(well, attr); }
    // The grid's swatch (column, row) clicked.
    void click_grid(int column, int row, long modifiers = 0);
    // A press and release on a click area of the popup.
    void press(const char *role);
    void release(const char *role);
    // The next menu is answered with the item whose text starts with the prefix (0: dismissed).
    void answer(const std::string &prefix);
    object *well = nullptr;
    object *popup = nullptr;
    std::vector<item> shown;   // the last menu's items
};

} // namespace cptest
