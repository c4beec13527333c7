/* libarchive bound by name at first use (see archivelib.h).
 *
 * The first archivelib_load binds the table once for the process and keeps
 * the library open; later calls answer from that first outcome, so a
 * library missing at the first use stays missing with the same reason. */
#include "environment/packages/archivelib.h"

#include <mutex>

const archivelib *archivelib_load(std::string &why)
{
    static std::once_flag once;
    static archivelib lib;
    static bool ok = false;
    static std::string failure;
    std::call_once(once, [] { ok = archivelib_bind("libarchive.so.13", lib, failure); });
    if (!ok)
        why = failure;
    return ok ? &lib : nullptr;
}
