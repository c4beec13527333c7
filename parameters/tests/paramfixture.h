// The parameter tests' world: a started kernel with the patcher and style
// layers, the regular-expression service and the parameter system, and an
// owner class ("ptest_owner") that plays a parameter-enabled object: its
// "parameter_enable", a "valueof" attribute, the "annotation" texts the
// parameter mirrors, and the "_parameter_" twins whose disabled and menu
// states the parameter sets.
#pragma once
#include "kernel/vek.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"

#include <gtest/gtest.h>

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

// Attribute access on any object.
void set(void *o, const char *name, std::vector<atom> av);
void set(void *o, const char *name, double v);
std::vector<atom> get(void *o, const char *name);
double getf(void *o, const char *name);
// The atoms as text: longs plain, floats with up to six significant
// digits, symbols as they are; blank-separated.
std::string text(const std::vector<atom> &av);

} // namespace ptest
