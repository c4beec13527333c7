/* The functions behind the kernel's modifier-key and mouse-button queries.
 * Each answers a word; the input-state interface answers true when its low
 * 16 bits are non-zero (the whole word for the left button). The defaults
 * are the windows' keyboard and mouse functions; a test may put its own in
 * place to see how the answers are read. */
#ifndef VEK_APP_INPUTSTATE_H
#define VEK_APP_INPUTSTATE_H

struct vekapp_inputfunctions {
    long (*cmdperiod)(void);
    long (*option)(void);
    long (*shift)(void);
    long (*command)(void);
    long (*anykey)(void);
    long (*optionkeys)(void);
    long (*iskey)(short key);
    long (*control)(void);
    long (*capslock)(void);
    long (*leftbutton)(void);
};

vekapp_inputfunctions vekapp_inputfunctions_default();
/* Replaces the functions; answers the ones in place before. */
vekapp_inputfunctions vekapp_setinputfunctions(const vekapp_inputfunctions &fns);
#endif
