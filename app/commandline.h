/* What the two programs, vek and vekrun, share of their command lines: the
 * version line, the refusal of a word they do not know, and the check of
 * a "--log" level. Each answers "--help" and "--version" before anything
 * starts, so neither needs a display or a kernel for them. */
#ifndef VEK_APP_COMMANDLINE_H
#define VEK_APP_COMMANDLINE_H
#include "kernel/logger.h"

#include <cstdio>
#include <string>

/* The exit status of a wrong command line. */
constexpr int kVekUsageError = 2;

/* "PROGRAM VERSION" on standard output; 0. */
inline int vek_print_version(const char *program)
{
    std::printf("%s %s\n", program, VEK_VERSION_STRING);
    return 0;
}

/* A word that starts with "-" but is no option of the program. */
inline int vek_unknown_option(const char *program, const std::string &option)
{
    std::fprintf(stderr, "%s: unknown option %s (%s --help lists the options)\n", program, option.c_str(), program);
    return kVekUsageError;
}

/* Whether argv[i] is an option both programs have: "--help" (the usage
 * on standard output), "--version" or "--log" with a level, which i steps
 * over. status is then -1 to go on, or the exit status to end with at
 * once (0 after help or version, 2 for a missing or unknown level). */
inline bool vek_common_option(const char *program, const char *usage, int argc, char **argv, int &i, int &status)
{
    const std::string a = argv[i];
    status = -1;
    if (a == "--help") {
        std::fputs(usage, stdout);
        status = 0;
    } else if (a == "--version") {
        status = vek_print_version(program);
    } else if (a == "--log") {
        if (i + 1 >= argc || veklogger_levelfromname(argv[i + 1]) < 0) {
            std::fprintf(stderr, "%s: --log wants a level (trace, debug, info, warn, error, critical or off)%s%s\n",
                         program, i + 1 < argc ? ", not " : "", i + 1 < argc ? argv[i + 1] : "");
            status = kVekUsageError;
        }
        i++; /* the kernel reads the level */
    } else {
        return false;
    }
    return true;
}

#endif
