/* The document loader on a generated 5,000-box patcher that uses one
 * abstraction 100 times: locate + load of the whole document (the JSON
 * cache parses the abstraction once per load), and the abstraction loaded
 * 100 times cold (a top-level load each, a parse each) against 100 times
 * inside one bulk load (one parse). Each iteration's parses are reported.
 *
 * The patcher document's own loading from its dictionary belongs to the
 * patcher layer and is not linked here: a stand-in "jpatcher" class makes
 * each box's object by name through newload, as box creation does, so an
 * abstraction box goes through the lookup and the loader; plain boxes are a
 * trivial registered class.
 *
 * Run: build-rel/bench/bench_loader (the files are made under /tmp and
 * removed at exit). */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBoxes = 5000, kUses = 100, kAbstractionBoxes = 20;

/* ---- the stand-in patcher ---- */

struct standin {
    object ob;
    std::vector<object *> *objects;
};
vekclass *s_patcherclass, *s_boxclass;

void *standin_new(symbol *, long argc, atom *argv)
{
    standin *x = (standin *)object_alloc(s_patcherclass);
    x->objects = new std::vector<object *>;
    _dictionary *d = argc > 0 && atomisdictionary(argv) ? (_dictionary *)atom_getobj(argv) : nullptr;
    object *boxes = nullptr;
    long n = 0;
    atom *av = nullptr;
    if (d && dictionary_getatomarray(d, gensym("boxes"), &boxes) == VEK_ERR_NONE && boxes)
        atomarray_getatoms((_atomarray *)boxes, &n, &av);
    for (long i = 0; i < n; i++) {
        object *box = nullptr;
        const char *text = nullptr;
        if (!atomisdictionary(av + i) ||
            dictionary_getdictionary((_dictionary *)atom_getobj(av + i), gensym("box"), &box) != VEK_ERR_NONE ||
            dictionary_getstring((_dictionary *)box, gensym("text"), &text) != VEK_ERR_NONE)
            continue;
        long ac = 0;
        atom *words = nullptr;
        atom_setparse(&ac, &words, text);
        if (ac > 0 && atom_gettype(words) == ATOM_SYM)
            if (object *o = (object *)newload(atom_getsym(words), ac - 1, words + 1))
                x->objects->push_back(o);
        sysmem_freeptr(words);
    }
    loadbang_queueobject(x);
    return x;
}

void standin_free(standin *x)
{
    loadbang_deleteobject(x);
    for (object *o : *x->objects)
        object_free(o);
    delete x->objects;
}

void *plainbox_new(symbol *, long, atom *) { return object_alloc(s_boxclass); }

/* ---- the files ---- */

std::string box_json(int i, const std::string &text)
{
    std::ostringstream out;
    out << "{\"box\": {\"id\": \"obj-" << i << "\", \"maxclass\": \"newobj\", \"numinlets\": 2, \"numoutlets\": 1, "
        << "\"outlettype\": [\"\"], \"patching_rect\": [" << (i % 40) * 60 << ".0, " << (i / 40) * 30
        << ".0, 55.0, 22.0], \"text\": \"" << text << "\"}}";
    return out.str();
}

std::string patcher_json(int boxes, int uses)
{
    std::ostringstream out;
    out << "{\"patcher\": {\"fileversion\": 1, \"appversion\": {\"major\": 8, \"minor\": 6, \"revision\": 4}, "
        << "\"rect\": [100.0, 100.0, 640.0, 480.0], \"boxes\": [";
    int step = uses ? boxes / uses : 0;
    for (int i = 0; i < boxes; i++) {
        bool abstraction = step && i % step == 0 && i / step < uses;
        out << (i ? ",\n" : "") << box_json(i, abstraction ? "benchabs 1 2" : "plainbox " + std::to_string(i));
    }
    out << "], \"lines\": []}}";
    return out.str();
}

struct files {
    std::string root;
    short folder = 0;
    ~files()
    {
        nftw(root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
};

files &setup()
{
    static files *f = [] {
        fileformat_init();
        path_init();
        vekclass *p = class_new("jpatcher", (method)standin_new, (method)standin_free, sizeof(standin), nullptr,
                                ATOM_GIMME, 0);
        class_register(gensym("nobox"), p);
        s_patcherclass = p;
        vekclass *b = class_new("plainbox", (method)plainbox_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
        class_register(gensym("box"), b);
        s_boxclass = b;
        static files made;   /* removes the folder at exit */
        files *out = &made;
        char tmpl[] = "/tmp/vek-bench-loader-XXXXXX";
        char resolved[4096];
        out->root = realpath(mkdtemp(tmpl), resolved);
        std::ofstream(out->root + "/big.vekpat") << patcher_json(kBoxes - kUses, kUses);
        std::ofstream(out->root + "/benchabs.vekpat") << patcher_json(kAbstractionBoxes, 0);
        out->folder = path_new_from_folder(out->root.c_str());
        path_searchpath_add(out->folder, 0);
        return out;
    }();
    return *f;
}

void BM_LocateAndLoad(benchmark::State &state)
{
    setup();
    long parses = 0, loads = 0;
    for (auto _ : state) {
        char name[VEK_PATH_MAX] = "big";
        short path = 0;
        t_fourcc type = 0;
        const t_fourcc json[] = {VEK_FOURCC('J', 'S', 'O', 'N')};
        if (locatefile_extended(name, &path, &type, json, 1) != 0) {
            state.SkipWithError("big.vekpat not found");
            break;
        }
        long before = loader_jsonparsecount();
        void *p = fileload(name, path);
        parses += loader_jsonparsecount() - before;
        loads++;
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        object_free(p);
    }
    state.counters["parses_per_load"] = loads ? (double)parses / loads : 0;
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_LocateAndLoad)->Unit(benchmark::kMillisecond);

/* The abstraction 100 times: cold (each a top-level load of its own) or
 * inside one bulk load that keeps the JSON cache. */
void abstraction_loads(benchmark::State &state, bool cached)
{
    files &f = setup();
    long parses = 0, rounds = 0;
    for (auto _ : state) {
        long before = loader_jsonparsecount();
        if (cached)
            jpatcher_bulk_load_begin();
        for (int i = 0; i < kUses; i++)
            object_free(jpatcher_load("benchabs.vekpat", f.folder, 0, nullptr));
        if (cached)
            jpatcher_bulk_load_end();
        parses += loader_jsonparsecount() - before;
        rounds++;
    }
    state.counters["parses_per_100"] = rounds ? (double)parses / rounds : 0;
}

void BM_Abstraction100Cold(benchmark::State &state) { abstraction_loads(state, false); }
void BM_Abstraction100Cached(benchmark::State &state) { abstraction_loads(state, true); }
BENCHMARK(BM_Abstraction100Cold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Abstraction100Cached)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
