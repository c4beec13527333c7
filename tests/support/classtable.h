// Checks a table of classes registered at first use against its functions:
// in a registry holding only what start-up registers, no row's class is
// registered yet, and each function, run in the table's order, registers
// exactly the classes and aliases of "box" and "nobox" its rows name (so a
// class added to a function without a row is caught). Classes the kernel
// makes at its own first use of them are left out of the comparison. The
// problems found, one a line; empty when the table holds.
#pragma once
#include "kernel/vek.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace vektest {

inline std::set<std::string> loaded_classes()
{
    std::set<std::string> out;
    for (const char *ns : {"box", "nobox"}) {
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(class_namespace_loaded(gensym(ns)), &n, &keys);
        for (long i = 0; i < n; i++)
            out.insert(std::string(ns) + " " + keys[i]->name);
        sysmem_freeptr(keys);
    }
    return out;
}

inline std::string row_key(const t_class_deferred &r) { return std::string(r.name_space) + " " + r.name; }

inline std::string check_class_table(const t_class_deferred *rows, long n)
{
    static const std::set<std::string> kernel_own = {
        "nobox attr",           "nobox attr_offset",     "nobox attr_offset_array", "nobox method",
        "nobox atomarray",      "nobox string",          "nobox arrayobj_atomcache", "nobox arrayobj_inlet",
        "nobox arrayobj_outlet", "nobox stringobj_inlet", "nobox stringobj_outlet"};
    std::string problems;
    std::set<std::string> start = loaded_classes();
    std::vector<class_deferred_fn> order;
    for (long i = 0; i < n; i++) {
        if (start.count(row_key(rows[i])))
            problems += row_key(rows[i]) + " is registered at start-up\n";
        if (std::find(order.begin(), order.end(), rows[i].init) == order.end())
            order.push_back(rows[i].init);
    }
    for (class_deferred_fn fn : order) {
        std::set<std::string> named, before = loaded_classes();
        for (long i = 0; i < n; i++)
            if (rows[i].init == fn)
                named.insert(row_key(rows[i]));
        fn();
        for (const std::string &key : loaded_classes())
            if (!before.count(key) && !kernel_own.count(key) && !named.erase(key))
                problems += key + " is registered by a function whose rows do not name it\n";
        for (const std::string &key : named)
            if (!before.count(key))
                problems += key + " is named by a row but its function does not register it\n";
    }
    return problems;
}

/* The body of a death test run in a fresh process (threadsafe style, so
 * nothing is registered at first use yet): checks the table `table` answers,
 * prints the problems and exits 0 when there are none. */
[[noreturn]] inline void exit_checking_class_table(const t_class_deferred *(*table)(long *n))
{
    long n = 0;
    const t_class_deferred *rows = table(&n);
    std::string problems = check_class_table(rows, n);
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    _exit(problems.empty() ? 0 : 1);
}

} // namespace vektest
