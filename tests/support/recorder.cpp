// The message recorder (see recorder.h). Its class has one "anything"
// method, which every message without a method of its own reaches, so
// bang, int, float and list arrive as those selectors with their atoms.
#include "tests/support/recorder.h"
#include "tests/support/atoms.h"

#include <gtest/gtest.h>

#include <mutex>

namespace vektest {

namespace {

struct recorder {
    object ob;
    long inletnum;
    bool numbered;
    std::vector<std::string> *log;
};

vekclass *s_class;

void recorder_anything(recorder *x, symbol *s, long argc, atom *argv)
{
    std::string line = message_text(s, argc, argv, ATOM_GETTEXT_RAWQUOTE);
    x->log->push_back(x->numbered ? std::to_string(proxy_getinlet(x)) + " " + line : line);
}

vekclass *recorder_class()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_class = class_new("vektest_recorder", nullptr, nullptr, sizeof(recorder), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_class, (method)recorder_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(s_class, (method)recorder_anything, "error", ATOM_GIMME, 0);
    });
    return s_class;
}

} // namespace

Recorder::Recorder(long inlets, bool numbered)
{
    recorder *x = (recorder *)object_alloc(recorder_class());
    x->log = new std::vector<std::string>();
    x->numbered = numbered;
    for (long i = inlets - 1; i >= 1; i--)
        proxy_new(x, i, &x->inletnum);
    box = (object *)x;
}

Recorder::~Recorder()
{
    delete ((recorder *)box)->log;
    object_free(box);
}

void Recorder::listen(void *from, long outlet, long inlet)
{
    void *dest = inlet == 0 ? (void *)box : (void *)inlet_nth(box, inlet);
    ASSERT_TRUE(outlet_nth(from, outlet)) << "no outlet " << outlet;
    ASSERT_EQ(outlet_add(outlet_nth(from, outlet), dest), VEK_ERR_NONE);
}

std::vector<std::string> Recorder::take()
{
    std::vector<std::string> out;
    out.swap(*((recorder *)box)->log);
    return out;
}

} // namespace vektest
