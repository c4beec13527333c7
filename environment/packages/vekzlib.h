/* Package archives (".vekpack", zip) read and written with libarchive, and
 * the nobox class "vekzlib" that offers them by message: "getfilelist",
 * "getfiledata", "unzip", "zipext", "unvekzip" (a project archive: the
 * project file's name and folder come back) and "vekzip", each answering 0 on success.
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
/* What an archive may hold: files (links count as files), folder entries,
 * bytes of one entry and of the whole (compression is no reason to write
 * more), bytes of an entry read alone. The counts are well above what a
 * real package holds and low enough that an archive of empty entries by the
 * million is refused within a second or two. */
#define VEKZLIB_FILES_MAX 250000u
#define VEKZLIB_FOLDERS_MAX 250000u
#define VEKZLIB_ENTRY_MAX (1ull << 30)
#define VEKZLIB_TOTAL_MAX (4ull << 30)
#define VEKZLIB_READ_MAX (64u << 20)

/* The first pass of an extraction alone: true when the archive reads whole
 * and every entry is a file, a folder or a link that stays inside, named
 * once, within the limits; false with the reason naming the entry. */
bool vekzlib_check(const std::string &archive, std::string &why);
/* Extracts into an existing folder; refuses damaged or unsafe archives
 * whole, as vekzlib_check does, before anything is written. */
bool vekzlib_extract(const std::string &archive, const std::string &folder, std::string &why);
/* Writes the folder (its name as the top entry) as a zip archive at path,
 * through a temporary file renamed into place. */
bool vekzlib_zipfolder(const std::string &folder, const std::string &path, std::string &why);
/* Unpacks a project archive (one top folder holding a ".vekproj") into
 * dest, refusing it when that folder is already there; gives the folder
 * made and the project file's name. */
bool vekzlib_unpackproject(const std::string &archive, const std::string &dest, std::string &folder,
                           std::string &project, std::string &why);
/* A relative entry name that stays inside its folder. */
bool vekzlib_entryok(const std::string &name);

VEK_BEGIN_C
VEK_API void vekzlib_initclass(void);
VEK_END_C
#endif
