// A stand-in for the outside audio library, placed where the application
// looks for it beside the test program: it counts the calls of its entry
// point and keeps the argument of the last one.
extern "C" {
__attribute__((visibility("default"))) int vekaudioapi_test_calls = 0;
__attribute__((visibility("default"))) long vekaudioapi_test_argument = -1;

__attribute__((visibility("default"))) void z_sysinit(long argument)
{
    vekaudioapi_test_calls++;
    vekaudioapi_test_argument = argument;
}
}
