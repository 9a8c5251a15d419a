# Run by CPack after it has made the .deb: takes the folders above the door
# folder (/opt for /opt/glyphwall) out of the package's file list, which
# CPack fills with every parent folder. dpkg owns what a package lists and
# removes an owned folder once it is empty; these belong to the system.
# The package's preinst makes them where they are missing.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(work "${deb}.parts")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  macro(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "${ARGN}: ${why}")
    endif()
  endmacro()
  run(ar x "${deb}")
  if(NOT EXISTS "${work}/data.tar.gz" OR NOT EXISTS "${work}/control.tar.gz")
    message(FATAL_ERROR "${deb}: no data.tar.gz and control.tar.gz in it")
  endif()
  # The data part is written anew from its own members, in their order, less
  # those folders (tar --delete is no use: it drops the member after one too).
  file(MAKE_DIRECTORY "${work}/data")
  run(tar -xpzf data.tar.gz -C data)
  run(tar -tzf data.tar.gz OUTPUT_VARIABLE listed)
  string(REPLACE "\n" ";" listed "${listed}")
  set(parent "@GLYPHWALL_DOOR_PARENT@")
  while(NOT parent STREQUAL "/" AND NOT parent STREQUAL "")
    list(REMOVE_ITEM listed ".${parent}/")
    get_filename_component(parent "${parent}" DIRECTORY)
  endwhile()
  list(REMOVE_ITEM listed "")
  string(REPLACE ";" "\n" listed "${listed}")
  file(WRITE "${work}/members" "${listed}\n")
  file(REMOVE "${work}/data.tar.gz")
  run(tar -czf data.tar.gz --format=gnu --no-recursion --owner=root:0 --group=root:0 -C data -T members)
  file(REMOVE "${deb}")
  # debian-binary must come first, then the control part, then the data.
  run(ar rcD "${deb}" debian-binary control.tar.gz data.tar.gz)
  file(REMOVE_RECURSE "${work}")
endforeach()
