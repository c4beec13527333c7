# Runs a patcher beside copies of the externals it uses, as a user keeps
# them in the patcher's folder, and compares the console with run.cmake.
#   cmake -DVEKRUN=... -DPATCHER=... -DEXPECTED=... -DEXTERNALS=a|b -DWORK=... -P externals.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" externals "${EXTERNALS}")
file(COPY ${PATCHER} ${externals} DESTINATION ${WORK}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
get_filename_component(name ${PATCHER} NAME)
set(PATCHER ${WORK}/${name})
include(${CMAKE_CURRENT_LIST_DIR}/../../../objects/tests/patchers/run.cmake)
file(REMOVE_RECURSE ${WORK})
