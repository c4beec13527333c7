/* Key objects (key, keyup) and the key dispatch the patcher view calls
 * for every key pressed or released while a patcher window has the
 * keyboard. Every key first reaches the clients of the global event
 * notifier ("##eventnotifier##") as "key" or "keyup" with a key record. */
#ifndef VEK_OBJECTS_KEY_H
#define VEK_OBJECTS_KEY_H
#include "kernel/vek.h"

/* The record the event notifier's clients receive; a client of "key" may
 * set bit 0 of resultflags to consume the key. */
typedef struct vek_keyrecord {
    t_atom_long character;
    t_atom_long platformcode;
    t_atom_long modifiers;       /* the application's modifier flags */
    t_atom_long independentcode;
    t_atom_long resultflags;     /* key-down only */
} vek_keyrecord;

VEK_BEGIN_C
VEK_API void key_initclass(void);
VEK_API void keyup_initclass(void);
/* 1 when the key was handled, 0 when no key (keyup) object exists. */
VEK_API long vek_unicodekeydown(long character, long platformcode, long modifiers, long independentcode);
VEK_API long vek_unicodekeydown_flags(long character, long platformcode, long modifiers, long independentcode,
                                      long resultflags);
VEK_API long vek_unicodekeyup(long character, long platformcode, long modifiers, long independentcode);
VEK_END_C
#endif
