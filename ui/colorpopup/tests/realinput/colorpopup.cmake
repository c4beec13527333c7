# The colour popup in vek under real X input: runs colorpopup.sh in a
# temporary home and work folder, under a virtual display of its own, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P colorpopup.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
# A display of its own: the suite's other windows on a shared one can lie
# over the popup where the driver looks for it.
unset(ENV{DISPLAY})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/colorpopup.sh "the colour popup" out.txt)
