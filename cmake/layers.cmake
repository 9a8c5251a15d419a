# The layers of the code: each folder is one library, and a folder uses only
# the folders below it. One table says what each folder may use; two checks
# hold the tree to it:
#
#   include(cmake/layers.cmake) ... glyphwall_check_links()
#       at configure time, after every target exists: the link graph.
#   cmake -DROOT=<source folder> -P cmake/layers.cmake
#       the includes of every file in the layered folders (the build runs it
#       as the target layer_check, so an include that runs up fails the build).
#
# The folders of GW_ON_TOP (fuzz, bench, tests, themes, tools, package) stand
# on top of everything and are not checked. Any other folder that holds
# sources or builds a target must have its row in the table: both checks fail
# on one that has none, so a new folder cannot slip past them.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)  # the policies the functions below are written for
endif()

# Bottom to top: a folder may use only folders listed before it. For each
# folder: its library (none for door/, which holds only the door's main) and
# the folders it may use.
set(GW_LAYERS common platform platform/linux door/core door/ftn testing door/term door/wall door/visit door admin install)
set(GW_ON_TOP fuzz bench tests themes tools package)

set(GW_LIBRARY_common common)
set(GW_USES_common "")
set(GW_LIBRARY_platform platform)
set(GW_USES_platform common)
set(GW_LIBRARY_platform/linux platform_linux)
set(GW_USES_platform/linux platform common)
set(GW_LIBRARY_door/core door_core)
set(GW_USES_door/core platform common)
# Walls shared as echomail: pure logic on the platform interfaces, which
# door/wall hooks into a visit.
set(GW_LIBRARY_door/ftn door_ftn)
set(GW_USES_door/ftn platform common)
# The fake machine; its scripted caller speaks to a Door (headers only), and
# the wall lines of another board it plays are echomail.
set(GW_LIBRARY_testing testing_support)
set(GW_USES_testing door/ftn door/core platform common)
set(GW_LIBRARY_door/term door_term)
set(GW_USES_door/term door/core platform common)
set(GW_LIBRARY_door/wall door_wall)
set(GW_USES_door/wall door/ftn door/term door/core platform common)
set(GW_LIBRARY_door/visit door_visit)
set(GW_USES_door/visit door/wall door/ftn door/term door/core platform common)
set(GW_LIBRARY_door "")
set(GW_USES_door door/visit door/core platform common)
# The sysop's wall tool builds on the door's wall; nothing of the door knows of it.
set(GW_LIBRARY_admin admin)
set(GW_USES_admin door/wall door/ftn door/term door/core platform common)
set(GW_LIBRARY_install install_lib)
set(GW_USES_install platform common)

# Tests of a folder may use the fake machine too, and these folders beyond
# their own: what install writes is read back by the door's own reader, and
# what gwadmin changes is seen in a visit.
set(GW_TEST_USES testing)
set(GW_TEST_USES_install door/visit)
set(GW_TEST_USES_admin door/visit)

# The programs' main files are the only logic that may use the Linux side:
# they build the real machine and hand it to the logic.
set(GW_PROGRAMS door/main.cpp install/main.cpp admin/main.cpp)
set(GW_PROGRAM_TARGETS glyphwal install_program gwadmin)
set(GW_LINUX_FOLDER platform/linux)
set(GW_LINUX_LIBRARY platform_linux)

# Headers of the operating system: only platform/linux and the programs'
# main files include them. (Standard C++ headers that reach signals, errno or
# threads count as well: the logic reaches the machine only through platform/.)
set(GW_OS_HEADER_REGEX
    "^(unistd|fcntl|termios|poll|signal|pty|dirent|errno|pthread|dlfcn|syslog|pwd|grp|utmp)\\.h$|^(sys|linux|arpa|netinet|asm)/|^(csignal|cerrno|thread)$")
# Files of their own: the logic has platform::Files; only a test may read a
# sample file kept beside it in the source tree.
set(GW_FILE_HEADER_REGEX "^(fstream|filesystem)$")

# A file of a folder's tests: foo_test.cpp, the test harness headers.
set(GW_TEST_FILE_REGEX "(^|_)test(_|\\.)")

# --- the table itself --------------------------------------------------------

# Whether a folder (relative to the source root) stands on top, outside the table.
function(_gw_on_top folder out)
  set(result FALSE)
  foreach(top IN LISTS GW_ON_TOP)
    if(folder STREQUAL top OR folder MATCHES "^${top}/")
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The faults of the table: a folder that uses one listed after it (or one
# that is not in the table at all).
function(_gw_table_faults out)
  set(faults "")
  set(below "")
  foreach(folder IN LISTS GW_LAYERS)
    foreach(used IN LISTS GW_USES_${folder})
      if(NOT used IN_LIST below)
        list(APPEND faults "the table lists ${folder} below ${used}, which it uses")
      endif()
    endforeach()
    list(APPEND below ${folder})
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

# The folders below `dir` that hold sources (.h, .cpp) and have no row in the
# table. Build folders (a CMakeCache.txt) and hidden ones are not the tree's.
function(_gw_unlisted_folders root dir out)
  set(found "")
  set(folder "${dir}")
  _gw_on_top("${folder}" on_top)
  if(NOT on_top AND NOT EXISTS "${root}/${dir}/CMakeCache.txt")
    if(NOT folder STREQUAL "" AND NOT folder IN_LIST GW_LAYERS)
      file(GLOB sources "${root}/${dir}/*.h" "${root}/${dir}/*.cpp")
      if(sources)
        list(APPEND found "${folder}")
      endif()
    endif()
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${root}" "${root}/${dir}/*")
    foreach(child IN LISTS children)
      string(REGEX REPLACE "^/" "" child "${child}")
      get_filename_component(name "${child}" NAME)
      if(IS_DIRECTORY "${root}/${child}" AND NOT name MATCHES "^[.]")
        _gw_unlisted_folders("${root}" "${child}" more)
        list(APPEND found ${more})
      endif()
    endforeach()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# --- the link graph ---------------------------------------------------------

function(_gw_folder_of_library library out)
  set(found "")
  foreach(folder IN LISTS GW_LAYERS)
    if("${GW_LIBRARY_${folder}}" STREQUAL "${library}" AND NOT "${library}" STREQUAL "")
      set(found "${folder}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The layer libraries a target links, directly.
function(_gw_direct_layer_links target out)
  set(links "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(values ${target} ${property})
    if(values)
      foreach(value IN LISTS values)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" value "${value}")
        _gw_folder_of_library("${value}" folder)
        if(folder)
          list(APPEND links "${value}")
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} "${links}" PARENT_SCOPE)
endfunction()

# Every layer library a target reaches through its links.
function(_gw_layer_closure target out)
  set(seen "")
  _gw_direct_layer_links(${target} todo)
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST seen AND TARGET ${next})
      list(APPEND seen ${next})
      _gw_direct_layer_links(${next} more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(_gw_libraries_of folders out)
  set(libraries "")
  foreach(folder IN LISTS folders)
    if(NOT "${GW_LIBRARY_${folder}}" STREQUAL "")
      list(APPEND libraries ${GW_LIBRARY_${folder}})
    endif()
  endforeach()
  set(${out} "${libraries}" PARENT_SCOPE)
endfunction()

function(_gw_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _gw_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Stops the configuration when a target of a layered folder links a library
# of a folder above its own, or when logic links the Linux side.
function(glyphwall_check_links)
  _gw_targets_below("${CMAKE_SOURCE_DIR}" targets)
  _gw_table_faults(faults)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${dir}")
    if(NOT folder IN_LIST GW_LAYERS)
      _gw_on_top("${folder}" on_top)
      if(NOT on_top AND NOT folder STREQUAL "" AND NOT folder MATCHES "^[.][.]/")
        list(APPEND faults "${target} is built in ${folder}, which has no row in the table")
      endif()
      continue()
    endif()
    set(allowed ${folder} ${GW_USES_${folder}})
    if("${target}" STREQUAL "${GW_LIBRARY_${folder}}")
      set(what "library")
    elseif(target IN_LIST GW_PROGRAM_TARGETS)
      set(what "program")
      list(APPEND allowed ${GW_LINUX_FOLDER})
    else()
      set(what "test")
      list(APPEND allowed ${GW_TEST_USES} ${GW_TEST_USES_${folder}})
    endif()
    _gw_libraries_of("${allowed}" allowed_libraries)
    _gw_direct_layer_links(${target} direct)
    foreach(library IN LISTS direct)
      if(NOT library IN_LIST allowed_libraries)
        _gw_folder_of_library(${library} from)
        list(APPEND faults "${what} ${target} (${folder}) links ${library} (${from}), which ${folder} may not use")
      endif()
    endforeach()
    if(NOT what STREQUAL "program" AND NOT folder STREQUAL GW_LINUX_FOLDER)
      _gw_layer_closure(${target} closure)
      if(GW_LINUX_LIBRARY IN_LIST closure AND NOT GW_LINUX_LIBRARY IN_LIST direct)
        list(APPEND faults "${what} ${target} (${folder}) reaches ${GW_LINUX_LIBRARY} through its links")
      endif()
    endif()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The link graph runs against the layers (cmake/layers.cmake):\n  ${text}")
  endif()
endfunction()

# --- the includes (script mode) ---------------------------------------------

function(_gw_check_includes root)
  _gw_table_faults(faults)
  _gw_unlisted_folders("${root}" "" unlisted)
  foreach(folder IN LISTS unlisted)
    list(APPEND faults "${folder} holds sources but has no row in the table: give it one")
  endforeach()
  foreach(folder IN LISTS GW_LAYERS)
    file(GLOB files RELATIVE "${root}" "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
    list(SORT files)
    foreach(file IN LISTS files)
      get_filename_component(name "${file}" NAME)
      set(allowed ${folder} ${GW_USES_${folder}})
      set(os_allowed FALSE)
      set(files_allowed FALSE)
      if(name MATCHES "${GW_TEST_FILE_REGEX}")
        list(APPEND allowed ${GW_TEST_USES} ${GW_TEST_USES_${folder}})
        set(files_allowed TRUE)
      endif()
      if(file IN_LIST GW_PROGRAMS OR folder STREQUAL GW_LINUX_FOLDER)
        list(APPEND allowed ${GW_LINUX_FOLDER})
        set(os_allowed TRUE)
        set(files_allowed TRUE)
      endif()
      file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
          set(header "${CMAKE_MATCH_1}")
          if(header MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND faults "${file}: #include \"${header}\" climbs out of its folder; name it from the source root")
            continue()
          endif()
          get_filename_component(from "${header}" DIRECTORY)
          if(from STREQUAL "")
            set(from "${folder}")
          endif()
          if(NOT from IN_LIST allowed)
            list(APPEND faults "${file}: #include \"${header}\": ${folder} may not use ${from}")
          endif()
        elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
          set(header "${CMAKE_MATCH_1}")
          if(NOT os_allowed AND header MATCHES "${GW_OS_HEADER_REGEX}")
            list(APPEND faults "${file}: #include <${header}>: only ${GW_LINUX_FOLDER} touches the operating system")
          elseif(NOT files_allowed AND header MATCHES "${GW_FILE_HEADER_REGEX}")
            list(APPEND faults "${file}: #include <${header}>: the logic opens files through platform::Files")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes run against the layers (cmake/layers.cmake):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P cmake/layers.cmake")
  endif()
  _gw_check_includes("${ROOT}")
endif()
