// A controller on the ALSA sequencer for the real-input tests: a client
// NAME with one readable port, which sends a control change for each line
// "CONTROLLER VALUE [CHANNEL]" read from standard input, once someone has
// subscribed to the port (waited for up to ten seconds a line), and ends
// at the end of its input. Exit status 2 without a sequencer.
//   alsacontroller NAME < lines
#include <alsa/asoundlib.h>

#include <cstdio>
#include <unistd.h>

namespace {

bool subscribed(snd_seq_t *seq, int client, int port)
{
    snd_seq_query_subscribe_t *q;
    snd_seq_query_subscribe_alloca(&q);
    snd_seq_addr_t addr = {(unsigned char)client, (unsigned char)port};
    snd_seq_query_subscribe_set_root(q, &addr);
    snd_seq_query_subscribe_set_type(q, SND_SEQ_QUERY_SUBS_READ);
    snd_seq_query_subscribe_set_index(q, 0);
    return snd_seq_query_port_subscribers(seq, q) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    snd_seq_t *seq = nullptr;
    if (argc < 2 || snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
        std::fprintf(stderr, "alsacontroller: no ALSA sequencer\n");
        return 2;
    }
    snd_seq_set_client_name(seq, argv[1]);
    int port = snd_seq_create_simple_port(seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    int client = snd_seq_client_id(seq);
    if (port < 0 || client < 0) {
        std::fprintf(stderr, "alsacontroller: no port\n");
        snd_seq_close(seq);
        return 2;
    }
    std::printf("port %d:%d\n", client, port);
    std::fflush(stdout);
    int number = 0, value = 0, channel = 0;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        channel = 0;
        if (std::sscanf(line, "%d %d %d", &number, &value, &channel) < 2)
            continue;
        for (int i = 0; i < 100 && !subscribed(seq, client, port); ++i)
            usleep(100000);
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, port);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_ev_set_controller(&ev, channel & 15, number & 127, value & 127);
        snd_seq_event_output_direct(seq, &ev);
        std::printf("sent %d %d\n", number, value);
        std::fflush(stdout);
    }
    snd_seq_close(seq);
    return 0;
}
