/* System libraries opened at their first use instead of linked: a library
 * the programs link costs every start-up its loading and relocation, so
 * those that most runs never touch (archives, base64 and digests) are bound
 * by name when first needed.
 *
 * Invariant: a binding is all or nothing. The slots are written only when
 * every name was found, so a caller holding a bound table may call any
 * entry of it; otherwise the library is closed again and the reason names
 * the library and what was missing. */
#ifndef VEK_KERNEL_SHAREDLIB_H
#define VEK_KERNEL_SHAREDLIB_H
#include <cstddef>
#include <string>

/* Opens soname and stores the address of names[i] in *slots[i] for each of
 * the count names; false with the reason, and no slot touched, when the
 * library can't be opened or lacks one of them. The library stays open. */
bool sharedlib_bind(const char *soname, const char *const *names, void **const *slots, size_t count,
                    std::string &why);

/* Declares a table type of one pointer per function of LIST (an X-macro of
 * function names), each named and typed as the function, and a function
 * NAME_bind(soname, table, why) that binds all of them. */
#define VEK_SHAREDLIB_FIELD(fn) decltype(&::fn) fn = nullptr;
#define VEK_SHAREDLIB_NAME(fn) #fn,
#define VEK_SHAREDLIB_SLOT(fn) (void **)&table.fn,
#define VEK_SHAREDLIB_TABLE(NAME, LIST)                                                                  \
    struct NAME {                                                                                      \
        LIST(VEK_SHAREDLIB_FIELD)                                                                      \
    };                                                                                                 \
    inline bool NAME##_bind(const char *soname, NAME &table, std::string &why)                         \
    {                                                                                                  \
        static const char *const names[] = {LIST(VEK_SHAREDLIB_NAME)};                                 \
        void **const slots[] = {LIST(VEK_SHAREDLIB_SLOT)};                                              \
        return sharedlib_bind(soname, names, slots, sizeof names / sizeof names[0], why);             \
    }
#endif
