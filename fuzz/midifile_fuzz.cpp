// Fuzz target: standard MIDI files as the sequencer reads them. Any bytes
// must be checked and read without harm, with and without meta events;
// whatever was read must write out as a file that checks sound and reads
// back, so the reader, the writer and the check cannot drift apart.
#include "kernel/vek.h"
#include "objects/seq.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::string why;
    long sound = vekobj::midifile_check(data, (long)size, &why);
    if ((sound == 0) != why.empty())
        std::abort();
    for (long meta : {0L, 1L}) {
        t_jmidifile *m = jmidifile_new();
        jmidifile_includemeta(m, meta);
        long read = jmidifile_readbytes(m, data, (long)size);
        if (sound < 0 && read == 0)
            std::abort(); /* the check refuses only what the reader refuses */
        t_handle h = sysmem_newhandle(0);
        long bytes = 0;
        if (read == 0 && jmidifile_writebytes(m, 0, h, &bytes) == 0) {
            if (vekobj::midifile_check((const unsigned char *)*h, bytes, &why) != 0)
                std::abort();
            t_jmidifile *again = jmidifile_new();
            jmidifile_includemeta(again, meta);
            if (jmidifile_readbytes(again, (const unsigned char *)*h, bytes) != 0)
                std::abort();
            object_free(again);
        }
        sysmem_freehandle(h);
        object_free(m);
    }
    return 0;
}
