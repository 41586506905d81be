# Settings for targets built from our own sources: warnings are errors here,
# while third-party headers come in as system includes and stay quiet.
#
# GCC's flow-sensitive checks of object bounds, overlapping copies and
# uninitialised reads run on the code after inlining, so they fire inside the
# standard library's own string and vector code on paths that cannot run (a
# buffer of "size 0" that was just allocated, a copy of 2^63 bytes), and which
# of them fire changes with the optimisation level. They stay warnings, shown
# but not fatal: the sanitizer build and the tests catch those faults for real.
set(MORVANE_UNRELIABLE_WARNINGS array-bounds stringop-overflow stringop-overread restrict maybe-uninitialized)
function(morvane_own_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(warning IN LISTS MORVANE_UNRELIABLE_WARNINGS)
      target_compile_options(${target} PRIVATE -Wno-error=${warning})
    endforeach()
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Collects the sources of a folder tree, leaving out the given sub-folders.
function(morvane_collect_sources out root)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.c)
  foreach(skip IN LISTS ARGN)
    list(FILTER found EXCLUDE REGEX "^${root}/${skip}/")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
