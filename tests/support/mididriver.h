// A MIDI driver of the tests' own (class "testmidi"): it logs the methods
// the MIDI system calls, records the bytes sent to its ports, makes and
// deletes ports when asked by message, writes and reads back one line of
// its own settings, and feeds packets into the MIDI system from a thread.
#pragma once
#include "kernel/vek.h"
#include "tests/support/home.h"
#include "tests/support/tempfolder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace miditest {

// A fresh data folder (XDG_DATA_HOME) for the MIDI set-up files a test
// writes; the old setting comes back and the folder goes when it ends.
struct ScratchHome {
    ScratchHome() : folder("vek-midi"), data("XDG_DATA_HOME", folder.root().c_str()), path(folder.root()) {}
    vektest::TempFolder folder;
    vektest::ScopedEnv data;
    std::string path;
};

struct TestDriver {
    _mididriver d;
    std::vector<std::string> *calls;
    std::vector<std::vector<long>> *sent;
    std::mutex *lock;
    std::thread *feeder;
    t_atom_long setting;               /* read back from its set-up file */
    long refuse_delete;

    static void send(void *driver, _midiportinfo *, long count, long b1, long b2, long b3)
    {
        TestDriver *x = (TestDriver *)driver;
        std::lock_guard<std::mutex> g(*x->lock);
        std::vector<long> bytes = {b1, b2, b3};
        bytes.resize((size_t)count);
        x->sent->push_back(bytes);
    }
    void log(const std::string &s)
    {
        std::lock_guard<std::mutex> g(*lock);
        calls->push_back(s);
    }

    // Classes: "testmidi" makes and deletes ports by message, "testmidi_plain" does not.
    static vekclass *cls(bool plain = false)
    {
        static vekclass *classes[2] = {make_class("testmidi", false), make_class("testmidi_plain", true)};
        return classes[plain ? 1 : 0];
    }
    static vekclass *make_class(const char *name, bool plain)
    {
        vekclass *c = class_new(name, nullptr, (method)+[](TestDriver *x) {
            x->join();
            delete x->calls;
            delete x->sent;
            delete x->lock;
        }, sizeof(TestDriver), nullptr, ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x) {
            x->d.d_usable = 1;
            x->log("mididriverinfo");
        }, "mididriverinfo", ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x, void *) { x->log("setup"); }, "setup", ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x) { x->log("openports"); }, "openports", ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x) { x->log("stop"); }, "stop", ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x, _midiportinfo *p, long previous) {
            x->log("portenable " + std::string(p->p_name->name) + " " + std::to_string(p->p_enabled) + " " +
                   std::to_string(previous));
        }, "portenable", ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x, symbol *md, binbuf *b) {
            textpreferences_addraw(b, "ssl", md, gensym("testsetting"), (int)x->setting);
        }, "saveprefs", ATOM_CANT, 0);
        class_addmethod(c, (method)+[](TestDriver *x, t_atom_long v) { x->setting = v; }, "testsetting", ATOM_LONG,
                        0);
        if (!plain) {
            for (const char *sel : {"createinport", "createoutport"})
                class_addmethod(c, (method)+[](TestDriver *x, symbol *s, long argc, atom *argv) {
                    long isinput = s == gensym("createinport");
                    x->log(std::string(s->name) + " " + atom_getsym(argv)->name);
                    (void)argc;
                    sysmidi_createport(sysmidi_uniqueid(), nullptr, atom_getsym(argv), x, isinput,
                                       MIDIPORT_ENABLED | MIDIPORT_BYMESSAGE | MIDIPORT_SAVE);
                }, sel, ATOM_GIMME, 0);
            for (const char *sel : {"deleteinport", "deleteoutport"})
                class_addmethod(c, (method)+[](TestDriver *x, _midiportinfo *, long, short *result) {
                    *result = x->refuse_delete ? 0 : 1;
                }, sel, ATOM_CANT, 0);
        }
        class_register(gensym("nobox"), c);
        return c;
    }

    static TestDriver *make(const char *name, bool plain = false)
    {
        TestDriver *x = (TestDriver *)object_alloc(cls(plain));
        x->d.d_name = gensym(name);
        x->d.d_send = send;
        x->calls = new std::vector<std::string>;
        x->sent = new std::vector<std::vector<long>>;
        x->lock = new std::mutex;
        return x;
    }

    _midiportinfo *port(const char *name, long isinput, long flags = MIDIPORT_ENABLED | MIDIPORT_SAVE)
    {
        return sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym(name), this, isinput, flags);
    }

    // Queues count copies of the bytes from a thread; packet i gets time base + i.
    void feed(_midiportinfo *p, std::vector<unsigned char> bytes, long count, long stamp, double base)
    {
        join();
        feeder = new std::thread([=] {
            for (long i = 0; i < count; i++)
                sysmidi_enqbigpacket(p, bytes.data(), (long)bytes.size(), stamp, base + (double)i);
        });
    }
    void join()
    {
        if (feeder) {
            feeder->join();
            delete feeder;
            feeder = nullptr;
        }
    }
    std::vector<std::string> calllog()
    {
        std::lock_guard<std::mutex> g(*lock);
        return *calls;
    }
};

// What the scheduler hands the raw-input hook: whole packets with their times.
struct Delivered {
    _midiportinfo *port;
    std::vector<unsigned char> bytes;
    double time;
};

inline std::vector<Delivered> &delivered()
{
    static std::vector<Delivered> v;
    return v;
}

inline void record_input(long kind, void *, t_atom_long, _midiportinfo *port, unsigned char *data, long length,
                         double time)
{
    if (kind == 2)
        delivered().push_back({port, std::vector<unsigned char>(data, data + length), time});
}

} // namespace miditest
