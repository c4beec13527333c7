// The parameter tests' world: a started kernel with the patcher and style
// layers, the regular-expression service and the parameter system, and an
// owner class ("ptest_owner") that plays a parameter-enabled object: its
// "parameter_enable", a "valueof" attribute, the "annotation" texts the
// parameter mirrors, and the "_parameter_" twins whose disabled and menu
// states the parameter sets.
#pragma once
#include "kernel/vek.h"
#include "kernel/appinterfaces.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ptest {

struct Owner {
    object ob;
    char enabled;
    double value;
    symbol *annotation;
    symbol *annotation_name;
    char mappable;
};

// A box-space class that reports and takes a value ("ptest_valued"),
// registered once the kernel has started, as a plug-in's class would be:
// it counts the values it is given, with the thread and the innermost
// parameter context of each.
struct Valued {
    object ob;
    double value;
    long sets;
    long offmain;          // values given off the main thread
    std::string *contexts; // the parameter contexts open at the last value, innermost first ("0x10000904 ...")
    long reenter;          // set: each value is given back to its parameter, whose answer is kept
    t_vek_err reentered;
    long inside;           // values being taken now, and the most ever at once
    long overlap;
    std::function<void()> *taking;   // set: called with each value taken
};
Valued *new_valued();
// A document's object box of that text with parameter mode on and the
// given "valueof" settings.
std::string param_newobj(const std::string &id, const std::string &text, const std::string &settings);

// The twins the fixture owner carries.
extern const char *const kTwins[];

// An owner with its parameter, enabled, freed together.
class Parameter {
public:
    explicit Parameter(long type = PARAM_TYPE_FLOAT);
    ~Parameter();
    Parameter(const Parameter &) = delete;
    Parameter &operator=(const Parameter &) = delete;
    t_param_object *operator->() const { return param; }
    Owner *owner = nullptr;
    t_param_object *param = nullptr;
};

// Patcher documents: a document of box records, a patcher loaded from
// one as a file is, the patcher saved back, a box by id, and a number box
// record with parameter mode on and the given "valueof" settings (JSON
// members, such as "\"parameter_longname\": \"volume\"").
std::string document(const std::vector<std::string> &boxes);
_jpatcher *load(const std::string &json);
std::string save(_jpatcher *p);
_jbox *box(_jpatcher *p, const char *id);
void *object_of(_jpatcher *p, const char *id);
std::string param_box(const std::string &id, const std::string &cls, const std::string &settings,
                      const std::string &more = "");
// An object's value as its "getvalueof" reports it (NAN without one).
double value_of(void *o);
// The parameter of the object of a box.
t_param_object *param_of(_jpatcher *p, const char *id);
// Runs the main thread's queue until it is empty.
void run_queue();

// Attribute access on any object.
void set(void *o, const char *name, std::vector<atom> av);
void set(void *o, const char *name, double v);
std::vector<atom> get(void *o, const char *name);
double getf(void *o, const char *name);
// The atoms as text: longs plain, floats with up to six significant
// digits, symbols as they are; blank-separated.
std::string text(const std::vector<atom> &av);

// The path id of a folder.
short folder_id(const std::string &dir);

// Open and save dialogs answered in advance with a file in a folder.
class AnsweringDialog : public interface_dialog {
public:
    std::string name;
    short place = 0;
    long asked = 0;
    short answer(char *out, short *path)
    {
        asked++;
        std::snprintf(out, 512, "%s", name.c_str());
        *path = place;
        return name.empty() ? 1 : 0;
    }
    short open_dialog(char *n, short *path, unsigned int *, unsigned int *, short) override { return answer(n, path); }
    void saveas_promptset(const char *) override {}
    void saveas_autoextension(bool) override {}
    void saveas_setselectedtype(unsigned int) override {}
    short saveasdialog_extended(char *n, short *path, unsigned int *, unsigned int *, short) override
    {
        return answer(n, path);
    }
    short saveasdialog_extended_filetypelist(char *, short *, _filetype *, const _filetypelist *) override { return 1; }
    short getfolder(short *) override { return 1; }
    void dialog_setkey(unsigned int) override {}
};

} // namespace ptest
