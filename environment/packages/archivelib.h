/* libarchive's entry points, bound at the first archive read or written.
 *
 * The programs don't link libarchive: it and the seven libraries it pulls
 * in cost every start-up a few milliseconds, while most runs never touch a
 * package archive. Invariant: a table is handed out only with every entry
 * point resolved (kernel/sharedlib.h), so a caller that got one may call
 * any of them; otherwise there is no table and the reason says why. */
#ifndef VEK_ENVIRONMENT_PACKAGES_ARCHIVELIB_H
#define VEK_ENVIRONMENT_PACKAGES_ARCHIVELIB_H
#include "kernel/sharedlib.h"

#include <archive.h>
#include <archive_entry.h>

#define VEK_ARCHIVE_FUNCTIONS(X)                                                                                   \
    X(archive_error_string)                                                                                        \
    X(archive_read_new) X(archive_read_free) X(archive_read_support_format_all) X(archive_read_support_filter_all) \
    X(archive_read_open_filename) X(archive_read_next_header) X(archive_read_data_block) X(archive_read_data)     \
    X(archive_write_new) X(archive_write_disk_new) X(archive_write_free) X(archive_write_disk_set_options)         \
    X(archive_write_set_format_zip) X(archive_write_open_fd) X(archive_write_header) X(archive_write_data)        \
    X(archive_write_data_block) X(archive_write_finish_entry) X(archive_write_close)                              \
    X(archive_entry_new) X(archive_entry_free) X(archive_entry_pathname) X(archive_entry_set_pathname)            \
    X(archive_entry_hardlink) X(archive_entry_set_hardlink) X(archive_entry_symlink) X(archive_entry_filetype)    \
    X(archive_entry_set_filetype) X(archive_entry_set_perm) X(archive_entry_set_size) X(archive_entry_size)           \
    X(archive_entry_size_is_set)

/* archivelib: one pointer for each function, named as the function;
 * archivelib_bind(soname, table, why) binds them from the library named. */
VEK_SHAREDLIB_TABLE(archivelib, VEK_ARCHIVE_FUNCTIONS)

/* The table bound once for the process from libarchive, or null with the
 * reason; later calls give the first outcome. */
const archivelib *archivelib_load(std::string &why);
#endif
