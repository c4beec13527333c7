/* The values a restore holds by long name between "beginrestore" and
 * "endrestore": the atoms of every entry in one array and a name's entry
 * found through an open-addressed index, both sized once for the hub's
 * parameters, so storing a value allocates nothing. A name stored again
 * takes the new atoms. The cache owns the objects its atoms hold. Not
 * locked: the hub takes its pendinglock around it. */
#pragma once

#include "kernel/types.h"

#include <cstddef>
#include <vector>

struct param_restorecache {
    explicit param_restorecache(size_t expected);
    ~param_restorecache();
    param_restorecache(const param_restorecache &) = delete;
    param_restorecache &operator=(const param_restorecache &) = delete;

    void store(symbol *name, long ac, const atom *av);
    /* The atoms held for a name, valid until the next store; false without. */
    bool find(symbol *name, long *ac, atom **av);

private:
    struct entry {
        symbol *name;
        size_t first;
        long count;
    };
    size_t slot_of(symbol *name) const;
    void grow();
    void append(long ac, const atom *av);
    std::vector<atom> atoms;
    std::vector<entry> entries;
    std::vector<long> slots;   /* entry index + 1, 0 empty */
    bool objects = false;      /* an object was ever stored */
};
