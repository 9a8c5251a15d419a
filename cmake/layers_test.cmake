# The layer checks catch what they are there for. Each case lays out a small
# source tree (or a small project), runs a check on it, and expects it to
# pass, or to fail naming the fault.
#
#   cmake -DSOURCE=<source folder> -DWORK=<scratch folder> [-DCXX=<compiler>]
#         [-DGENERATOR=<generator>] -P cmake/layers_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(required SOURCE WORK)
  if(NOT ${required})
    message(FATAL_ERROR "layers_test: -D${required}=... is needed")
  endif()
endforeach()
set(failures "")

# Runs `command`; expects success when `expected` is "pass", else a failure
# whose output matches `expected`.
function(expect name expected)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expected STREQUAL "pass")
    if(NOT rc EQUAL 0)
      set(failures "${failures}\n${name}: expected to pass, failed:\n${said}" PARENT_SCOPE)
    endif()
  elseif(rc EQUAL 0)
    set(failures "${failures}\n${name}: expected a failure matching '${expected}', passed" PARENT_SCOPE)
  elseif(NOT said MATCHES "${expected}")
    set(failures "${failures}\n${name}: failed, but without '${expected}':\n${said}" PARENT_SCOPE)
  endif()
endfunction()

# --- includes: one file in an otherwise clean tree --------------------------

# name | file | its include line | "pass" or the fault expected
set(include_cases
    "term uses the door's state|door/term/a.cpp|#include \"door/core/door.h\"|pass"
    "term reaches up into visit|door/term/a.cpp|#include \"door/visit/visit.h\"|door/term may not use door/visit"
    "wall reaches up into visit|door/wall/a.h|#include \"door/visit/exits.h\"|door/wall may not use door/visit"
    "a blank after the hash changes nothing|door/wall/a.cpp|#  include \"door/visit/exits.h\"|door/wall may not use door/visit"
    "core reaches up into term|door/core/a.h|#include \"door/term/output.h\"|door/core may not use door/term"
    "the echomail logic reaches up into the wall|door/ftn/a.cpp|#include \"door/wall/theme.h\"|door/ftn may not use door/wall"
    "common reaches up into platform|common/a.cpp|#include \"platform/screen.h\"|common may not use platform"
    "a door library uses the Linux side|door/visit/a.cpp|#include \"platform/linux/linux_files.h\"|door/visit may not use platform/linux"
    "install's logic uses the Linux side|install/menus.cpp|#include \"platform/linux/linux_system.h\"|install may not use platform/linux"
    "the program's main builds the machine|install/main.cpp|#include \"platform/linux/linux_system.h\"|pass"
    "the door's main builds the machine|door/main.cpp|#include <unistd.h>|pass"
    "the Linux side uses the operating system|platform/linux/a.cpp|#include <sys/ioctl.h>|pass"
    "the logic calls the operating system|door/core/a.cpp|#include <unistd.h>|only platform/linux touches"
    "the logic opens files itself|door/wall/a.cpp|#include <fstream>|opens files through platform::Files"
    "a test reads its sample file|door/ftn/a_test.cpp|#include <fstream>|pass"
    "a test calls the operating system|door/term/a_test.cpp|#include <unistd.h>|only platform/linux touches"
    "a system folder header|platform/a.h|#include <sys/stat.h>|only platform/linux touches"
    "a test uses the fake machine|door/term/a_test.cpp|#include \"testing/fake_world.h\"|pass"
    "the logic uses the fake machine|door/term/a.cpp|#include \"testing/fake_world.h\"|door/term may not use testing"
    "install's test reads back with the door|install/a_test.cpp|#include \"door/visit/link_reader.h\"|pass"
    "install's logic uses the door|install/a.cpp|#include \"door/visit/link_reader.h\"|install may not use door/visit"
    "a path that climbs out|door/term/a.cpp|#include \"../visit/visit.h\"|climbs out of its folder"
    "a folder outside the table|door/wall/a.cpp|#include \"gadgets/thing.h\"|door/wall may not use gadgets"
    "a header of its own folder|door/wall/a.cpp|#include \"theme.h\"|pass"
    "standard headers are the logic's own|door/term/a.cpp|#include <vector>|pass"
    "a new folder with no row, an include that runs up and the system|door/chat/chat.cpp|#include \"door/visit/visit.h\"\n#include <unistd.h>|door/chat holds sources but has no row in the table"
    "a new folder at the top with no row|gadgets/a.h|#include <vector>|gadgets holds sources but has no row in the table"
    "a folder on top of the layers is not checked|fuzz/a.cpp|#include <unistd.h>|pass")

set(tree "${WORK}/tree")
foreach(case IN LISTS include_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  list(GET fields 3 expected)
  file(REMOVE_RECURSE "${tree}")
  # A clean file beside the case, so a check that looked at nothing would be seen.
  file(WRITE "${tree}/door/wall/clean.cpp" "#include \"door/term/output.h\"\n#include <string>\n")
  file(WRITE "${tree}/${file}" "// ${name}\n${line}\nint x;\n")
  expect("includes: ${name}" "${expected}" ${CMAKE_COMMAND} -DROOT=${tree} -P ${SOURCE}/cmake/layers.cmake)
endforeach()

# A build folder inside the tree holds sources of its own (CMake's probes,
# this test's trees): it is not part of the layers.
file(REMOVE_RECURSE "${tree}")
file(WRITE "${tree}/door/wall/clean.cpp" "#include <string>\n")
file(WRITE "${tree}/build/CMakeCache.txt" "")
file(WRITE "${tree}/build/tests/tree/door/chat/a.cpp" "#include <unistd.h>\n")
expect("includes: a build folder in the tree" pass ${CMAKE_COMMAND} -DROOT=${tree} -P ${SOURCE}/cmake/layers.cmake)

# The table's own order: a folder listed below one it uses is a fault.
file(READ "${SOURCE}/cmake/layers.cmake" table)
string(REPLACE "common platform platform/linux door/core door/ftn testing" "common platform platform/linux testing door/core door/ftn"
       misordered "${table}")
if(misordered STREQUAL table)
  set(failures "${failures}\ntable: the case cannot find the order it changes")
endif()
file(WRITE "${WORK}/misordered.cmake" "${misordered}")
expect("table: testing listed below door/core" "lists testing below door/core, which it uses"
       ${CMAKE_COMMAND} -DROOT=${tree} -P ${WORK}/misordered.cmake)

# The real tree passes.
expect("includes: the source tree" pass ${CMAKE_COMMAND} -DROOT=${SOURCE} -P ${SOURCE}/cmake/layers.cmake)

# --- links: a small project of every layer, one extra link per case ---------

set(project "${WORK}/project")
file(REMOVE_RECURSE "${project}")
file(WRITE "${project}/empty.cpp" "int main() { return 0; }\n")
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(layers_fixture CXX)
include(${SOURCE}/cmake/layers.cmake)
foreach(folder IN LISTS GW_LAYERS)
  add_subdirectory(\${folder})
endforeach()
include(\${CMAKE_SOURCE_DIR}/case.cmake)
glyphwall_check_links()
")
# Every folder: its library linking all it may use, and a test of it.
set(folder_lists "file(RELATIVE_PATH folder \${CMAKE_SOURCE_DIR} \${CMAKE_CURRENT_SOURCE_DIR})
set(library \"\${GW_LIBRARY_\${folder}}\")
if(library)
  add_library(\${library} STATIC \${CMAKE_SOURCE_DIR}/empty.cpp)
  _gw_libraries_of(\"\${GW_USES_\${folder}}\" uses)
  target_link_libraries(\${library} PUBLIC \${uses})
  string(REPLACE / _ test \${folder}_test)
  add_executable(\${test} \${CMAKE_SOURCE_DIR}/empty.cpp)
  target_link_libraries(\${test} PRIVATE \${library} testing_support)
endif()
")
file(WRITE "${project}/door/CMakeLists.txt" "${folder_lists}
add_executable(glyphwal \${CMAKE_SOURCE_DIR}/empty.cpp)
target_link_libraries(glyphwal PRIVATE door_visit platform_linux)
")
file(WRITE "${project}/install/CMakeLists.txt" "${folder_lists}
add_executable(install_program \${CMAKE_SOURCE_DIR}/empty.cpp)
target_link_libraries(install_program PRIVATE install_lib platform_linux)
add_executable(install_door_reads_test \${CMAKE_SOURCE_DIR}/empty.cpp)
target_link_libraries(install_door_reads_test PRIVATE install_lib door_visit testing_support)
")
file(WRITE "${project}/admin/CMakeLists.txt" "${folder_lists}
add_executable(gwadmin \${CMAKE_SOURCE_DIR}/empty.cpp)
target_link_libraries(gwadmin PRIVATE admin platform_linux)
")
# A folder with no row in the table, built only when a case adds it.
file(WRITE "${project}/door/chat/CMakeLists.txt" "add_library(door_chat STATIC \${CMAKE_SOURCE_DIR}/empty.cpp)
target_link_libraries(door_chat PUBLIC door_visit)
")
# The folders whose lists are not written above: a library and its test each.
include(${SOURCE}/cmake/layers.cmake)
foreach(folder IN LISTS GW_LAYERS)
  if(NOT EXISTS "${project}/${folder}/CMakeLists.txt")
    file(WRITE "${project}/${folder}/CMakeLists.txt" "${folder_lists}")
  endif()
endforeach()

# name | the case's extra link | "pass" or the fault expected
set(link_cases
    "the allowed graph, programs linking the Linux side||pass"
    "a door library links the Linux side|target_link_libraries(door_term PUBLIC platform_linux)|door_term .door/term. links platform_linux"
    "the Linux side reached through a lower library|target_link_libraries(common PUBLIC platform_linux)|door_visit .door/visit. reaches platform_linux"
    "a library links one above it|target_link_libraries(door_wall PUBLIC door_visit)|door_wall .door/wall. links door_visit"
    "install links the door|target_link_libraries(install_lib PUBLIC door_core)|install_lib .install. links door_core"
    "the door's wall links the sysop's tool|target_link_libraries(door_wall PUBLIC admin)|door_wall .door/wall. links admin"
    "the tool links the door's visit|target_link_libraries(admin PUBLIC door_visit)|admin .admin. links door_visit"
    "a test links the Linux side|target_link_libraries(door_term_test PRIVATE platform_linux)|door_term_test .door/term. links platform_linux"
    "a test links a library above its folder|target_link_libraries(door_core_test PRIVATE door_wall)|door_core_test .door/core. links door_wall"
    "a library in a folder with no row|add_subdirectory(door/chat)|door_chat is built in door/chat, which has no row in the table")

set(generator_args "")
if(GENERATOR)
  list(APPEND generator_args -G "${GENERATOR}")
endif()
if(CXX)
  list(APPEND generator_args -DCMAKE_CXX_COMPILER=${CXX})
endif()
foreach(case IN LISTS link_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 link)
  list(GET fields 2 expected)
  file(WRITE "${project}/case.cmake" "${link}\n")
  # One build folder for all cases: the compiler is looked at only once.
  expect("links: ${name}" "${expected}" ${CMAKE_COMMAND} ${generator_args} -S ${project} -B ${project}/build)
endforeach()

if(failures)
  message(FATAL_ERROR "layers_test:${failures}")
endif()
message(STATUS "layers_test: every case as expected")
