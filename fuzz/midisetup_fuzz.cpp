// Fuzz target: MIDI set-up files of any bytes, read while a driver is set
// up as at start-up. Every line reaches the MIDI system or the driver, or
// is skipped; the settings of missing ports it makes are forgotten after
// each input, so that what one input made is not taken for a leak.
#include "fuzz/fuzzfile.h"
#include "kernel/midi/midisetup.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    sysmidi_createinstance();
    static const char kInput[] = "#SM createport innum Virtual;\n#SM portabbrev innum Virtual 2;\n"
                                 "#SM portenable Virtual 1 0;\n#SM mappingenable Virtual 0 0;\nmidi driverselect;\n";
    LLVMFuzzerTestOneInput((const uint8_t *)kInput, sizeof kInput - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const short folder = fuzz_file("midi.txt", data, size);
    if (!sysmidi_getinstance())
        return 0;
    sysmidi_readsetup("midi.txt", folder);
    sysmidi_purge_missing();
    return 0;
}
