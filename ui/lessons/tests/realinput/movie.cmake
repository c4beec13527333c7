# A movie lesson in vek under real X input: runs movie.sh with the test
# movie player external beside the patcher, in a temporary home and work
# folder, under a virtual display when there is none.
#   cmake -DVEK=... -DEXTERNAL=... -DWORK=... -P movie.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(ENV{MOVIE_EXTERNAL} ${EXTERNAL})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/movie.sh "the movie lesson" out.txt)
