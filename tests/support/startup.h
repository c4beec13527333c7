// The start-up list of the test programs (and of the benchmarks and test
// servers built like them): the steps of the layers the program links, in
// the application's order, each one function of one library. A program
// says which layers it has with vek_link_layers (CMake), which compiles
// tests/support/startup.cpp into it knowing them.
#pragma once

namespace vektest {

// Runs the list once: the layers' class-registration hooks, the kernel with
// these target flags, then the layers' start-up as a program without the
// application's own steps has it (the vek object, the preferences, the
// remote server, the patcher classes). A later call only ORs the flags in,
// as vek_core_init does.
void start(long target_flags);

} // namespace vektest
