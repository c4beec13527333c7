# The MIDI setup window's place kept in vek under a window manager and real
# X input: runs place.sh in a temporary home and work folder, under a
# virtual display when there is none, and fails on any step it reports
# failed.
#   cmake -DVEK=... -DWORK=... -P place.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/place.sh "the MIDI setup window's place" out.txt)
