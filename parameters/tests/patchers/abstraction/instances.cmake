# Two instances of an abstraction whose parameter is named "#1", with the
# arguments alpha and beta, in a patcher that saves itself when it loads
# (vekrun): the file written names the two parameters alpha and beta.
#   cmake -DVEKRUN=... -DWORK=... -P instances.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/pnamed.vekpat ${CMAKE_CURRENT_LIST_DIR}/instances.vekpat DESTINATION ${WORK})
execute_process(COMMAND ${VEKRUN} ${WORK}/instances.vekpat OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
  TIMEOUT 120)
file(READ ${WORK}/instances.vekpat text)
file(REMOVE_RECURSE ${home} ${WORK})
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "vekrun exited with ${rc}:\n${out}${err}")
endif()
set(got "")
foreach(path obj-1::obj-1 obj-2::obj-1)
  string(JSON long ERROR_VARIABLE e1 GET "${text}" patcher parameters ${path} 0)
  string(JSON short ERROR_VARIABLE e2 GET "${text}" patcher parameters ${path} 1)
  string(APPEND got "${long}/${short};")
endforeach()
if(NOT got STREQUAL "alpha/alpha level;beta/beta level;")
  message(FATAL_ERROR "the instances' parameters are named [${got}]:\n${text}")
endif()
