/* Whether the build runs under AddressSanitizer, which the memory code
 * must know to leave records to the sanitizer's own heap: GCC says so with
 * __SANITIZE_ADDRESS__, clang only through __has_feature. */
#ifndef VEK_KERNEL_ASAN_H
#define VEK_KERNEL_ASAN_H
#if defined(__SANITIZE_ADDRESS__)
#define VEK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEK_ASAN 1
#endif
#endif
#endif
