# Starts vek on a patcher that quits once loaded, followed by a hostile deep
# link: a missing path, an absolute path, "..", an unknown domain, printf
# conversions, a named pipe, a link to a device, a message hidden in the
# name, and a patcher named after the link. Each is refused with a line
# saying why and nothing else is opened; a link to a patcher on the search
# path opens it.
#   cmake -DVEK=... -DPATCHER=... -P deeplink.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(work "${home}/work")
file(MAKE_DIRECTORY ${work})
file(READ ${PATCHER} quitter)
file(WRITE ${work}/quit.vekpat "${quitter}")
file(WRITE ${work}/linked.vekpat "${quitter}")
string(REPLACE "print started" "print afterlink" after "${quitter}")
file(WRITE ${work}/after.vekpat "${after}")
file(WRITE ${work}/empty.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}")
execute_process(COMMAND mkfifo ${work}/pipe.vekpat RESULT_VARIABLE made)
file(CREATE_LINK /dev/zero ${work}/zero.vekpat SYMBOLIC)
vek_on_display(run ${VEK})
if(NOT made EQUAL 0)
  file(REMOVE_RECURSE ${home})
  message(FATAL_ERROR "mkfifo failed: ${made}")
endif()

# Runs vek on first, the link and a patcher after it; the console must hold
# expected and not never.
set(failed "")
function(try_link first link expected never)
  execute_process(COMMAND ${run} ${first} ${link} after.vekpat WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  set(all "${out}${err}")
  string(FIND "${all}" "${expected}" at)
  string(FIND "${all}" "${never}" bad)
  if(NOT rc STREQUAL "0" OR at EQUAL -1 OR NOT bad EQUAL -1)
    set(failed "${failed}\n${link}: exit ${rc}, wanted \"${expected}\", not \"${never}\"\n${all}" PARENT_SCOPE)
  endif()
endfunction()
try_link(quit.vekpat q31vek://patcher "couldn't handle URL \"q31vek://patcher\", missing argument" afterlink)
try_link(quit.vekpat q31vek://patcher//etc/passwd "couldn't handle URL, couldn't find file \"\"" root:)
try_link(quit.vekpat q31vek://patcher/..%2F..%2Fetc%2Fpasswd "couldn't handle URL, couldn't find file \"..\"" root:)
try_link(quit.vekpat q31vek://nosuchdomain/x "couldn't handle URL, unrecognized domain \"nosuchdomain\"" afterlink)
try_link(quit.vekpat q31vek://patcher/%25s%25n%25x "couldn't handle URL, couldn't find file \"%s%n%x\"" "(null)")
try_link(quit.vekpat q31vek://patcher/pipe.vekpat
  "unable to open ${work}/pipe.vekpat: a named pipe, not a regular file" afterlink)
try_link(quit.vekpat q31vek://patcher/zero.vekpat "couldn't handle URL, unable to open" afterlink)
try_link(quit.vekpat q31vek://patcher/linked.vekpat%3B%20vek%20quit
  "couldn't find file \"linked.vekpat; vek quit\"" afterlink)
try_link(empty.vekpat q31vek://patcher/linked.vekpat "started: bang" afterlink)
file(REMOVE_RECURSE ${home})
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
