# The operator help bubble in vek under real X input: runs helpover.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DEXTERNALS=<folder of helpoverprobe> -DWORK=... -P helpover.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(ENV{VEK_HELPOVER_EXTERNALS} ${EXTERNALS})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/helpover.sh "the operator help bubble" out.txt)
