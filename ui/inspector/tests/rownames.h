// The names of an inspector's rows in the current view, in order.
#pragma once

#include "ui/inspector/inspector.h"
#include "kernel/sysmem.h"

#include <string>
#include <vector>

inline std::vector<std::string> row_names(t_jinspector *x)
{
    t_attreditor **rows = nullptr;
    long n = jinspector_getviewrows(x, &rows);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(attreditor_getname(rows[i])->name);
    sysmem_freeptr(rows);
    return out;
}
