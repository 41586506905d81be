# Settings for targets built from our own sources: warnings are errors here,
# while third-party headers come in as system includes and stay quiet.
function(morvane_own_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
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
