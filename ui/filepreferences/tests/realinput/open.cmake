# The File Preferences window opened in vek from a message box under real X
# input: runs open.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P open.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/open.sh "the File Preferences window" out.txt)
