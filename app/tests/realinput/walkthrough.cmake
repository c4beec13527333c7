# The README's walk-through under real X input: runs walkthrough.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DVEKRUN=... -DEXAMPLE=... -DWORK=... -P walkthrough.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
set(ENV{VEKRUN} ${VEKRUN})
set(ENV{EXAMPLE} ${EXAMPLE})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/walkthrough.sh "the walk-through" out.txt headless.txt)
