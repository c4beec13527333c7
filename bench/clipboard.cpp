// Copy and paste through the editing controller and the clipboard: copying
// 1,000 boxes with their 999 cords to the clipboard, and pasting them back
// as one undoable step (milliseconds each way); and one completion query of
// the object box with ranking over every registered class, as one key press
// costs (microseconds; the target is under 2 ms), and again with a user
// history of 100,000 matching texts (milliseconds).
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/completion.h"
#include "kernel/appinterfaces.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/vekpatcher.h"
#include "patcher/clipboard/jclipboard.h"
#include "patcher/clipboard/systemclip.h"
#include "bench/uibox.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr long kBoxes = 1000, kColumns = 40, kClasses = 1500;

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vekbench::editor_start("clipboard");
    jclipboard_initclass(); /* made with the kernel object "vek" in programs */
}

// 40 x 25 boxes in a chain: box i feeds box i + 1.
_jpatcher *chain(std::vector<atom> &boxes)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("vekclass"), gensym("benchbox"));
    _jbox *previous = nullptr;
    for (long i = 0; i < kBoxes; i++) {
        atom r[4];
        atom_setfloat(r, (double)(i % kColumns) * 80), atom_setfloat(r + 1, (double)(i / kColumns) * 60);
        atom_setfloat(r + 2, 50), atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        atom a, res;
        atom_setobj(&a, d);
        jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
        _jbox *b = (_jbox *)atom_getobj(&res);
        if (previous)
            jpatcher_connectobj(p, previous, 0, b, 0, 0, 0, 0);
        previous = b;
        boxes.push_back(res);
    }
    object_free(d);
    return p;
}

_jpatchercontroller *controller(_jpatcher *p) { return (_jpatchercontroller *)jpatcher_get_controller(p); }

void BM_Copy1000Boxes(benchmark::State &state)
{
    setup();
    std::vector<atom> boxes;
    _jpatcher *p = chain(boxes);
    for (auto _ : state)
        jpatchercontroller_copyboxes(controller(p), (long)boxes.size(), boxes.data(), 0);
    long n = 0;
    systemclip_gettext(&n, nullptr);
    state.counters["clipboard_bytes"] = (double)n;
    object_free(p);
}
BENCHMARK(BM_Copy1000Boxes)->Unit(benchmark::kMillisecond);

void BM_Paste1000Boxes(benchmark::State &state)
{
    setup();
    std::vector<atom> boxes;
    _jpatcher *source = chain(boxes);
    jpatchercontroller_copyboxes(controller(source), (long)boxes.size(), boxes.data(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        state.ResumeTiming();
        jpatchercontroller_paste(controller(p));
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
    object_free(source);
}
BENCHMARK(BM_Paste1000Boxes)->Unit(benchmark::kMillisecond);

// One key press: the query of the names beginning with the word, then
// their ranking, over the registered classes and 1,500 more.
void BM_CompletionQueryAndRank(benchmark::State &state)
{
    setup();
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (long i = 0; i < kClasses; i++) {
            std::string name = (i % 3 ? "bench." : "metro") + std::to_string(i);
            class_register(gensym("box"), class_new(name.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0, 0));
        }
    }
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    _jbox *box = newobject_sprintf(p, "@vekclass newobj @text metro @patching_rect 0 0 80 20");
    const char *word = state.range(0) ? "metro1" : "m";
    long found = 0;
    for (auto _ : state) {
        long n = 0, sort = 0;
        symbol **names = nullptr, **kinds = nullptr;
        _hashtab *history = nullptr;
        completion_query(box, word, COMPLETION_NAME, &n, &names, &kinds, &history, &sort);
        completion_rank(n, names, kinds, word, history, nullptr);
        found = n;
        sysmem_freeptr(names), sysmem_freeptr(kinds);
        if (history)
            object_free(history);
    }
    state.counters["candidates"] = (double)found;
    object_free(p);
}
BENCHMARK(BM_CompletionQueryAndRank)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same key press with a user history of 100,000 texts that all match
// the word (as the environment's history link hands them over).
std::vector<std::pair<symbol *, t_atom_long>> &big_history()
{
    static std::vector<std::pair<symbol *, t_atom_long>> h;
    if (h.empty())
        for (long i = 0; i < 100000; i++)
            h.emplace_back(gensym(("metro " + std::to_string(i)).c_str()), 100000 - i);
    return h;
}

// The user history as the environment would answer it: every entry holding the text.
class BigHistory : public interface_environment {
public:
    void userhistory_foreach(symbol *, const char *text, vek_history_fn fn, void *arg) override
    {
        for (const auto &[entry, date] : big_history())
            if (std::strstr(entry->name, text))
                fn(entry, date, arg);
    }
    long vek_safemode_get() override { return 0; }
    void userhistory_add(symbol *, symbol *, symbol *, symbol *) override {}
};

void BM_CompletionWithALargeHistory(benchmark::State &state)
{
    setup();
    big_history();
    static BigHistory history_answers;
    set_environment_interface(&history_answers);
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    _jbox *box = newobject_sprintf(p, "@vekclass newobj @text metro @patching_rect 0 0 80 20");
    for (auto _ : state) {
        long n = 0, sort = 0;
        symbol **names = nullptr, **kinds = nullptr;
        _hashtab *history = nullptr;
        completion_query(box, "metro", COMPLETION_NAME, &n, &names, &kinds, &history, &sort);
        completion_rank(n, names, kinds, "metro", history, nullptr);
        sysmem_freeptr(names), sysmem_freeptr(kinds);
        if (history)
            object_free(history);
    }
    set_environment_interface(nullptr);
    object_free(p);
}
BENCHMARK(BM_CompletionWithALargeHistory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
