// Test fixtures of the style layer: a started kernel with the style layer
// linked, and a box class ("stylebox") with eight style colours, a fill
// and the box fonts, made in patchers like any box.
#pragma once
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/vekpatcher.h"
#include "style/style.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace stest {

// Its colours: "color" reads the style's "accentcolor" while it inherits;
// "elementcolor" has a getter of its own that answers the field doubled.
struct StyleBox {
    _jbox box;
    double colors[8][4];
    double knob[4];   // "knobcolor": a dynamic colour whose default is the named colour "knob_default"
};
extern const char *const kColors[8];
// Every "fontchanged" a stylebox was sent: the box and the attribute.
std::vector<std::pair<void *, symbol *>> &fontchanges();

// The body of a box class's "new" for a record that begins with its _jbox.
void *new_box_object(vekclass *c, long flags, long argc, atom *argv);
_jpatcher *new_patcher();
void free_patcher(_jpatcher *p);
_jbox *make_box(_jpatcher *p, const char *style = nullptr);
// A box of class cls made from the saved entries of d, which it frees.
_jbox *make_box_from(_jpatcher *p, _dictionary *d, const char *cls = "stylebox");

// Sets an attribute through its setter (deferred sets run at once here).
void set(void *o, const char *name, std::vector<double> v);
void setsym(void *o, const char *name, const char *value);
// The value of an attribute, empty when it has none.
std::vector<double> get(void *o, const char *name);
std::array<double, 4> rgba(double r, double g, double b, double a = 1);
std::vector<double> vec(const _jrgba &c);

// A style stored in a patcher's table (null patcher: the library table).
_style *make_style(void *patcher, const char *name, const char *parent = nullptr);
void put(_style *s, const char *attr, std::vector<double> v);

} // namespace stest
