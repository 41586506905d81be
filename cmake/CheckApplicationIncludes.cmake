# Run as a script (-DROOT=<application folder>): fails when a file of the
# application includes anything but runtime/runtime.h, its own headers
# ("application/...") and the C++ standard library (<name>).
file(GLOB_RECURSE files ${ROOT}/*.cpp ${ROOT}/*.h)
set(bad "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name ${CMAKE_MATCH_1})
      if(name STREQUAL "runtime/runtime.h" OR name MATCHES "^application/")
        continue()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([a-z_]+)>")
      continue()
    endif()
    list(APPEND bad "${file}: ${line}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " listing)
  message(FATAL_ERROR "The application includes only runtime/runtime.h of the runtime, and no platform "
                      "or library header:\n  ${listing}")
endif()
