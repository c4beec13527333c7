// Fixtures of the console tests: the console's core interface installed
// over a started kernel, a poster class whose post name each instance
// chooses ("ctpost"), a client that records the model's notifications
// ("ctclient"), and helpers to drain the main-thread queue and read the
// store back.
#pragma once
#include "ui/console/vekwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ctest {

// A poster: answers "postname" with its name; with a badge, answers
// "info" with its stand-in and the badge, as a watchpoint does.
struct Poster {
    object ob;
    symbol *name;
    object *standin;
    t_atom_long badge;
};
Poster *poster(const char *name);

// Every notification of the model: message and data value.
struct Client {
    object ob;
    std::vector<std::pair<std::string, t_ptr_int>> *heard;
};
Client *client();
void free_client(Client *c);

// Runs the main-thread queues until nothing is pending.
void drain();
// The texts of the store, in order.
std::vector<std::string> store_texts();
// The console text of the whole store.
std::string console_text();
// Empties the store and the queue.
void reset();

} // namespace ctest
