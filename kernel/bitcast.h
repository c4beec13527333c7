/* The bits of a value read as another type of the same size. */
#ifndef VEK_KERNEL_BITCAST_H
#define VEK_KERNEL_BITCAST_H

#include <cstring>
#include <type_traits>

template <typename To, typename From> inline To vek_bit_cast(const From &from)
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable<From>::value &&
                      std::is_trivially_copyable<To>::value,
                  "a bit cast keeps every byte");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

#endif
