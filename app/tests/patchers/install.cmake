# An install into a fresh prefix: every installed file lies under it; the
# installed vekrun runs the README's example as the build's does and finds
# the externals installed with it (the sample external and the node
# bridge's package; a missing one says "No such object"); the installed
# vek tells its version without a display.
#   cmake -DBUILD=... -DSOURCE=... -DWORK=... -DVERSION=... -P install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
file(REMOVE_RECURSE ${WORK})
set(prefix "${WORK}/pre fix")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install failed (${rc}):\n${out}${err}")
endif()
file(STRINGS ${BUILD}/install_manifest.txt installed)
foreach(f ${installed})
  string(FIND "${f}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "installed outside the prefix: ${f}")
  endif()
endforeach()
foreach(f bin/vek bin/vekrun lib/vek/resources/interfaces/vekinterface.json lib/vek/resources/interfaces/themes/default.vektheme
    lib/vek/Frameworks/VekAudioAPI.framework/VekAudioAPI.so "lib/vek/packages/Node for Vek/externals/veknode.vkl_x86_64")
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

vek_make_test_home(home)
unset(ENV{DISPLAY})
execute_process(COMMAND ${prefix}/bin/vekrun ${SOURCE}/examples/hello.vekpat OUTPUT_VARIABLE out ERROR_VARIABLE err
  RESULT_VARIABLE rc TIMEOUT 60)
file(READ ${SOURCE}/examples/hello.txt want)
if(NOT rc EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "the installed vekrun on hello.vekpat (exit ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${prefix}/bin/vekrun --for 2 ${CMAKE_CURRENT_LIST_DIR}/installed.vekpat
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
string(FIND "${out}" "No such object" missing)
string(FIND "${out}" "veknode: argument must be a <path>" node)
if(NOT rc EQUAL 0 OR NOT missing EQUAL -1 OR node EQUAL -1)
  message(FATAL_ERROR "the installed vekrun did not find its externals (exit ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${prefix}/bin/vek --version OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 30)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "vek ${VERSION}\n")
  message(FATAL_ERROR "the installed vek --version: exit ${rc}, ${out}")
endif()
file(REMOVE_RECURSE ${WORK} ${home})
