/* Package archives (".vekpack", zip) read and written with libarchive, and
 * the nobox class "vekzlib" that offers them by message: "getfilelist",
 * "getfiledata", "unzip" and "zipext", each answering 0 on success.
 *
 * Invariant: nothing is written for an archive until every entry of it has
 * been read without damage and names a place inside the destination (no
 * absolute names, no "..", no links leaving it); extraction goes to a
 * temporary folder inside the destination and is moved into place whole. */
#ifndef VEK_ENVIRONMENT_PACKAGES_VEKZLIB_H
#define VEK_ENVIRONMENT_PACKAGES_VEKZLIB_H
#include "kernel/vek.h"

#include <string>
#include <vector>

/* The entry names in order, folders ending with "/"; false with the reason. */
bool vekzlib_list(const std::string &archive, std::vector<std::string> &names, std::string &why);
/* The bytes of one entry. */
bool vekzlib_read(const std::string &archive, const std::string &entry, std::string &data, std::string &why);
/* Extracts into an existing folder; refuses damaged or unsafe archives whole. */
bool vekzlib_extract(const std::string &archive, const std::string &folder, std::string &why);
/* Writes the folder (its name as the top entry) as a zip archive at path,
 * through a temporary file renamed into place. */
bool vekzlib_zipfolder(const std::string &folder, const std::string &path, std::string &why);
/* A relative entry name that stays inside its folder. */
bool vekzlib_entryok(const std::string &name);

VEK_BEGIN_C
VEK_API void vekzlib_initclass(void);
VEK_END_C
#endif
