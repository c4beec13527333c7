# The Edit and Arrange menus of a locked patcher window in vek under real X
# input: runs lockedmenus.sh in a temporary home and work folder, under a
# virtual display when there is none, and fails on any step it reports
# failed.
#   cmake -DVEK=... -DWORK=... -P lockedmenus.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/lockedmenus.sh "the menus of a locked window" out.txt)
