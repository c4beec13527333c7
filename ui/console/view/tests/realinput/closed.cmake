# A console closed by the user stays closed at the next start, in vek under
# real X input: runs closed.sh in a temporary home and work folder, under a
# virtual display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P closed.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/closed.sh "the closed console" out.txt)
