/* What few records have, by record: made at the first entry, gone with the
 * last. Not locked: each table's user guards it. */
#ifndef VEK_KERNEL_SIDETABLE_H
#define VEK_KERNEL_SIDETABLE_H
#include <new>
#include <unordered_map>

template <typename K, typename V>
struct sidetable {
    std::unordered_map<const K *, V> *map = nullptr;

    V *find(const K *k) const
    {
        if (!map)
            return nullptr;
        auto it = map->find(k);
        return it == map->end() ? nullptr : &it->second;
    }
    bool set(const K *k, const V &v) /* false when out of memory */
    {
        try {
            if (!map)
                map = new std::unordered_map<const K *, V>();
            (*map)[k] = v;
            return true;
        } catch (const std::bad_alloc &) {
            drop_if_empty();
            return false;
        }
    }
    void erase(const K *k)
    {
        if (map)
            map->erase(k);
        drop_if_empty();
    }
    void drop_if_empty()
    {
        if (map && map->empty()) {
            delete map;
            map = nullptr;
        }
    }
};

#endif
