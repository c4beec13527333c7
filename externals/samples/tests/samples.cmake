# Runs universal and mc.midisink in patchers with vekrun, the externals
# beside the patchers where the loader finds them.
#   broadcast.vekpat: "send print 1" reaches the patcher's prints, with
#   "descend" also the subpatcher's; "send print" alone does nothing; a
#   "+ 1" reached by "send + 5" that sends "send + 7" back into the same
#   broadcaster while it delivers is not reached again.
#   midisink.vekpat: events of each kind with and without MPE mode, one of
#   300 atoms; then "anything set 0" sets every object, the broadcaster
#   itself included, and the two "f 3" boxes then read 0.
#   cmake -DVEKRUN=... -DEXTERNALS=a|b -DDIR=... -DWORK=... -P samples.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" externals "${EXTERNALS}")
file(COPY ${DIR}/broadcast.vekpat ${DIR}/midisink.vekpat ${externals} DESTINATION ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK}/root)

function(run name var)
  execute_process(COMMAND ${VEKRUN} --for 20 ${WORK}/${name} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "vekrun ${name} exited with ${rc}\n${out}\n${err}")
  endif()
  set(${var} "${out}${err}" PARENT_SCOPE)
endfunction()

function(count text line want)
  string(REGEX MATCHALL "(^|\n)${line}\n" found "${text}")
  list(LENGTH found n)
  if(NOT n EQUAL want)
    message(FATAL_ERROR "\"${line}\" seen ${n} times, not ${want}, in:\n${text}")
  endif()
endfunction()

run(broadcast.vekpat out)
foreach(seen "top: 1;1" "inner: 1;0" "top: 2;1" "inner: 2;1" "out: 6;1" "out: 8;0")
  list(GET seen 0 line)
  list(GET seen 1 want)
  count("${out}" "${line}" ${want})
endforeach()
string(REGEX MATCHALL "(^|\n)[a-z]+: [0-9]+\n" all "${out}")
list(LENGTH all n)
if(NOT n EQUAL 6)
  message(FATAL_ERROR "six prints wanted (out: 1 and 2 are prints reached as well):\n${out}")
endif()

run(midisink.vekpat out)
set(lines
  "mpe: setvalue 0 midievent 144 60 100" "ms: setvalue 1 midievent 144 60 100"
  "mpe: setvalue 15 midievent 159 60 100" "ms: setvalue 16 midievent 159 60 100"
  "mpe: setvalue 0 midievent 248" "ms: setvalue 0 midievent 248"
  "mpe: setvalue 0 midievent 240 1 2 247" "ms: setvalue 0 midievent 240 1 2 247"
  "mpe: setvalue 0 midievent 128 60 0" "ms: setvalue 1 midievent 128 60 0")
set(rest "${out}")
foreach(line ${lines})
  string(FIND "${rest}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${line}\" missing or out of order in:\n${out}")
  endif()
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
string(REGEX MATCH "\nms: setvalue 0 midievent 1 [7 ]+\n" long "${out}")
string(REGEX MATCHALL " 7" sevens "${long}")
list(LENGTH sevens n)
if(NOT n EQUAL 299)
  message(FATAL_ERROR "the event of 300 atoms came out with ${n} of its 299 sevens:\n${out}")
endif()
count("${out}" "f1: 0." 1)
count("${out}" "f2: 0." 1)
file(REMOVE_RECURSE ${WORK})
