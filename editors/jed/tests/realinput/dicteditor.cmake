# The dict box's text editor in vek under real X input: runs dicteditor.sh
# in a temporary home and work folder, under a virtual display when there
# is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P dicteditor.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/dicteditor.sh "the dict box's text editor" out.txt)
