// Fuzz target: a lesson file of any bytes read as a lesson, its steps and
// topics walked, then found by a scan of its folder into the library and
// the library freed again.
#include "fuzz/fuzzfile.h"
#include "environment/lessons/lessons.h"
#include "kernel/sysmem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    // Registered before the sample below is run, since the target opens a lesson straight away and
    // doesn't set up the class itself.
    lesson_initclass();
    static const char kLesson[] = "{\"metadata\": {\"title\": \"t\", \"topics\": [\"a\"], \"id\": \"x\"}, \"files\": "
                                  "{\"html\": \"html\"}, \"steps\": [{\"start\": \"0:1:0\", \"name\": \"p.html\"}]}";
    LLVMFuzzerTestOneInput((const uint8_t *)kLesson, std::strlen(kLesson));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs over 262144 bytes are passed over before a file is written.
    if (size > (1 << 18))
        return 0;
    const short folder = fuzz_file("fuzz.veklesson", data, size);
    if (t_lesson *x = lesson_open("fuzz.veklesson", folder, 0)) {
        // The steps pointer must be null exactly when the count is 0, so the loop below can index
        // it unchecked.
        if (x->stepcount < 0 || x->stepcount > LESSON_MAXSTEPS || (x->stepcount > 0) != (x->steps != nullptr))
            std::abort();
        for (long i = 0; i < x->stepcount; i++) {
            const t_lessonstep &s = x->steps[i];
            // Each range is tested as a negated "inside", so a NaN, which fails every comparison,
            // aborts too. A stop of -1 passes; a start of -1 doesn't.
            if (!(s.start >= 0 && s.start <= LESSON_MAXTIME) || !(s.stop >= -1 && s.stop <= LESSON_MAXTIME) ||
                !s.description || !s.comment)
                std::abort();
        }
        if (x->minwidth < 0 || x->minwidth > LESSON_MAXWIDTH || x->maxwidth < 0 || x->maxwidth > LESSON_MAXWIDTH)
            std::abort();
        long count = 0;
        symbol **topics = nullptr;
        lesson_gettopics(&count, &topics);
        for (long i = 0; i < count; i++)
            lesson_hastopic(x, topics[i]);
        // Only the array is released here; its symbols are left alone.
        sysmem_freeptr(topics);
        object_free(x);
    }
    // Reached even when the open gave null, so the scan also meets refused files.
    lesson_checkfolder(folder);
    lessonbrowserglobal_cleanup();
    return 0;
}
