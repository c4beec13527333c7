/* The sound-file information of the host API, asked of a jsoundfile by
 * name: the record is filled only when every step succeeded. */
#include "audio/jsoundfile.h"
#include "kernel/vek.h"

#include <cstring>

// Opens a temporary jsoundfile, asks it for rate, length, sample size and channel count, and frees
// it before filling the caller's record. A type of 0 is first looked up from the name and path.
// Null arguments or an object that cannot be made give -1, while errors from the lookup or the
// open are passed on unchanged.
long sndfile_info(const char *name, short path, t_fourcc type, t_sndfile_info *info)
{
    if (!name || !info)
        return -1;
    if (type == 0) {
        if (short err = getfiletype(name, path, &type))
            return err;
    }
    void *sf = object_new(gensym("nobox"), gensym("jsoundfile"));
    if (!sf)
        return -1;
    long err = (long)(t_ptr_int)object_method(sf, gensym("open"), (void *)(t_ptr_int)path, (void *)name);
    if (err) {
        object_free(sf);
        return err;
    }
    unsigned long long frames = 0;
    long sr = (long)(t_ptr_int)object_method(sf, gensym("getsr"));
    object_method(sf, gensym("getlength64"), &frames);
    long bits = (long)(t_ptr_int)object_method(sf, gensym("getbitspersample"));
    long channels = (long)(t_ptr_int)object_method(sf, gensym("getchannelcount"));
    object_free(sf);
    long long bytes = bits / 8;
    info->sr = (t_int32)sr;
    info->samplesize = bytes;
    info->length = bytes * (long long)frames;
    info->filetype = type;
    info->zero1 = 0;
    std::strncpy(info->name, name, sizeof info->name - 1);
    // strncpy writes no terminator when the name fills the field, so the last byte is set here;
    // longer names are cut.
    info->name[sizeof info->name - 1] = 0;
    info->zero2 = 0;
    info->channels = (t_int32)channels;
    info->framesize = (long long)channels * bytes;
    info->frames = info->framesize ? info->length / info->framesize : 0;
    info->zero3 = info->zero4 = info->zero5 = 0;
    return 0;
}

long sndfile_writeheader(void) { return -1; }
