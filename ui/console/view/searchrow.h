/* "searchrow": one search row of a console window, "criterion is value"
 * (Class is metro, Patcher is synth (this patcher), Object is print foo (in
 * synth)), 30 pixels high, with a minus and a plus button. Its boxes are
 * ordinary boxes in the console window's patcher (those whose classes are
 * there); its value menus come from the console model's index tables. The
 * window controller turns all rows into the list's filters: rows of one
 * criterion are alternatives, rows of different criteria must all hold. */
#pragma once

#include "patcher/jpatcher.h"
#include "ui/console/vekwindow.h"

#include <string>
#include <vector>

struct vekwindowcontroller;

enum { SEARCHROW_CLASS = 1, SEARCHROW_PATCHER = 2, SEARCHROW_OBJECT = 3, SEARCHROW_DEVICE = 4 };

struct searchrow {
    object ob;
    _jbox *criterionlabel, *criterionscreen, *islabel, *valuelabel, *valuescreen, *minusicon, *minusscreen,
        *plusicon, *plusscreen, *panel, *line;
    long criterion;
    atom value; /* long -1 for Any, a symbol for a class, an object otherwise */
    char thispatcher;
    vekwindowcontroller *controller;
};

/* One entry of a value menu: its label and the value it stands for. */
struct searchrow_choice {
    std::string label;
    atom value;
    bool thispatcher;
};

void searchrow_initclass();
searchrow *searchrow_new(vekwindowcontroller *controller);
/* Frees the row and its boxes. */
void searchrow_delete(searchrow *row);
/* Tells the controller "searchchanged" and relabels the row. */
void searchrow_update(searchrow *row);
/* Lays the row's boxes out at its place in the controller's list. */
void searchrow_resized(searchrow *row, long position, double width);
/* The value menu after "Any", for the current tab's patcher (or null). */
std::vector<searchrow_choice> searchrow_valuemenu(searchrow *row, object *currentpatcher);
/* The criterion's name, the value's text. */
std::string searchrow_criteriontext(const searchrow *row);
std::string searchrow_valuetext(const searchrow *row);
/* Takes a menu choice: 1 Any, n the (n - 2)th entry of the value menu. */
void searchrow_choose(searchrow *row, const std::vector<searchrow_choice> &menu, int choice);
void searchrow_setcriterion(searchrow *row, long criterion);
