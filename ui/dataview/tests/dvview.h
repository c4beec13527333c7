// The fixture of the data view's component tests: a patcher with one
// "dvtestbox", its data view, and rows the test owns.
#pragma once

#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/dataview/tests/dvbox.h"

#include "patcher/jpatcher.h"
#include "tests/support/ui/loop.h"
#include "ui/patcherview/tests/viewtest.h"

#include <memory>
#include <string>
#include <vector>

namespace dvtest {

using viewtest::box;
using viewtest::document;
using viewtest::pump;
using viewtest::ViewTest;

class DataViewInView : public ViewTest {
protected:
    void SetUp() override
    {
        dvbox_register();
        load(document({box("dvtestbox", "obj-1", 10, 10, 300, 200)}));
        box_ = (DvBox *)jbox_get_object(boxnamed("obj-1"));
        ASSERT_NE(box_, nullptr);
        x_ = box_->dataview;
    }
    DataViewComponent *shown(object *v) const
    {
        juce::Component *held = nullptr;
        object_method(v, VEK_SYM("getcontainedcomponent"), box_, &held);
        return dynamic_cast<DataViewComponent *>(held);
    }
    // Shows the patcher locked in a window: the component of the window's
    // view once it shows with that many list rows (the view in *window),
    // or null.
    DataViewComponent *shownInWindow(object **window, int rows)
    {
        object_attr_setchar(patcher(), gensym("locked"), 1);
        PatcherComponent *canvas = nullptr;
        *window = showInWindow(&canvas);
        DataViewComponent *c = *window ? shown(*window) : nullptr;
        if (!c || !vektest::run_until([&] {
                return c->isShowing() && c->getListBox()->getNumRows() == rows && c->getListBox()->getHeight() > 0;
            }))
            return nullptr;
        return c;
    }
    object *newview() const
    {
        atom args[2];
        atom_setobj(args, patcher());
        atom_setsym(args + 1, VEK_SYM(""));
        return (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, args);
    }
    Row *row(const std::string &text, double value = 0)
    {
        rows_.push_back(std::make_unique<Row>());
        rows_.back()->cells[""] = text;
        rows_.back()->value = value;
        return rows_.back().get();
    }
    std::vector<std::string> texts(t_jdv_section *s)
    {
        std::vector<std::string> out;
        for (long i = 0; i < jdataview_section_getnumrows(x_, s); i++)
            out.push_back(((Row *)jdataview_id2row(x_, s, i))->cells[""]);
        return out;
    }
    std::vector<std::string> heard() { return take_heard(box_); }
    DvBox *box_ = nullptr;
    t_jdataview *x_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
};

} // namespace dvtest
