// Fixtures of the document tests: two small object classes for object
// boxes ("precord" records what reaches its inlets, "pemit" sends its
// arguments on "bang" and "loadbang" and passes anything else on), and
// helpers that build patchers from JSON text and save them back.
#pragma once
#include "patcher/tests/fixtures.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

namespace dtest {

// "NAME INLET SELECTOR ARGS" for every message a "precord NAME [INLETS]" got.
std::vector<std::string> &records();

// Registers the classes once.
void setup();

// A patcher built from a document's text (as the loader builds one).
_jpatcher *load(const std::string &json);
// The document of a patcher as saved to a handle.
std::string save(_jpatcher *p);
// A document's dictionary; the caller frees it.
_dictionary *parse(const std::string &json);
// The keys of a dictionary in their order.
std::vector<std::string> keys(_dictionary *d);
// A sub-dictionary, or the n-th element's sub-dictionary under key in an array.
_dictionary *sub(_dictionary *d, const char *key);
_dictionary *element(_dictionary *d, const char *array, long index, const char *key);
long count(_dictionary *d, const char *array);

// A box record with an object box's text at x, y.
std::string newobj(const std::string &id, const std::string &text, double x, double y);
std::string cord(const std::string &from, long outlet, const std::string &to, long inlet);
// {"boxes": [...], "lines": [...]} with extra entries first, and the
// document {"patcher": ...} around it.
std::string body(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                 const std::string &extra = "");
std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                     const std::string &extra = "");
// An object box with the text "p NAME" holding the patcher of that body.
std::string subpatcher(const std::string &id, const std::string &text, double x, double y, const std::string &body);
// An inlet or outlet box.
std::string iobox(const std::string &id, const char *cls, double x, double y);

// The box of a patcher with that id.
_jbox *box(_jpatcher *p, const char *id);
// Sends a message to the object of a box.
void send(_jbox *b, const std::string &message);

// A folder of its own for the files of one test, removed afterwards,
// with its path id.
struct TempFolder : vektest::TempFolder {
    TempFolder();
    std::string write(const std::string &name, const std::string &text);
    std::string dir;
    short path;
};

} // namespace dtest
